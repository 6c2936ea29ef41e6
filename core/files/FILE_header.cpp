/*
 * Reads and writes the header that begins the program's files. FILE_check_header always rewinds
 * the reader to its start, reads a binary or text header, then checks the version against a
 * zero-terminated list and, when asked, the keyword line. An unlisted numeric version is sorted
 * into newer or other, and check_file reduces the verdict to a version or 0. On the writing side,
 * ouf_open and ouf_create_replacement share one pattern: try, create the folder one level deep,
 * try once more, then show the save alert. io_file picks reader or writer by the stored mode.
 */
#include "core/files/FILE_header.h"

#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_translate.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_string.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

const char* const OUF_NO_COPYRIGHT = "no-copyright-string";

static const char* const s_src_xmap = "source_code/core/files/xmap";
static const char* const s_src_ops = "source_code/core/files/FILE_ops";

static bool is_header_type(int type)
{
    return type == HEADER_TYPE_BINARY || type == HEADER_TYPE_TEXT;
}

static bool version_listed(const int* versions, int version)
{
    // The list ends at its first 0. A version of 0 stands for an unreadable one and so is never
    // listed.
    if (versions == nullptr || version == 0)
        return false;
    for (; *versions != 0; ++versions)
        if (*versions == version)
            return true;
    return false;
}

static bool version_above_all(const int* versions, int version)
{
    // An empty list makes nothing newer. For a list {3, 4, 0}, version 5 is above all and 4 is
    // not.
    if (versions == nullptr || *versions == 0)
        return false;
    for (; *versions != 0; ++versions)
        if (version <= *versions)
            return false;
    return true;
}

// Binary header: byte order mark byte and the version; false when malformed.
static bool read_binary_header(xmap_class& reader, int& version)
{
    const char order = *reader.cursor;
    if (order != 'i' && order != 'a')
        return false;
    // The flag stays set for every later scan of this reader, not only for the version.
    reader.swap_bytes = order == 'a';
    ++reader.cursor;
    // Measured before the scan, because the scan moves the cursor. Fewer than 4 bytes leaves the
    // header malformed, whatever number the scan returns.
    const bool complete = reader.remaining() >= 4;
    // A short header raises the reader's end-of-data warning and reads as version 0.
    version = reader.BIN_int_scan();
    return complete;
}

// Whether the word at the cursor is a version number as the writer puts it: an optional sign and
// digits. The scan itself takes any word, so a line of garbage still yields a (meaningless) number.
static bool version_word_is_number(const xmap_class& reader)
{
    const char* at = reader.cursor;
    while (at < reader.end && xmap_is_blank(*at))
        ++at;
    if (at < reader.end && *at == '-')
        ++at;
    if (at < reader.end && *at == '+')
        ++at;
    const char* const digits = at;
    while (at < reader.end && *at >= '0' && *at <= '9')
        ++at;
    // At least one digit is needed, and the word must end at the data's end or a word end. So "12"
    // passes and "12abc" fails.
    return at > digits && (at == reader.end || xmap_is_word_end(*at));
}

// Text header up to and including the version line; false when malformed. `numeric` tells whether the
// version was written as a number.
static bool read_text_header(xmap_class& reader, int& version, bool& numeric, std::string* rest)
{
    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    // A mark with nothing after it is not skipped. Its first byte then fails the "I"/"A" test just
    // below, with the same outcome.
    if (reader.remaining() > 3 && memcmp(reader.cursor, bom, 3) == 0)
        reader.cursor += 3;
    if (reader.remaining() == 0)
        return false;
    const char kind = *reader.cursor++;
    if (kind != 'I' && kind != 'A')
        return false;
    // The rest of the first line is skipped, so text after "I" or "A" there is ignored.
    reader.TXT_str_scan_eoln(nullptr);
    // Tested before the scan, since the scan moves past the word.
    numeric = version_word_is_number(reader);
    version = reader.TXT_int_scan();
    reader.TXT_str_scan_eoln(rest);
    return true;
}

// The keyword line: consumed on a match; otherwise the cursor stays at the start of the word.
static bool match_keyword(xmap_class& reader, const char* keyword)
{
    if (!reader.TXT_str_scan_match(keyword, 1, 0))
        return false;
    reader.TXT_str_scan_eoln(nullptr);
    return true;
}

// A header whose version is not listed: tells a newer file of the right kind from anything else,
// leaving the cursor where the version check left it.
static header_verdict judge_unlisted(xmap_class& reader, const int* versions, const char* keyword,
                                     int version)
{
    if (keyword != nullptr)
    {
        const char* const saved = reader.cursor;
        const bool same_kind = match_keyword(reader, keyword);
        // Restored whatever the match did, so the caller's cursor stays just after the version
        // line.
        reader.cursor = saved;
        if (!same_kind)
            return header_verdict::header_invalid;
    }
    return version_above_all(versions, version) ? header_verdict::header_newer : header_verdict::header_other;
}

