#!/usr/bin/env python3
"""Tests of translations.py: the collection over a small source tree written into a temporary folder
(joined literals and escapes, wrappers, a macro, a lambda, a constructor, a loop over a container, local
variables, table rules over rows and over a flat list, rules over what a function returns or assigns,
untraced look-ups and unused rules); the checker over tables made from that
collection, one fault at a time; and the collection over this checkout's own sources."""

import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import translations  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

FIXTURE = r'''
#include "core/files/UTL_translate.h"
#define TR(x) UTL_translate_string(x)

// UTL_translate_string("in a comment");
/* UTL_translate_string("in a block comment"); */
static const char* const s_not_shown = "log only";

struct row { int id; const char* key; const char* text; };
static const row s_rows[] = {
    {1, "key_one", "Row one"},
    {2, "key_two", "Row \"two\""},
};

static std::string tr(const char* english)
{
    return UTL_translate_string(english);
}

static std::string counted(int n, const char* one, const char* many)
{
    return UTL_translate_plural(n, one, many);
}

std::vector<std::string> translate_all(const std::vector<std::string>& english)
{
    std::vector<std::string> out;
    for (const std::string& text : english)
        out.push_back(text.empty() ? text : tr(text.c_str()));
    return out;
}

const std::vector<std::string> s_record = {"Record one", "", "Record\ttwo"};

step::step(int owner, const std::string& title) : base(owner), title(tr(title.c_str())) {}
finish::finish(int owner) : step(owner, "Finish") {}

void show(int n, int state)
{
    UTL_translate_string("First line,\n"
                         "second line with \xC3\xA9 and \"quotes\"");
    TR("From a macro");
    tr(n == 1 ? "One copy" : "Several copies");
    const char* heading = state ? "Heading A" : "Heading B";
    tr(heading);
    counted(n, "%1:n% file", "%1:n% files");
    translate_all(s_record);
    const auto offer = [](const char* label) { return tr(label); };
    offer("From a lambda");
    std::printf("%s", "not looked up");
    UTL_translate_string(s_rows[n].text);
    UTL_translate_string(some_function());
    tr("Learn More { Click to learn more");
    tr("|Send data{ Help text");
    tr("Go to ");
    tr("  Indented.");
}

struct msgs { std::string title; std::string note; };
static msgs step_msgs() { return {"Not a text", "Returned text"}; }
static msgs body_msgs() { msgs m; m.title = "Body text"; return m; }
const std::vector<std::string> s_flat = {"Default name", "Flat text"};

void later(const msgs& m, const std::string& name)
{
    UTL_translate_string(m.note);
    UTL_translate_string(m.title);
    UTL_translate_string(name);
}
'''

FIXTURE_TEXTS = {
    'First line,\nsecond line with \u00e9 and "quotes"', "From a macro", "One copy", "Several copies",
    "Heading A", "Heading B", "%1:n% file", "%1:n% files", "Record one", "Record\ttwo", "From a lambda",
    "Row one", 'Row "two"', "Finish", "Learn More { Click to learn more", "|Send data{ Help text", "Go to ",
    "  Indented.", "Returned text", "Body text", "Flat text",
}

FIXTURE_RULES = {
    ("core/x/fixture.cpp", "s_rows[n].text"): [("table", "core/x/fixture.cpp", "s_rows", [2])],
    ("core/x/fixture.cpp", "gone"): [("assigned", "core/x/fixture.cpp", "gone")],
    ("core/x/fixture.cpp", "m.note"): [("returned", "core/x/fixture.cpp", "step_msgs", [1])],
    ("core/x/fixture.cpp", "m.title"): [("returned", "core/x/fixture.cpp", "body_msgs", None)],
    ("core/x/fixture.cpp", "name"): [("table", "core/x/fixture.cpp", "s_flat", [1])],
}


def fixture_collection():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "core", "x"))
        with open(os.path.join(root, "core", "x", "fixture.cpp"), "w", encoding="utf-8") as f:
            f.write(FIXTURE)
        return translations.collect(root, FIXTURE_RULES, hooked_wrappers=[])


def table_bytes(entries, genitive=(), header="I\n900 version\nTRANSLATION\n"):
    """A table whose translation of every text is the text itself, which keeps every part of it."""
    lines = [header]
    lines += ["STRING %s====%s\n" % (translations.escape(k), translations.escape(v)) for k, v in entries]
    lines += ["GENITIVE %s====%s\n" % (translations.escape(k), translations.escape(k)) for k in genitive]
    lines.append("# end of dictionary.\n")
    return "".join(lines).encode("utf-8")


