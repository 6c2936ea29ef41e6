#pragma once

// Helpers shared by the tests of the text file reader and of the formats read through it.

#include "core/files/xmap.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_init.h"
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// Points a reader at bytes held by the test (nothing to unmap or close).
inline void xmap_over(xmap_class& reader, const std::string& bytes, const std::string& name = "memory.txt")
{
    reader.close();
    reader.path = name;
    reader.start = reader.cursor = bytes.data();
    reader.end = bytes.data() + bytes.size();
}

// The text at the reader's cursor, to the end of the data.
inline std::string xmap_rest(const xmap_class& reader)
{
    return reader.cursor < reader.end ? std::string(reader.cursor, reader.end) : std::string();
}

// Sends the log file stream into a private file for the lifetime of the capture.
class xer_capture
{
public:
    xer_capture()
    {
        if (xer.is_open())
            xer.close();
        xer.clear();
        xer.open(m_path, std::ios::out | std::ios::trunc);
    }
    ~xer_capture()
    {
        xer.close();
        xer.clear();
    }
    std::string text()
    {
        xer.flush();
        return test_read_file(m_path);
    }

private:
    const test_temp_dir m_folder{"xer"};
    const std::string m_path = m_folder + "log.txt";
};

// Records every alert raised while it lives.
class alert_capture
{
public:
    alert_capture()
    {
        MACIBM_alert_set_recorder(
            [this](const alert_record& record)
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_alerts.push_back(record);
            });
    }
    ~alert_capture() { MACIBM_alert_set_recorder(nullptr); }
    std::vector<alert_record> alerts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_alerts;
    }

private:
    std::mutex m_lock;
    std::vector<alert_record> m_alerts;
};

// In a death test's child: prints every alert to standard error so that the test can tell which alert
// ended the process.
inline void alerts_to_stderr()
{
    MACIBM_alert_set_recorder(
        [](const alert_record& record)
        {
            fprintf(stderr, "%s|%s|%s|%s|%s:%d\n", record.line1.c_str(), record.line2.c_str(),
                    record.line3.c_str(), record.line4.c_str(), record.source.c_str(), record.line);
        });
}

// The folder of the committed fixtures, tests/files/fixtures/<kind>/.
inline std::string fixture_dir(const std::string& kind)
{
    const char* source = getenv("NIM_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/files/fixtures/" + kind + "/";
}
