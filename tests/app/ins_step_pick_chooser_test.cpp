// labels: unit
// The pick-install step's folder chooser as installed at start: the desktop's folder dialog of
// WIN_pick_folder, here a stand-in toolkit of ours (tests/ui/fake_gtk.h) that records the dialog it is
// asked for and answers from a script.
#include "app/Installer-f/ins_step_pick.h"

#include "core/ui/win_choosers.h"
#include "tests/ui/fake_gtk.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>

namespace
{
class PickChooser : public testing::Test
{
protected:
    void SetUp() override
    {
        m_handle = dlopen(NIM_FAKE_GTK, RTLD_NOW);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        auto state_of = reinterpret_cast<fake_gtk_state* (*)()>(dlsym(m_handle, "fake_gtk_state_of"));
        ASSERT_NE(state_of, nullptr);
        fake = state_of();
        fake->reset();
        fake->utf8_prefix = "";
        GTK_use_libraries({NIM_FAKE_GTK});
        // The one installed at start, put back at once.
        picker = wizard_set_folder_picker({});
        wizard_set_folder_picker(picker);
    }
    void TearDown() override
    {
        GTK_use_libraries({NIM_FAKE_GTK});
        if (m_handle != nullptr)
            dlclose(m_handle);
    }

    bool called(const std::string& line) const
    {
        return std::find(fake->calls.begin(), fake->calls.end(), line) != fake->calls.end();
    }

    fake_gtk_state* fake = nullptr;
    wizard_folder_picker picker;

private:
    void* m_handle = nullptr;
};

TEST_F(PickChooser, TheStepsChooserIsTheDesktopsFolderDialog)
{
    ASSERT_TRUE(picker);
    fake->script.filename = "/home/pat/Games";
    std::string chosen = "before";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(picker("Select Destination", "Pick a folder.", "Select", "/home/pat/", &chosen));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(chosen, fake->script.filename);
    EXPECT_TRUE(called("gtk_file_chooser_dialog_new Select Destination parent=null action=2 gtk-cancel=-6 "
                       "Select=-3"));
    EXPECT_TRUE(called("gtk_label_new Pick a folder."));
    EXPECT_TRUE(called("gtk_file_chooser_set_filename dialog /home/pat/"));
}

TEST_F(PickChooser, ACancelledDialogLeavesTheChoiceAlone)
{
    fake->script.response = -6;
    fake->script.filename = "/x";
    std::string chosen = "before";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(picker("T", "P", "B", "/", &chosen));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(chosen, "before");
    EXPECT_TRUE(called("gtk_dialog_run dialog"));
}
} // namespace
