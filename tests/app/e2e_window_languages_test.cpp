// labels: xvfb net
// The demo installer in each built-in language: the real program in its window under X, started with
// "--lang=<code>" and "--missing_strings" in a fresh HOME against the local demo's servers, walks Welcome,
// Licence, Check Servers, Pick Destination and Install to Finish. The table loads without an error line,
// and no text the walk looked up was missing from it: the record of untranslated texts, which the
// program keeps in its application folder (the working folder, as the shell leaves `app_path` empty),
// stays empty.
// A start that knows no language asks with the language box first, and its wizard looks as an English
// start's once the box is answered.
#include "tests/app/window_wizard.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

// Runs the rest of the scope in `folder`, and goes back to the folder it left.
class working_folder
{
public:
    explicit working_folder(const std::string& folder)
    {
        char here[PATH_MAX];
        m_previous = getcwd(here, sizeof(here)) ? here : "/";
        m_ok = chdir(folder.c_str()) == 0;
    }
    ~working_folder() { (void)!chdir(m_previous.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_previous;
    bool m_ok = false;
};

class LanguagesWindowTest : public WindowWizardTest
{
};

// The band between the panels' top (UI 503) and the window's top, clear of the window's edges.
std::vector<unsigned> top_band(const x_picture& picture)
{
    std::vector<unsigned> pixels;
    for (int y = 2; y < window_y(503) - 2; ++y)
        for (int x = 10; x < 790; ++x)
            pixels.push_back(picture.pixel(x, y));
    return pixels;
}

// How many pixels of a band are the banner's dark lettering, of which the background's light gradient has
// none.
int lettering(const std::vector<unsigned>& band)
{
    int dark = 0;
    for (const unsigned pixel : band)
        if (((pixel >> 16) & 0xff) < 0x60 && ((pixel >> 8) & 0xff) < 0x60 && (pixel & 0xff) < 0x60)
            ++dark;
    return dark;
}

} // namespace

TEST_F(LanguagesWindowTest, EveryTextOfTheDemoWalkIsTranslated)
{
    const struct
    {
        const char* code;
        const char* name; // as the log names it
    } languages[] = {{"fr", "Fran\u00E7ais"},
                     {"de", "Deutsch"},
                     {"ru", "\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
                     {"es", "Espa\u00F1ol"}};
    for (const auto& language : languages)
    {
        SCOPED_TRACE(language.code);
        test_temp_dir run_home("home"), application("application");
        const working_folder in_application(application);
        ASSERT_TRUE(in_application.ok());
        {
            installer_window window(x, servers, run_home,
                                    {std::string("--lang=") + language.code, "--missing_strings"});
            ASSERT_NO_FATAL_FAILURE(install_fresh(window));
            window.close();
            EXPECT_EQ(window.run.wait(), 0) << window.run.err();
            const std::string log = window.log();
            EXPECT_TRUE(contains(log, std::string(" ==== CHANGING LANGUAGE TO: ") + language.name + ". ===="))
                << log;
            EXPECT_FALSE(contains(log, "ERROR: language file line")) << log;
            EXPECT_FALSE(contains(log, "Could not find translation file")) << log;
        }
        EXPECT_EQ(test_read_file(application + "Untranslated Strings.txt"), "");
    }
}

// A start that knows no language asks with the language box before the wizard's first frame; once the box
// is accepted, the welcome step shows the product's banner in the band above the panels, pixel for pixel as
// a start with "--lang=en" shows it.
TEST_F(LanguagesWindowTest, AStartThatAsksForTheLanguageShowsTheBanner)
{
    std::vector<unsigned> english;
    {
        test_temp_dir run_home("home");
        installer_window window(x, servers, run_home);
        ASSERT_NE(window.open(), static_cast<Window>(None)) << window.run.err();
        ASSERT_TRUE(window.wait_for_step(ROW_WELCOME)) << window.keep_picture("banner_english");
        english = top_band(window.picture());
        EXPECT_GT(lettering(english), 500) << window.keep_picture("banner_english");
        window.close();
        EXPECT_EQ(window.run.wait(), 0) << window.run.err();
    }
    test_temp_dir run_home("home");
    installer_window window(x, servers, run_home, {}, {{"LANG", "C"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}},
                            false);
    ASSERT_NE(window.open(), static_cast<Window>(None)) << window.run.err();
    // The box (420 by 260 units, centred) shows its panel, 15 units in from its left edge and 130 up, where
    // the window's corner colour was; its Accept button is centred 18 units up.
    const int box_x = (800 - 420) / 2, box_y = (600 - 260) / 2;
    ASSERT_TRUE(test_eventually(
        [&]
        {
            const x_picture picture = window.picture();
            return picture.width > 0 && picture.pixel(box_x + 15, window_y(box_y + 130) - 1) !=
                                            picture.pixel(20, window_y(20) - 1);
        }))
        << window.keep_picture("banner_box");
    window.click(box_x + 420 / 2, box_y + 18);
    ASSERT_TRUE(window.wait_for_step(ROW_WELCOME)) << window.keep_picture("banner_asked");
    const std::vector<unsigned> asked = top_band(window.picture());
    EXPECT_EQ(lettering(asked), lettering(english)) << window.keep_picture("banner_asked");
    EXPECT_TRUE(asked == english) << "the band as the English start shows it "
                                  << window.keep_picture("banner_asked");
    window.close();
    EXPECT_EQ(window.run.wait(), 0) << window.run.err();
}
