#pragma once

#include "core/engine/ins_manifest_zip.h" // info_unpack_manifest, which the step unpacks with
#include "app/Installer-f/ins_wizard.h"
#include "core/files/UTL_error.h"

#include <string>
#include <vector>

class UTL_http_get_file;

// The install-information step: fetches the server list from the lookup endpoint into `server_list`, picks
// the release folder and fetches that release's manifest into `sim_info`, polling the transfers once a
// frame without blocking the window. Main thread only; the transfers run on the HTTP client's threads.

// The step's texts in English; the step translates them in every frame, so they follow a change of language.
struct any_get_install_info_net_msgs
{
    std::string title;         // the screen title
    std::string contact_text;  // while the server list is fetched; "%1:web site%" takes the lookup host
    std::string download_text; // while the manifest downloads; "%1:server name%" takes the server's name
    std::string progress_text; // the bar's caption then; "%1:progress%" takes the whole percentage
};

// The contact text: the translation of `english`, which holds the placeholder "%1:web site%", with the
// lookup endpoint's host put in, e.g. "I am contacting %1:web site% to find a demo server.".
std::string info_contact_text(const std::string& english);

// The transfer rate, in bytes per second, of the last manifest fetched from the CDN; 0 until then.
extern float s_cdn_rate_bytes_sec;

// States of download_directory.
enum
{
    DD_START = 0,
    DD_SERVER_LIST = 1, // fetching the server list
    DD_CDN_ADDRESS = 2, // CDN form: obtaining the manifest's address
    DD_MANIFEST = 3,    // fetching the manifest
    DD_DONE = 4,
    DD_FAILED = 5, // get_error() tells why
    DD_TOO_NEW = 6 // the server list or the manifest has a format newer than this installer knows
};

// The fetch of both files, one transition per do_work() call. Owns its requests; deleting it cancels and
// joins any transfer still running (blocks for about a second at most).
class download_directory
{
public:
    download_directory(bool cdn_source, bool demo_release, bool beta_release);
    ~download_directory();
    download_directory(const download_directory&) = delete;
    download_directory& operator=(const download_directory&) = delete;

    // Advances by at most one transition; once a frame.
    void do_work();
    int get_state() const { return state; }
    // The failure's code once get_state() is DD_FAILED: the request's own code (categories 1 and 2), a
    // zip-category code when the manifest's archive cannot be read, or category 8 for a file that cannot
    // be read (the reader's result) or a server list without the chosen server (stg slot 1).
    err_code_t get_error() const { return error; }
    // Percent done, 0 to 100: the server list is the first quarter, the manifest the rest.
    float get_progress() const;

private:
    void start_server_list();
    void poll_server_list();
    void start_cdn_manifest();
    void poll_manifest();
    void start_manifest(const std::string& url);
    void fail(err_code_t code);

    UTL_http_get_file* server_list_request = nullptr;
    UTL_http_get_file* manifest_request = nullptr;
    int state = DD_START;
    err_code_t error = 0;
    bool cdn_source;
    bool demo_release;
    bool beta_release;
};

class any_get_install_info_net : public wizard_func
{
public:
    any_get_install_info_net(wizard_collection* owner, bool cdn_source, bool demo_release, bool betas_allowed,
                             const any_get_install_info_net_msgs& msgs);
    ~any_get_install_info_net() override;

    // Returns the step itself while the fetch runs, the next step once both files are read, the wizard's
    // last step (with the wizard's `error_code` and `error_text` set) when the fetch failed. A newer format
    // calls new_format once a frame, which asks the program to quit.
    wizard_func* go(wizard_screen& screen) override;
    // The CDN form passes the step over while `sim_info` holds a disc's manifest.
    wizard_func* open() override;
    // Cancels a running fetch.
    void close() override;
    // Back never lands here: the fetch is redone whenever the step is entered forward.
    int skip_back() override { return 1; }

    download_directory* downloader = nullptr;
    bool cdn_source;
    bool demo_release;
    bool betas_allowed;
    any_get_install_info_net_msgs msgs;
};
