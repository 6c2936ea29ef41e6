#!/usr/bin/env python3
"""Collects the translatable texts of the program and checks translation tables against them.

Every user-visible text is written in English in the code and looked up at the point of use
(core/files/UTL_translate.h). This tool finds those texts in the sources under core/ and app/:

- literals passed to UTL_translate_string and UTL_translate_plural (adjacent literals joined, escapes
  resolved), including every literal of the argument expression (a choice such as `n == 1 ? "a" : "b"`);
- literals passed to wrappers: functions, lambdas and macros that hand one of their parameters on to the
  look-up or to another wrapper (found by reading the sources, so a new wrapper needs no change here);
- literals of stored texts that reach the look-up at run time: a local variable (its assignments), a
  container of texts walked by a loop over a wrapper's parameter (the container passed at each call), and
  the tables named in STORED_TEXTS below.

A look-up whose argument the tool cannot trace to literals is reported as untraced; a STORED_TEXTS rule
whose look-up no longer exists is reported as unused. Both must be fixed here before the texts are
complete.

Commands (run from anywhere; --root defaults to the checkout holding this file):
    translations.py collect                    lists every text with its files, then untraced look-ups
    translations.py check TABLE...             what each table lacks, what it has that the code no longer
                                               uses, and entries that differ from their English text
    translations.py catalogue [--output PATH]  writes the catalogue (default tools/translations/catalogue.txt)
Exit status: 0 when nothing was reported, 1 otherwise, 2 for a usage error.
"""

import argparse
import os
import re
import sys

LOOKUPS = {
    "UTL_translate_string": {"single": [0], "plural": []},
    "UTL_translate_plural": {"single": [], "plural": [(1, 2)]},
}

# Texts that reach the look-up through a value the sources do not spell out at the call: (file of the
# look-up, argument as written) -> where its texts are. ("table", file, variable, fields): every literal of
# the variable's initializer, or only the given fields of each row (of each element, for a flat list);
# ("returned", file, function, fields): every literal of the function's body, or only the given elements of
# the braced list it returns; ("assigned", file, variable): every literal assigned to the variable in that
# file. An empty list: the texts are collected where they are made (a hooked wrapper below).
#
# The reusable install steps keep their texts in English and translate them at use, so a change of
# language shows at the next frame; each wizard hands them over as a list or a record of its own.
_STEP_SOURCES = {
    "app/Installer-f/ins_step_info.cpp": [
        ("table", "app/Installer-f/ins_wizard_demo.cpp", "demo_info_texts", None),
        ("table", "app/Installer-f/ins_wizard_update.cpp", "update_info_texts", None),
        ("returned", "app/Installer-f/ins_wizard_full.cpp", "full_info_msgs", None),
        ("returned", "app/Installer-f/ins_wizard_scenery.cpp", "scenery_info_msgs", None)],
    "app/Installer-f/ins_step_pick.cpp": [
        ("table", "app/Installer-f/ins_wizard_demo.cpp", "demo_pick_texts", [1, 2, 3, 4]),
        ("returned", "app/Installer-f/ins_wizard_full.cpp", "full_pick_msgs", [1, 2, 3, 4])],
    "app/Installer-f/ins_checksum_step.cpp": [
        ("table", "app/Installer-f/ins_wizard_update.cpp", "update_checksum_texts", None),
        ("returned", "app/Installer-f/ins_wizard_scenery.cpp", "scenery_checksum_msgs", None)],
    "app/Installer-f/ins_run_install.cpp": [
        ("table", "app/Installer-f/ins_wizard_demo.cpp", "demo_run_install_texts", None),
        ("table", "app/Installer-f/ins_wizard_update.cpp", "update_run_install_texts", None),
        ("returned", "app/Installer-f/ins_wizard_full.cpp", "full_run_install_msgs", None),
        ("returned", "app/Installer-f/ins_wizard_scenery.cpp", "scenery_run_install_msgs", None)],
}
_STEP_FIELDS = {
    "app/Installer-f/ins_step_info.cpp": ["title", "contact_text", "progress_text", "download_text"],
    "app/Installer-f/ins_step_pick.cpp": ["picker_prompt", "name_prompt", "enough_space", "not_enough_space"],
    "app/Installer-f/ins_checksum_step.cpp": ["title", "text"],
    "app/Installer-f/ins_run_install.cpp": [
        "disc_title", "title", "error_intro", "error_options", "error_cancel_label", "error_cancel_note",
        "error_continue_label", "error_continue_note", "cancel_question", "cancel_label", "cancel_note",
        "continue_label", "continue_note"],
}

