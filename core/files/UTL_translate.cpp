#include "core/files/UTL_translate.h"

#include "core/memory/UTL_memory.h"
#include "core/types/UTL_mutex.h"
#include "core/types/UTL_options.h"
#include "core/types/UTL_string.h"
#include "core/types/hl_globals.h"

#include <cassert>
#include <fstream>
#include <set>
#include <unordered_map>

UTL_stat g_debug_trans("translate/debug_hard_coded_strings", STAT_SETTING, 0.0f);

static std::string translate_nominative(const std::string& english)
{
    return UTL_translate_string(english);
}

// The memory reserve's alerts lie below this layer and reach their translation through a hook. A text
// can only be translated once this file is part of the program (its tables and its test-mode switch live
// here), so installing the hook while the program starts serves them exactly as a direct call would.
static const bool s_translates_memory_alerts = (UTL_memory_set_translator(translate_nominative), true);

namespace
{
typedef std::unordered_map<std::string, std::string> translation_map;

// The tables of the current language. Worker threads look texts up while the main thread may change
// language, so every access holds `lock` (shared for look-ups, exclusive for changes).
struct translation_tables
{
    UTL_shared_mutex lock;
    translation_map dictionary[2] NIM_GUARDED_BY(lock);
    int has_translation NIM_GUARDED_BY(lock) = 0;
    int plural_mode NIM_GUARDED_BY(lock) = 1;
};

// The record of untranslated texts, shared by every thread that looks texts up.
struct untranslated_record
{
    UTL_mutex lock;
    std::set<std::string> logged NIM_GUARDED_BY(lock);
    bool open_tried NIM_GUARDED_BY(lock) = false;
    std::string err_path NIM_GUARDED_BY(lock);
    std::ofstream of_missing NIM_GUARDED_BY(lock);
};

translation_tables& tables()
{
    static translation_tables s_tables;
    return s_tables;
}

untranslated_record& record()
{
    static untranslated_record s_record;
    return s_record;
}

bool test_mode_on()
{
    return g_debug_trans.value != 0.0f;
}

bool is_test_mode_kept(char c)
{
    switch (c)
    {
    case '%':
    case '-':
    case ':':
    case '|':
    case '{':
    case '}':
    case ' ':
        return true;
    default:
        return false;
    }
}

// Shows which texts bypass translation: everything that would be translated turns into X, while the
// parameter tokens and label separators stay readable.
std::string test_mode_text(const std::string& english)
{
    std::string out(english);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const bool after_percent = i > 0 && english[i - 1] == '%';
        if (!after_percent && !is_test_mode_kept(english[i]))
            out[i] = 'X';
    }
    return out;
}

void record_untranslated(const std::string& english)
{
    untranslated_record& rec = record();
    UTL_lock_guard guard(rec.lock);
    if (!rec.logged.insert(english).second)
        return;
    if (!rec.open_tried)
    {
        // One attempt per process: a record that cannot be created stays failed and drops every line.
        rec.open_tried = true;
        rec.err_path = app_path + "Untranslated Strings.txt";
        rec.of_missing.open(rec.err_path, std::ios::out | std::ios::trunc | std::ios::binary);
    }
    const std::string escaped = UTL_escape_line_breaks(english);
    rec.of_missing << "STRING " << escaped << "====" << escaped << '\n';
    rec.of_missing.flush();
}

// Keys whose English wording is a slip but which the tables are keyed on: the key stays, English shows
// the corrected wording.
const std::pair<const char*, const char*> k_english_wording[] = {
    {"Finshed Web Demo Install", "Finished Web Demo Install"},
    {"Finshed Web Update", "Finished Web Update"},
};

std::string english_shown(const std::string& english)
{
    for (const auto& row : k_english_wording)
        if (english == row.first)
            return row.second;
    return english;
}

void check_row(int row)
{
    assert(row == TRANSLATE_ROW_NOMINATIVE || row == TRANSLATE_ROW_GENITIVE);
    (void)row;
}

bool genitive_holds(const std::string& english)
{
    translation_tables& t = tables();
    UTL_read_lock_guard guard(t.lock);
    return t.dictionary[TRANSLATE_ROW_GENITIVE].count(english) != 0;
}

