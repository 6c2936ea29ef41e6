#include "core/engine/ins_choose.h"

#include "core/engine/ins_filter.h"
#include "core/engine/ins_screens.h"
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/types/hl_globals.h"

#include <cstring>
#include <set>

namespace
{
// What one row needs, before any question.
struct row_state
{
    bool present;    // a copy is on disk
    bool current;    // that copy is this version
    bool tile_off;   // tile scenery of which no tile is selected
    bool removing;   // the release drops the file, or its tiles are not wanted
    bool recognised; // the copy on disk is some version of the file's history
};

// The folders answered for during one choose_files call.
struct folder_answers
{
    std::set<std::string> replace;
    std::set<std::string> keep;
};
} // namespace

static bool any_tile_selected(const file_version_struct& row)
{
    for (int lon = 0; lon < INS_TILE_LON_COUNT; ++lon)
        for (int lat = 0; lat < INS_TILE_LAT_COUNT; ++lat)
            if (ins_tile_in_range(row, lon, lat) && stg[stg_tile_cell(STG_TILE_SELECTED, lon, lat)] != 0)
                return true;
    return false;
}

static bool is_recognised(const file_history_struct& file)
{
    for (const file_version_struct& version : file.versions)
        if (version.sig_want == file.row().sig_have)
            return true;
    return false;
}

static row_state state_of(const file_history_struct& file)
{
    const file_version_struct& row = file.row();
    row_state state;
    state.present = row.sig_have != "NONE";
    state.current = state.present && row.sig_have == row.sig_want;
    state.tile_off = row.has_tiles == 1 && !any_tile_selected(row);
    state.removing = row.sig_want == "GONE" || state.tile_off;
    state.recognised = is_recognised(file);
    return state;
}

static void mark(file_version_struct& row, bool fetch, bool remove)
{
    row.fetch = fetch ? 1 : 0;
    row.remove = remove ? 1 : 0;
}

// A recognised copy is replaced, or removed, without a question.
static void mark_replace(file_version_struct& row, const row_state& state)
{
    mark(row, !state.removing, state.removing);
}

static std::string folder_of(const std::string& path)
{
    std::string folder;
    get_path_with_path(folder, path);
    return folder;
}

static void log_local_change(const std::string& full, const file_version_struct& row)
{
    const std::string line =
        "File: " + full + "  sig_want=" + row.sig_want + "  sig_have=" + row.sig_have + "\n";
    UTL_log_lock lock;
    xer << line;
    xer.flush();
}

// The answer about a locally changed file: an earlier answer for its folder during this call, else the
// user's, which for the two folder answers is kept for the rest of the call.
static int answer_for(const file_version_struct& row, bool removing, folder_answers& answers)
{
    const std::string full = dest_dir_path + row.path;
    const std::string folder = folder_of(full);
    if (answers.replace.count(folder) != 0)
        return SELECT_REPLACE;
    if (answers.keep.count(folder) != 0)
        return SELECT_KEEP;
    log_local_change(full, row);
    const int answer = select_alert(full, removing ? 1 : 0);
    if (answer == SELECT_REPLACE_FOLDER)
        answers.replace.insert(folder);
    else if (answer == SELECT_KEEP_FOLDER)
        answers.keep.insert(folder);
    return answer;
}

// Decides one locally changed file; false when the user cancelled the installation.
static bool decide_local_change(file_version_struct& row, const row_state& state, folder_answers& answers)
{
    switch (answer_for(row, state.removing, answers))
    {
    case SELECT_REPLACE:
    case SELECT_REPLACE_FOLDER:
        mark_replace(row, state);
        return true;
    case SELECT_KEEP:
    case SELECT_KEEP_FOLDER:
        mark(row, false, false);
        return true;
    default: // cancel, or a screen closed from elsewhere
        return false;
    }
}

// Decides one row; false when the user cancelled the installation.
static bool decide_row(file_history_struct& file, int ask, folder_answers& answers)
{
    file_version_struct& row = file.row();
    mark(row, false, false);
    if (!ins_passes_filter(row))
        return true;
    const row_state state = state_of(file);
    if (!state.present)
        mark(row, !state.removing, false);
    else if (state.current && !state.tile_off)
        mark(row, false, false);
    else if (state.recognised || ask == 0)
        mark_replace(row, state);
    else
        return decide_local_change(row, state, answers);
    return true;
}

// Each row's share of the run's work done before it starts; 0.5 everywhere when nothing is fetched.
static void compute_progress_start()
{
    double total = 0;
    for (const file_history_struct& file : sim_info.files)
        if (file.row().fetch != 0)
            total += file.row().installed_size;
    double done = 0;
    for (file_history_struct& file : sim_info.files)
    {
        file_version_struct& row = file.row();
        row.progress_start = total > 0 ? static_cast<float>(done / total) : 0.5f;
        if (row.fetch != 0)
            done += row.installed_size;
    }
}

int choose_files(int ask)
{
    folder_answers answers;
    for (file_history_struct& file : sim_info.files)
        if (!decide_row(file, ask, answers))
            return 0;
    compute_progress_start();
    return 1;
}

static int float_bits(float value)
{
    int bits;
    static_assert(sizeof(bits) == sizeof(value), "a settings cell holds a float's bits");
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void recalc_disk_sizes()
{
    choose_files(0);
    double download_kb = 0;
    double install_kb = 0;
    int to_fetch = 0;
    int to_remove = 0;
    for (const file_history_struct& file : sim_info.files)
    {
        const file_version_struct& row = file.row();
        if (row.fetch != 0)
        {
            download_kb += row.download_size;
            install_kb += row.installed_size;
            ++to_fetch;
        }
        if (row.remove != 0)
            ++to_remove;
    }
    stg[STG_KB_TO_DOWNLOAD] = float_bits(static_cast<float>(download_kb));
    stg[STG_KB_TO_INSTALL] = float_bits(static_cast<float>(install_kb));
    stg[STG_FILES_TO_FETCH] = to_fetch;
    stg[STG_FILES_TO_REMOVE] = to_remove;
}

std::string suffix_for_file(const std::string& path, int row)
{
    switch (sim_info.files.at(static_cast<size_t>(row)).row().payload_kind)
    {
    case INS_PAYLOAD_FOLDER_ZIP:
    {
        std::string folder = folder_of(path);
        if (!folder.empty())
            folder.pop_back();
        return folder + ".zip";
    }
    case INS_PAYLOAD_ZIP:
        return path + ".zip";
    case INS_PAYLOAD_7Z:
        return path + ".7z";
    default:
        return path;
    }
}

int get_slot_set(int row, std::vector<int>& rows)
{
    rows.clear();
    const file_version_struct& first = sim_info.files.at(static_cast<size_t>(row)).row();
    if (first.payload_kind != INS_PAYLOAD_FOLDER_ZIP)
    {
        rows.push_back(row);
        return row + 1;
    }
    const std::string folder = folder_of(first.path);
    const int count = static_cast<int>(sim_info.files.size());
    for (int i = row; i < count; ++i)
    {
        const file_version_struct& next = sim_info.files[static_cast<size_t>(i)].row();
        if (next.fetch == 0)
            continue;
        if (next.payload_kind != INS_PAYLOAD_FOLDER_ZIP || folder_of(next.path) != folder)
            return i;
        rows.push_back(i);
    }
    return count;
}
