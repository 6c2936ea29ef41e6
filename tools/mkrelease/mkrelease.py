#!/usr/bin/env python3
"""Builds a release of the installer's download servers from a folder tree.

The web root receives the lookup endpoint's server list "_lookup_10_/server_list_10.txt" and, below
each server's path, the release folder: the zipped manifest "directory.txt.zip" and one payload per file
(the file itself, a zip or a 7z archive) or per folder (a zip archive of the folder's files). Archive
members are named by the file's last path component, carry the file's mode in the upper 16 bits of
their external attributes and its modification time as their date; a symbolic link travels as a member
whose mode marks a link and whose bytes are the link's target.

Given the folder of the previous release (--previous), the manifest lists every file's earlier versions:
a changed file gets a new version with this release's number, a removed file a "GONE" version, an
unchanged file keeps the number of the release in which it last changed.

With --disc the same release is laid out as a set of install discs: each disc's root holds
"dvd_version.txt" and the release folder with the manifest (whose DISK lines say which disc holds each
payload) and that disc's payloads.

Files of any size are packed without holding them in memory; a zip member or archive beyond the 32-bit
limits gets the zip64 fields (--zip64 gives every payload member and archive those fields, for tests).

Standard library only.
"""

import argparse
import collections
import contextlib
import fnmatch
import hashlib
import io
import os
import shutil
import stat
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sevenzip  # noqa: E402

KIND_FILE = 0x00
KIND_ZIP = 0x40
KIND_7Z = 0x80
KIND_FOLDER = 0xC0
KIND_NAMES = {"file": KIND_FILE, "zip": KIND_ZIP, "7z": KIND_7Z, "folder": KIND_FOLDER}

OS_NAMES = {"all": 0, "mac": 1, "win": 2, "lin": 3}
CLASS_NAMES = {"none": 0, "regional": 0x10, "global": 0x20, "both": 0x30}

FORM_OLD = 1000
FORM_NEW = 1004
SERVER_LIST_VERSION = 1000
DVD_VERSION = 1000

LOOKUP_DIR = "_lookup_10_"
SERVER_LIST_NAME = "server_list_10.txt"
MANIFEST_NAME = "directory.txt"
DISC_VERSION_NAME = "dvd_version.txt"

# Paths that the old manifest form recognises as scenery: such files travel as themselves, all others
# as one zip archive per file.
OLD_FORM_SCENERY_MARKERS = (
    "Global Scenery/",
    "/-global overlays-/",
    "/-global terrain-/",
    "/default scenery/DSF 820",
)

CHANNEL_KEYWORDS = {"demo": "DEMO", "final": "FINAL", "beta": "BETA"}

# Files are read and copied in pieces of this size, so that no file is held whole in memory.
COPY_PIECE = 1 << 20


class ReleaseError(Exception):
    pass


class Version:
    """One FILE record: one version of one file."""

    def __init__(self, **fields):
        self.os = 0
        self.scenery_class = 0
        self.payload_kind = KIND_ZIP
        self.has_tiles = 0
        self.tiles = (0, 0, 0, 0)  # lon min, lat min, lon max, lat max
        self.version = 0
        self.download_size = 0.0
        self.installed_size = 0.0
        self.sig = ""
        for key, value in fields.items():
            setattr(self, key, value)

    def flags(self):
        return self.os | (8 if self.has_tiles else 0) | self.scenery_class | self.payload_kind


class SourceFile:
    """A file or symbolic link of the tree, with the settings the rules gave it."""

    def __init__(self, rel, abs_path, st):
        self.rel = rel
        self.abs = abs_path
        self.st = st
        self.is_link = stat.S_ISLNK(st.st_mode)
        self.os = 0
        self.kind = KIND_ZIP
        self.scenery_class = 0
        self.tiles = None
        self._signature = None

    def data(self):
        if self.is_link:
            return os.fsencode(os.readlink(self.abs))
        with open(self.abs, "rb") as f:
            return f.read()

    def size(self):
        return len(self.data()) if self.is_link else self.st.st_size

    def signature(self):
        if self._signature is None:
            if self.is_link:
                self._signature = hashlib.md5(self.data()).hexdigest()
            else:
                digest = hashlib.md5()
                with open(self.abs, "rb") as f:
                    for piece in iter(lambda: f.read(COPY_PIECE), b""):
                        digest.update(piece)
                self._signature = digest.hexdigest()
        return self._signature


