#!/usr/bin/env python3
"""Checks the build's link graph and include graph against its layers.

Reads the file that cmake/nim_layers.cmake writes at generation time:
    layer <rank> <target>                       the layer table, rank 0 lowest
    target <name> <type> <link>|<link>|...      every target of the project and what it links
    root <folder>                               the source root, the one include root
    folder <library> <folder>                   the folder of a library with sources, relative to the root
    source <target> <file>                      a source file of a target, relative to the root
    headless <target>                           a target that must never reach a windowed one
    windowed <target>                           a target of the shell or the window (or X11 and GL)
    archive <library> <file>                    the built archive of a static library
    nm <program>                                the symbol lister that reads the archives
A link to a name that is not a target of the project (a system or imported library) is ignored, and so
are the markers of the folder a link was made from ("::@..."); "$<LINK_ONLY:x>" counts as a link to x.
Executables without a layer sit above every layer; any other target needs one. Each link must go to a
target of a lower layer, and the links must hold no cycle.

The checker reads every .c/.cc/.cpp/.h/.hpp file under the folders of the libraries. A file belongs to the
library whose folder holds it, the deepest folder winning; a file listed as a source belongs to the
target that lists it (a source of programs only belongs to no library), and a header to the owner of its
own source beside it, which settles a folder that several libraries share. Each `#include "path"` (the
path taken from the root) of a library's file must name a file of the same library, of a lower layer, or
of no library.

No library's folder lies inside the folder of a library of a higher layer, so that the tree shows the
layers: a folder never holds a lower layer inside a higher one.

A headless target must not reach a windowed one through links, transitively, nor through an include of a
library's file.

Within one folder the modules (a module is x.h with x.cpp, either alone) must not include each other in a
cycle: an include of a file of the same folder is an edge from the including module to the included one,
and every strongly connected part of more than one module is a fault, or a warning in the folders of
UNTANGLING.

A static library's undefined symbols must be defined in itself, in a library of a lower layer, or in no
library of the project (the system's and outside libraries' symbols, and those of SYSTEM_OVERRIDES). The
archives are read with `nm -C`; an archive that has not been built yet is skipped, and said so.

Prints every warning and fault and exits with status 1 when there is a fault, else prints a summary and
exits with status 0.
"""

import os
import re
import subprocess
import sys
from collections import deque

