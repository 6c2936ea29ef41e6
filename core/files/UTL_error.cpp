/*
 * Turns packed error codes into messages for the user. One static table maps a category and value
 * to English text. error_str unpacks a code with err_category and err_value, looks up the pair and
 * passes a found text through UTL_translate_string. Codes without a row fall back to libcurl's own
 * text for category 1, or to a generic "Error <category>:<value>". The other functions build a
 * code from errno and decide which file and folder failures are reported.
 */
#include "core/files/UTL_error.h"

#include "core/files/UTL_translate.h"
#include "core/types/UTL_string.h"

#include <curl/curl.h>

#include <cerrno>

namespace
{
struct error_text_row
{
    unsigned category;
    // Compared with err_value's sign-extended result, so negative zip results such as -103 are
    // stored here as plain negatives.
    int32_t value;
    const char* text; // English; the key of the translation tables
};

// The one list of messages. A row matches only in its own category.
const error_text_row k_error_texts[] = {
    {ERR_CAT_ERRNO, EPERM,
     "Operation not permitted. Perhaps you do not have access to a directory or file system"},
    {ERR_CAT_ERRNO, ENOENT, "No such file or directory"},
    {ERR_CAT_ERRNO, ESRCH, "No such process"},
    {ERR_CAT_ERRNO, EINTR, "Interrupted system call"},
    {ERR_CAT_ERRNO, EIO, "Input/output error"},
    {ERR_CAT_ERRNO, ENXIO, "Device not configured"},
    {ERR_CAT_ERRNO, E2BIG, "Argument list too long"},
    {ERR_CAT_ERRNO, ENOEXEC, "Exec format error"},
    {ERR_CAT_ERRNO, EBADF, "Bad file descriptor"},
    {ERR_CAT_ERRNO, ECHILD, "No child processes"},
    {ERR_CAT_ERRNO, EAGAIN, "Resource temporarily unavailable"},
    {ERR_CAT_ERRNO, ENOMEM, "Out of memory"},
    {ERR_CAT_ERRNO, EACCES,
     "Permission denied. Perhaps you do not have access to a directory or file system"},
    {ERR_CAT_ERRNO, EFAULT, "Bad address"},
    {ERR_CAT_ERRNO, EBUSY, "Device busy"},
    {ERR_CAT_ERRNO, EEXIST, "File exists"},
    {ERR_CAT_ERRNO, EXDEV, "Cross-device link"},
    {ERR_CAT_ERRNO, ENODEV, "Operation not supported by device"},
    {ERR_CAT_ERRNO, ENOTDIR, "Not a directory"},
    {ERR_CAT_ERRNO, EISDIR, "Is a directory"},
    {ERR_CAT_ERRNO, EINVAL, "Invalid argument"},
    {ERR_CAT_ERRNO, ENFILE, "Too many open files in system"},
    {ERR_CAT_ERRNO, EMFILE, "Too many open files"},
    {ERR_CAT_ERRNO, ENOTTY, "Inappropriate ioctl for device"},
    {ERR_CAT_ERRNO, EFBIG, "File too large"},
    {ERR_CAT_ERRNO, ENOSPC, "No space left on device. Perhaps your hard drive is full"},
    {ERR_CAT_ERRNO, ESPIPE, "Illegal seek"},
    {ERR_CAT_ERRNO, EROFS, "The destination file system is read-only"},
    {ERR_CAT_ERRNO, EMLINK, "Too many links"},
    {ERR_CAT_ERRNO, EPIPE, "Broken pipe"},
    {ERR_CAT_ERRNO, EDOM, "Numerical argument out of domain"},
    {ERR_CAT_ERRNO, ERANGE, "Result too large"},
    {ERR_CAT_ERRNO, EDEADLK, "Resource deadlock avoided"},
    {ERR_CAT_ERRNO, ENAMETOOLONG, "File name too long"},
    {ERR_CAT_ERRNO, ENOLCK, "No locks available"},
    {ERR_CAT_ERRNO, ENOSYS, "Function not implemented"},
    {ERR_CAT_ERRNO, ENOTEMPTY, "Directory not empty"},
    {ERR_CAT_ERRNO, EILSEQ, "Wide character encoding error"},

    {ERR_CAT_ZIP, -100, "end of zip archive"},
    {ERR_CAT_ZIP, -102, "zlib param error"},
    {ERR_CAT_ZIP, -103, "bad zip file"},
    {ERR_CAT_ZIP, -104, "zlib internal error"},
    {ERR_CAT_ZIP, -105, "zip CRC error"},

    {ERR_CAT_7ZIP, 1, "7-Zip data error"},
    {ERR_CAT_7ZIP, 3, "7-Zip CRC error"},
    {ERR_CAT_7ZIP, 6, "7-Zip archive error"},
    {ERR_CAT_7ZIP, 0x7000E, "7-Zip is out of memory"},
    {ERR_CAT_7ZIP, 0x4001, "7-zip unimplemented operation"},
    {ERR_CAT_7ZIP, 0x4005, "7-zip failure"},
    {ERR_CAT_7ZIP, 0x70057, "7-zip internal invalid argument"},

    {ERR_CAT_OWN, ERR_OWN_ZIP_OPEN, "We were unable to open a zip file. It may be missing or damaged"},
    {ERR_CAT_OWN, ERR_OWN_ZIP_SHORT_READ,
     "We were unable to read from a zip file (short-read error). It may be missing or damaged"},
    {ERR_CAT_OWN, ERR_OWN_ZIP_CREATE, "We were unable to create a zip file"},
    {ERR_CAT_OWN, ERR_OWN_ZIP_SHORT_WRITE,
     "We were unable to write to a zip file. It may be missing or damaged"},
    {ERR_CAT_OWN, ERR_OWN_ZIP_FORK_TOO_LARGE,
     "We cannot compress a zip file because its source file resource fork is more than 2 GB. The source file "
     "is "
     "probably damaged"},
    {ERR_CAT_OWN, ERR_OWN_FILE_OPEN_READ, "We could not open a file to read from it"},
    {ERR_CAT_OWN, ERR_OWN_NET_RECONNECT,
     "We were unable to connct to the network due to an internal reconnect error"},
    {ERR_CAT_OWN, ERR_OWN_NET_BAD_STATE, "We wre unable to connect to the network due to a bad state error"},
    {ERR_CAT_OWN, ERR_OWN_NET_NO_CONNECTION, "We could not allocate a connection to the network"},
    {ERR_CAT_OWN, ERR_OWN_NET_WRITE_TO_DISK, "We could not write the incoming file from the web to disk"},
    {ERR_CAT_OWN, ERR_OWN_NET_NO_SERVER, "We could not find the server over the network"},
    {ERR_CAT_OWN, ERR_OWN_ZIP_BAD_FORK_HEADER,
     "Part of the downloaded zip file is corrupted (the resource fork header is bad)"},
    {ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD, "The downloaded file has corrupt contents."},
    {ERR_CAT_OWN, ERR_OWN_ZIP_UNSUPPORTED_METHOD,
     "The downloaded archive is packed with a method that this installer cannot unpack"},
    {ERR_CAT_OWN, ERR_OWN_ZIP_ENCRYPTED,
     "The downloaded archive is encrypted, so this installer cannot unpack it"},
    {ERR_CAT_OWN, ERR_OWN_LINKED_FOLDER,
     "This folder of the installation is a symbolic link, which the installer does not follow"},

    {ERR_CAT_READER, ERR_READER_CANT_OPEN, "the file cannot be opened"},
    {ERR_CAT_READER, ERR_READER_NO_DISC, "no mounted install disc was found"},
    {ERR_CAT_READER, ERR_READER_NO_DISC_FILE, "the install disc's version file cannot be opened"},
    {ERR_CAT_READER, ERR_READER_NOT_VALID_FILE, "not a valid file"},
};

// A linear scan in table order that returns the first row matching both category and value, or
// null. Values repeat across categories (3 is a 7-Zip CRC error and a reader failure), so matching
// on value alone would give the wrong text.
const char* find_error_text(unsigned category, int32_t value)
{
    for (const error_text_row& row : k_error_texts)
        if (row.category == category && row.value == value)
            return row.text;
    return nullptr;
}
} // namespace