# ---- Paths -------------------------------------------------------------------------------------------


def folder_of(path):
    """The folder part of a path, up to and including its last "/"; empty at the top."""
    cut = path.rfind("/")
    return path[: cut + 1]


def leaf_of(path):
    return path[len(folder_of(path)):]


def check_manifest_path(rel):
    """Refuses a path that a manifest line cannot carry or that the installer refuses to write."""
    if any(ord(c) < 0x20 or c == "\x7f" for c in rel) or "\\" in rel:
        raise ReleaseError("path holds a control character or a backslash: %r" % rel)
    parts = rel.split("/")
    if any(p in ("", ".", "..") for p in parts):
        raise ReleaseError("path has an empty, '.' or '..' component: %r" % rel)
    # A DIR prefix and a FILE path are read after the blanks that follow the keyword or field.
    if parts[0][0] in " \t" or parts[-1][0] in " \t":
        raise ReleaseError("first folder or file name begins with a blank: %r" % rel)


def find_sector(path):
    """The world-map tile (lon, lat) named by the last component, as the manifest reader finds it."""
    leaf = path[path.rfind("/", 0, len(path) - 1) + 1:]
    if len(leaf) < 7:
        return None
    lat_text, lon_text = leaf[0:3], leaf[3:7]
    for text in (lat_text, lon_text):
        if text[0] not in "+-" or any(c not in "0123456789" for c in text[1:]):
            return None
    lat = int((int(lat_text) + 90) / 10)
    lon = int((int(lon_text) + 180) / 10)
    if 0 <= lat <= 17 and 0 <= lon <= 35:
        return lon, lat
    return None


def old_form_derived(path):
    """(kind, class, tiles) that the old form's reader derives from a path."""
    if not any(marker in path for marker in OLD_FORM_SCENERY_MARKERS):
        return KIND_ZIP, 0, None
    sector = find_sector(path)
    return KIND_FILE, 0x30, (sector[0], sector[1], sector[0], sector[1]) if sector else None


def check_link(src):
    target = os.readlink(src.abs)
    if target.startswith("/"):
        raise ReleaseError("symbolic link %s points to an absolute path" % src.rel)
    depth = len(src.rel.split("/")) - 1
    for part in target.split("/"):
        if part == "..":
            depth -= 1
        elif part not in ("", "."):
            depth += 1
        if depth < 0:
            raise ReleaseError("symbolic link %s points outside the tree" % src.rel)


# ---- The tree ----------------------------------------------------------------------------------------


def scan_tree(root):
    files = []
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names + [d for d in dirs if os.path.islink(os.path.join(folder, d))]):
            abs_path = os.path.join(folder, name)
            rel = os.path.relpath(abs_path, root).replace(os.sep, "/")
            st = os.lstat(abs_path)
            if not (stat.S_ISREG(st.st_mode) or stat.S_ISLNK(st.st_mode)):
                raise ReleaseError("%s is neither a file nor a symbolic link" % rel)
            check_manifest_path(rel)
            files.append(SourceFile(rel, abs_path, st))
    return files


