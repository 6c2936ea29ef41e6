#pragma once

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_platform.h"
#include "core/TEX/TEX_gl.h"
#include "core/files/UTL_cmdline.h"
#include "core/types/UTL_alert.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// GL capability detection: the driver's identity goes in, the filled record `glExt`, the lines for the log
// and the alerts to raise come out. The real path (OGL_extensions::init_extensions) reads the identity from
// the current GL context through the hooks that the window layer installs; tests hand in identities of their
// own, with entry-point lookups that can fail.

// Everything detection reads of the driver and the run.
struct OGL_driver_identity
{
    std::string vendor, renderer, version, extensions;
    std::string client_extensions; // the window system's client extensions
    // GL_SHADING_LANGUAGE_VERSION; empty when the driver returned none.
    std::optional<std::string> glsl_version;

    // The six shader limits, in the report's order (0 when the driver returned none).
    int max_vertex_attribs = 0;
    int max_vertex_uniform_components = 0;
    int max_varying_floats = 0;
    int max_combined_texture_image_units = 0;
    int max_vertex_texture_image_units = 0;
    int max_fragment_uniform_components = 0;

    int max_texture_image_units = 0;
    int max_texture_units = 0;
    int max_texture_coords = 0;
    int max_texture_size = 0;
    float max_anisotropy = 1.0f; // read only when anisotropic filtering is offered
    float max_point_size = 0.0f; // the second value of GL_POINT_SIZE_RANGE

    int samples = 0;    // GL_SAMPLES of the context
    int fsaa_level = 0; // the window's FSAA level before reconciliation

    const UTL_cmdline* options = &cmdline;
    OGL_proc_lookup lookup;
};

// An alert detection decided on, and how many of the log lines come before it.
struct OGL_alert_decision
{
    alert_record alert;
    size_t after_log_lines = 0;
};

// The outcome of detection beside the record.
struct OGL_detection
{
    int version_number = 0; // the GL version times 100 (2.1 is 210)
    int release = 0;        // the driver release number, the version's third integer
    bool framebuffer_objects = false;
    std::string glsl_text = "n/a"; // the GLSL version text as the report prints it
    // What detection writes to the log, one entry per line without its line end.
    std::vector<std::string> log;
    // The alerts, in order; a fatal one (mode 2 or 3) is the last.
    std::vector<OGL_alert_decision> alerts;
    int fsaa_level = 0; // the reconciled FSAA level
};

// The GL version number and driver release of a GL_VERSION string.
void OGL_parse_gl_version(const std::string& version, int* number, int* release);

// GLSL version times 100 for a GL_SHADING_LANGUAGE_VERSION text ("1.20" and "1.2" give 120); 100 when the
// text does not begin with two dot-separated integers.
int OGL_parse_glsl_version(const std::string& text);

// The texts of the card classes.
extern const char* const bucket_names[4];

// The card class of a filled record.
int OGL_card_class(const OGL_extensions& record);

// The hardware report's lines, as written to the log (without line ends), for a record after the
// overrides.
std::vector<std::string> OGL_hardware_report(const OGL_extensions& record, const OGL_driver_identity& driver,
                                             const OGL_detection& detection);

// The closing steps of detection, each over plain inputs.

// Applies the capability switches of the command line after "--num_units", in their fixed order (a later
// switch wins over an earlier one).
void OGL_apply_capability_switches(OGL_extensions& record, const UTL_cmdline& options);

// The requirement alert for hardware the program cannot use (fatal, or a warning with "--force_run"); no
// value when the hardware is good enough.
std::optional<alert_record> OGL_requirement_alert(const std::string& renderer, int version_number,
                                                  bool framebuffer_objects, const UTL_cmdline& options);

// The warning for a software renderer (whole-string matches only); no value for any other renderer.
std::optional<alert_record> OGL_software_renderer_alert(const std::string& renderer);

// The FSAA level for the driver's sample count, appending the note for a changed level to `log`.
int OGL_reconcile_fsaa(int samples, int level, std::vector<std::string>& log);

// The table of GL entry points and capability values that the texture code below this layer calls
// (core/TEX/TEX_gl.h), for a filled record: the GL 1.x entry points through `lookup`, the newer ones from
// the record's slots, the limits and flags from the record and its extension string. init_extensions
// installs it as `g_tex_gl` after detection.
TEX_gl_table OGL_tex_gl_table(const OGL_extensions& record, const OGL_proc_lookup& lookup);
