#!/usr/bin/env python3
"""Checks that every file the build makes has one maker.

Configures the source tree with CMake's Unix Makefiles generator into a temporary folder and reads each
target's rules (CMakeFiles/<target>.dir/build.make). A custom command whose output two targets of one folder
list is written into both targets' rules, and two makes running at once then both write the file: one of
them reads it half written or just deleted. So a file that the rules of more than one target make (a rule
with commands, not only a prerequisite) is a fault. Ninja merges such rules into one, so only the Makefiles
show it.

Then it builds the targets that make the built-in files' objects (nim_builtin_* and a folder's
nim_resources_*) with make, all at once, a few times from scratch: the build a user starts with
"cmake --build <folder> -j" runs them side by side like this.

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


# The targets that make the built-in files' objects, and how often they are built side by side.
MAKER = re.compile(r"^nim_(builtin|resources)_")
PARALLEL_ROUNDS = 3


def maker_goals(build_dir):
    """The Makefile2 goals ("<folder>/CMakeFiles/<target>.dir/all") of the targets that embed files."""
    return [os.path.relpath(os.path.dirname(path), build_dir) + "/all"
            for path in rules_files(build_dir) if MAKER.match(target_of(path))]


def build_side_by_side(build_dir):
    """Builds every maker target at once with make, PARALLEL_ROUNDS times, removing what they made before
    each round. Returns the output of a failed round, or None when every round built."""
    goals = maker_goals(build_dir)
    made = [name for name, targets in makers(build_dir).items() if any(MAKER.match(t) for t in targets)]
    jobs = str(max(os.cpu_count() or 1, 4))
    for _ in range(PARALLEL_ROUNDS):
        for name in made:
            path = os.path.join(build_dir, name)
            if os.path.isfile(path):
                os.remove(path)
        run = subprocess.run(["make", "-f", "CMakeFiles/Makefile2", "-j", jobs] + goals, cwd=build_dir,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True,
                             check=False)
        if run.returncode != 0:
            return run.stdout
    return None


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
        failed = build_side_by_side(build_dir)
        if failed is not None:
            print("build rules: building %s at once failed:\n%s" % (" ".join(maker_goals(build_dir)), failed))
            return 1
        print("build rules: %s built at once %d times" % (" ".join(maker_goals(build_dir)), PARALLEL_ROUNDS))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