LINK_ONLY = re.compile(r"^\$<LINK_ONLY:(.*)>$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_EXTENSIONS = (".c", ".cc", ".cpp")
CHECKED_EXTENSIONS = SOURCE_EXTENSIONS + (".h", ".hpp")

# The folders whose modules still include each other in cycles, being untangled: their cycles are printed as
# warnings. Take a folder off once its cycles are gone, so that a new one fails the check.
UNTANGLING = ()

# The system's symbols that a library of ours defines in place of the system's own on purpose (the shell's
# smashed-stack handler, core/ui/hl_stack_guard.h): a lower library that uses one gets the system's.
SYSTEM_OVERRIDES = ("__stack_chk_fail",)

# A line of `nm -C`: an optional value, the symbol's type letter, the (demangled) name.
NM_SYMBOL = re.compile(r"^[0-9a-fA-F]*\s+(\S)\s(.+)$")


def link_names(field):
    """The linked names of a target line's last field, in order and without repeats."""
    names = []
    for entry in field.split("|"):
        entry = LINK_ONLY.sub(r"\1", entry)
        if entry and not entry.startswith("::@") and entry not in names:
            names.append(entry)
    return names


class Graph:
    """What the graph file says: ranks, types, links, root, folders, sources, headless and windowed."""

    def __init__(self):
        self.ranks, self.types, self.links = {}, {}, {}
        self.root = None
        self.folders = {}  # library -> folder relative to the root
        self.sources = {}  # file relative to the root -> [targets listing it]
        self.headless, self.windowed = [], []
        self.archives = {}  # static library -> its built archive
        self.nm = "nm"
        self._includes = None

    def includes(self):
        """The includes between libraries, read from the files once (see read_includes)."""
        if self._includes is None:
            self._includes = read_includes(self)
        return self._includes

    def list_symbols(self, archive):
        """The output of `nm -C` on the archive; raises OSError when nm fails."""
        run = subprocess.run([self.nm, "-C", archive], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             universal_newlines=True, check=False)
        if run.returncode != 0:
            raise OSError("%s -C %s: %s" % (self.nm, archive, run.stderr.strip() or "failed"))
        return run.stdout


def read_line(graph, fields, line):
    """Adds one line's facts to the graph; False when the line is of no known form."""
    kind = fields[0]
    if kind == "layer" and len(fields) == 3:
        graph.ranks[fields[2]] = int(fields[1])
    elif kind == "target" and len(fields) in (3, 4):
        graph.types[fields[1]] = fields[2]
        graph.links[fields[1]] = link_names(fields[3]) if len(fields) == 4 else []
    elif kind == "root" and len(fields) >= 2:
        graph.root = line.strip().split(None, 1)[1]
    elif kind in ("folder", "source") and len(fields) >= 3:
        path = os.path.normpath(line.strip().split(None, 2)[2])
        if kind == "folder":
            graph.folders[fields[1]] = path
        else:
            graph.sources.setdefault(path, []).append(fields[1])
    elif kind in ("headless", "windowed") and len(fields) == 2:
        getattr(graph, kind).append(fields[1])
    elif kind == "archive" and len(fields) >= 3:
        graph.archives[fields[1]] = line.strip().split(None, 2)[2]
    elif kind == "nm" and len(fields) >= 2:
        graph.nm = line.strip().split(None, 1)[1]
    else:
        return False
    return True


def read_graph(lines):
    """The Graph of the file's lines; raises ValueError on a line of no known form."""
    graph = Graph()
    for number, line in enumerate(lines, 1):
        fields = line.split()
        if fields and not read_line(graph, fields, line):
            raise ValueError("line %d is not a line of the graph: %r" % (number, line))
    return graph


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


def is_under(path, folder):
    return folder == "." or path == folder or path.startswith(folder + os.sep)


def lowest(graph, targets):
    """The lowest-ranked of the targets (by name among equals)."""
    return min(targets, key=lambda name: (graph.ranks.get(name, len(graph.ranks)), name))


def owner_of(graph, path):
    """The library that the file (relative to the root) belongs to, or None."""
    listed = graph.sources.get(path)
    if listed is not None:
        libraries = [name for name in listed if name in graph.folders]
        return lowest(graph, libraries) if libraries else None
    stem, extension = os.path.splitext(path)
    if extension in (".h", ".hpp"):
        for source_extension in SOURCE_EXTENSIONS:
            if stem + source_extension in graph.sources:
                return owner_of(graph, stem + source_extension)
    holders = [name for name, folder in graph.folders.items() if is_under(path, folder)]
    if not holders:
        return None
    depth = max(len(graph.folders[name]) for name in holders)
    return lowest(graph, [name for name in holders if len(graph.folders[name]) == depth])


def library_files(graph):
    """Every checked file under the libraries' folders, relative to the root, sorted."""
    found = set()
    for folder in set(graph.folders.values()):
        deeper = [other for other in graph.folders.values() if other != folder and is_under(other, folder)]
        for directory, subdirs, files in os.walk(os.path.join(graph.root, folder)):
            relative = os.path.normpath(os.path.relpath(directory, graph.root))
            subdirs[:] = [name for name in subdirs
                          if os.path.normpath(os.path.join(relative, name)) not in deeper]
            found.update(os.path.normpath(os.path.join(relative, name)) for name in files
                         if name.endswith(CHECKED_EXTENSIONS))
    return sorted(found)


def included_paths(full_path):
    """(line number, included path) of each quoted include of the file."""
    with open(full_path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def read_includes(graph):
    """Each include from one library's file of another library's file, in file order, as
    (file, line, included file, including library, included library)."""
    found = []
    if graph.root is None:
        return found
    for path in library_files(graph):
        owner = owner_of(graph, path)
        if owner is None:
            continue
        for number, included in included_paths(os.path.join(graph.root, path)):
            included = os.path.normpath(included)
            if included.startswith("..") or not os.path.isfile(os.path.join(graph.root, included)):
                continue
            target = owner_of(graph, included)
            if target is not None and target != owner:
                found.append((path, number, included, owner, target))
    return found


def resolve_include(graph, path, included):
    """The included file relative to the root (from the root first, then from the including file's
    folder), or None when it is no file of the tree."""
    for candidate in (included, os.path.join(os.path.dirname(path), included)):
        candidate = os.path.normpath(candidate)
        if not candidate.startswith("..") and os.path.isfile(os.path.join(graph.root, candidate)):
            return candidate
    return None


def checked_folders(graph):
    """The folders that hold a library's files or a listed source, relative to the root, sorted."""
    folders = {os.path.dirname(path) for path in library_files(graph)}
    folders.update(os.path.dirname(path) for path in graph.sources
                   if path.endswith(CHECKED_EXTENSIONS) and not path.startswith(".."))
    return sorted(folder for folder in folders if os.path.isdir(os.path.join(graph.root, folder)))


def module_edges(graph, folder):
    """module -> {included module: how} between the modules of one folder, a module being a file name
    without its extension; how is the first include that makes the edge, as "file:line"."""
    edges = {}
    names = sorted(name for name in os.listdir(os.path.join(graph.root, folder))
                   if name.endswith(CHECKED_EXTENSIONS))
    for name in names:
        module = os.path.splitext(name)[0]
        edges.setdefault(module, {})
        path = os.path.normpath(os.path.join(folder, name))
        for number, included in included_paths(os.path.join(graph.root, path)):
            found = resolve_include(graph, path, included)
            if found is None or os.path.dirname(found) != os.path.normpath(folder):
                continue
            target = os.path.splitext(os.path.basename(found))[0]
            if target != module:
                edges[module].setdefault(target, "%s:%d" % (name, number))
    return edges


def strong_parts(edges):
    """The strongly connected parts of the graph with more than one name, each sorted, in order of their
    first name (Tarjan's algorithm, without recursion)."""
    index, low, on_stack, stack, parts = {}, {}, set(), [], []
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            name, targets = work[-1]
            target = next(targets, None)
            if target is not None:
                if target not in index:
                    index[target] = low[target] = len(index)
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(edges.get(target, {})))))
                elif target in on_stack:
                    low[name] = min(low[name], index[target])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[name])
            if low[name] == index[name]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == name:
                        break
                if len(part) > 1:
                    parts.append(sorted(part))
    return sorted(parts)