STORED_TEXTS = {
    ("core/files/UTL_error.cpp", "text"): [("table", "core/files/UTL_error.cpp", "k_error_texts", None)],
    ("core/OGL/OGL_hw_report.cpp", "message"): [("assigned", "core/OGL/OGL_hw_report.cpp", "message")],
    ("core/files/UTL_cmdline.cpp", "description"): [
        ("table", "core/files/UTL_commands.cpp", "default_commands", [2])],
    ("core/files/UTL_commands.cpp", "description"): [
        ("table", "core/files/UTL_commands.cpp", "default_commands", [2])],
    ("app/Installer-f/ins_legacy_screens.cpp", "label"): [
        ("table", "app/Installer-f/ins_legacy_screens.cpp", "s_select_buttons", None)],
    ("core/legacy_widgets/butn_frame.cpp", "mnw.win_title"): [
        ("table", "core/legacy_widgets/wins_table.cpp", "s_window_table", None)],
    # A step's title is stored in English by its constructor (hooked below) and translated when drawn.
    ("app/Installer-f/ins_wizard_driver.cpp", "step->title"): [],
}
STORED_TEXTS.update({(path, "msgs." + field): _STEP_SOURCES[path]
                     for path, fields in _STEP_FIELDS.items() for field in fields})

# Functions that reach the look-up through a hook rather than a call the sources show: (file that defines
# the function, its name, index of the parameter that is looked up). The memory reserve's alerts lie below
# the translation code, which installs UTL_translate_string as their translator. A wizard step's title is
# kept in English and translated when the step list is drawn.
HOOKED_WRAPPERS = [("core/memory/UTL_memory.cpp", "translated", 0),
                   ("app/Installer-f/ins_wizard.cpp", "wizard_func", 1)]

SOURCE_FOLDERS = ["core", "app"]
SOURCE_SUFFIXES = (".cpp", ".h")
SPLITTER = "===="
CONTROL_WORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof"}
TRAILING_WORDS = {"const", "override", "noexcept", "final", "mutable"}


# ---------------------------------------------------------------- C++ tokens

class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind = kind  # "id", "str" (decoded and joined text), "num", "char", "punct", "eod"
        self.text = text
        self.line = line

    def __repr__(self):
        return "Token(%s, %r, %d)" % (self.kind, self.text, self.line)


_SIMPLE_ESCAPES = {"n": 0x0A, "t": 0x09, "r": 0x0D, "a": 0x07, "b": 0x08, "f": 0x0C, "v": 0x0B,
                   "\\": 0x5C, "'": 0x27, '"': 0x22, "?": 0x3F}
_PUNCT = ["->*", "<<=", ">>=", "...", "::", "->", "==", "!=", "<=", ">=", "&&", "||", "++", "--", "<<", ">>",
          "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", ".*"]
_ID = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
_NUM = re.compile(r"\.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.']|)*")


def _decode_body(body):
    """The bytes of a literal's body (between the quotes) with its escapes resolved."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8", "surrogateescape")
            i += 1
            continue
        e = body[i + 1]
        if e in _SIMPLE_ESCAPES:
            out.append(_SIMPLE_ESCAPES[e])
            i += 2
        elif e == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        elif e in "uU":
            width = 4 if e == "u" else 8
            out += chr(int(body[i + 2:i + 2 + width], 16)).encode("utf-8")
            i += 2 + width
        else:
            raise ValueError("unknown escape \\%s" % e)
    return bytes(out)


def tokenize(text):
    """The tokens of a C++ source. Comments and #include lines are dropped; other directives end with an
    "eod" token; adjacent string literals become one "str" token holding the joined decoded text."""
    tokens = []
    i, line, n = 0, 1, len(text)
    in_directive = False
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            if in_directive:
                tokens.append(Token("eod", "", line - 1))
                in_directive = False
            at_line_start = True
            continue
        if c == "\\" and text.startswith("\\\n", i):
            i, line = i + 2, line + 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 2 if text.startswith("\\\n", i) else 1
            continue
        if text.startswith("/*", i):
            end = text.index("*/", i + 2)
            line += text.count("\n", i, end)
            i = end + 2
            continue
        if c == "#" and at_line_start:
            m = re.match(r"#\s*include\b[^\n]*", text[i:])
            if m:
                i += len(m.group(0))
                continue
            in_directive = True
            tokens.append(Token("punct", "#", line))
            i += 1
            at_line_start = False
            continue
        at_line_start = False
        m = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:])
        if m:
            closing = ")" + m.group(1) + '"'
            end = text.index(closing, i + len(m.group(0)))
            raw = text[i + len(m.group(0)):end]
            _add_string(tokens, raw.encode("utf-8", "surrogateescape"), line)
            line += raw.count("\n")
            i = end + len(closing)
            continue
        m = re.match(r'(?:u8|u|U|L)?(["\'])', text[i:])
        if m:
            quote = m.group(1)
            j = i + len(m.group(0))
            while text[j] != quote:
                j += 2 if text[j] == "\\" else 1
            body = text[i + len(m.group(0)):j]
            if quote == '"':
                _add_string(tokens, _decode_body(body), line)
            else:
                tokens.append(Token("char", body, line))
            i = j + 1
            continue
        m = _ID.match(text, i)
        if m:
            tokens.append(Token("id", m.group(0), line))
            i = m.end()
            continue
        m = _NUM.match(text, i)
        if m and m.group(0) != ".":
            tokens.append(Token("num", m.group(0), line))
            i = m.end()
            continue
        for p in _PUNCT:
            if text.startswith(p, i):
                tokens.append(Token("punct", p, line))
                i += len(p)
                break
        else:
            tokens.append(Token("punct", c, line))
            i += 1
    if in_directive:
        tokens.append(Token("eod", "", line))
    for t in tokens:
        if t.kind == "str":
            t.text = t.text.decode("utf-8", "surrogateescape")
    return tokens


def _add_string(tokens, data, line):
    if tokens and tokens[-1].kind == "str":
        tokens[-1].text += data
    else:
        tokens.append(Token("str", data, line))


# ---------------------------------------------------------------- the shape of a source file

_OPEN = {"(": ")", "[": "]", "{": "}"}
_CLOSE = {")": "(", "]": "[", "}": "{"}


class Function:
    """A function, constructor, lambda or macro with parameters: `start` is the index of its parameter
    list's "(", `end` the index of the last token of its body."""

    def __init__(self, name, params, start, end, local):
        self.name, self.params, self.start, self.end, self.local = name, params, start, end, local


