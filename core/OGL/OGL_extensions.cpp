/*
 * Turns a driver identity (strings, limits, an entry-point lookup) into the filled extension
 * record plus an OGL_detection holding log lines, alerts and the reconciled FSAA level. detect
 * runs the steps in a fixed order: parse the version, set feature flags from version and extension
 * string, apply driver quirks, load the entry-point groups (clearing each flag whose group lacks a
 * function), then read limits and apply overrides, reports and alerts. init_extensions is the live
 * path: it reads the identity from the current context through the platform hooks, writes the log
 * interleaved with the alerts, then installs the texture table and the FSAA level. detect itself
 * writes nothing to the log file, so tests can inspect its result.
 */
#include "core/OGL/OGL_extensions.h"

#include "core/OGL/OGL_legacy_shader.h"
#include "core/files/UTL_translate.h"
#include "core/types/UTL_log_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

// The number is major times 100 plus minor times 10, so "3.3.0" gives 330 and "2.1.8543" gives 210
// with release 8543; a version without a third integer gets release 0.
void OGL_parse_gl_version(const std::string& version, int* number, int* release)
{
    int major = 0, minor = 0, third = 0;
    int read = std::sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &third);
    *release = read >= 3 ? third : 0;
    // Two integers are enough for the number; the prefix table below is consulted only when sscanf
    // could not read both.
    if (read >= 2)
    {
        *number = major * 100 + minor * 10;
        return;
    }
    static const char* const prefixes[] = {"1.1", "1.2", "1.3", "1.4", "1.5", "2.0", "2.1"};
    static const int numbers[] = {110, 120, 130, 140, 150, 200, 210};
    *number = 100;
    for (size_t i = 0; i < std::size(prefixes); ++i)
        if (version.compare(0, 3, prefixes[i]) == 0)
            *number = numbers[i];
}

int OGL_parse_glsl_version(const std::string& text)
{
    int major = 0, minor = 0;
    if (std::sscanf(text.c_str(), "%d.%d", &major, &minor) != 2)
        return 100;
    // A one-digit minor counts as tenths and a two-digit one as hundredths: "1.2" and "1.20" both
    // give 120, "4.60" gives 460.
    return major * 100 + (minor > 9 ? minor : minor * 10);
}

// ---------------------------------------------------------------------------------------------------
// Feature flags and quirks

