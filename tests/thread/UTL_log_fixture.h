#pragma once

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

// A running log whose file stream `xer` writes to a fresh temporary file; the frame clock reads 0.
class LogFileTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // What has reached the log file so far.
    std::string file_text() const;

    const test_temp_dir m_folder{"log"};
    const std::string m_path = m_folder + "log.txt";
};

// `length` bytes whose values follow their position, so that misplaced or repeated text shows.
std::string log_test_pattern(size_t length, size_t offset = 0);
