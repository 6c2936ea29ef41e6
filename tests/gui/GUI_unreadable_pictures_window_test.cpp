// labels: xvfb
// Every gallery screen behind the shell's real window, with each interface picture beside the program
// replaced by bytes that are no picture or a picture cut short: every screen is made and drawn without an
// alert or a crash, and every interface picture it draws is the program's built-in copy.
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/TEX/tman.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_resource.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "tests/gui/gallery_window_fixture.h"
#include "tests/support/test_support.h"
#include "tools/gallery/gallery_screens.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const std::string k_folder = "Resources/bitmaps/interface/";

// An alert here would wait for a click in the window: the test ends at once with the alert's lines.
void end_at_alert(const alert_record& record)
{
    std::fprintf(stderr, "alert raised: %s | %s | %s | %s\n", record.line1.c_str(), record.line2.c_str(),
                 record.line3.c_str(), record.line4.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

// The interface textures the manager holds: their paths.
std::vector<std::string> interface_texture_paths()
{
    std::vector<std::string> paths;
    for (int ref = TMAN_FIRST_DYNAMIC_REF; ref < TMAN_FIRST_DYNAMIC_REF + 4096; ++ref)
        if (tman.tex_exists(ref))
            paths.push_back(tman.get_path(ref));
    return paths;
}

// The file names of the program's interface pictures: those of the source tree's interface folder, which
// the program carries built in.
std::vector<std::string> interface_picture_names()
{
    std::vector<std::string> names;
    const std::string folder = gallery_sheet_path("");
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

class unreadable_pictures : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_made = gallery_window_open(); }
    static void TearDownTestSuite() { gallery_window_close(); }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(s_made);
        gui_event_dispatcher::set_links(gui_dispatcher_default_links());
        gui_event_dispatcher::reset_state();
        m_saved_app_path = app_path;
        app_path = m_app.path();
        for (const char* folder : {"Resources", "Resources/bitmaps", "Resources/bitmaps/interface"})
            ASSERT_EQ(make_folder(m_app + folder), 0);
        MACIBM_alert_set_recorder(end_at_alert);
    }
    void TearDown() override
    {
        MACIBM_alert_set_recorder({});
        // A frame without fetches hands back the pictures of this folder before it goes.
        gui_mark_frame();
        gui_purge_unused();
        tman.purge_unused_texes();
        app_path = m_saved_app_path;
        gui_event_dispatcher::reset_state();
    }

    // Each picture of the program's interface set, beside the program, as `bytes(built-in copy)`.
    template <typename F> void plant(F bytes)
    {
        m_names = interface_picture_names();
        ASSERT_FALSE(m_names.empty());
        for (const std::string& name : m_names)
        {
            int size = 0;
            const char* builtin = UTL_resource_get_memory(name, size);
            ASSERT_NE(builtin, nullptr) << name;
            ASSERT_TRUE(test_write_file(m_app + (k_folder + name), bytes(std::string(builtin, size))))
                << name;
        }
    }

    // Whether a texture's path is one of the planted pictures, beside the program or built in.
    bool is_interface_picture(const std::string& path) const
    {
        for (const std::string& name : m_names)
            if (path == "RESOURCE:" + name || (path.size() >= name.size() + k_folder.size() &&
                                               path.compare(path.size() - name.size() - k_folder.size(),
                                                            std::string::npos, k_folder + name) == 0))
                return true;
        return false;
    }

    // Makes, shows and draws every gallery screen in turn; the interface pictures each draws must all be the
    // built-in copies.
    void draw_every_screen()
    {
        for (const std::string& name : gallery_screen_names())
        {
            SCOPED_TRACE(name);
            gui_widget_controller* screen = gallery_make_screen(name);
            ASSERT_NE(screen, nullptr);
            gui_widget_controller::push_widget_controller(screen, nullptr, nullptr);
            gallery_frames_for(60);
            for (const std::string& path : interface_texture_paths())
                if (is_interface_picture(path))
                {
                    EXPECT_EQ(path.compare(0, 9, "RESOURCE:"), 0) << path;
                    ++m_drawn;
                }
            gui_widget_controller::pop_widget_controller(screen, gui_no_transition);
            delete screen;
            gallery_frames_for(20);
        }
        EXPECT_GT(m_drawn, 0) << "the screens draw interface pictures";
    }

    static bool s_made;
    test_temp_dir m_app{"unreadable_pictures"};
    std::string m_saved_app_path;
    std::vector<std::string> m_names;
    int m_drawn = 0; // interface textures seen while the screens were shown
};

bool unreadable_pictures::s_made = false;

TEST_F(unreadable_pictures, BytesThatAreNoPictureGiveWayToTheBuiltInCopies)
{
    plant([](const std::string&) { return std::string("not a picture at all"); });
    draw_every_screen();
}

TEST_F(unreadable_pictures, PicturesCutShortGiveWayToTheBuiltInCopies)
{
    // The signature and the header are whole; the picture's data is not.
    plant([](const std::string& whole) { return whole.substr(0, whole.size() / 2); });
    draw_every_screen();
}

} // namespace
