#include "app/Installer-f/ins_wizard_failure.h"

#include "app/Installer-f/ins_wizard_driver.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/legacy_widgets/butn.h"
#include "core/sockets/UTL_http.h"
#include "core/types/UTL_string.h"

#include <cerrno>

static std::string tr(const char* english)
{
    return UTL_translate_string(english);
}

std::string dvd_failure_text(const wizard_collection& wizard, const std::string& failure_text)
{
    if (BTN_action(
            500, 300, 150, 0, 1,
            tr("Contact Support { Click here to go to a web page with contact information for Customer "
               "Support."),
            ""))
        wizard_shell_open_page(UTL_lookup_url(LOOKUP_INSTALLER_SUPPORT_PATH));
    return failure_text + "\n\n" +
           UTL_string_sub(tr("(The technical problem was: %1:cryptic error message%.)"),
                          failure_kind_text(wizard.error_code));
}

static bool is_connection_failure(err_code_t code)
{
    if (UTL_http_is_error_bad_net(code))
        return true;
    const int32_t value = err_value(code);
    switch (err_category(code))
    {
    case ERR_CAT_CURL:
        return value != CURLE_WRITE_ERROR && value != CURLE_HTTP_RETURNED_ERROR;
    case ERR_CAT_OWN:
        return value == ERR_OWN_NET_RECONNECT || value == ERR_OWN_NET_BAD_STATE ||
               value == ERR_OWN_NET_NO_CONNECTION || value == ERR_OWN_NET_NO_SERVER;
    default:
        return false;
    }
}

static bool is_damaged_download(err_code_t code)
{
    const unsigned category = err_category(code);
    if (category == ERR_CAT_ZIP || category == ERR_CAT_7ZIP)
        return true;
    const int32_t value = err_value(code);
    return category == ERR_CAT_OWN &&
           (value == ERR_OWN_CORRUPT_DOWNLOAD || value == ERR_OWN_ZIP_OPEN ||
            value == ERR_OWN_ZIP_SHORT_READ || value == ERR_OWN_ZIP_BAD_FORK_HEADER);
}

// The two failures on this computer that the user can fix: no room left, and a folder refused to us.
static bool is_disk_full(int32_t errno_value)
{
    return errno_value == ENOSPC || errno_value == EDQUOT;
}

static bool is_write_refused(int32_t errno_value)
{
    return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS;
}

namespace
{
// What the user is told a failure was; every text of a failure follows from its kind.
enum failure_kind
{
    FAILURE_NO_CONNECTION,
    FAILURE_SERVER_ERROR,
    FAILURE_DISK_FULL,
    FAILURE_WRITE_REFUSED,
    FAILURE_LOCAL_FILE,
    FAILURE_DAMAGED_DOWNLOAD,
    FAILURE_UNSUPPORTED_METHOD,
    FAILURE_ENCRYPTED,
    FAILURE_NOT_VALID,
    FAILURE_NO_DISC,
    FAILURE_UNEXPECTED
};
} // namespace

static failure_kind local_file_kind(int32_t errno_value)
{
    if (is_disk_full(errno_value))
        return FAILURE_DISK_FULL;
    if (is_write_refused(errno_value))
        return FAILURE_WRITE_REFUSED;
    return FAILURE_LOCAL_FILE;
}

static failure_kind own_kind(int32_t value)
{
    if (value == ERR_OWN_NET_WRITE_TO_DISK || value == ERR_OWN_FILE_OPEN_READ ||
        value == ERR_OWN_LINKED_FOLDER)
        return FAILURE_LOCAL_FILE;
    if (value == ERR_OWN_ZIP_UNSUPPORTED_METHOD)
        return FAILURE_UNSUPPORTED_METHOD;
    if (value == ERR_OWN_ZIP_ENCRYPTED)
        return FAILURE_ENCRYPTED;
    return FAILURE_UNEXPECTED;
}

static failure_kind kind_of(err_code_t code)
{
    if (is_connection_failure(code))
        return FAILURE_NO_CONNECTION;
    if (is_damaged_download(code))
        return FAILURE_DAMAGED_DOWNLOAD;
    const int32_t value = err_value(code);
    switch (err_category(code))
    {
    case ERR_CAT_HTTP:
        return FAILURE_SERVER_ERROR;
    case ERR_CAT_CURL: // what is left of libcurl's results once the connection failures are out
        return value == CURLE_HTTP_RETURNED_ERROR ? FAILURE_SERVER_ERROR : FAILURE_LOCAL_FILE;
    case ERR_CAT_ERRNO:
        return local_file_kind(value);
    case ERR_CAT_READER:
        if (value == ERR_READER_NO_DISC || value == ERR_READER_NO_DISC_FILE)
            return FAILURE_NO_DISC;
        return FAILURE_NOT_VALID;
    case ERR_CAT_OWN:
        return own_kind(value);
    default:
        return FAILURE_UNEXPECTED;
    }
}

