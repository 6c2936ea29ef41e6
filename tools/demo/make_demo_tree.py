#!/usr/bin/env python3
"""Writes the folder tree of the local demo release: a few hundred small files in the folders an installed
copy holds ("Airfoils", "Instructions", "Output", "Resources") and the stand-in simulator "Nimbrel-x86_64",
a script that opens a window saying it is the local demo.

The files are made from fixed text with a fixed time, so two runs with the same --revision give the same tree; a higher
--revision changes a few files and adds one, so that the next release has something to update.

Standard library only.
"""

import argparse
import os
import sys

SIMULATOR_NAME = "Nimbrel-x86_64"

SIMULATOR_SCRIPT = """#!/bin/sh
# The stand-in simulator of the local demo release: a window that says what it is.
here=$(cd "$(dirname "$0")" && pwd)
exec xmessage -center -title "Nimbrel 10 Demo" \\
"This is the local demo of the Nimbrel 10 installer.

The installer put this copy into:
$here

There is no simulator here: this window stands in for it."
"""

# Folder, file stem, extension, how many.
LAYOUT = [
    ("Airfoils", "airfoil", "afl", 60),
    ("Instructions", "manual_page", "txt", 20),
    ("Resources/plugins", "plugin", "txt", 10),
    ("Resources/sounds", "sound", "wav", 40),
    ("Resources/bitmaps/cockpit", "panel", "txt", 80),
    ("Resources/default data", "data", "dat", 60),
    ("Resources/shaders", "shader", "glsl", 20),
    ("Output/preferences", "readme", "txt", 1),
]


def file_bytes(folder, index, revision):
    # Every 25th file changes with each revision; the rest stay as they were.
    changed = revision if index % 25 == 0 else 1
    line = "%s/%d revision %d of the Nimbrel 10 local demo\n" % (folder, index, changed)
    return (line * (1 + index % 17)).encode("utf-8")


# Every file carries this time (an even second, which a zip entry's date can hold exactly), so that two
# runs with the same revision give the same tree, times included.
FILE_TIME = 1700000000


def write_file(path, data, mode):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    os.utime(path, (FILE_TIME, FILE_TIME))


def make_tree(root, revision):
    count = 0
    for folder, stem, extension, how_many in LAYOUT:
        for index in range(how_many):
            name = "%s_%03d.%s" % (stem, index, extension)
            write_file(os.path.join(root, folder, name), file_bytes(folder, index, revision), 0o644)
            count += 1
    if revision > 1:
        write_file(os.path.join(root, "Instructions", "whats_new_%d.txt" % revision),
                   ("What is new in revision %d.\n" % revision).encode("utf-8"), 0o644)
        count += 1
    write_file(os.path.join(root, SIMULATOR_NAME), SIMULATOR_SCRIPT.encode("utf-8"),
               0o755)
    return count + 1


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("root", help="folder to write the tree into (made when missing)")
    p.add_argument("--revision", type=int, default=1, help="revision of the tree (1, 2, ...)")
    args = p.parse_args(argv)
    if args.revision < 1:
        p.error("--revision starts at 1")
    count = make_tree(args.root, args.revision)
    print("%d files in %s" % (count, args.root))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