err_code_t make_errno()
{
    // errno is read once, before any later call can overwrite it; 0 returns 0 because err_make(4,
    // 0) would be the non-zero 0x40000000 and read as a failure.
    const int saved = errno;
    return saved == 0 ? 0 : err_make(ERR_CAT_ERRNO, saved);
}

std::string error_str(err_code_t code)
{
    if (code == 0)
        return std::string();
    // Example: err_make(ERR_CAT_ZIP, -103) is 0x5FFFFF99; the top bits give category 5, and the
    // low 28 bits 0x0FFFFF99 have bit 27 set, so the value sign-extends back to -103 and matches
    // "bad zip file".
    const unsigned category = err_category(code);
    const int32_t value = err_value(code);
    // Only table text is translated; both fallbacks below are returned as they are.
    if (const char* text = find_error_text(category, value))
        return UTL_translate_string(text, 0);
    if (category == ERR_CAT_CURL)
    {
        // Values outside libcurl's enumeration would not be valid CURLcode values; libcurl answers
        // CURL_LAST with its own "unknown" text.
        const bool known = value >= 0 && value < static_cast<int32_t>(CURL_LAST);
        // The C string libcurl returns becomes the std::string result.
        return curl_easy_strerror(known ? static_cast<CURLcode>(value) : CURL_LAST);
    }
    // Example: HTTP 404 (category 2, no rows) gives "Error 2:404"; ERR_OWN_EXE_NOT_MZ has no row
    // and gives "Error 7:20013", and the zip own values in category 5 likewise give e.g. "Error
    // 5:20001".
    return stl_printf("Error %u:%d", category, static_cast<int>(value));
}

bool show_del_err(err_code_t)
{
    return false;
}

bool show_make_dir_err(err_code_t code)
{
    // Whole codes are compared, so only EEXIST in category 4 is silenced; the same number in any
    // other category still counts as worth showing.
    return code != 0 && code != err_make(ERR_CAT_ERRNO, EEXIST);
}
