/*
 * Gives each log test an empty temporary file: SetUp truncates the file, opens `xer` on it, sets
 * the frame clock to zero and starts the log. TearDown stops the log before closing the stream. It
 * also builds letter patterns whose bytes depend on their position.
 */
#include "tests/thread/UTL_log_fixture.h"

#include "core/thread/UTL_log.h"
#include "core/ui/hl_init.h"
#include "core/thread/qtim.h"
#include "tests/support/test_support.h"

void LogFileTest::SetUp()
{
    xer.open(m_path, std::ios::out | std::ios::trunc);
    ASSERT_TRUE(xer.is_open());
    xtim.elapsed = 0.0f;
    nimbrel_log_start();
}

void LogFileTest::TearDown()
{
    nimbrel_log_stop();
    xer.close();
    // Resetting the stream's state flags lets the next test's SetUp open it again.
    xer.clear();
}

std::string LogFileTest::file_text() const
{
    return test_read_file(m_path);
}

std::string log_test_pattern(size_t length, size_t offset)
{
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('A' + (i + offset) % 23 + ((i + offset) / 23) % 3);
    return text;
}
