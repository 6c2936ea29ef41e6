#!/usr/bin/env python3
"""Checks that every file the build makes has one maker.

Configures the source tree with CMake's Unix Makefiles generator into a temporary folder and reads each
target's rules (CMakeFiles/<target>.dir/build.make). A custom command whose output two targets of one folder
list is written into both targets' rules, and two makes running at once then both write the file: one of
them reads it half written or just deleted. So a file that the rules of more than one target make (a rule
with commands, not only a prerequisite) is a fault. Ninja merges such rules into one, so only the Makefiles
show it.

usage: check_build_rules.py <cmake> <source folder> [<cmake options>...]
"""

import os
import re
import subprocess
import sys
import tempfile

# A rule's first line: the files it makes, then ":" (not ":=") and what they need.
RULE = re.compile(r"^([^\s#=:][^=:]*?)\s*:(?!=)(.*)$")
# The unescaped blanks between the names of a rule's files.
BLANKS = re.compile(r"(?<!\\)\s+")
RULES_FILE = "build.make"


def made_files(text):
    """The files that the rules of one build.make make with commands, as written there."""
    made, last_rule = [], None
    for line in text.splitlines():
        if line.startswith("\t"):
            if last_rule:
                made.extend(name for name in last_rule if name not in made)
            continue
        match = RULE.match(line)
        last_rule = BLANKS.split(match.group(1).strip()) if match else None
    return made


def target_of(rules_path):
    """The target whose rules the file holds: CMakeFiles/<target>.dir/build.make."""
    return os.path.basename(os.path.dirname(rules_path))[: -len(".dir")]


def rules_files(build_dir):
    found = []
    for folder, _, files in os.walk(build_dir):
        if RULES_FILE in files and folder.endswith(".dir"):
            found.append(os.path.join(folder, RULES_FILE))
    return sorted(found)


def makers(build_dir):
    """{file made, relative to the build folder: [targets whose rules make it]}."""
    found = {}
    for path in rules_files(build_dir):
        with open(path, encoding="utf-8", errors="replace") as rules:
            names = made_files(rules.read())
        for name in names:
            # make runs every target's rules from the build folder, so the names are relative to it.
            key = os.path.relpath(os.path.normpath(os.path.join(build_dir, name)), build_dir)
            found.setdefault(key, []).append(target_of(path))
    return found


def faults(build_dir):
    """One text for each file that more than one target makes; empty when each has one maker."""
    return ["%s is made by %d targets at once: %s" % (name, len(targets), " ".join(sorted(targets)))
            for name, targets in sorted(makers(build_dir).items()) if len(targets) > 1]


def configure(cmake, source_dir, build_dir, options):
    """Runs CMake with the Unix Makefiles generator; raises RuntimeError with its output when it fails."""
    env = dict(os.environ, HOME=build_dir)
    run = subprocess.run([cmake, "-S", source_dir, "-B", build_dir, "-G", "Unix Makefiles"] + options,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True, env=env,
                         check=False)
    if run.returncode != 0:
        raise RuntimeError("configuring %s failed:\n%s" % (source_dir, run.stdout))


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__.split("usage: ", 1)[1])
        return 2
    cmake, source_dir, options = argv[1], argv[2], argv[3:]
    with tempfile.TemporaryDirectory(prefix="build-rules-") as build_dir:
        try:
            configure(cmake, source_dir, build_dir, options)
        except RuntimeError as error:
            print("build rules: %s" % error)
            return 1
        found = faults(build_dir)
        for fault in found:
            print("build rules: " + fault)
        if found:
            return 1
        print("build rules: %d files made by the rules of %d targets, each by one target"
              % (len(makers(build_dir)), len(rules_files(build_dir))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
