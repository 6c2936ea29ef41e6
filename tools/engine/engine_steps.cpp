/*
 * Carries out the installer wizard's pre-install steps for the headless driver, working on the
 * shared globals server_list, sim_info and temp_path. One of three read steps fills sim_info: from
 * the network (the server list, then the chosen release's manifest from the first server), from a
 * disc folder, or from a manifest file. engine_checksum then sets the filter and polls the
 * checksum to its end. engine_count_work reads the resulting sizes, and engine_prepare_run makes
 * folders, registers and deletes. Every wait loops on engine_frame so the frame's work keeps
 * running, and each failure comes back as text in `error`.
 */
#include "tools/engine/engine_steps.h"

#include "core/engine/ins_checksum_driver.h"
#include "core/engine/ins_choose.h"
#include "core/engine/ins_filter.h"
#include "core/engine/ins_folders.h"
#include "core/engine/ins_manifest_zip.h"
#include "core/engine/utils.h"
#include "core/installer/UTL_installer.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/UTL_registry.h"
#include "core/sockets/UTL_http.h"
#include "tools/engine/engine_frame.h"

#include <cstdio>
#include <vector>

// The network download and the .zip unpack both write temp_path plus this name, so a later read
// replaces the earlier file.
static const char* const MANIFEST_NAME = "directory.txt";
// The longest wait for a checksum result between two polls: about one frame of the installer.

static std::string reader_problem(int result, const char* what)
{
    // INS_READ_TOO_NEW gets its own sentence; with `what` "manifest" it reads "The manifest is
    // newer than…". Every other code goes through the reader error category.
    if (result == INS_READ_TOO_NEW)
        return std::string("The ") + what +
               " is newer than this installer understands: this installer is too old.";
    return error_str(err_make(ERR_CAT_READER, result));
}

// Runs one request to its end; false with its error text (a body past the list size limit being a bad
// download) when it failed.
static bool finish_request(UTL_http_get_file& request, const std::string& url, std::string& error)
{
    // Waits in 100 ms slices and runs one engine_frame between slices until the request reports
    // done.
    while (!request.block_until_done(100))
        engine_frame();
    if (request.is_ok())
        return true;
    // The request's error code is mapped through info_list_request_error and prefixed with the
    // URL.
    error = url + ": " + error_str(info_list_request_error(request.get_error()));
    return false;
}

// Fetches the server list into `destination`, refused past the list size limit.
static bool download_list(const std::string& url, const std::string& destination, std::string& error)
{
    UTL_http_get_file request(url, destination, false, "", nullptr, info_list_body_limit());
    return finish_request(request, url, error);
}

// Fetches the manifest's archive into memory and unpacks its manifest into `destination`, both refused
// past the list size limit, as the window's install-information step does.
static bool download_manifest(const std::string& url, const std::string& destination, std::string& error)
{
    // No destination file is given, so the body stays in the request's memory for swap_data below.
    UTL_http_get_file request(url, nullptr, "", nullptr, "application/json", info_list_body_limit());
    if (!finish_request(request, url, error))
        return false;
    std::vector<char> archive;
    request.swap_data(archive);
    const err_code_t code = info_unpack_manifest(archive, destination);
    if (code == 0)
        return true;
    error = url + ": " + error_str(code);
    return false;
}

// "beta" picks beta_dir and "final" picks final_dir; any other text, the empty one included, picks
// demo_dir. It returns a reference into server_list, so it is only meaningful after
// read_server_list has filled it.
static const std::string& release_folder(const std::string& release)
{
    if (release == "beta")
        return server_list.beta_dir;
    return release == "final" ? server_list.final_dir : server_list.demo_dir;
}

static bool read_server_list(std::string& error)
{
    const std::string path = UTL_server_list_file_path();
    if (!download_list(UTL_lookup_url(LOOKUP_SERVER_LIST_PATH), path, error))
        return false;
    const int result = UTL_read_server_list(path, server_list);
    if (result != INS_READ_OK)
    {
        error = reader_problem(result, "server list");
        return false;
    }
    // Refused here because engine_read_network_release uses servers[0] without checking.
    if (server_list.servers.empty())
    {
        error = error_str(err_make(ERR_CAT_OWN, ERR_OWN_NET_NO_SERVER)) + " (the server list names none)";
        return false;
    }
    return true;
}

static bool read_manifest(const std::string& path, ins_data_src src, std::string& error)
{
    const int result = UTL_read_directory(path, sim_info, src);
    if (result == INS_READ_OK)
        return true;
    error = reader_problem(result, "manifest");
    return false;
}