// "<category>:<value>", as support reads a code.
static std::string code_text(err_code_t code)
{
    return stl_printf("%u:%d", err_category(code), static_cast<int>(err_value(code)));
}

std::string failure_kind_text(err_code_t code)
{
    switch (kind_of(code))
    {
    case FAILURE_NO_CONNECTION:
        return tr("no connection to the download server");
    case FAILURE_SERVER_ERROR:
        return tr("the download server answered with an error");
    case FAILURE_DISK_FULL:
        return tr("the disk is full");
    case FAILURE_WRITE_REFUSED:
        return tr("the installation folder cannot be written to");
    case FAILURE_LOCAL_FILE:
        return tr("a file on this computer could not be read or written");
    case FAILURE_DAMAGED_DOWNLOAD:
        return tr("a downloaded file was damaged");
    case FAILURE_UNSUPPORTED_METHOD:
        return tr("a downloaded file was packed with a method this installer cannot unpack");
    case FAILURE_ENCRYPTED:
        return tr("a downloaded file was encrypted");
    case FAILURE_NOT_VALID:
        return tr("the server sent a file that is not valid");
    case FAILURE_NO_DISC:
        return tr("no install disc was found");
    case FAILURE_UNEXPECTED:
        break;
    }
    return UTL_string_sub(tr("an unexpected error (code %1:error code%)"), code_text(code));
}

// Each language's own sentence rather than the phrase above with its first letter raised: a German phrase
// may begin with a noun or need another order as a sentence, and raising a letter is not a byte operation
// outside ASCII.
std::string failure_kind_sentence(err_code_t code)
{
    switch (kind_of(code))
    {
    case FAILURE_NO_CONNECTION:
        return tr("There is no connection to the download server");
    case FAILURE_SERVER_ERROR:
        return tr("The download server answered with an error");
    case FAILURE_DISK_FULL:
        return tr("The disk is full");
    case FAILURE_WRITE_REFUSED:
        return tr("The installation folder cannot be written to");
    case FAILURE_LOCAL_FILE:
        return tr("A file on this computer could not be read or written");
    case FAILURE_DAMAGED_DOWNLOAD:
        return tr("A downloaded file was damaged");
    case FAILURE_UNSUPPORTED_METHOD:
        return tr("A downloaded file was packed with a method this installer cannot unpack");
    case FAILURE_ENCRYPTED:
        return tr("A downloaded file was encrypted");
    case FAILURE_NOT_VALID:
        return tr("The server sent a file that is not valid");
    case FAILURE_NO_DISC:
        return tr("No install disc was found");
    case FAILURE_UNEXPECTED:
        break;
    }
    return UTL_string_sub(tr("An unexpected error occurred (code %1:error code%)"), code_text(code));
}

// Going on leaves out the file that failed and installs the rest, and the finish step still reports the
// failure; stopping ends the run (a new copy is deleted). So going on helps only once the cause is gone,
// and the file left out is repaired by a later run.
std::string failure_question_advice(err_code_t code)
{
    switch (kind_of(code))
    {
    case FAILURE_NO_CONNECTION:
        return tr(
            "Please check your internet connection.  You can then continue and repair the missing files "
            "later, or stop and try again later.");
    case FAILURE_SERVER_ERROR:
    case FAILURE_UNSUPPORTED_METHOD:
    case FAILURE_ENCRYPTED:
    case FAILURE_NOT_VALID:
        return tr("The download server did not send a file this installer can use.  You can continue without "
                  "it and repair the installation later, or stop and try again later.");
    case FAILURE_DISK_FULL:
        return tr("Please free some space on the disk, then continue and repair the missing files later; or "
                  "stop now and start the installer again once there is room.");
    case FAILURE_WRITE_REFUSED:
        return tr("Continuing will not help, as the installer may not write there.  Please stop, then start "
                  "the installer again and choose a folder you may write to.");
    default:
        return std::string();
    }
}

// The finish screen has no way back to the choice of folder (the demo's Back is dimmed), so the fix says
// how to get there again.
std::string failure_fix_text(err_code_t code)
{
    switch (kind_of(code))
    {
    case FAILURE_DISK_FULL:
        return tr("There was not enough free disk space to finish.  Please free some space on the disk, then "
                  "start the installer again.");
    case FAILURE_WRITE_REFUSED:
        return tr("The installer was not allowed to write to the installation folder.  Please start the "
                  "installer again and choose a folder you may write to.");
    default:
        return std::string();
    }
}