class SourceFile:
    def __init__(self, path, text):
        self.path = path
        self.tokens = tokenize(text)
        self.match = _match_brackets(self.tokens)
        self.functions = _find_functions(self)

    def enclosing(self, index):
        best = None
        for f in self.functions:
            if f.start < index <= f.end and (best is None or f.start > best.start):
                best = f
        return best


def _match_brackets(tokens):
    match, stack = {}, []
    for i, t in enumerate(tokens):
        if t.kind != "punct":
            continue
        if t.text in _OPEN:
            stack.append(i)
        elif t.text in _CLOSE:
            while stack and tokens[stack[-1]].text != _CLOSE[t.text]:
                stack.pop()
            if stack:
                j = stack.pop()
                match[i], match[j] = j, i
    return match


def _is(tokens, i, text):
    return 0 <= i < len(tokens) and tokens[i].kind in ("punct", "id") and tokens[i].text == text


def split_arguments(tokens, open_index, close_index):
    """The top-level comma-separated parts between two matching brackets, as lists of token indices."""
    parts, current, depth = [], [], 0
    for i in range(open_index + 1, close_index):
        t = tokens[i]
        if t.kind == "punct" and t.text in _OPEN:
            depth += 1
        elif t.kind == "punct" and t.text in _CLOSE:
            depth -= 1
        if depth == 0 and _is(tokens, i, ","):
            parts.append(current)
            current = []
        else:
            current.append(i)
    if current or parts:
        parts.append(current)
    return parts


def _param_names(tokens, parts):
    names = []
    for part in parts:
        ids = []
        for i in part:
            if _is(tokens, i, "="):
                break
            if tokens[i].kind == "id":
                ids.append(tokens[i].text)
        names.append(ids[-1] if ids else None)
    return names


def _find_functions(source):
    tokens, match = source.tokens, source.match
    functions = []
    for i, t in enumerate(tokens):
        if _is(tokens, i, "{") and i in match:
            f = _function_at_brace(source, i)
            if f:
                functions.append(f)
        elif _is(tokens, i, "#") and _is(tokens, i + 1, "define") and _is(tokens, i + 3, "("):
            close = match.get(i + 3)
            if close is None or tokens[i + 3].line != tokens[i + 2].line:
                continue
            end = close
            while end + 1 < len(tokens) and tokens[end + 1].kind != "eod":
                end += 1
            params = _param_names(tokens, split_arguments(tokens, i + 3, close))
            functions.append(Function(tokens[i + 2].text, params, i + 3, end, True))
    return functions


def _function_at_brace(source, brace):
    tokens, match = source.tokens, source.match
    j = brace - 1
    while j >= 0 and tokens[j].kind == "id" and tokens[j].text in TRAILING_WORDS:
        j -= 1
    if _is(tokens, j, "]") and j in match:
        return _lambda(source, None, match[j], brace)
    if not _is(tokens, j, ")") or j not in match:
        return None
    open_paren = match[j]
    # A constructor's initializer list: walk back over "name(...)" and "name{...}" to its ":".
    k = open_paren - 1
    if tokens[k].kind == "id" and (_is(tokens, k - 1, ",") or _is(tokens, k - 1, ":")):
        while tokens[k].kind == "id" and _is(tokens, k - 1, ","):
            prev = k - 2
            if not (_is(tokens, prev, ")") or _is(tokens, prev, "}")) or prev not in match:
                return None
            k = match[prev] - 1
        if not _is(tokens, k - 1, ":") or not _is(tokens, k - 2, ")") or k - 2 not in match:
            return None
        open_paren = match[k - 2]
    before = open_paren - 1
    if _is(tokens, before, "]") and before in match:
        return _lambda(source, open_paren, match[before], brace)
    if tokens[before].kind != "id" or tokens[before].text in CONTROL_WORDS:
        return None
    close = match[open_paren]
    params = _param_names(tokens, split_arguments(tokens, open_paren, close))
    return Function(tokens[before].text, params, open_paren, match[brace], _is_static(tokens, before))