bool engine_read_network_release(const engine_options& options, std::string& error)
{
    if (!read_server_list(error))
        return false;
    // sim_info is reset so nothing from an earlier read remains, and release_dir is set before the
    // manifest URL is built from it.
    sim_info.clear();
    sim_info.version = -1;
    sim_info.release_dir = release_folder(options.release);
    const std::string manifest = temp_path + MANIFEST_NAME;
    if (!download_manifest(UTL_manifest_url(server_list.servers[0], sim_info.release_dir), manifest, error))
        return false;
    return read_manifest(manifest, INS_SRC_NET, error);
}

bool engine_read_disc_release(const engine_options& options, std::string& error)
{
    sim_info.clear();
    // Only the first disc folder is read; options.discs must hold at least one entry.
    sim_info.disc_path = options.discs[0];
    const int result = UTL_read_dvd_directory(sim_info);
    if (result == INS_READ_OK)
        return true;
    error = options.discs[0] + ": " + reader_problem(result, "disc's version file or manifest");
    return false;
}

bool engine_read_manifest_file(const engine_options& options, std::string& error)
{
    sim_info.clear();
    std::string path = options.manifest;
    // The match is case-sensitive and needs a name before the suffix: "a.zip" is unpacked, while
    // ".zip" or "a.ZIP" is read as a plain manifest.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0)
    {
        const std::string unpacked = temp_path + MANIFEST_NAME;
        const err_code_t code = info_unpack_manifest_file(path, unpacked);
        if (code != 0)
        {
            error = path + ": " + error_str(code);
            return false;
        }
        path = unpacked;
    }
    return read_manifest(path, INS_SRC_NET, error);
}

static void set_filter(const engine_options& options)
{
    if (options.filter == engine_filter::demo)
    {
        // The pick step's default tile selection; no tile row passes this filter anyway.
        set_install_filter(1, 0, 0);
        scenery_from_install(options.dest, 1);
        return;
    }
    set_install_filter(1, 1, 1);
    scenery_take_all();
}

bool engine_checksum(const engine_options& options, std::string& error)
{
    init_directory();
    set_filter(options);
    // next_row and progress live across every call to checksum_directory in the loop below.
    int next_row = 0;
    float progress = 0;
    for (;;)
    {
        engine_frame();
        const int answer = checksum_directory(options.dest, next_row, 0, progress);
        if (answer == INS_CHECKSUM_DONE)
            break;
        // The error and its path are read before checksum_directory_kill stops the work.
        if (answer == INS_CHECKSUM_FAILED)
        {
            std::string path;
            const err_code_t code = checksum_get_error(path);
            checksum_directory_kill();
            error = path + ": " + error_str(code);
            return false;
        }
        // The fraction is truncated, so 0.456 prints as "45%".
        engine_progress("Checking installed files: " + std::to_string(static_cast<int>(progress * 100)) +
                        "%");
        // Sleeps until the next result rather than spinning on the poll, which would take a processor
        // from the threads doing the work; a frame at most, so that the frame's own work still runs.
        checksum_directory_wait(ENGINE_FRAME_MS);
    }
    engine_progress_end();
    return true;
}

void engine_count_work(bool& up_to_date)
{
    const ins_disk_sizes sizes = recalc_disk_sizes();
    // Both counts must be zero; 0 files to fetch with 3 to remove gives false.
    up_to_date = sizes.files_to_fetch == 0 && sizes.files_to_remove == 0;
}

bool engine_prepare_run(const engine_options& options, std::string& error)
{
    if (!choose_files(options.dest, 1))
    {
        error = "The installation was cancelled at the question about a locally changed file.";
        return false;
    }
    const double began = engine_clock_seconds();
    std::string failed;
    // On failure, make_dirs names the folder it could not make in `failed`, and that name leads
    // the message.
    const err_code_t code = make_dirs(options.dest, nullptr, nullptr, &failed);
    if (code != 0)
    {
        error = failed + ": " + error_str(code);
        return false;
    }
    // Registration, the deletions and the second folder pass run only after the first make_dirs
    // succeeded; none of their outcomes changes the answer, which is true from here on.
    UTL_register_nimbrel(options.dest);
    delete_files(options.dest);
    make_dirs(options.dest);
    // Elapsed time since `began`, printed to the millisecond.
    printf("Preparing the folders: %.3f s\n", engine_clock_seconds() - began);
    return true;
}
