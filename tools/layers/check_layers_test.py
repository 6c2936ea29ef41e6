#!/usr/bin/env python3
"""Tests of check_layers.py on small graphs: a clean one, an upward link, a link between peers, a
cycle, a library without a layer, and links to outside libraries; and on small source trees written into a
temporary folder: includes up, between peers, within a library, down, into a nested library's folder, and
headless targets that reach, or do not reach, a windowed one."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

LAYERS = ["layer 0 low", "layer 1 mid", "layer 2 high", "layer 2 peer"]


def faults(*targets):
    return check_layers.check(check_layers.read_graph(LAYERS + list(targets)))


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


# A tree of four libraries: `engine` sits in a folder inside the shell's folder, and the program's main
# file sits there too.
TREE_GRAPH = LAYERS + [
    "target low STATIC_LIBRARY", "target mid STATIC_LIBRARY low", "target high STATIC_LIBRARY mid|low",
    "target peer STATIC_LIBRARY low", "target program EXECUTABLE high|peer",
    "folder low low", "folder mid high/engine", "folder high high", "folder peer peer",
    "source low low/base.cpp", "source mid high/engine/run.cpp", "source high high/shell.cpp",
    "source peer peer/side.cpp", "source program high/main.cpp"]
TREE_FILES = ["low/base.h", "low/base.cpp", "high/engine/run.h", "high/engine/run.cpp", "high/shell.h",
              "high/shell.cpp", "high/main.cpp", "peer/side.h", "peer/side.cpp"]


def tree_faults(graph_lines, includes):
    """The faults of the graph over a fresh tree of TREE_FILES in which each (file, path) of includes
    has `#include "path"` on its third line."""
    with tempfile.TemporaryDirectory() as root:
        for name in TREE_FILES:
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            lines = ["// %s" % name, ""] + ['#include "%s"' % path for file, path in includes if file == name]
            with open(os.path.join(root, name), "w", encoding="utf-8") as out:
                out.write("\n".join(lines) + "\n")
        return check_layers.check(check_layers.read_graph(["root " + root] + graph_lines))


def include_fault(file, owner, owner_rank, included, target, target_rank):
    return ("%s:3 (%s, layer %d) includes %s (%s, layer %d), which is not below it"
            % (file, owner, owner_rank, included, target, target_rank))


class CheckIncludes(unittest.TestCase):
    CASES = [
        ("upward", "low/base.cpp", "high/shell.h",
         [include_fault("low/base.cpp", "low", 0, "high/shell.h", "high", 2)]),
        ("peer", "high/shell.cpp", "peer/side.h",
         [include_fault("high/shell.cpp", "high", 2, "peer/side.h", "peer", 2)]),
        ("within the library", "high/shell.cpp", "high/shell.h", []),
        ("downward", "high/shell.h", "low/base.h", []),
        ("into the nested library, from below", "low/base.h", "high/engine/run.h",
         [include_fault("low/base.h", "low", 0, "high/engine/run.h", "mid", 1)]),
        ("into the nested library, from the library around it", "high/shell.cpp", "high/engine/run.h", []),
        ("from the nested library up", "high/engine/run.cpp", "high/shell.h",
         [include_fault("high/engine/run.cpp", "mid", 1, "high/shell.h", "high", 2)]),
        ("from the program's file", "high/main.cpp", "peer/side.h", []),
        ("of a file of no library", "low/base.cpp", "stdio.h", []),
        ("of a missing file", "low/base.cpp", "high/gone.h", []),
    ]

    def test_includes_are_checked_against_the_layers(self):
        for name, file, included, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(tree_faults(TREE_GRAPH, [(file, included)]), expected)


# `window` sits below the engine, so that only the headless rule stands between them.
HEADLESS_GRAPH = ["layer 0 low", "layer 1 window", "layer 2 mid", "layer 3 high", "layer 3 peer",
                  "target low STATIC_LIBRARY", "target window STATIC_LIBRARY low|PkgConfig::NIM_X11",
                  "target high STATIC_LIBRARY mid|window|low",
                  "folder low low", "folder window peer", "folder mid high/engine", "folder high high",
                  "headless mid", "headless tool", "windowed window", "windowed high",
                  "windowed PkgConfig::NIM_X11"]


class CheckHeadless(unittest.TestCase):
    CASES = [
        ("reaches nothing windowed", ["target mid STATIC_LIBRARY low", "target tool EXECUTABLE mid|low"], [],
         []),
        ("links the shell", ["target mid STATIC_LIBRARY low", "target tool EXECUTABLE mid|high"], [],
         ["headless tool reaches windowed high: tool -> high"]),
        ("reaches the window through a library", ["target mid STATIC_LIBRARY low|window",
                                                  "target tool EXECUTABLE mid"], [],
         ["headless mid reaches windowed window: mid -> window",
          "headless tool reaches windowed window: tool -> mid -> window"]),
        ("links X11 itself", ["target mid STATIC_LIBRARY $<LINK_ONLY:PkgConfig::NIM_X11>",
                              "target tool EXECUTABLE mid"], [],
         ["headless mid reaches windowed PkgConfig::NIM_X11: mid -> PkgConfig::NIM_X11",
          "headless tool reaches windowed PkgConfig::NIM_X11: tool -> mid -> PkgConfig::NIM_X11"]),
        ("includes a file of the window", ["target mid STATIC_LIBRARY low", "target tool EXECUTABLE mid"],
         [("high/engine/run.cpp", "peer/side.h")],
         ["headless mid reaches windowed window: mid -> window (high/engine/run.cpp:3 includes peer/side.h)",
          "headless tool reaches windowed window: tool -> mid -> window "
          "(high/engine/run.cpp:3 includes peer/side.h)"]),
    ]

    def test_headless_targets_do_not_reach_windowed_ones(self):
        for name, targets, includes, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(tree_faults(HEADLESS_GRAPH + targets, includes), expected)


if __name__ == "__main__":
    unittest.main()