def parse_setting(setting):
    key, sep, value = setting.partition("=")
    if not sep:
        raise ReleaseError("setting %r is not KEY=VALUE" % setting)
    if key == "os":
        return key, OS_NAMES[value] if value in OS_NAMES else int(value, 0)
    if key == "kind":
        if value not in KIND_NAMES:
            raise ReleaseError("kind must be one of %s" % ", ".join(KIND_NAMES))
        return key, KIND_NAMES[value]
    if key == "class":
        return key, CLASS_NAMES[value] if value in CLASS_NAMES else int(value, 0)
    if key == "tiles":
        if value == "none":
            return key, ()
        tiles = tuple(int(v) for v in value.split(","))
        if len(tiles) != 4:
            raise ReleaseError("tiles must be LONMIN,LATMIN,LONMAX,LATMAX or none")
        return key, tiles
    raise ReleaseError("unknown setting %r" % key)


def check_settings(src):
    if not 0 <= src.os <= 3:
        raise ReleaseError("%s: os must be 0 to 3" % src.rel)
    if src.scenery_class & ~0x30:
        raise ReleaseError("%s: class may hold only the bits 0x10 and 0x20" % src.rel)
    if src.tiles:
        lon_min, lat_min, lon_max, lat_max = src.tiles
        if not (0 <= lon_min <= lon_max <= 35 and 0 <= lat_min <= lat_max <= 17):
            raise ReleaseError("%s: tiles out of range" % src.rel)
    if src.kind == KIND_FOLDER and "/" not in src.rel:
        raise ReleaseError("%s: a file at the top cannot travel in a folder archive" % src.rel)
    if src.is_link and src.kind == KIND_FILE:
        raise ReleaseError("%s: a symbolic link cannot travel as a plain file" % src.rel)


def apply_rules(files, default_kind, rules, old_form):
    for src in files:
        src.kind = default_kind
        if "Earth nav data/" in src.rel and find_sector(src.rel):
            lon, lat = find_sector(src.rel)
            src.tiles = (lon, lat, lon, lat)
        for pattern, setting in rules:
            if fnmatch.fnmatchcase(src.rel, pattern):
                key, value = parse_setting(setting)
                setattr(src, {"class": "scenery_class"}.get(key, key), value)
        if old_form:
            src.kind, src.scenery_class, src.tiles = old_form_derived(src.rel)
        check_settings(src)
        if src.is_link:
            check_link(src)


# ---- Manifest reading (the previous release) ---------------------------------------------------------


def split_fields(text, count):
    """The first `count` blank-separated fields and the rest of the line after the blanks that follow."""
    fields = []
    rest = text
    for _ in range(count):
        rest = rest.lstrip(" \t")
        end = len(rest)
        for i, c in enumerate(rest):
            if c in " \t":
                end = i
                break
        fields.append(rest[:end])
        rest = rest[end:]
    return fields, rest.lstrip(" \t")


def to_int(text):
    try:
        return int(text)
    except ValueError:
        return 0


def to_float(text):
    try:
        return float(text)
    except ValueError:
        return 0.0


def parse_file_record(body, form, full_prefix):
    if form == FORM_OLD:
        fields, name = split_fields(body, 6)
        path = full_prefix + name
        kind, scenery_class, tiles = old_form_derived(path)
        v = Version(os=max(0, min(3, to_int(fields[1]))), version=to_int(fields[2]),
                    download_size=to_float(fields[3]), installed_size=to_float(fields[4]), sig=fields[5],
                    payload_kind=kind, scenery_class=scenery_class, has_tiles=1 if tiles else 0,
                    tiles=tiles or (0, 0, 0, 0))
        return path, v
    fields, name = split_fields(body, 9)
    flags = to_int(fields[0])
    v = Version(os=flags & 3, has_tiles=1 if flags & 8 else 0, scenery_class=flags & 0x30,
                payload_kind=flags & 0xC0, version=to_int(fields[1]),
                tiles=tuple(to_int(t) for t in fields[2:6]), download_size=to_float(fields[6]),
                installed_size=to_float(fields[7]), sig=fields[8])
    return full_prefix + name, v


