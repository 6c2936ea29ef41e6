/*
 * Gives each test a private temporary application folder with case sensitivity on: SetUp saves the
 * app_path and case_sensitive globals before overwriting them, and TearDown writes the saved
 * values back so later tests see the originals.
 */
#pragma once

#include "core/types/hl_globals.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

// A private application folder with `case_sensitive` on; both globals are restored afterwards.
class private_app_folder : public testing::Test
{
protected:
    void SetUp() override
    {
        m_saved_app_path = app_path;
        m_saved_case = case_sensitive;
        app_path = m_app;
        case_sensitive = 1;
    }
    void TearDown() override
    {
        app_path = m_saved_app_path;
        case_sensitive = m_saved_case;
    }

private:
    const test_temp_dir m_app{"app"};
    std::string m_saved_app_path;
    int m_saved_case = 0;
};
