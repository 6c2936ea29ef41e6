/*
 * Turns installer statistics into bucketed text values keyed by dimension name, and maps those
 * names to numbered custom dimensions in a hit. event_data holds the name-to-value map. The
 * installer subclass's setters bucket raw numbers through bucket_log_10, bucket_10 and
 * bucket_half_hours. to_map hands the map to the client, whose installer subclass walks the
 * dimension table and appends each named, non-empty value. Names that are absent from the table
 * are held but never appended.
 */
#include "app/Installer-f/analytics_event_data.h"

#include "core/types/UTL_string.h"

#include <cmath>
#include <cstdio>

// Parallel to ga_custom_dimension_id: index i pairs a name with its id.
const char* const ga_custom_dimension_name[GA_CUSTOM_DIMENSION_COUNT] = {
    "Unknown",           "File Count",        "Chunk Count",  "Total MB",  "DL Time",   "DL Rate",
    "DL Rate Deviation", "Retry Count",       "Product Type", "DL Source", "Screen",    "DL Complete?",
    "Fatal Error Count", "Installation Type", "Platform",     "CPU Class", "GPU Class", "RAM Class",
};

// For example, "Platform" sits at index 14, so it is sent as "&cd16=".
const int ga_custom_dimension_id[GA_CUSTOM_DIMENSION_COUNT] = {0, 1,  2,  3,  4,  5,  6,  7,  8,
                                                               9, 10, 11, 12, 13, 16, 17, 18, 19};

std::string bucket_log_10(int n)
{
    if (n <= 0)
        return "0";
    // Example: n = 250 gives log10 of about 2.39, so k = 2 and the result is "100 - 999".
    const int k = static_cast<int>(std::log10(static_cast<double>(static_cast<float>(n))));
    // k of 9 or more means n is at least 1,000,000,000 after the float conversion.
    if (k >= 9)
        return "1000000000+";
    const int low = static_cast<int>(std::pow(10.0, static_cast<double>(k)));
    const int high = static_cast<int>(std::pow(10.0, static_cast<double>(static_cast<float>(k + 1)))) - 1;
    return stl_printf("%d - %d", low, high);
}

std::string bucket_10(int n)
{
    if (n == 0)
        return "0";
    if (n <= 9)
        return "1 - 9";
    // Example: 47 / 10 = 4.7, truncated to 4, gives "40 - 49".
    const int k = static_cast<int>(static_cast<float>(n) / 10.0f);
    return stl_printf("%d - %d", 10 * k, 10 * k + 9);
}

std::string bucket_half_hours(int minutes)
{
    // Example: 75 minutes gives 2.5, truncated to 2, which yields "60 - 89". Truncation is toward
    // zero, so -10 gives "0 - 29".
    const int k = static_cast<int>(static_cast<float>(minutes) / 30.0f);
    return stl_printf("%d - %d", 30 * k, 30 * k + 29);
}

// ---- event_data --------------------------------------------------------------------------------------

event_data::event_data()
{
    // Always present, which is why is_empty counts this one entry as empty.
    m_values["Platform"] = "Linux";
}

void event_data::set_cpu_name(const std::string& name)
{
    set("CPU Class", name);
}

void event_data::set_gpu_name(const std::string& name)
{
    set("GPU Class", name);
}

void event_data::set_ram_class(int gigabytes)
{
    set("RAM Class", stl_printf("%d", gigabytes));
}

void event_data::set_rendering_settings(const std::string& text)
{
    set("Rendering Settings", text);
}

void event_data::set_ab_tests(const std::string& text)
{
    set("Active A/B Tests", text);
}

void event_data::dump() const
{
    printf("\nDumping event data map:\n");
    for (const auto& value : m_values)
        printf("%s: %s\n", value.first.c_str(), value.second.c_str());
    printf("\n");
}

// ---- event_data_ins ----------------------------------------------------------------------------------

void event_data_ins::set_file_count(int count)
{
    set("File Count", bucket_log_10(count));
}

void event_data_ins::set_file_chunk_count(int count)
{
    set("Chunk Count", bucket_log_10(count));
}

void event_data_ins::set_total_download_size_kb(float kb)
{
    set("Total MB", bucket_log_10(static_cast<int>(kb * (1.0f / 1024.0f))));
}

void event_data_ins::set_download_time_secs(float seconds)
{
    set("DL Time", bucket_half_hours(static_cast<int>(seconds / 60.0f)));
}

void event_data_ins::set_download_rate_kbps(float rate)
{
    set("DL Rate", bucket_log_10(static_cast<int>(rate)));
}

void event_data_ins::set_download_rate_deviation_kbps(float rate)
{
    set("DL Rate Deviation", bucket_log_10(static_cast<int>(rate)));
}

void event_data_ins::set_retry_count(int count)
{
    set("Retry Count", bucket_log_10(count));
}

void event_data_ins::set_fatal_error_count(int count)
{
    set("Fatal Error Count", bucket_10(count));
}

void event_data_ins::set_download_complete(bool complete)
{
    set("DL Complete?", complete ? "Complete" : "Incomplete");
}

void event_data_ins::set_product_type(ins_product_type type)
{
    static const char* const editions[] = {"Demo",
                                           "Global",
                                           "Global (Upgraded)",
                                           "Regional (North America)",
                                           "Regional (South America)",
                                           "Regional (Asia)",
                                           "Regional (Australia)",
                                           "Regional (Europe)"};
    const int index = static_cast<int>(type);
    set("Product Type", index >= 0 && index <= 7 ? editions[index] : "Demo");
}

void event_data_ins::set_data_source(ins_data_src source)
{
    static const char* const sources[] = {"None", "Net", "DVD", "CDN"};
    const int index = static_cast<int>(source);
    set("DL Source", index >= 0 && index <= 3 ? sources[index] : "");
}

void event_data_ins::set_install_type(ins_install_type type)
{
    static const char* const types[] = {"New Install", "Update", "Add/Remove Scenery"};
    const int index = static_cast<int>(type);
    set("Installation Type", index >= 0 && index <= 2 ? types[index] : "");
}

// ---- google_analytics_desktop_ins --------------------------------------------------------------------

google_analytics_desktop_ins::google_analytics_desktop_ins(const std::string& tracking_id, bool debug)
    : google_analytics_desktop(tracking_id, debug)
{
}

void google_analytics_desktop_ins::append_custom_dimensions_to_url(const analytics_params& params,
                                                                   std::string& payload) const
{
    // Starting at 1 skips the "Unknown" entry.
    for (int entry = 1; entry < GA_CUSTOM_DIMENSION_COUNT; ++entry)
    {
        const std::string value = get_parameter_if_applicable(&params, ga_custom_dimension_name[entry]);
        if (!value.empty())
            payload += stl_printf("&cd%d=", ga_custom_dimension_id[entry]) + analytics_form_encode(value);
    }
}