def record(line):
    """(keyword, rest of the line) when the first word is followed by a blank or tab, else None."""
    text = line.lstrip(" \t")
    for i, c in enumerate(text):
        if c in " \t":
            return text[:i], text[i:].lstrip(" \t")
    return None


def read_header(lines, keyword):
    """The version of a text file's header and the lines after it; 0 when the header is not one."""
    lines = [line for line in lines]
    if lines and lines[0].startswith("\ufeff"):
        lines[0] = lines[0][1:]
    found = [i for i, line in enumerate(lines) if line.strip(" \t")][:3]
    if len(found) < 3 or lines[found[0]].lstrip(" \t")[:1] not in ("I", "A"):
        return 0, []
    version = to_int((lines[found[1]].split() or ["0"])[0])
    if (lines[found[2]].split() or [""])[0] != keyword:
        return 0, []
    return version, lines[found[2] + 1:]


def parse_manifest(text):
    """Path -> versions (oldest first), in manifest order."""
    form, body = read_header(text.replace("\r\n", "\n").replace("\r", "\n").split("\n"), "INSTALLER")
    if form not in (FORM_OLD, FORM_NEW):
        raise ReleaseError("the previous manifest is not an installer manifest of a known version")
    history = collections.OrderedDict()
    prefix = ""
    for line in body:
        keyword, rest = record(line) or ("", "")
        if keyword == "DIR":
            prefix = rest
        elif keyword == "FILE":
            path, version = parse_file_record(rest, form, prefix)
            history.setdefault(path, []).append(version)
    return history


def read_previous(folder):
    with zipfile.ZipFile(os.path.join(folder, MANIFEST_NAME + ".zip")) as archive:
        return parse_manifest(archive.read(MANIFEST_NAME).decode("utf-8"))


# ---- The file table ----------------------------------------------------------------------------------


def current_version(src, release):
    tiles = src.tiles or (0, 0, 0, 0)
    return Version(os=src.os, scenery_class=src.scenery_class, payload_kind=src.kind,
                   has_tiles=1 if src.tiles else 0, tiles=tiles, version=release,
                   installed_size=src.size() / 1000.0, sig=src.signature())


def build_table(files, previous, release):
    """Path -> (versions, source or None); the last version is the file's state in this release."""
    table = {}
    by_path = {src.rel: src for src in files}
    for path, versions in previous.items():
        table[path] = ([Version(**vars(v)) for v in versions], None)
    for src in files:
        now = current_version(src, release)
        versions = table.get(src.rel, ([], None))[0]
        if versions and versions[-1].sig == now.sig:
            now.version = versions[-1].version  # unchanged: the release in which it last changed
            versions[-1] = now
        else:
            versions.append(now)
        table[src.rel] = (versions, src)
    for path, (versions, _) in table.items():
        if path not in by_path and versions[-1].sig != "GONE":
            last = versions[-1]
            gone = Version(**vars(last))
            gone.version, gone.download_size, gone.installed_size, gone.sig = release, 0.0, 0.0, "GONE"
            versions.append(gone)
    return table


def manifest_order(table):
    """Top-level files first, then folder by folder; in each folder the folder archive's files first, so
    that one request fetches the whole archive."""
    def key(path):
        return (folder_of(path), table[path][0][-1].payload_kind != KIND_FOLDER, leaf_of(path))

    return sorted(table, key=key)


# ---- Payloads ----------------------------------------------------------------------------------------


def dos_date(mtime):
    t = time.localtime(mtime)
    year = min(max(t.tm_year, 1980), 2107)
    return (year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)


def member_info(name, mode, mtime):
    info = zipfile.ZipInfo(name, date_time=dos_date(mtime))
    info.create_system = 3
    info.external_attr = (mode & 0xFFFF) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def zip_member(archive, name, mode, mtime, data):
    archive.writestr(member_info(name, mode, mtime), data)


