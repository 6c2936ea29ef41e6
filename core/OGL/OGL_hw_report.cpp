/*
 * Applies command-line capability switches to the detected capability record, sorts the card into
 * one of four classes, formats the hardware report lines, builds the alerts for unmet requirements
 * and for software renderers, and reconciles the FSAA preference with the sample count the driver
 * gave. OGL_apply_capability_switches writes the record and OGL_reconcile_fsaa appends to the log
 * it is given; the other functions return new values.
 */
#include "core/OGL/OGL_extensions.h"

#include "core/files/UTL_translate.h"
#include "core/types/UTL_settings.h"

#include <sstream>

// Indexed by a card class from OGL_card_class, so the index must lie in 0 to 3.
const char* const bucket_names[4] = {"First-generation DX9", "Later-generation DX9", "DX10 - No instancing",
                                     "DX10 or 11 - With instancing"};

namespace
{
// A switch that sets a flag to a value.
struct capability_switch
{
    const char* option;
    // A pointer to a member, so one table entry can set that field in whichever record it is
    // applied to.
    int OGL_extensions::*flag;
    int value;
};
} // namespace

// In the order in which they apply; a flag named twice ends as its later switch says.
static const capability_switch s_switches[] = {
    {"--limited_glsl", &OGL_extensions::first_gen_shaders, 1},
    {"--unlimited_glsl", &OGL_extensions::first_gen_shaders, 0},
    {"--no_pbos", &OGL_extensions::pbo_avail, 0},
    {"--no_idx_vram", &OGL_extensions::idx_in_vram, 0},
    {"--no_subtex", &OGL_extensions::subtex_avail, 0},
    {"--no_aniso_filtering", &OGL_extensions::aniso_avail, 0},
    {"--no_shader_lod", &OGL_extensions::shad_lod_avail, 0},
    {"--no_gpu_shader4", &OGL_extensions::gpu_shad4_avail, 0},
    {"--use_shader_lod", &OGL_extensions::shad_lod_avail, 1},
    {"--no_fbo_blit", &OGL_extensions::frameblit_avail, 0},
    {"--no_instancing", &OGL_extensions::instance_avail, 0},
    {"--no_tex_rg", &OGL_extensions::texture_rg, 0},
    {"--no_srgb", &OGL_extensions::framebuffer_srgb, 0},
    {"--no_fence", &OGL_extensions::apple_fence_avail, 0},
    {"--no_fence", &OGL_extensions::sync_avail, 0},
    {"--no_pinned", &OGL_extensions::pinned_avail, 0},
    {"--no_ubos", &OGL_extensions::ubo_avail, 0},
    {"--no_timer", &OGL_extensions::timer_avail, 0},
    {"--use_array_tex", &OGL_extensions::array_tex_avail, 1},
    {"--no_array_tex", &OGL_extensions::array_tex_avail, 0},
};

// "--no_threaded_ogl" is applied by detection itself, which owns the threaded-GL flag.
void OGL_apply_capability_switches(OGL_extensions& record, const UTL_cmdline& options)
{
    // Every switch that is present applies. For example, "--no_shader_lod" with "--use_shader_lod"
    // ends with shad_lod_avail at 1, and "--no_fence" clears both fence flags through its two
    // entries.
    for (const capability_switch& entry : s_switches)
        if (options.has_option(entry.option))
            record.*entry.flag = entry.value;
    // Besides clearing aniso_avail through the table, this switch sets the maximum anisotropy to
    // 1.
    if (options.has_option("--no_aniso_filtering"))
        record.max_aniso = 1.0f;
}