def _lambda(source, open_paren, capture_open, brace):
    tokens, match = source.tokens, source.match
    name = None
    if _is(tokens, capture_open - 1, "=") and tokens[capture_open - 2].kind == "id":
        name = tokens[capture_open - 2].text
    params = []
    if open_paren is not None:
        params = _param_names(tokens, split_arguments(tokens, open_paren, match[open_paren]))
    start = open_paren if open_paren is not None else brace
    return Function(name, params, start, match[brace], True)


def _is_static(tokens, name_index):
    k = name_index - 1
    while k >= 0 and not (tokens[k].kind == "punct" and tokens[k].text in (";", "}", "{", ")")):
        if tokens[k].kind == "id" and tokens[k].text == "static":
            return True
        k -= 1
    return False


# ---------------------------------------------------------------- collection

class Collection:
    def __init__(self):
        self.texts = {}         # text -> set of files whose literal it is
        self.plurals = []       # (singular, plural) pairs, in order of discovery
        self.untraced = []      # "file:line: look-up of <expression>"
        self.unused_rules = []  # STORED_TEXTS keys that matched no look-up

    def add(self, text, path):
        if text == "":
            return  # every caller shows an empty text as it is
        self.texts.setdefault(text, set()).add(path)

    def add_plural(self, singular, plural, path):
        self.add(singular, path)
        self.add(plural, path)
        if (singular, plural) not in self.plurals:
            self.plurals.append((singular, plural))

    def plural_forms(self):
        return {text for pair in self.plurals for text in pair}


def _expression(tokens, indices):
    out = ""
    for i in indices:
        t = tokens[i]
        if out and t.kind in ("id", "num") and (out[-1].isalnum() or out[-1] == "_"):
            out += " "
        out += t.text if t.kind != "str" else '"' + t.text + '"'
    return out