def zip_file_member(archive, src):
    """A file copied into the archive piece by piece; its size, known up front, decides on zip64."""
    info = member_info(leaf_of(src.rel), src.st.st_mode, src.st.st_mtime)
    info.file_size = src.st.st_size
    with open(src.abs, "rb") as f, archive.open(info, "w") as out:
        shutil.copyfileobj(f, out, COPY_PIECE)


@contextlib.contextmanager
def zip64_everywhere(enabled):
    """While active, zipfile writes the zip64 fields for every size and offset (its limit is consulted
    at each write): small archives that exercise a reader's zip64 handling."""
    saved = zipfile.ZIP64_LIMIT
    if enabled:
        zipfile.ZIP64_LIMIT = -1
    try:
        yield
    finally:
        zipfile.ZIP64_LIMIT = saved


def write_zip(sources, target, zip64):
    with zip64_everywhere(zip64), zipfile.ZipFile(target, "w") as archive:
        for src in sources:
            if src.is_link:
                zip_member(archive, leaf_of(src.rel), src.st.st_mode, src.st.st_mtime, src.data())
            else:
                zip_file_member(archive, src)


def payload_name(path, kind):
    if kind == KIND_FOLDER:
        return folder_of(path)[:-1] + ".zip"
    return path + {KIND_ZIP: ".zip", KIND_7Z: ".7z"}.get(kind, "")


def plan_payloads(order, table):
    """Payload name -> the sources it carries, in manifest order. Refuses names that collide."""
    plan = collections.OrderedDict()
    for path in order:
        versions, src = table[path]
        if src is None:
            continue
        kind = versions[-1].payload_kind
        name = payload_name(path, kind)
        # Only the files of one folder archive share a payload.
        earlier_kind = table[plan[name][0].rel][0][-1].payload_kind if name in plan else None
        shared = kind == KIND_FOLDER and earlier_kind == KIND_FOLDER
        if name == MANIFEST_NAME + ".zip" or (name in plan and not shared):
            raise ReleaseError("the payload of %s would be named %s like another" % (path, name))
        plan.setdefault(name, []).append(src)
    names = set(plan)
    for name in plan:
        for cut in range(len(name)):
            if name[cut] == "/" and name[:cut] in names:
                raise ReleaseError("payload %s would need %s to be a folder" % (name, name[:cut]))
    return plan


def write_payload(sources, kind, target, zip64):
    if kind == KIND_FILE:
        shutil.copyfile(sources[0].abs, target)
    elif kind == KIND_7Z:
        src = sources[0]
        data = sevenzip.single_file_archive(leaf_of(src.rel), src.data(), src.st.st_mode, src.st.st_mtime)
        with open(target, "wb") as f:
            f.write(data)
    else:
        write_zip(sources, target, zip64)