bool takes_genitive(int count)
{
    const int last_digit = count % 10;
    const int last_two = count % 100;
    return last_digit >= 2 && last_digit <= 4 && !(last_two >= 10 && last_two <= 20);
}

// Russian counts ending in 1 take the singular ("21 секунда"), except those ending in 11 ("11 секунд").
bool takes_singular(int count)
{
    return count % 10 == 1 && count % 100 != 11;
}

std::string translate_russian_plural(int count, const std::string& singular, const std::string& plural)
{
    if (takes_singular(count))
        return UTL_translate_string(singular, TRANSLATE_ROW_NOMINATIVE);
    const bool genitive = takes_genitive(count) && genitive_holds(plural);
    return UTL_translate_string(plural, genitive ? TRANSLATE_ROW_GENITIVE : TRANSLATE_ROW_NOMINATIVE);
}
} // namespace

std::string UTL_translate_string(const std::string& english, int row)
{
    check_row(row);
    if (test_mode_on())
        return test_mode_text(english);
    {
        translation_tables& t = tables();
        UTL_read_lock_guard guard(t.lock);
        if (!t.has_translation)
            return english_shown(english);
        const translation_map& map = t.dictionary[row];
        const auto found = map.find(english);
        if (found != map.end())
            return found->second;
    }
    if (mnw.dump_untran_strings)
        record_untranslated(english);
    return english_shown(english);
}

std::string UTL_translate_plural(int count, const std::string& singular, const std::string& plural)
{
    switch (UTL_translate_plural_mode())
    {
    case 0:
        return UTL_translate_string(count <= 1 ? singular : plural, TRANSLATE_ROW_NOMINATIVE);
    case 2:
        return translate_russian_plural(count, singular, plural);
    default:
        return UTL_translate_string(count == 1 ? singular : plural, TRANSLATE_ROW_NOMINATIVE);
    }
}

void UTL_translate_clear()
{
    UTL_translate_test_mode_from_cmdline();
    UTL_translate_begin_load(1);
}

void UTL_translate_test_mode_from_cmdline()
{
    // Read through the option seam: the command line's reader lies above this file.
    if (UTL_has_option("--translate_test"))
        g_debug_trans.value = 1.0f;
}

void UTL_translate_begin_load(int plural_rule)
{
    {
        translation_tables& t = tables();
        UTL_write_lock_guard guard(t.lock);
        t.dictionary[TRANSLATE_ROW_NOMINATIVE].clear();
        t.dictionary[TRANSLATE_ROW_GENITIVE].clear();
        t.has_translation = 0;
        t.plural_mode = plural_rule;
    }
    untranslated_record& rec = record();
    UTL_lock_guard guard(rec.lock);
    rec.logged.clear();
}

bool UTL_translate_add_entry(int row, const std::string& english, const std::string& translation,
                             std::string* stored)
{
    check_row(row);
    translation_tables& t = tables();
    UTL_write_lock_guard guard(t.lock);
    const auto inserted = t.dictionary[row].emplace(english, translation);
    if (!inserted.second && stored != nullptr)
        *stored = inserted.first->second;
    return inserted.second;
}

std::vector<std::pair<std::string, std::string>> UTL_translate_genitive_only_entries()
{
    translation_tables& t = tables();
    UTL_read_lock_guard guard(t.lock);
    std::vector<std::pair<std::string, std::string>> out;
    const translation_map& nominative = t.dictionary[TRANSLATE_ROW_NOMINATIVE];
    for (const auto& entry : t.dictionary[TRANSLATE_ROW_GENITIVE])
        if (nominative.count(entry.first) == 0)
            out.push_back(entry);
    return out;
}

void UTL_translate_finish_load()
{
    translation_tables& t = tables();
    UTL_write_lock_guard guard(t.lock);
    t.has_translation = 1;
}

bool UTL_translate_has_translation()
{
    translation_tables& t = tables();
    UTL_read_lock_guard guard(t.lock);
    return t.has_translation != 0;
}

int UTL_translate_plural_mode()
{
    translation_tables& t = tables();
    UTL_read_lock_guard guard(t.lock);
    return t.plural_mode;
}
