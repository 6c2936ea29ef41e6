#!/usr/bin/env python3
"""Tests of check_layers.py on small graphs: a clean one, an upward link, a link between peers, a
cycle, a library without a layer, and links to outside libraries; and on small source trees written into a
temporary folder: includes up, between peers, within a library, down, into a nested library's folder,
headless targets that reach, or do not reach, a windowed one, and include cycles between the modules of one
folder; and on archives read through a stand-in for nm: undefined symbols defined below, above, beside,
nowhere and in the library itself."""

import os
import stat
import sys
import tempfile
import unittest
from unittest import mock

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
        graph = check_layers.read_graph(["root " + root] + graph_lines)
        # `engine` lies inside the shell's folder on purpose, to show which library a file belongs to; the
        # rule against such nesting has tests of its own (CheckNesting).
        nested = check_layers.check_nesting(graph, graph.ranks)
        return [fault for fault in check_layers.check(graph) if fault not in nested]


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


class CheckNesting(unittest.TestCase):
    CASES = [
        ("a lower layer inside a higher one", ["folder low high/low", "folder high high"],
         ["low (layer 0) lies in high/low inside high, the folder of high (layer 2), which is above it"]),
        ("a lower layer two folders down", ["folder low high/a/low", "folder high high"],
         ["low (layer 0) lies in high/a/low inside high, the folder of high (layer 2), which is above it"]),
        ("a higher layer inside a lower one", ["folder low low", "folder high low/high"], []),
        ("side by side", ["folder low low", "folder mid mid", "folder high high"], []),
        ("a shared folder", ["folder low shared", "folder high shared"], []),
        ("a name that only begins like the folder", ["folder low highway", "folder high high"], []),
        ("peers nested", ["folder high high", "folder peer high/peer"], []),
    ]

    def test_no_lower_layer_lies_inside_a_higher_ones_folder(self):
        for name, folders, expected in self.CASES:
            with self.subTest(name):
                graph = check_layers.read_graph(LAYERS + folders + [
                    "target %s STATIC_LIBRARY" % name for name in ("low", "mid", "high", "peer")])
                self.assertEqual(check_layers.check_nesting(graph, graph.ranks), expected)
                self.assertEqual([fault for fault in check_layers.check(graph) if " lies in " in fault], expected)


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


def write_tree(root, files):
    """Writes each (name, [included path]) of files under root, one `#include` a line after a comment."""
    for name, includes in files:
        os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
        with open(os.path.join(root, name), "w", encoding="utf-8") as out:
            out.write("\n".join(["// " + name] + ['#include "%s"' % path for path in includes]) + "\n")


CYCLE_GRAPH = ["layer 0 low", "layer 1 high", "target low STATIC_LIBRARY", "target high STATIC_LIBRARY low",
               "target program EXECUTABLE high", "folder low low", "folder high high",
               "source program tools/main.cpp"]


def review_tree(files, untangling=()):
    """(faults, warnings) of CYCLE_GRAPH over a fresh tree of files, with the given folders untangling."""
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        with mock.patch.object(check_layers, "UNTANGLING", untangling):
            return check_layers.review(check_layers.read_graph(["root " + root] + CYCLE_GRAPH))