class Collector:
    def __init__(self, root, stored_texts=None, folders=None, hooked_wrappers=None):
        self.root = root
        self.stored = STORED_TEXTS if stored_texts is None else stored_texts
        self.hooked = HOOKED_WRAPPERS if hooked_wrappers is None else hooked_wrappers
        self.sources = {}
        for folder in folders or SOURCE_FOLDERS:
            for base, dirs, files in os.walk(os.path.join(root, folder)):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith(SOURCE_SUFFIXES):
                        full = os.path.join(base, name)
                        rel = os.path.relpath(full, root).replace(os.sep, "/")
                        with open(full, encoding="utf-8", errors="surrogateescape") as f:
                            self.sources[rel] = SourceFile(rel, f.read())
        # callee name -> list of (file it is limited to or None, {"single": [...], "plural": [...],
        # "table": [...]})
        self.callees = {name: [(None, dict(uses, table=[]))] for name, uses in LOOKUPS.items()}
        self.missing_hooks = []
        for path, name, index in self.hooked:
            source = self.sources.get(path)
            function = next((f for f in source.functions if f.name == name), None) if source else None
            if function is None:
                self.missing_hooks.append("%s: %s" % (path, name))
            else:
                self._add_wrapper(function, path, "single", index)

    def _uses_for(self, name, path):
        merged = {"single": set(), "plural": set(), "table": set()}
        for scope, uses in self.callees.get(name, []):
            if scope is None or scope == path:
                for kind in merged:
                    merged[kind].update(uses[kind])
        return merged

    def _add_wrapper(self, function, path, kind, value):
        scope = path if function.local else None
        entries = self.callees.setdefault(function.name, [])
        for entry_scope, uses in entries:
            if entry_scope == scope:
                if value in uses[kind]:
                    return False
                uses[kind].append(value)
                return True
        uses = {"single": [], "plural": [], "table": []}
        uses[kind].append(value)
        entries.append((scope, uses))
        return True

    def collect(self):
        while True:
            result = Collection()
            self.used_rules = set()
            self.changed = False
            for path, source in self.sources.items():
                self._scan(source, result)
            if not self.changed:
                break
        result.unused_rules = sorted("%s: %s" % key for key in self.stored if key not in self.used_rules)
        result.unused_rules += ["hooked wrapper %s not found" % name for name in self.missing_hooks]
        return result

    def _scan(self, source, result):
        tokens = source.tokens
        starts = {f.start for f in source.functions}
        for i, t in enumerate(tokens):
            if t.kind != "id" or t.text not in self.callees or not _is(tokens, i + 1, "("):
                continue
            if i + 1 in starts or (i + 1) not in source.match or _is(tokens, i - 1, "define"):
                continue
            uses = self._uses_for(t.text, source.path)
            args = split_arguments(tokens, i + 1, source.match[i + 1])
            function = source.enclosing(i)
            if function is not None and function.name in LOOKUPS:
                continue  # the look-up's own code
            if function is None and not any(tokens[k].kind == "str" for part in args for k in part):
                continue  # a declaration
            for index in uses["single"]:
                if index < len(args):
                    self._single(source, function, args[index], result, "single")
            for index in uses["table"]:
                if index < len(args):
                    self._single(source, function, args[index], result, "table")
            for a, b in uses["plural"]:
                if max(a, b) < len(args):
                    self._plural(source, function, args[a], args[b], result)

    def _literals(self, source, indices):
        return [source.tokens[i].text for i in indices if source.tokens[i].kind == "str"]

    def _plural(self, source, function, first, second, result):
        one, many = self._literals(source, first), self._literals(source, second)
        if len(one) == 1 and len(many) == 1:
            result.add_plural(one[0], many[0], source.path)
            return
        if not one and not many and function is not None:
            names = [self._bare_name(source, part) for part in (first, second)]
            if all(n in function.params for n in names) and function.name:
                pair = tuple(function.params.index(n) for n in names)
                self.changed |= self._add_wrapper(function, source.path, "plural", pair)
                return
        self._single(source, function, first, result, "single")
        self._single(source, function, second, result, "single")

    def _bare_name(self, source, indices):
        tokens = source.tokens
        names = [tokens[i].text for i in indices]
        if names[-4:] == [".", "c_str", "(", ")"]:
            names = names[:-4]
        if len(names) == 1 and tokens[indices[0]].kind == "id":
            return names[0]
        return None

    def _single(self, source, function, indices, result, kind):
        tokens = source.tokens
        if not indices:
            return
        literals = self._literals(source, indices)
        if literals:
            for text in literals:
                result.add(text, source.path)
            return
        expression = _expression(tokens, indices)
        rule = self.stored.get((source.path, expression))
        if rule is not None:
            self.used_rules.add((source.path, expression))
            for where in rule:
                self._stored_source(where, result)
            return
        name = self._bare_name(source, indices)
        if name is not None and function is not None and name in function.params:
            if function.name:
                self.changed |= self._add_wrapper(function, source.path, kind, function.params.index(name))
                return
        elif name is not None:
            if kind == "table" and self._table_literals(source.path, name, None, result):
                return
            if self._local_variable(source, function, name, kind, result):
                return
        result.untraced.append("%s:%d: look-up of %s" % (source.path, tokens[indices[0]].line, expression))

    def _local_variable(self, source, function, name, kind, result):
        """Literals assigned to `name` in the enclosing function, or the container a loop over `name`
        walks. True when the variable's texts were traced."""
        tokens = source.tokens
        first, last = (function.start, function.end) if function else (0, len(tokens) - 1)
        traced = False
        for i in range(first, last + 1):
            if tokens[i].kind != "id" or tokens[i].text != name:
                continue
            if _is(tokens, i + 1, "="):
                end = i + 2
                depth = 0
                while end <= last and not (depth == 0 and (_is(tokens, end, ";") or _is(tokens, end, ")"))):
                    depth += 1 if _is(tokens, end, "(") or _is(tokens, end, "{") else 0
                    depth -= 1 if _is(tokens, end, ")") or _is(tokens, end, "}") else 0
                    end += 1
                literals = self._literals(source, range(i + 2, end))
                for text in literals:
                    result.add(text, source.path)
                traced |= bool(literals)
            elif _is(tokens, i + 1, ":") and _in_for_header(tokens, i):
                close = i + 2
                while close <= last and not _is(tokens, close, ")"):
                    close += 1
                container = list(range(i + 2, close))
                self._single(source, function, container, result, "table")
                traced = True
        return traced

    def _stored_source(self, where, result):
        if where[0] == "table":
            _, path, variable, fields = where
            if not self._table_literals(path, variable, fields, result):
                result.untraced.append("%s: table %s not found" % (path, variable))
        elif where[0] == "returned":
            _, path, name, fields = where
            if not self._returned_literals(path, name, fields, result):
                result.untraced.append("%s: function %s not found" % (path, name))
        else:
            _, path, variable = where
            source = self.sources.get(path)
            if source is None or not self._local_variable(source, None, variable, "single", result):
                result.untraced.append("%s: no texts assigned to %s" % (path, variable))

    def _returned_literals(self, path, name, fields, result):
        """Adds the literals of the function `name` of `path`: every literal of its body, or only the given
        elements of the braced list it returns."""
        source = self.sources.get(path)
        function = next((f for f in source.functions if f.name == name), None) if source else None
        if function is None:
            return False
        tokens = source.tokens
        indices = list(range(function.start, function.end + 1))
        if fields is not None:
            indices = []
            for i in range(function.start, function.end):
                if _is(tokens, i, "return") and _is(tokens, i + 1, "{") and (i + 1) in source.match:
                    parts = split_arguments(tokens, i + 1, source.match[i + 1])
                    for field in fields:
                        if field < len(parts):
                            indices.extend(parts[field])
        for text in self._literals(source, indices):
            result.add(text, path)
        return True

    def _table_literals(self, path, variable, fields, result):
        """Adds the literals of the initializer of `variable` (defined in `path`, else in any source)."""
        candidates = [path] + [p for p in self.sources if p != path]
        for candidate in candidates:
            source = self.sources.get(candidate)
            if source is None:
                continue
            group = _initializer(source, variable)
            if group is None:
                continue
            tokens = source.tokens
            has_rows = any(_is(tokens, k, "{") for k in range(group[0] + 1, group[1]))
            if fields is None:
                indices = range(group[0], group[1])
            elif not has_rows:
                parts = split_arguments(tokens, group[0], group[1])
                indices = [i for field in fields if field < len(parts) for i in parts[field]]
            else:
                indices = []
                for row_open in range(group[0] + 1, group[1]):
                    if _is(tokens, row_open, "{") and not any(
                            _is(tokens, k, "{") for k in range(row_open + 1, source.match[row_open])):
                        parts = split_arguments(tokens, row_open, source.match[row_open])
                        for field in fields:
                            if field < len(parts):
                                indices.extend(parts[field])
            for text in self._literals(source, indices):
                result.add(text, candidate)
            return True
        return False