def cycle_through(edges, part):
    """The shortest cycle from the part's first module back to it, as text with the includes."""
    first, members = part[0], set(part)
    came_from = {first: None}
    queue = deque([first])
    while queue:
        name = queue.popleft()
        for target, how in sorted(edges[name].items()):
            if target == first:
                steps = [(target, how)]
                while came_from[name] is not None:
                    steps.append((name, came_from[name][1]))
                    name = came_from[name][0]
                return first + "".join(" -> %s (%s)" % step for step in reversed(steps))
            if target in members and target not in came_from:
                came_from[target] = (name, how)
                queue.append(target)
    return first


def module_cycles(graph):
    """(folder, text) of every include cycle between the modules of one folder."""
    found = []
    if graph.root is None:
        return found
    for folder in checked_folders(graph):
        edges = module_edges(graph, folder)
        for part in strong_parts(edges):
            found.append((folder, "include cycle in %s between %d modules: %s; for one: %s"
                          % (folder, len(part), " ".join(part), cycle_through(edges, part))))
    return found


def parse_nm(text):
    """(defined, undefined): the names of the global symbols that the `nm -C` text defines, and of those
    it uses without defining them (weak references left out)."""
    defined, undefined = set(), set()
    for line in text.splitlines():
        match = NM_SYMBOL.match(line)
        if not match:
            continue
        kind, name = match.groups()
        if kind == "U":
            undefined.add(name)
        elif kind.isupper() and kind != "N" or kind in ("u", "i"):
            defined.add(name)
    return defined, undefined - defined


def read_symbols(graph):
    """({library: (defined, undefined)} of every built archive, [the libraries not built], [faults])."""
    symbols, missing, faults = {}, [], []
    for library, archive in sorted(graph.archives.items()):
        if not os.path.isfile(archive):
            missing.append(library)
            continue
        try:
            symbols[library] = parse_nm(graph.list_symbols(archive))
        except OSError as error:
            faults.append("cannot read the symbols of %s: %s" % (library, error))
    return symbols, missing, faults


def check_symbols(graph, rank_of):
    symbols, missing, faults = read_symbols(graph)
    definers = {}
    for library, (defined, undefined) in symbols.items():
        for name in defined:
            definers.setdefault(name, []).append(library)
    for library in sorted(symbols):
        rank = rank_of.get(library)
        if rank is None:
            continue
        for name in sorted(symbols[library][1].difference(SYSTEM_OVERRIDES)):
            holders = sorted(definers.get(name, []), key=lambda other: (rank_of.get(other, -1), other))
            if holders and all(rank_of.get(other, -1) >= rank for other in holders):
                faults.append("%s (layer %d) uses %s, defined in %s, which is not below it"
                              % (library, rank, name, ", ".join("%s (layer %d)" % (other, rank_of[other])
                                                              for other in holders if other in rank_of)))
    return faults, missing


def check_links(graph, rank_of):
    faults = []
    ours = {name: [t for t in listed if t in graph.types] for name, listed in graph.links.items()}
    for name in sorted(ours):
        for target in ours[name]:
            if name in rank_of and target in rank_of and rank_of[target] >= rank_of[name]:
                faults.append("%s (layer %d) links %s (layer %d), which is not below it"
                              % (name, rank_of[name], target, rank_of[target]))
    cycle = find_cycle(ours)
    if cycle:
        faults.append("link cycle: " + " -> ".join(cycle))
    return faults


