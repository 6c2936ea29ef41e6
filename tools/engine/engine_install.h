#pragma once

#include "tools/engine/engine_options.h"

#include <string>

// Runs the install pipeline as the run-install step does, polling install_files once a frame until the
// run ends. The failure question is put to the installed question screens; when its answer stops the run
// the pipeline is torn down. Prints the run's statistics lines. Returns true when the run completed with
// no failure; otherwise false with the last failure's text in `error`. Main thread.
bool engine_run_install(const engine_options& options, std::string& error);
