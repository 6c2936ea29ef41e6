#include "app/Installer-f/ins_selection_sizes.h"

#include "core/engine/ins_driver.h"
#include "core/engine/ins_filter.h"
#include "core/engine/ins_folders.h"
#include "core/engine/ins_run.h"
#include "core/installer/UTL_installer_data.h"
#include "core/types/hl_globals.h"

#include <cmath>
#include <cstring>
#include <utility>

static_assert(sizeof(int) == sizeof(float), "a settings slot holds the bits of a float");

static void keep_float(int slot, float value)
{
    memcpy(&stg[slot], &value, sizeof value);
}

static float kept_float(int slot)
{
    float value = 0;
    memcpy(&value, &stg[slot], sizeof value);
    return value;
}

ins_disk_sizes wizard_recalc_disk_sizes()
{
    const ins_disk_sizes sizes = recalc_disk_sizes();
    wizard_keep_disk_sizes(sizes);
    return sizes;
}

// Counts the keeps, so that a plan made for other sizes is made again.
static uint64_t s_keeps = 0;

void wizard_keep_disk_sizes(const ins_disk_sizes& sizes)
{
    ++s_keeps;
    keep_float(STG_KB_TO_DOWNLOAD, sizes.kb_to_download);
    keep_float(STG_KB_TO_INSTALL, sizes.kb_to_install);
    stg[STG_FILES_TO_FETCH] = sizes.files_to_fetch;
    stg[STG_FILES_TO_REMOVE] = sizes.files_to_remove;
}

ins_disk_sizes wizard_disk_sizes()
{
    ins_disk_sizes sizes;
    sizes.kb_to_download = kept_float(STG_KB_TO_DOWNLOAD);
    sizes.kb_to_install = kept_float(STG_KB_TO_INSTALL);
    sizes.files_to_fetch = stg[STG_FILES_TO_FETCH];
    sizes.files_to_remove = stg[STG_FILES_TO_REMOVE];
    return sizes;
}

// The copy's preference file (ANALYTICS_PREFS_FILE), the registry's new line, and the installer's
// preference file, which is written beside the old one before it replaces it.
static const uint64_t OWN_FILES = 3;
// The room for what the plan does not count: a share of the need, and some blocks.
static const uint64_t UNCOUNTED_PER_CENT = 1;
static const uint64_t UNCOUNTED_BLOCKS = 32;
static const uint64_t DEFAULT_BLOCK = 4096;

static uint64_t whole_blocks(uint64_t bytes, uint64_t block)
{
    return (bytes / block + (bytes % block != 0 ? 1 : 0)) * block;
}

disk_space_answer decide_disk_space(const disk_space_plan& plan, const file_system_space& space)
{
    const uint64_t block = space.block != 0 ? space.block : DEFAULT_BLOCK;
    disk_space_answer answer;
    for (const uint64_t bytes : plan.file_bytes)
        answer.need_bytes += whole_blocks(bytes, block);
    for (const uint64_t bytes : plan.payload_file_bytes)
        answer.need_bytes += whole_blocks(bytes, block);
    answer.need_bytes += (plan.folders + plan.own_files) * block;
    const uint64_t room = answer.need_bytes / 100 * UNCOUNTED_PER_CENT + UNCOUNTED_BLOCKS * block;
    if (answer.need_bytes > space.available)
        answer.verdict = DISK_SPACE_SHORT;
    else if (space.available - answer.need_bytes < room)
        answer.verdict = DISK_SPACE_TIGHT;
    return answer;
}

// A row's size as the manifest gives it, in thousandths of a kilobyte: whole bytes.
static uint64_t row_bytes(const file_version_struct& row)
{
    const double bytes = std::round(static_cast<double>(row.installed_size) * 1000.0);
    return bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
}

namespace
{
// What a plan is made from besides the rows: the kept sizes, the run's source and the settings that decide
// its payload files.
struct plan_inputs
{
    std::string dest_dir;
    uint64_t keeps = 0;
    ins_disk_sizes sizes;
    ins_data_src src = INS_SRC_NONE;
    uint64_t stream_threshold = 0;
    int transfers_per_server = 0;
};

struct kept_plan
{
    bool made = false;
    plan_inputs inputs;
    disk_space_plan plan;
};
} // namespace

// A manifest read zeroes the slots without a keep: the sizes themselves are compared too.
static bool same_inputs(const plan_inputs& a, const plan_inputs& b)
{
    return a.dest_dir == b.dest_dir && a.keeps == b.keeps &&
           memcmp(&a.sizes.kb_to_download, &b.sizes.kb_to_download, sizeof a.sizes.kb_to_download) == 0 &&
           memcmp(&a.sizes.kb_to_install, &b.sizes.kb_to_install, sizeof a.sizes.kb_to_install) == 0 &&
           a.sizes.files_to_fetch == b.sizes.files_to_fetch &&
           a.sizes.files_to_remove == b.sizes.files_to_remove && a.src == b.src &&
           a.stream_threshold == b.stream_threshold && a.transfers_per_server == b.transfers_per_server;
}

const disk_space_plan& wizard_disk_space_plan(const std::string& dest_dir)
{
    static kept_plan s_kept;
    const ins_run_settings run = ins_run_settings_from_globals(dest_dir);
    plan_inputs inputs{dest_dir,
                       s_keeps,
                       wizard_disk_sizes(),
                       sim_info.data_src,
                       run.stream_threshold,
                       run.transfers_per_server};
    if (s_kept.made && same_inputs(s_kept.inputs, inputs))
        return s_kept.plan;
    disk_space_plan plan;
    for (const file_history_struct& file : sim_info.files)
        if (file.row().fetch != 0 && ins_passes_filter(file.row()))
            plan.file_bytes.push_back(row_bytes(file.row()));
    plan.payload_file_bytes = ins_payload_files(run, sim_info.data_src);
    plan.folders = count_folders_to_make(dest_dir);
    plan.own_files = OWN_FILES;
    s_kept = kept_plan{true, std::move(inputs), std::move(plan)};
    return s_kept.plan;
}
