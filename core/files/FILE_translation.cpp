/*
 * Reads a translation table into the translation tables. After the header check, each STRING or
 * GENITIVE line is split at its first "====" and its escapes are resolved. Each pair is then
 * checked for matching parameters, valid UTF-8, kept label parts and equal leading and trailing
 * spaces before it is added to its row. Faults go to the log as raw lines and never stop the
 * reading. UTL_translate_load empties the tables and sets the plural rule before any reading;
 * UTL_limit_lang scans a version file's LANG lines on its own.
 */
#include "core/files/FILE_translation.h"

#include "core/files/UTL_utf.h"

#include "core/files/FILE_header.h"
#include "core/files/UTL_cmdline.h"
#include "core/files/UTL_label.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/files/xmap.h"
#include "core/types/hl_globals.h"

#include <algorithm>
#include <cstdlib>

// Only a check_file result of 900 is read further; the list ends in 0.
static const int s_table_versions[] = {900, 0};
static const char* const s_splitter = "====";

static void log_raw(const std::string& text)
{
    xmap_xer_write(text, false);
}

void UTL_string_check(const std::string& text, std::vector<int>& out)
{
    // A token needs a ':' after its '%' and a '%' after that colon. "%2:count% of %1:name%" gives
    // 2 then 1, while "50% off" has no colon and yields nothing.
    size_t pos = 0;
    while ((pos = text.find('%', pos)) != std::string::npos)
    {
        const size_t colon = text.find(':', pos);
        const size_t close = colon == std::string::npos ? std::string::npos : text.find('%', colon);
        if (close == std::string::npos)
        {
            ++pos;
            continue;
        }
        const long number = strtol(text.c_str() + pos + 1, nullptr, 10);
        // This keeps the low 32 bits of the number as an int. A 0, a missing number ("%x:y%") or a
        // result that is not positive moves on by one byte only; a kept token resumes after its
        // closing '%'.
        const int cut = static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long>(number)));
        if (cut > 0)
        {
            out.push_back(cut);
            pos = close + 1;
        }
        else
            ++pos;
    }
}

bool FILE_translation_utf8_ok(const std::string& text)
{
    for (size_t i = 0; i < text.size();)
    {
        const int follow = utf8_trail_count(static_cast<unsigned char>(text[i]));
        // A negative count rejects the byte as a lead. A sequence running past the end also fails:
        // a two-byte lead as the last byte wants one trail byte and finds none.
        if (follow < 0 || i + static_cast<size_t>(follow) >= text.size())
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += static_cast<size_t>(follow) + 1;
    }
    return true;
}

// Replaces each two-byte escape by its character, left to right, resuming after the insertion.
static void unescape(std::string& text, const char* escape, char replacement)
{
    size_t pos = 0;
    while ((pos = text.find(escape, pos)) != std::string::npos)
    {
        text.replace(pos, 2, 1, replacement);
        ++pos;
    }
}

static std::string resolve_escapes(std::string text)
{
    unescape(text, "\\r", '\r');
    unescape(text, "\\n", '\n');
    return text;
}

static std::vector<int> sorted_parameters(const std::string& text)
{
    std::vector<int> numbers;
    UTL_string_check(text, numbers);
    // Sorting lets a translation reorder the parameters: "%1:a% of %2:b%" and "%2:b% de %1:a%"
    // both give 1, 2.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

static bool label_parts_kept(const std::string& english, const std::string& translation)
{
    std::string parts_k[3];
    std::string parts_v[3];
    BTN_expand_label(english, &parts_k[0], &parts_k[1], &parts_k[2]);
    BTN_expand_label(translation, &parts_v[0], &parts_v[1], &parts_v[2]);
    // Only parts that the English text has must be present in the translation; extra parts in the
    // translation pass.
    for (int i = 0; i < 3; ++i)
        if (!parts_k[i].empty() && parts_v[i].empty())
            return false;
    return true;
}

static size_t leading_spaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    // A text of spaces only counts its whole length, both as leading and as trailing spaces.
    return first == std::string::npos ? text.size() : first;
}

static size_t trailing_spaces(const std::string& text)
{
    const size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? text.size() : text.size() - 1 - last;
}

// Checks one well-split entry and adds it to its row; logs every fault found, in the fixed order.
static void take_entry(int row, const std::string& entry, size_t split)
{
    const std::string head = "ERROR: language file line '" + entry;
    const std::string english = resolve_escapes(entry.substr(0, split));
    const std::string translation = resolve_escapes(entry.substr(split + 4));
    if (sorted_parameters(english) != sorted_parameters(translation))
        log_raw(head + "' has incorrect translated parameters.\n");
    // Checked on the raw entry, before escapes are resolved, so both sides and the splitter are
    // covered.
    if (!FILE_translation_utf8_ok(entry))
        log_raw(head + "' contains invalid UTF8 characters.\n");
    if (!label_parts_kept(english, translation))
        log_raw(head + "' does not have its help tips correctly formatted.\n");
    if (leading_spaces(english) != leading_spaces(translation))
        log_raw(head + "' does not have the same leading spaces.\n");
    if (trailing_spaces(english) != trailing_spaces(translation))
        log_raw(head + "' does not have the same trailing spaces.\n");
    std::string stored;
    // A false return is logged as a second translation of the English text, with `stored` shown
    // after the splitter.
    if (!UTL_translate_add_entry(row, english, translation, &stored))
        log_raw(head + "' is a second translation of " + english + s_splitter + stored + "\n");
}