// Gives 3 for gpu_shader4 plus texture_rg plus instancing, and 2 when instancing is missing.
// Without both of the first two flags it gives 0 for first-generation shaders, otherwise 1.
int OGL_card_class(const OGL_extensions& r)
{
    if (r.gpu_shad4_avail && r.texture_rg)
        return r.instance_avail ? 3 : 2;
    return r.first_gen_shaders ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------------
// The report

// Flag entries, each label padded to 19 characters, separated by tabs.
static std::string flag_line(std::initializer_list<std::pair<const char*, int>> entries)
{
    // The callers' labels already carry their padding and ": ", so each entry is just its label
    // followed by its number, with a tab between entries.
    std::string line;
    for (const auto& entry : entries)
    {
        if (!line.empty())
            line += '\t';
        line += entry.first + std::to_string(entry.second);
    }
    return line;
}

// Default stream formatting, six significant digits: 16.0 prints "16" and 1.5 prints "1.5".
static std::string number_text(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// Core sync takes precedence over the apple fence: "1", then "apple", then "0".
static std::string fence_text(const OGL_extensions& r)
{
    if (r.sync_avail)
        return "1";
    return r.apple_fence_avail ? "apple" : "0";
}

// Six limits joined by '/' inside parentheses, e.g. "(16/1024/60/32/16/1024)".
static std::string shader_limits(const OGL_driver_identity& d)
{
    const int limits[] = {d.max_vertex_attribs,
                          d.max_vertex_uniform_components,
                          d.max_varying_floats,
                          d.max_combined_texture_image_units,
                          d.max_vertex_texture_image_units,
                          d.max_fragment_uniform_components};
    std::string text = "(";
    for (size_t i = 0; i < std::size(limits); ++i)
        text += (i > 0 ? "/" : "") + std::to_string(limits[i]);
    return text + ")";
}

std::vector<std::string> OGL_hardware_report(const OGL_extensions& r, const OGL_driver_identity& d,
                                             const OGL_detection& detection)
{
    using std::to_string;
    // card_class indexes bucket_names without a check.
    std::string card = std::string("This video card is: ") + bucket_names[r.card_class];
    // The note needs both mapping entry points, not just one.
    if (r.glMapBufferRange != nullptr && r.glFlushMappedBufferRange != nullptr)
        card += " (found glMapBufferRange)";
    // One string per log line; each empty string is a blank line.
    return {
        "",
        "OpenGL Vendor    : " + r.vendor,
        "OpenGL Render    : " + r.renderer,
        "OpenGL Version   : " + r.version + " (" + to_string(detection.version_number) + "/" +
            to_string(detection.release) + ")",
        "OpenGL Extensions: " + r.extensions,
        "GLX Extensions: " + d.client_extensions,
        "",
        flag_line({{"threaded_avail   : ", r.threaded_avail.load()},
                   {"aniso_avail      : ", r.aniso_avail},
                   {"timer_avail      : ", r.timer_avail}}) +
            "\tsync/fence       : " + fence_text(r),
        flag_line({{"pbo_avail        : ", r.pbo_avail}, {"frameblit_avail  : ", r.frameblit_avail}}),
        flag_line({{"gpu_shad4_avail  : ", r.gpu_shad4_avail},
                   {"shad_lod_avail   : ", r.shad_lod_avail},
                   {"array_tex_avail  : ", r.array_tex_avail},
                   {"texture_rg       : ", r.texture_rg}}),
        flag_line({{"tex_float_avail  : ", r.tex_float_avail},
                   {"seamless_avail   : ", r.seamless_avail},
                   {"drawbuf2_avail   : ", r.drawbuf2_avail},
                   {"packed_stencil   : ", r.packed_stencil}}),
        flag_line({{"framebuffer_srgb : ", r.framebuffer_srgb},
                   {"copy_buf_avail   : ", r.copy_buf_avail},
                   {"ubo_avail        : ", r.ubo_avail},
                   {"gshader_avail    : ", r.gshader_avail}}),
        flag_line({{"instance_avail   : ", r.instance_avail},
                   {"dis_fog_avail    : ", r.dis_fog_avail},
                   {"pinned_avail     : ", r.pinned_avail},
                   {"debug_avail      : ", r.debug_avail}}),
        "max tex units    : " + to_string(r.max_tex_units) + " (" + to_string(r.max_tex_image_units) + "/" +
            to_string(r.max_tex_coords) + ")",
        "max iso filtering: " + number_text(r.max_aniso),
        "max texture size : " + to_string(r.max_texture_size) + " (hardware limit)",
        "max point size   : " + number_text(d.max_point_size),
        "idx in vram      : " + to_string(r.idx_in_vram),
        "GLSL Version     :" + detection.glsl_text + "/" + to_string(r.glsl_version),
        "first-gen shaders: " + to_string(r.first_gen_shaders),
        shader_limits(d),
        card,
    };
}

// ---------------------------------------------------------------------------------------------------
// Requirement check, software renderer, FSAA

static std::string requirement_message(const std::string& renderer, int version_number,
                                       bool framebuffer_objects)
{
    // The version check comes before the framebuffer check, and the renderer checks after them
    // replace either message. For example, a renderer starting "Gallium" at version 300 with
    // framebuffer objects gets only the Gallium message. "GDI Generic" must match exactly, while
    // "Gallium" need only be a prefix.
    std::string message;
    if (version_number < 200)
        message =
            "Your graphics hardware cannot support Nimbrel. Nimbrel requires a graphics card with 128 MB of "
            "VRAM and pixel shaders.";
    else if (!framebuffer_objects)
        message =
            "Your graphics hardware cannot support Nimbrel. Nimbrel requires a DX9-class graphics card or "
            "newer.";
    if (renderer == "GDI Generic")
        message = "You do not have OpenGL drivers installed!";
    if (renderer.compare(0, 7, "Gallium") == 0)
        message = "Nimbrel does not support the Gallium driver stack.";
    return message;
}

static std::string web_address()
{
    // A web address made from the host name that UTL_lookup_host returns.
    return "http://" + UTL_lookup_host();
}

std::optional<alert_record> OGL_requirement_alert(const std::string& renderer, int version_number,
                                                  bool framebuffer_objects, const UTL_cmdline& options)
{
    std::string message = requirement_message(renderer, version_number, framebuffer_objects);
    // An empty message means every requirement is met, so there is no alert.
    if (message.empty())
        return std::nullopt;
    alert_record alert;
    alert.line1 = UTL_translate_string(message);
    // Source and line record this function's position, not the caller's.
    alert.source = __FILE__;
    alert.line = __LINE__;
    // The force-run option turns the fatal alert into a warning, with different second to fourth
    // lines.
    if (options.has_option("--force_run"))
    {
        alert.mode = alert_mode_warning;
        alert.line2 = UTL_translate_string("Your system does not meet Nimbrel's hardware requirements.");
        alert.line3 = UTL_translate_string(
            "You have used the force-run command inline option to run Nimbrel anyway, but it may crash.");
        alert.line4 = UTL_translate_string("Go to ") + web_address() +
                      UTL_translate_string(" for system requirements and tech support information.");
        return alert;
    }
    alert.mode = alert_mode_fatal;
    alert.line2 = UTL_translate_string("First, try updating or re-installing your graphics drivers.");
    alert.line3 = UTL_translate_string("If this does not help, check your graphics card specifications.");
    // The support contact comes from the "_support_email" setting.
    alert.line4 = UTL_translate_string("For tech support, email ") + UTL_setting_text("_support_email");
    return alert;
}

std::optional<alert_record> OGL_software_renderer_alert(const std::string& renderer)
{
    // Exact, case-sensitive matches against four renderer names; "GDI Generic" is not among them
    // and is left to the requirement alert.
    if (renderer != "GENERIC" && renderer != "Generic" && renderer != "generic" &&
        renderer != "Mesa GLX Indirect")
        return std::nullopt;
    alert_record alert;
    alert.mode = alert_mode_warning;
    alert.line1 = UTL_translate_string(
        "I can not find a 3-D accelerator card that can handle OpenGL that has correctly installed drivers.");
    alert.line2 = UTL_translate_string(
        "I will still let you run the simulator, but the frame rate will NOT allow for a good simulation.");
    alert.line3 =
        UTL_translate_string("For you to fly realistically, you must use Nimbrel version Classic, or get "
                             "a 3-D accelerator card that can handle OpenGL.");
    alert.line4 = UTL_translate_string("See ") + web_address() +
                  UTL_translate_string(" for a list of the currently-compatible 3-D video cards.");
    alert.source = __FILE__;
    alert.line = __LINE__;
    return alert;
}

// Returns the level to use. A driver that gave at most one sample overrides a positive level with
// 0, and a driver that gave multisampling overrides level 0 with a level derived from the sample
// count. Each override adds one note to the log.
int OGL_reconcile_fsaa(int samples, int level, std::vector<std::string>& log)
{
    if (samples <= 1 && level > 0)
    {
        log.push_back(
            "Note: Nimbrel preferences are set to enable FSAA, but it is disabled by the driver control "
            "panel.");
        return 0;
    }
    if (samples >= 2 && level == 0)
    {
        log.push_back(
            "Note: Nimbrel preferences are set to disable FSAA, but it is enabled by the driver control "
            "panel.");
        // 4 samples give level 2, 8 give 3 and 16 give 4; any other count, such as 2 or 6, gives
        // 1.
        switch (samples)
        {
        case 4:
            return 2;
        case 8:
            return 3;
        case 16:
            return 4;
        default:
            return 1;
        }
    }
    // When the two agree, the level stands as given, e.g. 4 samples with level 3 stays 3, and
    // nothing is logged.
    return level;
}
