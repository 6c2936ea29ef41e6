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

static std::string local_file_failure_text(int32_t errno_value)
{
    if (is_disk_full(errno_value))
        return tr("the disk is full");
    if (is_write_refused(errno_value))
        return tr("the installation folder cannot be written to");
    return tr("a file on this computer could not be read or written");
}

std::string failure_kind_text(err_code_t code)
{
    if (is_connection_failure(code))
        return tr("no connection to the download server");
    if (is_damaged_download(code))
        return tr("a downloaded file was damaged");
    const int32_t value = err_value(code);
    switch (err_category(code))
    {
    case ERR_CAT_HTTP:
        return tr("the download server answered with an error");
    case ERR_CAT_CURL: // what is left of libcurl's results once the connection failures are out
        if (value == CURLE_HTTP_RETURNED_ERROR)
            return tr("the download server answered with an error");
        return tr("a file on this computer could not be read or written");
    case ERR_CAT_ERRNO:
        return local_file_failure_text(value);
    case ERR_CAT_READER:
        if (value == ERR_READER_NO_DISC || value == ERR_READER_NO_DISC_FILE)
            return tr("no install disc was found");
        return tr("the server sent a file that is not valid");
    case ERR_CAT_OWN:
        if (value == ERR_OWN_NET_WRITE_TO_DISK || value == ERR_OWN_FILE_OPEN_READ ||
            value == ERR_OWN_LINKED_FOLDER)
            return tr("a file on this computer could not be read or written");
        if (value == ERR_OWN_ZIP_UNSUPPORTED_METHOD)
            return tr("a downloaded file was packed with a method this installer cannot unpack");
        if (value == ERR_OWN_ZIP_ENCRYPTED)
            return tr("a downloaded file was encrypted");
        break;
    default:
        break;
    }
    return UTL_string_sub(tr("an unexpected error (code %1:error code%)"),
                          stl_printf("%u:%d", err_category(code), static_cast<int>(value)));
}

std::string failure_fix_text(err_code_t code)
{
    if (err_category(code) != ERR_CAT_ERRNO)
        return std::string();
    if (is_disk_full(err_value(code)))
        return tr(
            "There was not enough free disk space to finish.  Please free some space on the disk and try "
            "again.");
    if (is_write_refused(err_value(code)))
        return tr(
            "The installer was not allowed to write to the installation folder.  Please choose a folder "
            "you may write to and try again.");
    return std::string();
}
