#!/usr/bin/env python3
"""Tests of check_layers.py on small graphs: a clean one, an upward link, a link between peers, a
cycle, a library without a layer, and links to outside libraries."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

LAYERS = ["layer 0 low", "layer 1 mid", "layer 2 high", "layer 2 peer"]


def faults(*targets):
    return check_layers.check(*check_layers.read_graph(LAYERS + list(targets)))


class CheckLayers(unittest.TestCase):
    def test_links_that_go_down_and_outside_libraries_pass(self):
        self.assertEqual(faults("target low STATIC_LIBRARY Threads::Threads|dl",
                                "target mid STATIC_LIBRARY low",
                                "target high STATIC_LIBRARY mid|low|PkgConfig::NIM_CURL",
                                "target peer STATIC_LIBRARY",
                                "target program EXECUTABLE high|peer|GTest::gtest"), [])

    def test_upward_link_fails(self):
        self.assertEqual(faults("target low STATIC_LIBRARY high", "target mid STATIC_LIBRARY low",
                                "target high STATIC_LIBRARY"),
                         ["low (layer 0) links high (layer 2), which is not below it"])

    def test_link_between_peers_fails(self):
        self.assertEqual(faults("target high STATIC_LIBRARY peer", "target peer STATIC_LIBRARY"),
                         ["high (layer 2) links peer (layer 2), which is not below it"])

    def test_cycle_is_named(self):
        found = faults("target low STATIC_LIBRARY mid", "target mid STATIC_LIBRARY low")
        self.assertIn("low (layer 0) links mid (layer 1), which is not below it", found)
        self.assertIn("link cycle: low -> mid -> low", found)

    def test_cycle_between_programs_is_named(self):
        found = faults("target one EXECUTABLE two", "target two EXECUTABLE one")
        self.assertIn("link cycle: one -> two -> one", found)

    def test_generated_wrappers_are_read_as_links(self):
        names = check_layers.link_names("::@(0x5623)|mid|::@|$<LINK_ONLY:low>|low|$<LINK_ONLY:high>")
        self.assertEqual(names, ["mid", "low", "high"])
        self.assertEqual(faults("target mid STATIC_LIBRARY ::@(0x1)|$<LINK_ONLY:high>|::@",
                                "target high STATIC_LIBRARY"),
                         ["mid (layer 1) links high (layer 2), which is not below it"])

    def test_library_without_layer_fails(self):
        self.assertEqual(faults("target stray STATIC_LIBRARY low"),
                         ["stray (STATIC_LIBRARY) has no layer in cmake/nim_layers.cmake"])

    def test_malformed_line_is_refused(self):
        with self.assertRaises(ValueError):
            check_layers.read_graph(["targets low"])


if __name__ == "__main__":
    unittest.main()