static void read_entry(int row, const std::string& entry)
{
    // The first "====" splits, so "a====b====c" translates "a" to "b====c". "Yes====" has an empty
    // right side and is dropped.
    const size_t split = entry.find(s_splitter);
    if (split == std::string::npos)
        log_raw("ERROR: language file line '" + entry + "' missing ==== splitter.\n");
    else if (split + 4 == entry.size())
        log_raw("ERROR: language file line '" + entry + "' missing right side translation.\n");
    else
        take_entry(row, entry, split);
}

// One line at the cursor: an entry is taken, anything else skipped; the cursor ends on the next line.
static void read_line(xmap_class& reader)
{
    int row;
    if (reader.TXT_str_scan_match("STRING", 0, 0))
        row = TRANSLATE_ROW_NOMINATIVE;
    else if (reader.TXT_str_scan_match("GENITIVE", 0, 0))
        row = TRANSLATE_ROW_GENITIVE;
    else
    {
        reader.TXT_str_scan_eoln(nullptr);
        return;
    }
    // A second blank after the keyword stays at the front of the English text and takes part in
    // the leading-spaces check.
    const char* const text_start = ++reader.cursor; // the one blank that separates the keyword
    const char* text_end = text_start;
    while (text_end < reader.end && !xmap_is_eoln(*text_end))
        ++text_end;
    // Moving the cursor to the line end lets TXT_str_scan_eoln step to the next line.
    reader.cursor = text_end;
    reader.TXT_str_scan_eoln(nullptr);
    read_entry(row, std::string(text_start, static_cast<size_t>(text_end - text_start)));
}

static void warn_genitive_only()
{
    for (const auto& entry : UTL_translate_genitive_only_entries())
        log_raw("WARNING: language file line " + entry.first + s_splitter + entry.second +
                " is provided in genitive but not plural case.\n");
}

void FILE_translation_read_from(xmap_class& reader)
{
    if (reader.check_file(HEADER_TYPE_TEXT, s_table_versions, "TRANSLATION", nullptr) != 900)
    {
        log_raw("Translation file " + reader.path + " is not version 900 or has a bad header.\n");
        return;
    }
    while (reader.cursor < reader.end)
        read_line(reader);
    // Genitive-only entries are reported only under plural mode 2, and before
    // UTL_translate_finish_load ends the load.
    if (UTL_translate_plural_mode() == 2)
        warn_genitive_only();
    UTL_translate_finish_load();
    if (cmdline.has_option("--missing_strings"))
        mnw.dump_untran_strings = 1;
}

void FILE_translation_read(const std::string& path)
{
    xmap_class reader(path, 0, 0);
    // A null start means the table could not be opened; close is called only on a reader that was
    // opened.
    if (reader.start == nullptr)
    {
        log_raw("Could not find translation file: " + path + "; using English.\n");
        return;
    }
    FILE_translation_read_from(reader);
    reader.close();
}

void UTL_translate_load(int lang)
{
    UTL_translate_test_mode_from_cmdline();
    const lang_info_t& info = kLangInfo[lang];
    log_raw(std::string(" ==== CHANGING LANGUAGE TO: ") + (info.label + 1) + ". ====\n");
    // The tables are emptied and the plural rule is set even for a language without a table, so
    // every text then stays in English.
    UTL_translate_begin_load(info.plural_rule);
    if (info.table == nullptr)
    {
        log_raw("Could not find translation file: ; using English.\n");
        return;
    }
    FILE_translation_read(info.table);
}

int UTL_limit_lang(const std::string& path, int current)
{
    std::vector<int> offered;
    xmap_class reader(path, 0, 0);
    // A file that cannot be opened skips the loop, so an empty list is offered; close is still
    // called.
    while (reader.start != nullptr && reader.cursor < reader.end)
    {
        if (!reader.TXT_str_scan_match("LANG", 0, 0))
        {
            reader.TXT_str_scan_eoln(nullptr);
            continue;
        }
        std::string code;
        reader.TXT_str_scan_eoln(&code);
        // Each code is compared with every language's code, so a language named twice is offered
        // twice.
        for (int lang = 0; lang < LANG_COUNT; ++lang)
            if (code == kLangInfo[lang].code)
                offered.push_back(lang);
    }
    UTL_lang_set_languages(offered);
    reader.close();
    const int wanted = UTL_get_default_language();
    // LANG_NONE when the default is already current, so the caller reloads only on a real change.
    return wanted == current ? LANG_NONE : wanted;
}