def check_includes(graph, rank_of):
    faults = []
    for path, number, included, owner, target in graph.includes():
        if owner in rank_of and target in rank_of and rank_of[target] >= rank_of[owner]:
            faults.append("%s:%d (%s, layer %d) includes %s (%s, layer %d), which is not below it"
                          % (path, number, owner, rank_of[owner], included, target, rank_of[target]))
    return faults


def check_nesting(graph, rank_of):
    """A fault for each library whose folder lies inside the folder of a library of a higher layer."""
    faults = []
    for inner, inner_folder in sorted(graph.folders.items()):
        for outer, outer_folder in sorted(graph.folders.items()):
            if (inner_folder != outer_folder and is_under(inner_folder, outer_folder) and inner in rank_of
                    and outer in rank_of and rank_of[inner] < rank_of[outer]):
                faults.append("%s (layer %d) lies in %s inside %s, the folder of %s (layer %d), which is above it"
                              % (inner, rank_of[inner], inner_folder, outer_folder, outer, rank_of[outer]))
    return faults


def reach_edges(graph):
    """name -> [(next name, how)] over links and includes; how is None for a link."""
    edges = {name: [(target, None) for target in listed] for name, listed in graph.links.items()}
    for path, number, included, owner, target in graph.includes():
        how = "%s:%d includes %s" % (path, number, included)
        if all(known != target for known, _ in edges.setdefault(owner, [])):
            edges[owner].append((target, how))
    return edges


def windowed_chain(edges, start, windowed):
    """(the nearest windowed name, the shortest chain from start to it as text); None when there is none."""
    came_from = {start: None}
    queue = deque([start])
    while queue:
        name = queue.popleft()
        if name in windowed and name != start:
            reached, steps = name, []
            while came_from[name] is not None:
                previous, how = came_from[name]
                steps.append(name + (" (%s)" % how if how else ""))
                name = previous
            return reached, " -> ".join([start] + steps[::-1])
        for target, how in edges.get(name, []):
            if target not in came_from:
                came_from[target] = (name, how)
                queue.append(target)
    return None


def check_headless(graph):
    faults = []
    edges = reach_edges(graph)
    for name in sorted(set(graph.headless)):
        found = windowed_chain(edges, name, set(graph.windowed))
        if found:
            faults.append("headless %s reaches windowed %s: %s" % ((name,) + found))
    return faults


def review(graph):
    """(faults, warnings) of the graph, as texts; no faults when the layering holds."""
    faults = []
    top = max(graph.ranks.values(), default=0) + 1
    rank_of = {}
    for name, kind in sorted(graph.types.items()):
        if name in graph.ranks:
            rank_of[name] = graph.ranks[name]
        elif kind == "EXECUTABLE":
            rank_of[name] = top
        else:
            faults.append("%s (%s) has no layer in cmake/nim_layers.cmake" % (name, kind))
    faults += check_links(graph, rank_of) + check_includes(graph, rank_of) + check_headless(graph)
    faults += check_nesting(graph, rank_of)
    cycles = module_cycles(graph)
    faults += [text for folder, text in cycles if folder not in UNTANGLING]
    symbol_faults, missing = check_symbols(graph, rank_of)
    faults += symbol_faults
    warnings = ["still being untangled: " + text for folder, text in cycles if folder in UNTANGLING]
    warnings += ["%s is not built yet: its symbols are not checked" % library for library in missing]
    return faults, warnings


def check(graph):
    """The faults of the graph, as texts; empty when the layering holds."""
    return review(graph)[0]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: check_layers.py <link graph file>\n")
        return 2
    with open(argv[1], encoding="utf-8") as graph_file:
        graph = read_graph(graph_file.read().splitlines())
    faults, warnings = review(graph)
    for warning in warnings:
        print("layers: warning: " + warning)
    for fault in faults:
        print("layers: " + fault)
    if faults:
        return 1
    count = sum(1 for listed in graph.links.values() for target in listed if target in graph.types)
    folders = len(checked_folders(graph)) if graph.root else 0
    print("layers: %d targets, %d links between them, %d includes between libraries, every one goes down; "
          "headless: %s; modules of %d folders checked for include cycles; symbols of %d archives checked"
          % (len(graph.types), count, len(graph.includes()), " ".join(sorted(set(graph.headless))) or "none",
             folders, sum(1 for archive in graph.archives.values() if os.path.isfile(archive))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