static bool has(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// On from GL version `from` (0: never from the version), else when the extensions name `first` or `second`.
static int feature(const OGL_driver_identity& driver, int version, int from, const char* first,
                   const char* second = nullptr)
{
    // For example, at version 300 a feature with from 310 is on only if its extension name
    // appears; with from 0 only the extension string counts.
    if (from != 0 && version >= from)
        return 1;
    // Plain substring search, so a name that is a prefix of another extension's name also matches.
    return has(driver.extensions, first) || (second != nullptr && has(driver.extensions, second)) ? 1 : 0;
}

// Every flag is assigned here, so flags from an earlier detection never carry over;
// first_gen_shaders and core_profile start at 0 and only apply_quirks may raise the first.
static void set_feature_flags(OGL_extensions& r, const OGL_driver_identity& d, OGL_detection& out)
{
    const int v = out.version_number;
    r.pbo_avail = feature(d, v, 210, "GL_ARB_pixel_buffer_object");
    r.gpu_shad4_avail = feature(d, v, 300, "GL_EXT_gpu_shader4");
    out.framebuffer_objects =
        feature(d, v, 300, "GL_EXT_framebuffer_object", "GL_ARB_framebuffer_object") != 0;
    r.frameblit_avail = feature(d, v, 300, "GL_EXT_framebuffer_blit", "GL_ARB_framebuffer_object");
    r.drawbuf2_avail = feature(d, v, 300, "GL_EXT_draw_buffers2");
    r.packed_stencil = feature(d, v, 300, "GL_EXT_packed_depth_stencil");
    r.tex_float_avail = feature(d, v, 300, "GL_ARB_texture_float");
    r.texture_rg = feature(d, v, 300, "GL_ARB_texture_rg");
    r.framebuffer_srgb = feature(d, v, 300, "GL_ARB_framebuffer_sRGB", "GL_EXT_framebuffer_sRGB");
    r.copy_buf_avail = feature(d, v, 310, "GL_ARB_copy_buffer");
    r.array_tex_avail = feature(d, v, 310, "GL_EXT_texture_array");
    r.ubo_avail = feature(d, v, 310, "GL_ARB_uniform_buffer_object");
    r.sync_avail = feature(d, v, 320, "GL_ARB_sync");
    r.seamless_avail = feature(d, v, 320, "GL_ARB_seamless_cube_map");
    r.gshader_avail = feature(d, v, 320, "GL_ARB_geometry_shader4", "GL_EXT_geometry_shader4");
    r.timer_avail = feature(d, v, 330, "GL_EXT_timer_query", "GL_ARB_timer_query");
    r.instance_avail = feature(d, v, 400, "GL_ARB_instanced_arrays");
    r.debug_avail = feature(d, v, 430, "ARB_debug_output");
    r.shad_lod_avail = feature(d, v, 0, "GL_ARB_shader_texture_lod");
    r.aniso_avail = feature(d, v, 0, "GL_EXT_texture_filter_anisotropic");
    r.dis_fog_avail = feature(d, v, 0, "GL_NV_fog_distance");
    r.apple_fence_avail = feature(d, v, 0, "GL_APPLE_fence");
    r.pinned_avail = feature(d, v, 0, "GL_AMD_pinned_memory");
    // apply_quirks sets this to 1 for that vendor when the fragment-program extension is absent.
    r.first_gen_shaders = 0;
    r.core_profile = 0;
}

// Returns the threaded-GL flag as the GLX check leaves it.
static int apply_quirks(OGL_extensions& r, const OGL_driver_identity& d, OGL_detection& out)
{
    const UTL_cmdline& options = *d.options;
    // The vendor string must match exactly; the sRGB quirk only applies when the parsed release
    // lies in 1..11931, so a version with no third integer (release 0) is left alone.
    if (d.vendor == "ATI Technologies Inc.")
    {
        // Each quirk is skipped when its command-line switch is given, which keeps the feature on.
        if (!options.has_option("--use_srgb") && out.release >= 1 && out.release <= 11931 &&
            r.framebuffer_srgb)
        {
            r.framebuffer_srgb = 0;
            out.log.push_back("Disabling sRGB for ATI Catalyst 12-10 and older drivers.");
        }
        if (!options.has_option("--use_pinned") && r.pinned_avail)
        {
            r.pinned_avail = 0;
            out.log.push_back("Disabling pinned memory for Linux ATI Catalyst drivers.");
        }
    }
    // Substring match on the vendor, unlike the exact match above.
    if (has(d.vendor, "NVIDIA") && !has(d.extensions, "GL_NV_fragment_program2"))
        r.first_gen_shaders = 1;
    // Both client extensions are required; missing either one reports threading as unavailable,
    // though detect later forces the flag to 0 in every case.
    if (!has(d.client_extensions, "GLX_SGIX_fbconfig") || !has(d.client_extensions, "GLX_SGIX_pbuffer"))
    {
        out.log.push_back("Disabling threaded OGL - we need pbuffer support for this.");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------
// Entry points

namespace
{
// Looks up the entry points of one group and logs each one that is missing.
struct group_loader
{
    const OGL_driver_identity& driver;
    OGL_detection& out;
    bool core = false;
    int missing = 0;

    // The slot is written even when the lookup fails, so a missing function leaves a null pointer
    // rather than a stale one; `core` is passed straight through to OGL_find_entry_point.
    template <typename Slot> void load(Slot& slot, const char* name)
    {
        void* found = OGL_find_entry_point(driver.lookup, name, core);
        slot = reinterpret_cast<Slot>(found);
        if (found != nullptr)
            return;
        ++missing;
        out.log.push_back(std::string("WARNING: extension missing proc ") + name +
                          ".  This is a problem with your video driver.");
    }
};
} // namespace

// Used as the X-macro argument: each (type, name) entry of a group loads the record member of that
// name under the same text.
#define OGL_LOAD_SLOT(type, name) loader.load(r.name, #name);

// Loads one group when `wanted`; returns whether an entry point was missing.
#define OGL_LOAD_GROUP(group, wanted, core_when)                                                             \
    [&]                                                                                                      \
    {                                                                                                        \
        if (!(wanted))                                                                                       \
            return false;                                                                                    \
        group_loader loader{d, out, (core_when), 0};                                                         \
        group(OGL_LOAD_SLOT) return loader.missing != 0;                                                     \
    }()

// The load results feed these calls, so a group with any missing function switches its feature off
// entirely rather than being half loaded.
static void clear_when(bool missing, int& flag)
{
    if (missing)
        flag = 0;
}

// Group 6 under the core names from GL 3.0, under the extension names before: a lookup never tells
// whether a name is real, so the version and the extension string decide which names to ask for.
static bool load_draw_buffers2(OGL_extensions& r, const OGL_driver_identity& d, OGL_detection& out)
{
    // Not wanted counts as nothing missing, so the flag stays 0 without being logged.
    if (!r.drawbuf2_avail)
        return false;
    group_loader loader{d, out, false, 0};
    const bool core_names = out.version_number >= 300;
    // Entries of this array must follow the order of the group's X-macro, because `index` advances
    // once per entry and only on the extension-name path.
    static const char* const extension_names[] = OGL_DRAW_BUFFERS2_EXTENSION_NAMES;
    int index = 0;
#define OGL_LOAD_INDEXED(type, name) loader.load(r.name, core_names ? #name : extension_names[index++]);
    OGL_GROUP_DRAW_BUFFERS2(OGL_LOAD_INDEXED)
#undef OGL_LOAD_INDEXED
    return loader.missing != 0;
}

// Groups 1 to 13; returns false when the core check fails.
static bool load_entry_points(OGL_extensions& r, const OGL_driver_identity& d, OGL_detection& out)
{
    const int v = out.version_number;
    // Vertex arrays and the core group are the only ones whose failure fails detection; every
    // other group merely clears its own flag.
    bool core_missing = OGL_LOAD_GROUP(OGL_GROUP_VERTEX_ARRAYS, v >= 300, false);
    clear_when(OGL_LOAD_GROUP(OGL_GROUP_GEOMETRY_SHADER, r.gshader_avail, v >= 320), r.gshader_avail);
    clear_when(OGL_LOAD_GROUP(OGL_GROUP_UNIFORM_BLOCKS, r.ubo_avail, false), r.ubo_avail);
    // The framebuffer result lives in out rather than the record, hence the explicit if.
    if (OGL_LOAD_GROUP(OGL_GROUP_FRAMEBUFFERS, out.framebuffer_objects, false))
        out.framebuffer_objects = false;
    clear_when(OGL_LOAD_GROUP(OGL_GROUP_BLIT, r.frameblit_avail, false), r.frameblit_avail);
    // Its flag was already checked inside load_draw_buffers2, which returns false when it was off.
    clear_when(load_draw_buffers2(r, d, out), r.drawbuf2_avail);
    clear_when(OGL_LOAD_GROUP(OGL_GROUP_INTEGER_SHADERS, r.gpu_shad4_avail, v >= 300), r.gpu_shad4_avail);
    clear_when(OGL_LOAD_GROUP(OGL_GROUP_SYNC, r.sync_avail, false), r.sync_avail);
    clear_when(OGL_LOAD_GROUP(OGL_GROUP_COPY_BUFFER, r.copy_buf_avail, false), r.copy_buf_avail);
    clear_when(OGL_LOAD_GROUP(OGL_GROUP_ARRAY_TEXTURES, r.array_tex_avail, v >= 310), r.array_tex_avail);
    clear_when(OGL_LOAD_GROUP(OGL_GROUP_INSTANCING, r.instance_avail, v >= 400), r.instance_avail);
    clear_when(OGL_LOAD_GROUP(OGL_GROUP_DEBUG_OUTPUT, r.debug_avail, v >= 430), r.debug_avail);
    // The core group is always requested, and the |= keeps an earlier vertex-array failure.
    core_missing |= OGL_LOAD_GROUP(OGL_GROUP_CORE, true, false);
    return !core_missing;
}

static void add_alert(OGL_detection& out, const alert_record& alert)
{
    // Storing the current log length lets init_extensions write exactly the lines logged before
    // this alert ahead of showing it.
    out.alerts.push_back({alert, out.log.size()});
}

// ---------------------------------------------------------------------------------------------------
// Limits

static void read_limits(OGL_extensions& r, const OGL_driver_identity& d, OGL_detection& out)
{
    // A driver without a GLSL string gets this placeholder, which does not parse and so gives GLSL
    // version 100.
    out.glsl_text = d.glsl_version ? *d.glsl_version : "<null string>";
    r.glsl_version = OGL_parse_glsl_version(out.glsl_text);
    // max_anisotropy is only read from the driver when the extension exists; otherwise the limit
    // is 1.
    r.max_aniso = r.aniso_avail ? d.max_anisotropy : 1.0f;
    r.max_tex_image_units = d.max_texture_image_units;
    // A zero fixed-function unit count is raised to 1.
    r.max_tex_units = d.max_texture_units == 0 ? 1 : d.max_texture_units;
    r.max_tex_coords = d.max_texture_coords;
    r.max_texture_size = d.max_texture_size;
    // The override replaces the driver value unchecked; text atoi cannot read gives 0.
    if (d.options->has_option("--num_units"))
        r.max_tex_units = std::atoi(d.options->get_option("--num_units").c_str());
    // Runs after glsl_version is parsed: "1.40" gives 140 and turns UBOs off, "1.50" gives 150 and
    // keeps them.
    if (r.glsl_version <= 149 && r.ubo_avail)
    {
        out.log.push_back("No UBOs if GLSL < 1.5.");
        r.ubo_avail = 0;
    }
}

// ---------------------------------------------------------------------------------------------------
// Detection

OGL_detection OGL_extensions::detect(const OGL_driver_identity& d)
{
    // out.fsaa_level starts as the window's level, which is what an early return leaves it as.
    OGL_detection out;
    out.fsaa_level = d.fsaa_level;
    vendor = d.vendor;
    renderer = d.renderer;
    version = d.version;
    extensions = d.extensions;
    OGL_parse_gl_version(d.version, &out.version_number, &out.release);
    set_feature_flags(*this, d, out);
    int threaded = apply_quirks(*this, d, out);
    // These four slots are cleared before loading, so a record reused for a second detection never
    // keeps old pointers here.
    glMapBufferRange = nullptr;
    glFlushMappedBufferRange = nullptr;
    alt_range_param = nullptr;
    alt_flush_range = nullptr;
    // On failure detection stops before limits, overrides, report and FSAA reconciliation; the
    // fatal alert is the only one.
    if (!load_entry_points(*this, d, out))
    {
        add_alert(out, {"Nimbrel requires at least an OpenGL 2.0 driver to run.", "", "", "",
                        alert_mode_assert, __FILE__, __LINE__});
        return out;
    }
    read_limits(*this, d, out);
    OGL_apply_capability_switches(*this, *d.options);
    if (d.options->has_option("--no_threaded_ogl"))
        threaded = 0;
    // Worker threads never get GL contexts: every texture loads on the main thread.
    threaded = 0;
    // Unconditionally 0 after the line above, whatever the GLX check and the switch decided.
    threaded_avail.store(threaded);
    card_class = OGL_card_class(*this);
    // The report sees the record before the unit-count maximum below, so it prints the
    // fixed-function count as detected or overridden.
    std::vector<std::string> report = OGL_hardware_report(*this, d, out);
    out.log.insert(out.log.end(), report.begin(), report.end());
    // max_tex_units ends at least as large as max_tex_image_units.
    max_tex_units = std::max(max_tex_units, max_tex_image_units);

    if (auto refusal =
            OGL_requirement_alert(renderer, out.version_number, out.framebuffer_objects, *d.options))
    {
        add_alert(out, *refusal);
        // A refusal that is not a warning ends detection here, skipping the software-renderer
        // warning and FSAA reconciliation; with a warning both still run.
        if (refusal->mode != alert_mode_warning)
            return out;
    }
    if (auto software = OGL_software_renderer_alert(renderer))
        add_alert(out, *software);
    out.fsaa_level = OGL_reconcile_fsaa(d.samples, d.fsaa_level, out.log);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// The real path

template <typename Function> static Function gl_function(const OGL_platform_hooks& hooks, const char* name)
{
    // The hook returns an untyped pointer; the caller names the exact function type to call it
    // with.
    return reinterpret_cast<Function>(hooks.get_proc(name));
}

static std::string gl_text(decltype(&::glGetString) get_string, GLenum name)
{
    const GLubyte* text = get_string(name);
    // A null result becomes an empty string, so the string searches in detection work on any
    // driver.
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

static OGL_driver_identity read_driver_identity(const OGL_platform_hooks& hooks)
{
    auto get_string = gl_function<decltype(&::glGetString)>(hooks, "glGetString");
    auto get_integer = gl_function<decltype(&::glGetIntegerv)>(hooks, "glGetIntegerv");
    auto get_float = gl_function<decltype(&::glGetFloatv)>(hooks, "glGetFloatv");
    OGL_driver_identity d;
    d.vendor = gl_text(get_string, GL_VENDOR);
    d.renderer = gl_text(get_string, GL_RENDERER);
    d.version = gl_text(get_string, GL_VERSION);
    d.extensions = gl_text(get_string, GL_EXTENSIONS);
    d.client_extensions = hooks.client_extensions();
    // Unlike the other strings, a null GLSL version is kept distinct from an empty one so
    // read_limits can substitute its placeholder.
    if (const GLubyte* glsl = get_string(GL_SHADING_LANGUAGE_VERSION))
        d.glsl_version = reinterpret_cast<const char*>(glsl);
    // Each query writes straight into the identity; a limit the driver leaves unwritten stays 0
    // from the struct's defaults.
    get_integer(GL_MAX_VERTEX_ATTRIBS, &d.max_vertex_attribs);
    get_integer(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &d.max_vertex_uniform_components);
    get_integer(GL_MAX_VARYING_FLOATS, &d.max_varying_floats);
    get_integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &d.max_combined_texture_image_units);
    get_integer(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &d.max_vertex_texture_image_units);
    get_integer(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &d.max_fragment_uniform_components);
    get_integer(GL_MAX_TEXTURE_IMAGE_UNITS, &d.max_texture_image_units);
    get_integer(GL_MAX_TEXTURE_UNITS, &d.max_texture_units);
    get_integer(GL_MAX_TEXTURE_COORDS, &d.max_texture_coords);
    get_integer(GL_MAX_TEXTURE_SIZE, &d.max_texture_size);
    get_integer(GL_SAMPLES, &d.samples);
    // Asked only of a driver that offers it, so that no other driver records an error.
    if (has(d.extensions, "GL_EXT_texture_filter_anisotropic"))
        get_float(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &d.max_anisotropy);
    // Point-size range is a pair (minimum, maximum); only the maximum is kept, and
    // zero-initialising the pair keeps that at 0 if nothing is written.
    GLfloat point_sizes[2] = {0.0f, 0.0f};
    get_float(GL_POINT_SIZE_RANGE, point_sizes);
    d.max_point_size = point_sizes[1];
    d.fsaa_level = hooks.get_actual_fsaa();
    // Kept so detection can look up entry points through the same hook.
    d.lookup = hooks.get_proc;
    return d;
}

// The half-open range [from, to) lets init_extensions write the log in pieces between alerts; one
// lock covers the whole piece so its lines stay together.
static void write_log_lines(const std::vector<std::string>& log, size_t from, size_t to)
{
    UTL_log_lock lock;
    for (size_t i = from; i < to; ++i)
        xer << log[i] << '\n';
    xer.flush();
}

// ---------------------------------------------------------------------------------------------------
// The texture code's GL table

// No loader context ever uploads here, so a flush is all it takes.
static void finish_loading_objects()
{
    g_tex_gl.glFlush();
}

static void set_textured_state()
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
}

// Only found GL 1.x functions overwrite the table's defaults, so a missing one keeps whatever
// TEX_gl_table starts with.
TEX_gl_table OGL_tex_gl_table(const OGL_extensions& record, const OGL_proc_lookup& lookup)
{
    TEX_gl_table table;
    auto find = [&](auto& slot, const char* name)
    {
        if (void* found = lookup(name))
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(found);
    };
    find(table.glGenTextures, "glGenTextures");
    find(table.glDeleteTextures, "glDeleteTextures");
    find(table.glBindTexture, "glBindTexture");
    find(table.glTexImage2D, "glTexImage2D");
    find(table.glTexSubImage2D, "glTexSubImage2D");
    find(table.glTexParameteri, "glTexParameteri");
    find(table.glTexParameterf, "glTexParameterf");
    find(table.glPixelStorei, "glPixelStorei");
    find(table.glGetTexLevelParameteriv, "glGetTexLevelParameteriv");
    find(table.glGetTexImage, "glGetTexImage");
    find(table.glFlush, "glFlush");
    find(table.glActiveTexture, "glActiveTexture");
    find(table.glTexImage3D, "glTexImage3D");
    // The compressed-upload function comes from the record's loaded slot, not from a fresh lookup.
    if (record.glCompressedTexImage2D != nullptr)
        table.glCompressedTexImage2D = record.glCompressedTexImage2D;
    table.finish_loading_objects = finish_loading_objects;
    table.set_textured_state = set_textured_state;
    // A zero size from the driver leaves the table's default in place.
    if (record.max_texture_size > 0)
        table.max_texture_size = record.max_texture_size;
    table.srgb_avail = record.framebuffer_srgb;
    table.aniso_avail = record.aniso_avail;
    table.texture_rg = record.texture_rg;
    // S3TC is derived here from the extension string; the record holds no flag for it.
    table.s3tc_avail = has(record.extensions, "GL_EXT_texture_compression_s3tc") ? 1 : 0;
    table.subtex_avail = record.subtex_avail;
    return table;
}

void OGL_extensions::init_extensions()
{
    // Without hooks nothing is detected and the record and texture table are left untouched.
    const OGL_platform_hooks* hooks = OGL_get_platform_hooks();
    if (hooks == nullptr)
        return;
    OGL_detection result = detect(read_driver_identity(*hooks));
    size_t written = 0;
    // For each alert, first the log lines recorded before it are written, then the alert is shown,
    // so the log on disk shows what led up to it.
    for (const OGL_alert_decision& decision : result.alerts)
    {
        write_log_lines(result.log, written, decision.after_log_lines);
        written = decision.after_log_lines;
        const alert_record& a = decision.alert;
        __MACIBM_alert(0, a.line1, a.line2, a.line3, a.line4, a.mode, a.source.c_str(), a.line);
    }
    // Remaining lines after the last alert, or the whole log when there was none.
    write_log_lines(result.log, written, result.log.size());
    // Built only after detection so the table reflects the final flags and limits.
    g_tex_gl = OGL_tex_gl_table(*this, hooks->get_proc);
    hooks->set_actual_fsaa(result.fsaa_level);
}

void OGL_extensions::framebuf_failed()
{
    // The log holds the framebuffer's report, so the alert asks for the log by the name it has on disk.
    __MACIBM_alert(
        0, UTL_translate_string("There was a problem setting up OpenGL."), "",
        UTL_translate_string("(Please send your Nimbrel Installer Log.txt file to Corvane Research "
                             "for debugging purposes.)"),
        "", alert_mode_assert, "core/OGL/OGL_extensions", __LINE__);
}