class CheckModuleCycles(unittest.TestCase):
    CASES = [
        ("a chain down, each module including its own header",
         [("low/a.h", ["low/b.h"]), ("low/a.cpp", ["low/a.h", "low/c.h"]), ("low/b.h", ["low/c.h"]),
          ("low/b.cpp", ["low/b.h"]), ("low/c.h", []), ("low/c.cpp", ["low/c.h"])],
         []),
        ("a header and a source including each other's modules",
         [("low/a.h", ["low/b.h"]), ("low/a.cpp", ["low/a.h"]), ("low/b.h", []), ("low/b.cpp", ["low/a.h"])],
         ["include cycle in low between 2 modules: a b; for one: a -> b (a.h:2) -> a (b.cpp:2)"]),
        ("three modules around, beside one outside the cycle, with an include from the folder",
         [("high/x.cpp", ["high/y.h", "high/w.h"]), ("high/y.cpp", ["z.h"]), ("high/z.cpp", ["high/x.h"]),
          ("high/x.h", []), ("high/y.h", []), ("high/z.h", []), ("high/w.h", ["high/x.h"])],
         ["include cycle in high between 4 modules: w x y z; for one: w -> x (w.h:2) -> w (x.cpp:3)"]),
        ("two cycles in one folder",
         [("low/a.cpp", ["low/b.h"]), ("low/b.cpp", ["low/a.h"]), ("low/a.h", []), ("low/b.h", []),
          ("low/c.cpp", ["low/d.h"]), ("low/d.cpp", ["low/c.h"]), ("low/c.h", []), ("low/d.h", [])],
         ["include cycle in low between 2 modules: a b; for one: a -> b (a.cpp:2) -> a (b.cpp:2)",
          "include cycle in low between 2 modules: c d; for one: c -> d (c.cpp:2) -> c (d.cpp:2)"]),
        ("same names in two folders make no cycle",
         [("high/a.cpp", ["high/b.h"]), ("high/b.h", ["low/a.h"]), ("high/a.h", []), ("low/a.h", [])],
         []),
        ("a program's folder is checked too",
         [("tools/main.cpp", ["tools/opts.h"]), ("tools/opts.cpp", ["tools/main.h"]), ("tools/opts.h", []),
          ("tools/main.h", [])],
         ["include cycle in tools between 2 modules: main opts; for one: main -> opts (main.cpp:2) -> main "
          "(opts.cpp:2)"]),
        ("a missing file makes no edge",
         [("low/a.cpp", ["low/b.h"]), ("low/b.cpp", ["low/a.h"]), ("low/b.h", [])],
         []),
    ]

    def test_cycles_between_the_modules_of_a_folder_fail(self):
        for name, files, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(review_tree(files), (expected, []))

    def test_cycles_of_a_folder_being_untangled_are_warnings(self):
        files = [("low/a.h", ["low/b.h"]), ("low/b.cpp", ["low/a.h"]), ("low/b.h", []),
                 ("high/p.cpp", ["high/q.h"]), ("high/q.cpp", ["high/p.h"]), ("high/p.h", []),
                 ("high/q.h", [])]
        faults, warnings = review_tree(files, untangling=("low",))
        self.assertEqual(faults, ["include cycle in high between 2 modules: p q; for one: "
                                  "p -> q (p.cpp:2) -> p (q.cpp:2)"])
        self.assertEqual(warnings, ["still being untangled: include cycle in low between 2 modules: a b; "
                                    "for one: a -> b (a.h:2) -> a (b.cpp:2)"])

    def test_only_the_folders_themselves_are_untangling(self):
        files = [("low/deep/a.cpp", ["low/deep/b.h"]), ("low/deep/b.cpp", ["low/deep/a.h"]),
                 ("low/deep/a.h", []), ("low/deep/b.h", [])]
        faults, warnings = review_tree(files, untangling=("low",))
        self.assertEqual(len(faults), 1)
        self.assertIn("include cycle in low/deep between 2 modules: a b", faults[0])
        self.assertEqual(warnings, [])


SYMBOL_GRAPH = ["layer 0 low", "layer 1 mid", "layer 2 high", "layer 2 peer",
                "target low STATIC_LIBRARY", "target mid STATIC_LIBRARY low",
                "target high STATIC_LIBRARY mid", "target peer STATIC_LIBRARY mid"]