header_check_t FILE_check_header(xmap_class& reader, int type, const int* versions, const char* keyword,
                                 std::string* rest)
{
    header_check_t result;
    if (!is_header_type(type))
    {
        __MACIBM_alert(0, "Bad check_file type!", reader.path, "", "", alert_mode_assert, s_src_xmap, 40);
        return result;
    }
    if (reader.start == nullptr || reader.end <= reader.start)
        return result;
    // Every check starts from the first byte, so calling it twice on one reader gives the same
    // answer.
    reader.cursor = reader.start;

    int version = 0;
    bool numeric = true;
    const bool well_formed = type == HEADER_TYPE_BINARY ? read_binary_header(reader, version)
                                                        : read_text_header(reader, version, numeric, rest);
    result.version = version;
    if (!well_formed)
        return result;
    if (!version_listed(versions, version))
    {
        // A version word that is not a number scans to a meaningless value, so it is never judged
        // newer or other and stays invalid.
        if (numeric)
            result.verdict = judge_unlisted(reader, versions, keyword, version);
        return result;
    }
    if (keyword != nullptr && !match_keyword(reader, keyword))
        return result;
    result.verdict = header_verdict::accepted;
    return result;
}

int xmap_class::check_file(int type, const int* versions, const char* keyword, std::string* rest)
{
    const header_check_t result = FILE_check_header(*this, type, versions, keyword, rest);
    return result.verdict == header_verdict::accepted ? result.version : 0;
}

static void lower_extension(std::string& full)
{
    // Only the last three characters are lowered, extension or not: "a.XML" becomes "a.xml". A
    // name of three characters or fewer is left alone.
    if (full.size() <= 3)
        return;
    for (size_t i = full.size() - 3; i < full.size(); ++i)
        full[i] = static_cast<char>(tolower(static_cast<unsigned char>(full[i])));
}

std::string ouf_text_header(int version, const std::string& copyright)
{
    return "I\n" + std::to_string(version) + " version" + (copyright != OUF_NO_COPYRIGHT ? copyright : "") +
           "\n";
}

static void write_header(std::ofstream& out, const std::string& full, int type, int version,
                         const std::string& copyright)
{
    if (type == HEADER_TYPE_BINARY)
    {
        out.open(full, std::ios::out | std::ios::binary | std::ios::trunc);
        const uint32_t bits = static_cast<uint32_t>(version);
        // The bytes are built by shifting, so the file is little-endian on any host. Version 258
        // gives 'i', 0x02, 0x01, 0, 0.
        const char bytes[5] = {'i', static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                               static_cast<char>((bits >> 16) & 0xFF),
                               static_cast<char>((bits >> 24) & 0xFF)};
        out.write(bytes, sizeof bytes);
        return;
    }
    out.open(full, std::ios::out | std::ios::trunc);
    // Left set for the caller's later output of floating-point values.
    out.setf(std::ios::fixed, std::ios::floatfield);
    out << ouf_text_header(version, copyright);
}

static std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The trailing slash is kept. A path with no slash gives an empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void ouf_save_failed_alert(const std::string& full)
{
    __MACIBM_alert(
        0,
        UTL_translate_string("I could not save the file! Could the directory that the file sits in be "
                             "missing? Or flagged as READ-ONLY by the operating system? (Windows "
                             "machines typically do this).",
                             0),
        full,
        UTL_translate_string(
            "Could the file be flagged as read-only? This happens in Windows if you copy it from a CD!", 0),
        UTL_translate_string("Try putting this app in the background and then flag the file as NOT "
                             "read-only, or creating the folder listed in the path above.",
                             0),
        alert_mode_warning, s_src_ops, 1274);
}

std::string ouf_full_path(const std::string& path)
{
    std::string full = path;
    set_path_to_full(full);
    lower_extension(full);
    return full;
}

bool ouf_open(std::ofstream* out, const std::string& path, int type, int version,
              const std::string& copyright)
{
    if (!is_header_type(type))
    {
        __MACIBM_alert(0, "Bad ouf_open type!", path, "", "", alert_mode_assert, s_src_ops, 1223);
        return false;
    }
    const std::string full = ouf_full_path(path);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // Failure bits from an earlier attempt or an earlier use are cleared, so good() below
        // reflects only this open and header write.
        out->clear();
        if (out->is_open())
            out->close();
        out->clear();
        write_header(*out, full, type, version, copyright);
        if (out->good())
            return true;
        // The folder comes from `path` as given, not from the full path.
        if (attempt == 0)
            make_folder(folder_of(path));
    }
    ouf_save_failed_alert(full);
    return false;
}

bool ouf_create_replacement(FILE_replacement& out, const std::string& full, mode_t mode)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // The failure code is dropped. Any failure of the first try, whatever its cause, leads to
        // one folder creation and one more try.
        if (out.create_file(mode) == 0)
            return true;
        if (attempt == 0)
            make_folder(folder_of(full));
    }
    ouf_save_failed_alert(full);
    return false;
}

void ouf_printf(std::ofstream& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = stl_vprintf(format, args);
    va_end(args);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

int io_file::xmap_io_open(int open_mode, const std::string& path, int type, const int* versions)
{
    mode = open_mode;
    if (mode == 1)
        return ouf_open(&writer, path, type, versions[0], OUF_NO_COPYRIGHT) ? 1 : 0;
    if (mode != 0)
        return 0;
    if (reader.retry(path, 0, 0) == nullptr)
        return 0;
    // check_file gives the version for an accepted header and 0 otherwise. A listed version is
    // never 0, so any non-zero answer means accepted.
    return reader.check_file(type, versions, nullptr, nullptr) != 0 ? 1 : 0;
}

void io_file::xmap_io_close()
{
    // The mode stored by xmap_io_open decides which side is closed. Any other mode closes nothing.
    if (mode == 1)
    {
        if (writer.is_open())
            writer.close();
    }
    else if (mode == 0)
        reader.close();
}
