/*
 * Fetches the download-server list and then the release manifest as a state machine that the
 * check-servers step advances once per frame, so the main thread never waits on the network. The
 * machine requests the list, reads it into `server_list`, then requests the manifest from the CDN
 * host or from the server chosen in stg slot 1, unpacks it and reads it into `sim_info`. A failure
 * stores a code and ends in DD_FAILED; a file in a newer format ends in DD_TOO_NEW. The step shows
 * progress while it runs, then moves on or hands the error to its owner.
 */
#include "app/Installer-f/ins_step_info.h"

#include "core/engine/ins_cdn_stage.h"
#include "core/engine/ins_disc.h"
#include "core/engine/ins_filter.h"
#include "core/engine/ins_manifest_zip.h"
#include "core/engine/utils.h"
#include "app/Installer-f/ins_newer.h"
#include "app/Installer-f/ins_texts.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer.h"
#include "core/installer/UTL_installer_data.h"
#include "core/sockets/UTL_http.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"

#include <algorithm>
#include <cstdint>

// Written only when a CDN manifest download finishes, from that request's download rate; otherwise
// it keeps its earlier value.
float s_cdn_rate_bytes_sec = 0;

static const char* const SERVER_LIST_CDN_PATH = "/_lookup_10_/server_list_cdn.txt";
static const char* const SERVER_LIST_FILE = "server_list_10.txt";
static const char* const MANIFEST_FILE = "directory.txt";
static const int SLOT_SERVER = 1;
static const int SLOT_BETAS = 1298;

std::string info_contact_text(const std::string& english)
{
    return UTL_string_sub(UTL_translate_string(english), UTL_lookup_host());
}

// A reader's failure result as a category-8 code.
static err_code_t reader_error(int result)
{
    // Keeps the low 28 bits of the reader's result and sets the top bit, so a result of 5 becomes
    // 0x80000005.
    return static_cast<err_code_t>((static_cast<uint32_t>(result) & 0x0FFFFFFFu) | 0x80000000u);
}

// The chosen download server, or null when stg slot 1 lies outside the list.
static const UTL_server_info* chosen_server()
{
    // A negative slot value and one at or past the list's end both give null.
    const int index = stg[SLOT_SERVER];
    if (index < 0 || static_cast<size_t>(index) >= server_list.servers.size())
        return nullptr;
    return &server_list.servers[static_cast<size_t>(index)];
}

// ---- download_directory ----

download_directory::download_directory(bool cdn, bool demo, bool beta)
    : cdn_source(cdn), demo_release(demo), beta_release(beta)
{
}

download_directory::~download_directory()
{
    // Either request may still be running when the step is closed early; deleting a null pointer
    // does nothing.
    delete server_list_request;
    delete manifest_request;
}

void download_directory::fail(err_code_t code)
{
    error = code;
    state = DD_FAILED;
}

void download_directory::do_work()
{
    // Each call does at most one stage's work. DD_DONE, DD_FAILED and DD_TOO_NEW do nothing, so
    // they end the machine.
    switch (state)
    {
    case DD_START:
        start_server_list();
        break;
    case DD_SERVER_LIST:
        poll_server_list();
        break;
    case DD_CDN_ADDRESS:
        start_cdn_manifest();
        break;
    case DD_MANIFEST:
        poll_manifest();
        break;
    default:
        break;
    }
}

void download_directory::start_server_list()
{
    const std::string url = UTL_lookup_url(cdn_source ? SERVER_LIST_CDN_PATH : LOOKUP_SERVER_LIST_PATH);
    server_list_request = new UTL_http_get_file(url, temp_path + SERVER_LIST_FILE, false, std::string(),
                                                nullptr, info_list_body_limit());
    state = DD_SERVER_LIST;
}

void download_directory::poll_server_list()
{
    if (!server_list_request->is_done())
        return;
    // Result and error are read before the request is deleted, since the failure code is needed
    // after it is gone.
    const bool ok = server_list_request->is_ok();
    const err_code_t request_error = server_list_request->get_error();
    delete server_list_request;
    server_list_request = nullptr;
    if (!ok)
        return fail(info_list_request_error(request_error));

    const int result = UTL_read_server_list(temp_path + SERVER_LIST_FILE, server_list);
    if (result == INS_READ_TOO_NEW)
    {
        state = DD_TOO_NEW;
        return;
    }
    if (result != 0)
        return fail(reader_error(result));

    // `sim_info` is emptied here, before a manifest is read into it. The release folder prefers
    // beta, then demo, then final.
    sim_info.clear();
    sim_info.version = -1;
    sim_info.release_dir = beta_release   ? server_list.beta_dir
                           : demo_release ? server_list.demo_dir
                                          : server_list.final_dir;
    if (cdn_source)
    {
        state = DD_CDN_ADDRESS;
        return;
    }
    // A network run needs a valid server index in stg slot 1; without one it fails as an invalid
    // file.
    const UTL_server_info* server = chosen_server();
    if (server == nullptr)
        return fail(reader_error(ERR_READER_NOT_VALID_FILE));
    start_manifest(UTL_manifest_url(*server, sim_info.release_dir));
}

// The CDN's address of a file is its path below the CDN endpoint's host, known at once.
void download_directory::start_cdn_manifest()
{
    const std::string path = "/" + sim_info.release_dir + "/" + RELEASE_MANIFEST_NAME;
    start_manifest("http://" + ins_cdn_host() + UTL_url_encode_path(path));
    current_disk = -1;
}

