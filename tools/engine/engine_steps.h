#pragma once

#include "tools/engine/engine_options.h"

#include <string>

// The steps that the installer's wizard takes before an install run, for the headless driver. Each
// answers true, or false with the user's message for the failure in `error`. Main thread; each blocks
// until its work is done (downloads included).

// Fetches the server list from the lookup endpoint into `server_list` (command-line overrides applied),
// then the manifest of the chosen release folder from the first server into `sim_info`. Either past the
// list size limit (core/engine/ins_manifest_zip.h) fails as a bad download.
bool engine_read_network_release(const engine_options& options, std::string& error);

// Reads the manifest of the first disc folder into `sim_info` (payloads from the disc).
bool engine_read_disc_release(const engine_options& options, std::string& error);

// Reads the manifest file of a checksum run into `sim_info` (unpacking it first when it is a zip archive,
// which fails as a bad download when its manifest passes the list size limit).
bool engine_read_manifest_file(const engine_options& options, std::string& error);

// Sets the release filter as --filter says, then checksums the installation folder against `sim_info`.
// full: the whole release (simulator files, scenery, both scenery classes) with every offered tile
// selected; demo: the simulator's own files, with the filter and tile selection that the demo wizard's
// pick step sets.
bool engine_checksum(const engine_options& options, std::string& error);

// After the checksum: true in `up_to_date` when there is nothing to fetch or delete.
void engine_count_work(bool& up_to_date);

// What the run-install step does when it is entered: file choice (a locally changed file is put to the
// installed question screens), the folders, the registry entry, the deletions, the folders again.
bool engine_prepare_run(std::string& error);
