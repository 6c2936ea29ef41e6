#!/usr/bin/env python3
"""Tests of check_build_rules.py: its reading of build.make text (a file made by two targets' rules, a file
that another target only needs, variables and rules without commands), and the whole check on small CMake
projects written into a temporary folder and configured with the Unix Makefiles generator: one custom
command listed by two targets, and the same command made by one target that the other waits for.
The CMake to run is named by NIM_CMAKE (default: cmake on the PATH)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_build_rules  # noqa: E402

CMAKE = os.environ.get("NIM_CMAKE", "cmake")

# What CMake writes for a target that makes an object with a custom command and links it.
MAKER_RULES = """\
# Include the progress variables for this target.
include CMakeFiles/maker.dir/progress.make

res/a.txt.o: ../src/a.txt
\t@echo "Embedding a.txt"
\tcd /src && ld -r -b binary -o /b/res/a.txt.o a.txt

maker_EXTERNAL_OBJECTS = \\
"/b/res/a.txt.o" \\
"/b/res/b.txt.o"

bin/maker: res/a.txt.o
bin/maker: CMakeFiles/maker.dir/build.make
bin/maker: CMakeFiles/maker.dir/link.txt
\t@echo "Linking CXX executable bin/maker"

.PHONY : CMakeFiles/maker.dir/build
"""

# Another target's rules: needs the object without making it, makes its own program.
USER_RULES = """\
bin/user: res/a.txt.o
bin/user: CMakeFiles/user.dir/build.make
\t@echo "Linking CXX executable bin/user"
"""

# A second maker of the same object, as CMake writes it when two targets of a folder list the object.
SECOND_MAKER_RULES = """\
res/a.txt.o: ../src/a.txt
\tcd /src && ld -r -b binary -o /b/res/a.txt.o a.txt
"""

TOY_HEAD = """\
cmake_minimum_required(VERSION 3.20)
project(toy NONE)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/made.txt
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/made.txt)
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def tree_faults(rules_by_target):
    """The faults of a build folder holding the given build.make text of each target."""
    with tempfile.TemporaryDirectory() as build_dir:
        for target, text in rules_by_target.items():
            write(os.path.join(build_dir, "CMakeFiles", target + ".dir", "build.make"), text)
        return check_build_rules.faults(build_dir)


def project_check(cmake_lists):
    """(the faults, the makers of made.txt) of a CMake project of one CMakeLists.txt, configured with the
    Unix Makefiles."""
    with tempfile.TemporaryDirectory() as root:
        source_dir, build_dir = os.path.join(root, "src"), os.path.join(root, "build")
        write(os.path.join(source_dir, "CMakeLists.txt"), cmake_lists)
        check_build_rules.configure(CMAKE, source_dir, build_dir, [])
        return check_build_rules.faults(build_dir), check_build_rules.makers(build_dir).get("made.txt")


class ReadRules(unittest.TestCase):
    def test_files_made_with_commands_are_read_and_the_rest_left_out(self):
        self.assertEqual(check_build_rules.made_files(MAKER_RULES), ["res/a.txt.o", "bin/maker"])

    def test_each_file_with_one_maker_passes(self):
        self.assertEqual(tree_faults({"maker": MAKER_RULES, "user": USER_RULES}), [])

    def test_a_file_made_by_two_targets_is_named_with_both(self):
        found = tree_faults({"maker": MAKER_RULES, "user": USER_RULES, "second": SECOND_MAKER_RULES})
        self.assertEqual(found, ["res/a.txt.o is made by 2 targets at once: maker second"])


class CheckProjects(unittest.TestCase):
    def test_one_command_listed_by_two_targets_fails(self):
        found, makers = project_check(TOY_HEAD + "add_custom_target(one ALL DEPENDS made.txt)\n"
                                                 "add_custom_target(two ALL DEPENDS made.txt)\n")
        self.assertEqual(found, ["made.txt is made by 2 targets at once: one two"])
        self.assertEqual(sorted(makers), ["one", "two"])

    def test_one_maker_that_the_other_target_waits_for_passes(self):
        found, makers = project_check(TOY_HEAD + "add_custom_target(one ALL)\n"
                                                 "target_sources(one PRIVATE made.txt)\n"
                                                 "add_custom_target(two ALL)\n"
                                                 "add_dependencies(two one)\n")
        self.assertEqual(found, [])
        self.assertEqual(makers, ["one"])


if __name__ == "__main__":
    unittest.main()