// The archive stays in memory: only its manifest member is written to the temporary folder.
void download_directory::start_manifest(const std::string& url)
{
    manifest_request = new UTL_http_get_file(url, nullptr, std::string(), nullptr, "application/json",
                                             info_list_body_limit());
    state = DD_MANIFEST;
}

void download_directory::poll_manifest()
{
    if (!manifest_request->is_done())
        return;
    if (!manifest_request->is_ok())
    {
        const err_code_t request_error = manifest_request->get_error();
        delete manifest_request;
        manifest_request = nullptr;
        return fail(info_list_request_error(request_error));
    }
    if (cdn_source)
        s_cdn_rate_bytes_sec = manifest_request->get_dl_rate();
    std::vector<char> archive;
    manifest_request->swap_data(archive);
    delete manifest_request;
    manifest_request = nullptr;

    const std::string path = temp_path + MANIFEST_FILE;
    // Only the manifest member is written to disk. The reader then parses that file, told whether
    // the source was the CDN or the network.
    const err_code_t unpacked = info_unpack_manifest(archive, path);
    if (unpacked != 0)
        return fail(unpacked);
    const int result = UTL_read_directory(path, sim_info, cdn_source ? INS_SRC_CDN : INS_SRC_NET);
    if (result == INS_READ_TOO_NEW)
    {
        state = DD_TOO_NEW;
        return;
    }
    if (result != 0)
        return fail(reader_error(result));
    state = DD_DONE;
    current_disk = -1;
    // Only a CDN run calls init_directory here, which also zeroes the kept selection sizes.
    if (cdn_source)
        init_directory();
}

float download_directory::get_progress() const
{
    // Progress runs from 0 to 100 across both downloads: the list fills 0 to 25 and the manifest
    // 25 to 100, so a manifest at 40 % shows 40 × 0.75 + 25 = 55. A negative progress shows the
    // start of its band.
    if (state == DD_SERVER_LIST)
    {
        const float p = server_list_request->get_progress();
        return p < 0 ? 0 : std::min(p, 100.0f) * 0.25f;
    }
    if (state == DD_CDN_ADDRESS)
        return 25;
    if (state == DD_MANIFEST)
    {
        const float p = manifest_request->get_progress();
        return p < 0 ? 25 : std::min(p, 100.0f) * 0.75f + 25;
    }
    return 0;
}

// ---- any_get_install_info_net ----

any_get_install_info_net::any_get_install_info_net(wizard_collection* owner_wizard, bool cdn, bool demo,
                                                   bool betas, const any_get_install_info_net_msgs& texts)
    : wizard_func(owner_wizard, "Check Servers"), cdn_source(cdn), demo_release(demo), betas_allowed(betas),
      msgs(texts)
{
}

any_get_install_info_net::~any_get_install_info_net()
{
    delete downloader;
}

wizard_func* any_get_install_info_net::open()
{
    // A CDN step has nothing to fetch when the data comes from a disc, so open skips straight to
    // the next step.
    if (cdn_source && sim_info.data_src == INS_SRC_DVD)
        return owner->next_for_step(this);
    return this;
}

void any_get_install_info_net::close()
{
    // Dropping the machine means the next go starts over from DD_START with fresh requests.
    delete downloader;
    downloader = nullptr;
}

wizard_func* any_get_install_info_net::go(wizard_screen& screen)
{
    screen.title = wizard_translated(msgs.title);
    screen.back = owner->prev_for_step(this);
    screen.next = WIZARD_NONE;
    if (downloader == nullptr)
        downloader = new download_directory(cdn_source, demo_release, betas_allowed && stg[SLOT_BETAS] != 0);

    switch (downloader->get_state())
    {
    case DD_START:
    case DD_SERVER_LIST:
    case DD_CDN_ADDRESS:
        screen.text = msgs.contact_text.empty() ? std::string() : info_contact_text(msgs.contact_text);
        // Progress is read before do_work, so the screen shows the machine's state from the end of
        // the previous frame.
        screen.progress = downloader->get_progress() * 0.01f;
        downloader->do_work();
        return this;
    case DD_MANIFEST:
    {
        const float percent = downloader->get_progress();
        std::string digits;
        // The percentage is cut to whole digits for the caption. The text names the chosen server,
        // or substitutes an empty string when the slot lies outside the list.
        int_to_str(static_cast<int>(percent), &digits, 1, STR_FORMAT_PLAIN, 0);
        screen.progress_caption = UTL_string_sub(wizard_translated(msgs.progress_text), digits);
        screen.progress = percent * 0.01f;
        const UTL_server_info* server = chosen_server();
        screen.text = UTL_string_sub(wizard_translated(msgs.download_text),
                                     server != nullptr ? server->name : std::string());
        downloader->do_work();
        return this;
    }
    case DD_DONE:
        close();
        return owner->next_for_step(this);
    case DD_FAILED:
        // The code and its text go to the owner, and the answer is the wizard's last step.
        owner->error_code = downloader->get_error();
        owner->error_text = error_str(owner->error_code);
        close();
        return owner->steps.back();
    case DD_TOO_NEW:
        // The step stays in place and calls new_format again in every frame while the format is
        // too new.
        new_format(demo_release ? 1 : 0);
        return this;
    default:
        return this;
    }
}
