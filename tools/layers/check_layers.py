#!/usr/bin/env python3
"""Checks the build's link graph against its layers.

Reads the file that cmake/nim_layers.cmake writes at generation time:
    layer <rank> <target>                       the layer table, rank 0 lowest
    target <name> <type> <link>|<link>|...      every target of the project and what it links
A link to a name that is not a target of the project (a system or imported library) is ignored, and so
are the markers of the folder a link was made from ("::@..."); "$<LINK_ONLY:x>" counts as a link to x.
Executables without a layer sit above every layer; any other target needs one. Each link must go to a
target of a lower layer, and the links must hold no cycle. Prints every fault and exits with status 1
when there is one, else prints a one-line summary and exits with status 0.
"""

import re
import sys

LINK_ONLY = re.compile(r"^\$<LINK_ONLY:(.*)>$")


def link_names(field):
    """The linked names of a target line's last field, in order and without repeats."""
    names = []
    for entry in field.split("|"):
        entry = LINK_ONLY.sub(r"\1", entry)
        if entry and not entry.startswith("::@") and entry not in names:
            names.append(entry)
    return names


def read_graph(lines):
    """Returns ({target: rank}, {target: type}, {target: [linked names]}) from the file's lines."""
    ranks, types, links = {}, {}, {}
    for number, line in enumerate(lines, 1):
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "layer" and len(fields) == 3:
            ranks[fields[2]] = int(fields[1])
        elif fields[0] == "target" and len(fields) in (3, 4):
            name = fields[1]
            types[name] = fields[2]
            links[name] = link_names(fields[3]) if len(fields) == 4 else []
        else:
            raise ValueError("line %d is neither a layer nor a target: %r" % (number, line))
    return ranks, types, links


def find_cycle(links):
    """One cycle of the graph as a list of names that starts and ends with the same one; None without."""
    state = {}  # name -> 1 while on the current path, 2 once finished
    path = []

    def visit(name):
        state[name] = 1
        path.append(name)
        for target in links.get(name, []):
            if state.get(target) == 1:
                return path[path.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        path.pop()
        state[name] = 2
        return None

    for name in sorted(links):
        if name not in state:
            found = visit(name)
            if found:
                return found
    return None


def check(ranks, types, links):
    """The faults of the graph, as texts; empty when the layering holds."""
    faults = []
    top = max(ranks.values(), default=0) + 1
    rank_of = {}
    for name, kind in sorted(types.items()):
        if name in ranks:
            rank_of[name] = ranks[name]
        elif kind == "EXECUTABLE":
            rank_of[name] = top
        else:
            faults.append("%s (%s) has no layer in cmake/nim_layers.cmake" % (name, kind))
    ours = {name: [t for t in listed if t in types] for name, listed in links.items()}
    for name in sorted(ours):
        for target in ours[name]:
            if name in rank_of and target in rank_of and rank_of[target] >= rank_of[name]:
                faults.append("%s (layer %d) links %s (layer %d), which is not below it"
                              % (name, rank_of[name], target, rank_of[target]))
    cycle = find_cycle(ours)
    if cycle:
        faults.append("link cycle: " + " -> ".join(cycle))
    return faults


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: check_layers.py <link graph file>\n")
        return 2
    with open(argv[1], encoding="utf-8") as graph:
        ranks, types, links = read_graph(graph.read().splitlines())
    faults = check(ranks, types, links)
    for fault in faults:
        print("layers: " + fault)
    if faults:
        return 1
    count = sum(1 for listed in links.values() for target in listed if target in types)
    print("layers: %d targets, %d links between them, every link goes down" % (len(types), count))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
