#pragma once

#include <cstdint>
#include <string>

// One integer outcome for every file, archive and network operation. 0 is success. Bits 28-31 hold the
// category (read unsigned, 0-15), bits 0-27 the value (read back sign-extended from bit 27, so negative
// zip results survive the packing). All functions here are pure or read only the calling thread's errno
// and may be called from any thread.
typedef int32_t err_code_t;

// Where a failure came from. Categories 0, 3 and 9-15 are never made; `error_str` still handles them.
enum err_category_t : unsigned
{
    ERR_CAT_CURL = 1,  // a libcurl result
    ERR_CAT_HTTP = 2,  // the HTTP status of a completed request
    ERR_CAT_ERRNO = 4, // an operating-system errno (Linux numbering)
    ERR_CAT_ZIP = 5,   // a zip or zlib result (negative), or one of the own values 20001, 20002, 20004
    ERR_CAT_7ZIP = 6,  // a 7-Zip decoder result with its top four bits dropped
    ERR_CAT_OWN = 7,   // one of the system's own codes below
    ERR_CAT_READER = 8 // a failure result of the server-list or manifest reader
};

// The system's own values, used in category 7 (and, for the zip ones, in category 5).
enum err_own_value_t
{
    ERR_OWN_ZIP_OPEN = 20001,
    ERR_OWN_ZIP_SHORT_READ = 20002,
    ERR_OWN_ZIP_CREATE = 20003,
    ERR_OWN_ZIP_SHORT_WRITE = 20004,
    ERR_OWN_ZIP_FORK_TOO_LARGE = 20005,
    ERR_OWN_FILE_OPEN_READ = 20006,
    ERR_OWN_NET_RECONNECT = 20007,
    ERR_OWN_NET_BAD_STATE = 20008,
    ERR_OWN_NET_NO_CONNECTION = 20009,
    ERR_OWN_NET_WRITE_TO_DISK = 20010,
    ERR_OWN_NET_NO_SERVER = 20011,
    ERR_OWN_ZIP_BAD_FORK_HEADER = 20012,
    ERR_OWN_EXE_NOT_MZ = 20013,
    ERR_OWN_EXE_NOT_PE = 20014,
    ERR_OWN_CORRUPT_DOWNLOAD = 20016,
    ERR_OWN_ZIP_UNSUPPORTED_METHOD = 20017, // an archive member packed with a method that is not unpacked
    ERR_OWN_ZIP_ENCRYPTED = 20018,          // an encrypted archive member
    ERR_OWN_LINKED_FOLDER = 20019           // a folder of an installed copy that is a symbolic link
};

// Reader results in category 8 that have a text of their own.
enum
{
    ERR_READER_CANT_OPEN = 3,     // the file cannot be opened
    ERR_READER_NO_DISC = 6,       // no mounted file system carries the install disc's version file
    ERR_READER_NO_DISC_FILE = 7,  // the install disc's version file cannot be opened
    ERR_READER_NOT_VALID_FILE = 8 // a header that is garbage, of the wrong kind or of a lower version
};

// Packs a category (0-15) and a value; only the low 28 bits of the value are kept. Gives category << 28
// even for value 0: makers that may see a 0 value (an errno left at 0) return 0 themselves.
constexpr err_code_t err_make(unsigned category, int32_t value)
{
    return static_cast<err_code_t>(((category & 0xFu) << 28) | (static_cast<uint32_t>(value) & 0x0FFFFFFFu));
}

// The category of a code, 0-15.
constexpr unsigned err_category(err_code_t code)
{
    return static_cast<uint32_t>(code) >> 28;
}

// The value of a code, sign-extended from bit 27.
constexpr int32_t err_value(err_code_t code)
{
    const uint32_t low = static_cast<uint32_t>(code) & 0x0FFFFFFFu;
    return static_cast<int32_t>((low & 0x08000000u) ? (low | 0xF0000000u) : low);
}

// The calling thread's errno as a category-4 code; 0 when errno is 0. Call it right after the failing
// system call, before anything else can change errno.
err_code_t make_errno();

// The user's message for a code: "" for 0; the translated text of the code's row; libcurl's own text
// (untranslated) for a category-1 value without a row; otherwise "Error <category>:<value>". Never empty
// for a non-zero code. Any thread.
std::string error_str(err_code_t code);

// Whether a failed file deletion deserves a message to the user: never.
bool show_del_err(err_code_t code);

// Whether a failed folder creation deserves a message: not for 0 and not when the folder already exists
// (category 4, EEXIST); yes for every other code.
bool show_make_dir_err(err_code_t code);