def _in_for_header(tokens, index):
    """True when the token at `index` stands directly inside the parentheses of a "for"."""
    depth = 0
    for k in range(index - 1, -1, -1):
        if tokens[k].kind != "punct":
            continue
        if tokens[k].text in _CLOSE:
            depth += 1
        elif tokens[k].text in _OPEN:
            if depth == 0:
                return tokens[k].text == "(" and _is(tokens, k - 1, "for")
            depth -= 1
        elif depth == 0 and tokens[k].text in (";", "?"):
            return False
    return False


def _initializer(source, variable):
    """(open, close) of the braces that initialize `variable`, or None."""
    tokens, match = source.tokens, source.match
    for i, t in enumerate(tokens):
        if t.kind != "id" or t.text != variable:
            continue
        j = i + 1
        while _is(tokens, j, "[") and j in match:
            j = match[j] + 1
        if _is(tokens, j, "="):
            j += 1
        if _is(tokens, j, "{") and j in match:
            return j, match[j]
    return None


def collect(root, stored_texts=None, folders=None, hooked_wrappers=None):
    return Collector(root, stored_texts, folders, hooked_wrappers).collect()


# ---------------------------------------------------------------- the table format and its checks

def parameters(text):
    """The sorted numbers of the parameter tokens of a text ("%1:name%"), scanned as the loader does."""
    found, pos = [], 0
    while True:
        start = text.find("%", pos)
        if start < 0:
            return sorted(found)
        colon = text.find(":", start)
        if colon < 0:
            pos = start + 1
            continue
        close = text.find("%", colon)
        if close < 0:
            pos = start + 1
            continue
        m = re.match(r"[ \t\n\v\f\r]*([+-]?[0-9]+)", text[start + 1:])
        number = int(m.group(1)) if m else 0
        number = (number + 2 ** 31) % 2 ** 32 - 2 ** 31
        if number > 0:
            found.append(number)
            pos = close + 1
        else:
            pos = start + 1


def _drop_blank_beside(label, separator, before):
    if len(label) <= 1:
        return label
    chars = list(label)
    i = 0
    while i + 1 < len(chars):
        if before and chars[i] == " " and chars[i + 1] == separator:
            del chars[i]
        elif not before and chars[i] == separator and chars[i + 1] == " ":
            del chars[i + 1]
        i += 1
    return "".join(chars)


def label_parts(label):
    """(text, tip, help) of a legacy UI label "main|second{help", as the widgets split it."""
    for separator in "|{":
        label = _drop_blank_beside(label, separator, True)
        label = _drop_blank_beside(label, separator, False)
    bar, brace = label.rfind("|"), label.rfind("{")
    help_start = len(label) if brace < 0 else brace
    text_end = help_start if bar < 0 else bar
    tip = "" if bar < 0 or bar > help_start else label[bar + 1:help_start]
    return label[:text_end], tip, "" if brace < 0 else label[brace + 1:]


