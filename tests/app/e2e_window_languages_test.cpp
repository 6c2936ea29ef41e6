// labels: xvfb net
// The demo installer in each built-in language: the real program in its window under X, started with
// "--lang=<code>" and "--missing_strings" in a fresh HOME against the local demo's servers, walks Welcome,
// Licence, Check Servers, Pick Destination and Install to Finish. The table loads without an error line,
// and no text the walk looked up was missing from it: the record of untranslated texts, which the
// program keeps in its application folder (the working folder, as the shell leaves `app_path` empty),
// stays empty.
#include "tests/app/window_wizard.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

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

} // namespace

TEST_F(LanguagesWindowTest, EveryTextOfTheDemoWalkIsTranslated)
{
    const struct
    {
        const char* code;
        const char* name; // as the log names it
    } languages[] = {{"fr", "Fran\u00E7ais"}, {"de", "Deutsch"}, {"ru", "\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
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
