/*
 * Describes point_rec, the named type mode_t and sample_rec as static field and value tables, and
 * builds a decimal-comma locale for tests. make_comma_locale writes a locale source under the test
 * home and compiles it with localedef. decimal_comma_enter does that once per program, points
 * LOCPATH at the result, switches the whole process with setlocale and checks that formatting
 * really writes a comma. decimal_comma_leave returns to "C".
 */
#include "tests/gui/reflection_fixture.h"

#include "core/types/UTL_string.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <clocale>
#include <cstddef>
#include <cstdlib>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

static const fieldinfo_t s_point_fields[] = {
    {"a", ctype_xint, offsetof(point_rec, a), sizeof(xint), 0, nullptr, -5, 5, 0, 0},
    {"b", ctype_xflt, offsetof(point_rec, b), sizeof(xflt), 0, nullptr, 0, 0, -1.5f, 1.5f}};
// The field count 2 must match the length of s_point_fields; a record type lists no enum values.
const typeinfo_t g_point_info = {"point_rec", sizeof(point_rec), 2, s_point_fields, 0, nullptr};

static const enuminfo_t s_mode_values[] = {{"off", 0}, {"on", 1}, {"auto", 7}};
// A named type has no fields, only its three values; they need not be contiguous, as "auto" is 7.
const typeinfo_t g_mode_info = {"mode_t", 4, 0, nullptr, 3, s_mode_values};

// Entries follow the sample_field enum order, since tests index this table by those constants; for
// the array fields "ids" and "pair" the size is the element size times the count of 3 or 2.
static const fieldinfo_t s_sample_fields[] = {
    {"count", ctype_xint, offsetof(sample_rec, count), sizeof(xint), 0, nullptr, 0, 100, 0, 0},
    {"scale", ctype_xflt, offsetof(sample_rec, scale), sizeof(xflt), 1, nullptr, 0, 0, 0.25f, 8.0f},
    {"title", ctype_string, offsetof(sample_rec, title), sizeof(std::string), 0, nullptr, 0, 0, 0, 0},
    {"ids", ctype_xint, offsetof(sample_rec, ids), sizeof(xint) * 3, 3, nullptr, -1, 9, 0, 0},
    {"pos", ctype_struct, offsetof(sample_rec, pos), sizeof(point_rec), 0, &g_point_info, 0, 0, 0, 0},
    {"link", ctype_pointer, offsetof(sample_rec, link), sizeof(point_rec*), 0, &g_point_info, 0, 0, 0, 0},
    {"mode", ctype_named, offsetof(sample_rec, mode), sizeof(xint), 0, &g_mode_info, 0, 0, 0, 0},
    {"pair", ctype_struct, offsetof(sample_rec, pair), sizeof(point_rec) * 2, 2, &g_point_info, 0, 0, 0, 0}};
// The count 8 must equal the number of entries in s_sample_fields.
const typeinfo_t g_sample_info = {"sample_rec", sizeof(sample_rec), 8, s_sample_fields, 0, nullptr};

// A locale that differs from "C" only in its numbers: a decimal comma and "." between thousands.
static const char s_comma_source[] = "comment_char %\n"
                                     "escape_char /\n"
                                     "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                                     "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                                     "END LC_NUMERIC\n";

static const char s_comma_name[] = "decimal_comma";

// Makes the locale under the test home; the folder to give LOCPATH, or empty with `why` set.
static std::string make_comma_locale(std::string& why)
{
    const std::string folder = test_home_dir() + "locales/";
    const std::string source = test_home_dir() + "decimal_comma.src";
    if (!test_write_file(source, s_comma_source))
    {
        why = "cannot write " + source;
        return std::string();
    }
    std::string output;
    // The result is not checked; a missing folder shows up as a failing localedef status below.
    test_run_program({"mkdir", "-p", folder}, &output);
    // localedef answers 1 for the categories the source leaves out on purpose (-c writes them anyway).
    const int status = test_run_program(
        {"localedef", "-c", "-i", source, "-f", "ANSI_X3.4-1968", folder + s_comma_name}, &output);
    // Both 0 and 1 count as success; any other status fails and puts localedef's output into
    // `why`.
    if (status != 0 && status != 1)
    {
        why = "localedef (Debian package locales) could not make the locale: status " +
              std::to_string(status) + "\n" + output;
        return std::string();
    }
    return folder;
}

bool decimal_comma_enter(std::string& why)
{
    static std::string s_why;
    // A function-local static, so the locale is built at most once; later calls reuse the folder,
    // or the stored failure reason when the folder is empty.
    static const std::string s_folder = make_comma_locale(s_why);
    if (s_folder.empty())
    {
        why = s_why;
        return false;
    }
    // setlocale looks for the locale name in LOCPATH, so this must come before it.
    setenv("LOCPATH", s_folder.c_str(), 1);
    if (setlocale(LC_ALL, s_comma_name) == nullptr)
    {
        why = "setlocale cannot enter the locale made in " + s_folder;
        return false;
    }
    // Proof that numbers are now formatted with a comma, so a passing round trip means something.
    if (stl_printf("%.1f", 2.5) != "2,5")
    {
        why = "the locale does not write a decimal comma: " + stl_printf("%.1f", 2.5);
        // Returns to "C" so that a failed entry does not leave the process in a locale without a
        // decimal comma.
        decimal_comma_leave();
        return false;
    }
    return true;
}

void decimal_comma_leave()
{
    // Returns to "C" rather than to the earlier locale; LOCPATH stays set.
    setlocale(LC_ALL, "C");
}