def leading_spaces(text):
    return len(text) - len(text.lstrip(" "))


def trailing_spaces(text):
    return len(text) - len(text.rstrip(" "))


def escape(text):
    return text.replace("\r", "\\r").replace("\n", "\\n")


def unescape(text):
    return text.replace("\\r", "\r").replace("\\n", "\n")


def writable(text):
    """Why a text cannot be a key of a table, or None when it can."""
    if SPLITTER in text:
        return "holds the splitter " + SPLITTER
    if "\\r" in text or "\\n" in text:
        return "holds a backslash that a table would read as an escape"
    if "\0" in text:
        return "holds a zero byte"
    return None


class Table:
    def __init__(self):
        self.rows = ({}, {})  # STRING and GENITIVE: English -> translation
        self.problems = []


def _header_ok(lines):
    """True when the lines begin with the text header of kind 10001, version 900, "TRANSLATION"."""
    wanted = [lambda s: s[:1] in ("I", "A"), lambda s: re.match(r"900(?![0-9])", s),
              lambda s: s.startswith("TRANSLATION")]
    index = 0
    for number, raw in lines:
        text = raw.decode("utf-8", "replace").strip(" \t")
        if number == 1 and text.startswith("\ufeff"):
            text = text[1:]
        if not text:
            continue
        if not wanted[index](text):
            return False, number
        index += 1
        if index == len(wanted):
            return True, number
    return False, None


def read_table(path):
    with open(path, "rb") as f:
        data = f.read()
    return parse_table(data)


def parse_table(data):
    """Reads a table's bytes; format faults go to `problems`."""
    table = Table()
    lines = []
    for number, raw in enumerate(data.split(b"\n"), 1):
        raw = raw.rstrip(b"\r").split(b"\0")[0]
        lines.append((number, raw))
    ok, header_end = _header_ok(lines)
    if not ok:
        table.problems.append("the header is not a text header of version 900 with the keyword TRANSLATION")
        return table
    for number, raw in lines:
        try:
            line = raw.decode("utf-8")
        except UnicodeDecodeError:
            table.problems.append("line %d is not UTF-8" % number)
            continue
        if number <= header_end:
            continue
        m = re.match(r"[ \t]*(STRING|GENITIVE)[ \t](.*)\Z", line, re.S)
        if not m:
            continue
        row = 0 if m.group(1) == "STRING" else 1
        entry = m.group(2)
        if SPLITTER not in entry:
            table.problems.append("line %d: no %s splitter: %s" % (number, SPLITTER, entry))
            continue
        english, translation = entry.split(SPLITTER, 1)
        english, translation = unescape(english), unescape(translation)
        if translation == "":
            table.problems.append("line %d: not translated: %s" % (number, escape(english)))
            continue
        for fault in entry_faults(english, translation):
            table.problems.append("line %d: %s: %s" % (number, fault, escape(english)))
        if english in table.rows[row]:
            table.problems.append("line %d: given twice: %s" % (number, escape(english)))
            continue
        table.rows[row][english] = translation
    return table


def entry_faults(english, translation):
    faults = []
    if parameters(english) != parameters(translation):
        faults.append("parameters differ")
    names = ("text", "tip", "help")
    for name, a, b in zip(names, label_parts(english), label_parts(translation)):
        if bool(a) != bool(b):
            faults.append("label %s part %s" % (name, "dropped" if a else "added"))
    if leading_spaces(english) != leading_spaces(translation):
        faults.append("leading spaces differ")
    if trailing_spaces(english) != trailing_spaces(translation):
        faults.append("trailing spaces differ")
    return faults


def check_table(table, collection, plural_rule):
    """Every problem of a table read by parse_table against the texts of the code."""
    problems = list(table.problems)
    nominative, genitive = table.rows
    used = set(collection.texts)
    for text in sorted(used - set(nominative)):
        problems.append("lacks: STRING %s" % escape(text))
    for text in sorted(set(nominative) - used):
        problems.append("no longer used: STRING %s" % escape(text))
    wanted_genitive = {plural for _, plural in collection.plurals} if plural_rule == 2 else set()
    for text in sorted(wanted_genitive - set(genitive)):
        problems.append("lacks: GENITIVE %s" % escape(text))
    for text in sorted(set(genitive) - wanted_genitive):
        problems.append("no longer used: GENITIVE %s" % escape(text))
    return problems


# ---------------------------------------------------------------- languages and the catalogue