class Collection(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.found = fixture_collection()

    def test_every_looked_up_text_and_nothing_else_is_collected(self):
        self.assertEqual(set(self.found.texts), FIXTURE_TEXTS)

    def test_counted_texts_are_paired(self):
        self.assertEqual(self.found.plurals, [("%1:n% file", "%1:n% files")])

    def test_untraced_look_up_and_unused_rule_are_reported(self):
        self.assertEqual(len(self.found.untraced), 1)
        self.assertIn("some_function()", self.found.untraced[0])
        self.assertEqual(len(self.found.unused_rules), 1)
        self.assertIn("gone", self.found.unused_rules[0])


class Checker(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.found = fixture_collection()
        cls.entries = sorted((t, t) for t in cls.found.texts)
        cls.plural_forms = [p for _, p in cls.found.plurals]

    def problems(self, data, rule=1):
        return translations.check_table(translations.parse_table(data), self.found, rule)

    def with_entry(self, english, translation):
        return [(k, translation if k == english else v) for k, v in self.entries]

    def test_a_complete_table_has_no_problem(self):
        self.assertEqual(self.problems(table_bytes(self.entries)), [])
        bom = b"\xef\xbb\xbf" + table_bytes(self.entries, self.plural_forms)
        self.assertEqual(self.problems(bom, rule=2), [])

    def test_each_fault_is_reported(self):
        entries = self.entries
        good = table_bytes(entries)
        cases = [
            ("missing key", table_bytes([e for e in entries if e[0] != "Heading A"]),
             ["lacks: STRING Heading A"]),
            ("stale key", table_bytes(entries + [("Retired text", "Alt")]),
             ["no longer used: STRING Retired text"]),
            ("placeholder changed", table_bytes(self.with_entry("%1:n% files", "%2:n% fichiers")),
             ["parameters differ: %1:n% files"]),
            ("placeholder lost", table_bytes(self.with_entry("%1:n% file", "un fichier")),
             ["parameters differ: %1:n% file"]),
            ("help part dropped", table_bytes(self.with_entry("Learn More { Click to learn more", "Plus")),
             ["label help part dropped: Learn More"]),
            ("tip part dropped", table_bytes(self.with_entry("|Send data{ Help text", "{ Aide")),
             ["label tip part dropped: |Send data"]),
            ("label part added", table_bytes(self.with_entry("Heading A", "Titre|A")),
             ["label tip part added: Heading A"]),
            ("trailing space lost", table_bytes(self.with_entry("Go to ", "Aller \u00e0")),
             ["trailing spaces differ: Go to "]),
            ("leading space lost", table_bytes(self.with_entry("  Indented.", " Indent\u00e9.")),
             ["leading spaces differ:   Indented."]),
            ("duplicate", table_bytes(entries + [("One copy", "Une copie")]), ["given twice: One copy"]),
            ("bad UTF-8", good.replace(b"One copy====One copy", b"One copy====Une \xe9copie"),
             ["is not UTF-8", "lacks: STRING One copy"]),
            ("empty translation", table_bytes(self.with_entry("One copy", "")),
             ["not translated: One copy", "lacks: STRING One copy"]),
            ("no splitter", good.replace(b"One copy====One copy", b"One copy"),
             ["no ==== splitter", "lacks: STRING One copy"]),
            ("wrong version", table_bytes(entries, header="I\n800 version\nTRANSLATION\n"),
             ["the header is not"] + ["lacks: STRING"] * len(entries)),
        ]
        for name, data, expected in cases:
            with self.subTest(name):
                found = self.problems(data)
                self.assertEqual(len(found), len(expected), found)
                unmatched = list(found)
                for wanted in expected:
                    match = next((p for p in unmatched if wanted in p), None)
                    self.assertIsNotNone(match, (wanted, found))
                    unmatched.remove(match)

    def test_rule_2_needs_the_genitive_plural(self):
        self.assertEqual(self.problems(table_bytes(self.entries), rule=2), ["lacks: GENITIVE %1:n% files"])
        self.assertEqual(self.problems(table_bytes(self.entries, self.plural_forms), rule=1),
                         ["no longer used: GENITIVE %1:n% files"])

    def test_parameters_are_scanned_as_the_loader_scans_them(self):
        cases = [("%1:a% of %2:b%", [1, 2]), ("%2:b% de %1:a%", [1, 2]), ("50% done: %1:x%", [1]), ("% 2:x%", [2]),
                 ("%0:x% and %-1:y%", []), ("%1:x% and %1:x%", [1, 1]), ("no token", [])]
        for text, numbers in cases:
            with self.subTest(text):
                self.assertEqual(translations.parameters(text), numbers)


class OwnSources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.found = translations.collect(ROOT)

    def test_every_look_up_is_traced_and_every_rule_used(self):
        self.assertEqual(self.found.untraced, [])
        self.assertEqual(self.found.unused_rules, [])

    def test_every_single_literal_look_up_is_collected(self):
        pattern = re.compile(r'UTL_translate_string\(\s*"((?:[^"\\\n]|\\.)*)"\s*[,)]')
        seen = 0
        for folder in translations.SOURCE_FOLDERS:
            for base, _, files in os.walk(os.path.join(ROOT, folder)):
                for name in files:
                    if not name.endswith(translations.SOURCE_SUFFIXES):
                        continue
                    with open(os.path.join(base, name), encoding="utf-8") as f:
                        for body in pattern.findall(f.read()):
                            text = translations._decode_body(body).decode("utf-8")
                            self.assertIn(text, self.found.texts, name)
                            seen += 1
        self.assertGreater(seen, 0)

    def test_the_catalogue_reads_back_as_a_complete_table(self):
        langs = translations.languages(ROOT)
        self.assertTrue(langs)
        catalogue = translations.catalogue_text(self.found, langs)
        filled = []
        for line in catalogue.splitlines():
            line = re.sub(r"^# only for rule 2: ", "", line)
            m = re.match(r"(STRING|GENITIVE) (.*)====$", line)
            filled.append("%s %s====%s" % (m.group(1), m.group(2), m.group(2)) if m else line)
        data = ("I\n900 version\nTRANSLATION\n" + "\n".join(filled) + "\n").encode("utf-8")
        table = translations.parse_table(data)
        self.assertEqual(set(table.rows[0]), set(self.found.texts))
        for rule in sorted({r for _, _, r in langs}):
            with self.subTest(rule=rule):
                problems = translations.check_table(table, self.found, rule)
                if rule != 2:
                    problems = [p for p in problems if not p.startswith("no longer used: GENITIVE")]
                self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