# nm's lines for archives of two members; a value or blanks, the type, the demangled name.
NM_LOW = """
base.o:
0000000000000000 T low_init()
0000000000000010 W shared_inline()
                 U printf
0000000000000020 t low_local()

more.o:
                 U low_init()
0000000000000000 B low_table
"""
NM_HIGH = """
shell.o:
0000000000000000 T shell_start(int)
0000000000000008 T wins_class::start_win(int)
0000000000000010 W shared_inline()
0000000000000020 t only_local()
0000000000000000 T __stack_chk_fail
0000000000000030 W peer_and_shell()
"""
NM_PEER = """
side.o:
0000000000000000 T side_step()
                 U low_init()
                 U shell_start(int)
                 w __gmon_start__
0000000000000040 W peer_and_shell()
"""


def symbol_review(mid_nm, archives=("low", "mid", "high", "peer")):
    """(faults, warnings) of SYMBOL_GRAPH with archives written as nm texts that a stand-in nm prints; mid's
    archive holds mid_nm."""
    texts = {"low": NM_LOW, "mid": mid_nm, "high": NM_HIGH, "peer": NM_PEER}
    with tempfile.TemporaryDirectory() as root:
        nm = os.path.join(root, "nm")
        with open(nm, "w", encoding="utf-8") as out:
            out.write('#!/bin/sh\n[ "$1" = -C ] || exit 2\ncat "$2"\n')
        os.chmod(nm, stat.S_IRWXU)
        lines = SYMBOL_GRAPH + ["nm " + nm]
        for library in texts:
            path = os.path.join(root, "lib%s.a" % library)
            lines.append("archive %s %s" % (library, path))
            if library in archives:
                with open(path, "w", encoding="utf-8") as out:
                    out.write(texts[library])
        return check_layers.review(check_layers.read_graph(lines))


class CheckSymbols(unittest.TestCase):
    PEER_FAULT = "peer (layer 2) uses shell_start(int), defined in high (layer 2), which is not below it"
    CASES = [
        ("defined below, in itself, weakly below as well as above, or outside the project",
         "mid.o:\n                 U low_init()\n                 U low_table\n"
         "                 U shared_inline()\n                 U helper()\n0000000000000000 T helper()\n"
         "                 U printf\n"
         "                 U only_local()\n                 U __stack_chk_fail\n",
         [PEER_FAULT]),
        ("defined above",
         "mid.o:\n                 U wins_class::start_win(int)\n                 U low_init()\n",
         ["mid (layer 1) uses wins_class::start_win(int), defined in high (layer 2), which is not below it",
          PEER_FAULT]),
        ("defined in two libraries above, or in one",
         "mid.o:\n                 U side_step()\n                 U peer_and_shell()\n",
         ["mid (layer 1) uses peer_and_shell(), defined in high (layer 2), peer (layer 2), which is not "
          "below it",
          "mid (layer 1) uses side_step(), defined in peer (layer 2), which is not below it", PEER_FAULT]),
    ]

    def test_undefined_symbols_are_defined_within_or_below(self):
        for name, mid_nm, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(symbol_review(mid_nm), (expected, []))

    def test_an_archive_not_built_is_skipped_and_said(self):
        faults, warnings = symbol_review("", archives=("low", "mid", "high"))
        self.assertEqual(faults, [])
        self.assertEqual(warnings, ["peer is not built yet: its symbols are not checked"])

    def test_an_archive_nm_cannot_read_is_a_fault(self):
        lines = SYMBOL_GRAPH + ["nm /bin/false"]
        with tempfile.NamedTemporaryFile() as archive:
            lines.append("archive low %s" % archive.name)
            faults = check_layers.check(check_layers.read_graph(lines))
        self.assertEqual(len(faults), 1)
        self.assertTrue(faults[0].startswith("cannot read the symbols of low: /bin/false -C"), faults[0])

    def test_nm_lines_are_parsed_by_type(self):
        defined, undefined = check_layers.parse_nm(NM_LOW + NM_PEER)
        self.assertEqual(defined, {"low_init()", "shared_inline()", "low_table", "side_step()",
                                   "peer_and_shell()"})
        self.assertEqual(undefined, {"printf", "shell_start(int)"})


if __name__ == "__main__":
    unittest.main()