def languages(root):
    """(name, table file name, plural rule) of every language with a built-in table, from kLangInfo."""
    with open(os.path.join(root, "core/files/UTL_lang.cpp"), encoding="utf-8") as f:
        source = SourceFile("core/files/UTL_lang.cpp", f.read())
    group = _initializer(source, "kLangInfo")
    found = []
    tokens = source.tokens
    for i in range(group[0] + 1, group[1]):
        if _is(tokens, i, "{"):
            parts = split_arguments(tokens, i, source.match[i])
            fields = [_expression(tokens, p) for p in parts]
            table = fields[2].strip('"')
            if table.startswith("RESOURCE:"):
                name = fields[1].strip('"').rstrip("/")
                found.append((name, table[len("RESOURCE:"):], int(fields[6], 0)))
    return found


_RULE_TEXT = {
    0: "STRING singular for 0 and 1, STRING plural from 2",
    1: "STRING singular for 1, STRING plural for every other count",
    2: "STRING singular when the count ends in 1 but not in 11; GENITIVE plural when the count ends in 2, 3 "
       "or 4 but not in 12, 13 or 14; "
       "STRING plural for every other count",
}


def catalogue_text(collection, langs):
    out = ["# Every text the program looks up, once, grouped by the file that holds it. Copy the entries",
           "# below the header of a table (I, 900 version, TRANSLATION) and write each translation after",
           "# the \"====\": keep the parameters (%1:name%), the parts of a label (\"|\" and \"{\") and the",
           "# leading and trailing spaces of the English text. Written by tools/translations/translations.py.",
           ""]
    first_file = {text: sorted(files)[0] for text, files in collection.texts.items()}
    plural_of = {}
    for singular, plural in collection.plurals:
        plural_of.setdefault(singular, []).append(plural)
    plural_forms = collection.plural_forms()
    for path in sorted(set(first_file.values())):
        out.append("# TRAN: " + path)
        for text in sorted(t for t, f in first_file.items() if f == path):
            if text in plural_forms and text not in plural_of:
                continue
            others = sorted(collection.texts[text] - {path})
            if others:
                out.append("# also in: " + ", ".join(others))
            for plural in plural_of.get(text, []):
                out.append("# counted: singular and plural form; forms each language needs:")
                for rule in sorted({r for _, _, r in langs}):
                    names = ", ".join(n for n, _, r in langs if r == rule)
                    out.append("#   %s (rule %d): %s" % (names, rule, _RULE_TEXT.get(rule, _RULE_TEXT[1])))
            out.append("STRING %s%s" % (escape(text), SPLITTER))
            for plural in plural_of.get(text, []):
                out.append("STRING %s%s" % (escape(plural), SPLITTER))
                if any(r == 2 for _, _, r in langs):
                    out.append("# only for rule 2: GENITIVE %s%s" % (escape(plural), SPLITTER))
        out.append("")
    out.append("# end of dictionary.")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- command line

def _default_root():
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def _report_collection(collection):
    bad = 0
    for text in sorted(collection.texts):
        reason = writable(text)
        if reason:
            print("cannot be written in a table (%s): %s" % (reason, escape(text)))
            bad += 1
    for line in collection.untraced:
        print("untraced: " + line)
    for line in collection.unused_rules:
        print("unused rule: " + line)
    return bad + len(collection.untraced) + len(collection.unused_rules)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=_default_root(), help="the checkout to read (default: this one)")
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("collect", help="list every text and its files")
    check = commands.add_parser("check", help="check tables against the texts of the code")
    check.add_argument("tables", nargs="+")
    check.add_argument("--rule", type=int, help="plural rule of a table whose language kLangInfo lacks")
    catalogue = commands.add_parser("catalogue", help="write the catalogue for translators")
    catalogue.add_argument("--output", help="default: tools/translations/catalogue.txt")
    args = parser.parse_args(argv)

    collection = collect(args.root)
    faults = _report_collection(collection)
    if args.command == "collect":
        for text in sorted(collection.texts):
            print("%s\t%s" % (escape(text), " ".join(sorted(collection.texts[text]))))
        print("%d texts, %d of them in %d counted pairs" % (
            len(collection.texts), len(collection.plural_forms()), len(collection.plurals)))
    elif args.command == "check":
        rules = {table: rule for _, table, rule in languages(args.root)}
        for path in args.tables:
            rule = rules.get(os.path.basename(path), args.rule)
            if rule is None:
                print("%s: no language of kLangInfo has this table; give --rule" % path)
                return 2
            for problem in check_table(read_table(path), collection, rule):
                print("%s: %s" % (path, problem))
                faults += 1
    else:
        output = args.output or os.path.join(args.root, "tools", "translations", "catalogue.txt")
        with open(output, "w", encoding="utf-8", errors="surrogateescape", newline="\n") as f:
            f.write(catalogue_text(collection, languages(args.root)))
        print("%s: %d texts (%d singular, %d plural forms in %d counted pairs)" % (
            output, len(collection.texts), len(collection.texts) - len(collection.plural_forms()),
            len(collection.plural_forms()), len(collection.plurals)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
