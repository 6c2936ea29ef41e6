#pragma once

#include "app/Installer-f/analytics.h"
#include "core/installer/UTL_installer_data.h"

#include <map>
#include <string>

// Event data: the named text values an analytics event carries, and the custom dimensions that carry them
// in a hit. The installer's statistics are stored only as bucket texts ("10 - 99", "30 - 59"): no report
// holds an exact count, size, rate or time. Main thread, like the client.

// The dimension table: 18 entries; entry 0 ("Unknown", 0) is never sent, entries 1 to 17 are sent as
// "&cd<id>=" in table order. Ids 14 and 15 are not used.
static const int GA_CUSTOM_DIMENSION_COUNT = 18;
extern const char* const ga_custom_dimension_name[GA_CUSTOM_DIMENSION_COUNT];
extern const int ga_custom_dimension_id[GA_CUSTOM_DIMENSION_COUNT];

// Decade bucket: "0" for 0 or less, else "10^k - 10^(k+1)-1" with k the whole part of log10(n) (n taken
// in single precision first, so 99,999,999 counts as 100,000,000). From 1,000,000,000 on, whose upper
// bound does not fit an int, "1000000000+".
std::string bucket_log_10(int n);
// Tens bucket: "0" for 0, "1 - 9" for any other value up to 9 (negative ones too), else "10k - 10k+9".
std::string bucket_10(int n);
// Half-hour bucket of a number of minutes: "30k - 30k+29".
std::string bucket_half_hours(int minutes);

class event_data
{
public:
    // Holds "Platform" = "Linux".
    event_data();

    void set_cpu_name(const std::string& name);           // "CPU Class"
    void set_gpu_name(const std::string& name);           // "GPU Class"
    void set_ram_class(int gigabytes);                    // "RAM Class", decimal
    void set_rendering_settings(const std::string& text); // "Rendering Settings" (never sent)
    void set_ab_tests(const std::string& text);           // "Active A/B Tests" (never sent)

    analytics_params to_map() const { return m_values; }
    // True while nothing but "Platform" is held.
    bool is_empty() const { return m_values.size() < 2; }
    // Writes every name and value to standard output.
    void dump() const;

protected:
    void set(const std::string& name, const std::string& value) { m_values[name] = value; }

private:
    analytics_params m_values;
};

class event_data_ins : public event_data
{
public:
    void set_file_count(int count);                    // "File Count", decade bucket
    void set_file_chunk_count(int count);              // "Chunk Count", decade bucket
    void set_total_download_size_kb(float kb);         // "Total MB", decade bucket of whole MB
    void set_download_time_secs(float seconds);        // "DL Time", half-hour bucket of whole minutes
    void set_download_rate_kbps(float rate);           // "DL Rate", decade bucket
    void set_download_rate_deviation_kbps(float rate); // "DL Rate Deviation", decade bucket
    void set_retry_count(int count);                   // "Retry Count", decade bucket
    void set_fatal_error_count(int count);             // "Fatal Error Count", tens bucket
    void set_download_complete(bool complete);         // "DL Complete?": "Complete" or "Incomplete"
    void set_product_type(ins_product_type type);      // "Product Type": the edition's text
    void set_data_source(ins_data_src source);         // "DL Source"; empty outside 0-3
    void set_install_type(ins_install_type type);      // "Installation Type"; empty outside 0-2
};

// The client with the installer's custom dimensions.
class google_analytics_desktop_ins : public google_analytics_desktop
{
public:
    google_analytics_desktop_ins(const std::string& tracking_id, bool debug);

    // Appends "&cd<id>=" and the form-encoded value for every table entry 1 to 17 whose name `params`
    // holds with a non-empty value, in table order.
    void append_custom_dimensions_to_url(const analytics_params& params, std::string& payload) const override;
};