def write_payloads(plan, table, release_folder, zip64=False):
    """Writes every payload; sets each row's download size (a folder archive is shared out among its
    files by their installed sizes). Returns payload name -> size in bytes."""
    sizes = {}
    for name, sources in plan.items():
        kind = table[sources[0].rel][0][-1].payload_kind
        target = os.path.join(release_folder, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        write_payload(sources, kind, target, zip64)
        size = os.path.getsize(target)
        sizes[name] = size
        weights = [max(table[src.rel][0][-1].installed_size, 0.001) for src in sources]
        for src, weight in zip(sources, weights):
            table[src.rel][0][-1].download_size = size / 1000.0 * weight / sum(weights)
    return sizes


# ---- Manifest writing --------------------------------------------------------------------------------


def header(version, keyword):
    return "I\n%d version\n%s\n" % (version, keyword)


def file_line(v, leaf, form):
    if form == FORM_OLD:
        fields = (v.os, v.version, v.download_size, v.installed_size, v.sig, leaf)
        return "FILE 0 %d %d %.3f %.3f %s %s\n" % fields
    return "FILE %d %d %d %d %d %d %.3f %.3f %s %s\n" % (
        (v.flags(), v.version) + tuple(v.tiles) + (v.download_size, v.installed_size, v.sig, leaf))


def manifest_text(order, table, form, discs=None):
    """The manifest; with `discs` (path -> disc number) it carries the DISK lines of a disc set."""
    out = [header(form, "INSTALLER")]
    prefix, disc = "", 0
    if discs is not None:
        out.append("DISK 0\n")
    for path in order:
        versions = table[path][0]
        if discs is not None and discs.get(path, disc) != disc:
            disc = discs[path]
            out.append("DISK %d\n" % disc)
        if folder_of(path) != prefix:
            prefix = folder_of(path)
            out.append("DIR %s\n" % prefix)
        for v in versions:
            out.append(file_line(v, leaf_of(path), form))
    return "".join(out)


def write_manifest(release_folder, text):
    os.makedirs(release_folder, exist_ok=True)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        zip_member(archive, MANIFEST_NAME, 0o100644, time.time(), text.encode("utf-8"))
    with open(os.path.join(release_folder, MANIFEST_NAME + ".zip"), "wb") as f:
        f.write(buffer.getvalue())


# ---- Server list -------------------------------------------------------------------------------------


def kept_server_lines(path, channels):
    """Lines of an existing server list that this release does not replace (other channels, installer
    lines); SERVER records and ENDOFLIST are written anew."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    replaced = {CHANNEL_KEYWORDS[c] for c in channels} | {CHANNEL_KEYWORDS[c] + "_VERSION" for c in channels}
    kept, body, skip = [], [line for line in lines if line.strip()][3:], 0
    for line in body:
        word = line.split()[0]
        if skip:
            skip -= 1
        elif word == "ENDOFLIST":
            break
        elif word == "SERVER":
            skip = 2
        elif word not in replaced:
            kept.append(line)
    return kept


def server_list_text(old_lines, channels, release_dir, release, servers):
    out = [header(SERVER_LIST_VERSION, "SERVERS")] + [line + "\n" for line in old_lines]
    for channel in channels:
        keyword = CHANNEL_KEYWORDS[channel]
        out.append("%s %s\n%s_VERSION %d\n" % (keyword, release_dir, keyword, release))
    for host, path, name in servers:
        out.append("SERVER %s\n%s\n%s\n" % (host, path, name))
    out.append("ENDOFLIST\n")
    return "".join(out)


def check_servers(servers):
    for host, path, name in servers:
        if not host or any(c in host for c in " \t/"):
            raise ReleaseError("server host %r must be a host or host:port" % host)
        if not (path.startswith("/") and path.endswith("/")) or ".." in path.split("/"):
            raise ReleaseError("server path %r must begin and end with '/'" % path)
        if not name.strip() or name[0] in " \t":
            raise ReleaseError("server name %r must not be empty or begin with a blank" % name)


# ---- Disc set ----------------------------------------------------------------------------------------


def assign_discs(plan, sizes, capacity):
    """Path -> disc number: payloads in manifest order fill one disc after another."""
    discs, disc, used = {}, 0, 0
    for name, sources in plan.items():
        if capacity and used and used + sizes[name] > capacity:
            disc, used = disc + 1, 0
        used += sizes[name]
        for src in sources:
            discs[src.rel] = disc
    return discs


def write_disc_set(disc_dir, release_dir, staged, plan, discs, manifest, langs):
    for disc in range(max(discs.values(), default=0) + 1):
        root = os.path.join(disc_dir, "disc%d" % (disc + 1))
        release_folder = os.path.join(root, release_dir)
        write_manifest(release_folder, manifest)
        for name, sources in plan.items():
            if discs[sources[0].rel] == disc:
                target = os.path.join(release_folder, name)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(os.path.join(staged, name), target)
        text = header(DVD_VERSION, "DVD") + "VERSION %s\n" % release_dir
        text += "".join("LANG %s\n" % code for code in langs)
        with open(os.path.join(root, DISC_VERSION_NAME), "w", encoding="utf-8") as f:
            f.write(text)


# ---- Main --------------------------------------------------------------------------------------------


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("tree", help="folder whose files make the release")
    p.add_argument("--release-dir", required=True, help="name of the release folder")
    p.add_argument("--release", type=int, required=True, help="release number")
    p.add_argument("--webroot", help="web root to write the server list and release folder into")
    p.add_argument("--disc", help="folder to write the disc set into (disc1/, disc2/, ...)")
    p.add_argument("--disc-size", type=int, default=0, help="payload bytes per disc (0: one disc)")
    p.add_argument("--lang", action="append", default=[], help="language code offered by the discs")
    p.add_argument("--previous", help="release folder of the previous release (holding directory.txt.zip)")
    p.add_argument("--old-form", action="store_true", help="write the manifest in the old form (1000)")
    p.add_argument("--zip64", action="store_true",
                   help="give every zip payload's members and archive the zip64 fields, whatever their sizes")
    p.add_argument("--default-kind", choices=sorted(KIND_NAMES), default="zip")
    p.add_argument("--set", nargs=2, action="append", default=[], metavar=("GLOB", "KEY=VALUE"),
                   help="for relative paths matching GLOB (its * also matches /): "
                        "os=all|mac|win|lin|N, kind=file|zip|7z|folder, "
                        "class=none|regional|global|both|N, tiles=LONMIN,LATMIN,LONMAX,LATMAX|none; "
                        "later settings win")
    p.add_argument("--channel", action="append", choices=sorted(CHANNEL_KEYWORDS),
                   help="server-list release lines to point at this release (default: all three)")
    p.add_argument("--server", nargs=3, action="append", metavar=("HOST", "PATH", "NAME"),
                   help="download server (default: 127.0.0.1:18080 / 'Local server')")
    args = p.parse_args(argv)
    if not args.webroot and not args.disc:
        p.error("give --webroot, --disc or both")
    if args.old_form and any(parse_setting(s)[0] != "os" for _, s in args.set):
        p.error("the old form carries only the os setting")
    args.channel = args.channel or ["demo", "final", "beta"]
    args.server = args.server or [("127.0.0.1:18080", "/", "Local server")]
    return args


def make_release(args):
    check_manifest_path(args.release_dir)
    check_servers(args.server)
    form = FORM_OLD if args.old_form else FORM_NEW
    files = scan_tree(args.tree)
    apply_rules(files, KIND_NAMES[args.default_kind], args.set, args.old_form)
    previous = read_previous(args.previous) if args.previous else {}
    table = build_table(files, previous, args.release)
    order = manifest_order(table)
    plan = plan_payloads(order, table)

    with tempfile.TemporaryDirectory(prefix="mkrelease-") as staging:
        sizes = write_payloads(plan, table, staging, args.zip64)
        publish(args, form, order, table, plan, sizes, staging)


def publish(args, form, order, table, plan, sizes, staging):
    if args.webroot:
        write_manifest(staging, manifest_text(order, table, form))
        for path in sorted({server[1] for server in args.server}):
            target = os.path.join(args.webroot, path.strip("/"), args.release_dir)
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(staging, target)
        lookup = os.path.join(args.webroot, LOOKUP_DIR, SERVER_LIST_NAME)
        os.makedirs(os.path.dirname(lookup), exist_ok=True)
        text = server_list_text(kept_server_lines(lookup, args.channel), args.channel, args.release_dir,
                                args.release, args.server)
        with open(lookup, "w", encoding="utf-8") as f:
            f.write(text)
    if args.disc:
        discs = assign_discs(plan, sizes, args.disc_size)
        write_disc_set(args.disc, args.release_dir, staging, plan, discs,
                       manifest_text(order, table, form, discs), args.lang)


def main(argv):
    args = parse_args(argv)
    try:
        make_release(args)
    except (ReleaseError, OSError, zipfile.BadZipFile, KeyError) as error:
        print("mkrelease: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
