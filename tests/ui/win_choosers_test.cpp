// labels: unit
// The desktop choosers against a stand-in toolkit library of ours (tests/ui/fake_gtk.h), which records
// every call and answers from a script: the folder dialog and the file dialogs with their flags, answers
// and releases, the loader's order and fallbacks, the one start of the toolkit with the locale kept, and
// the legacy browser when the toolkit does not start.
#include "core/ui/win_choosers.h"

#include "core/files/UTL_lang.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "tests/ui/fake_gtk.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Path of the library the tests load, taken from NIM_FAKE_GTK. The fixture opens it with dlopen
// and also hands it to the loader. The tests expect the calls the choosers make to show up in the
// state reached through this handle.
const char* const k_fake = NIM_FAKE_GTK;

using lines = std::vector<std::string>;

// The calls that end every dialog: the pending events before and after the destruction.
lines closing_calls()
{
    // Two pending-event passes before the dialog is destroyed and two after. FileDialog compares
    // the last five recorded calls with this list, and expand puts it wherever a row writes
    // "<close>".
    return {"gtk_main_iteration", "gtk_main_iteration", "gtk_widget_destroy dialog", "gtk_main_iteration",
            "gtk_main_iteration"};
}

// Takes `first` by value, so the caller's list is left alone. For example, joined({"a"}, {"b",
// "c"}) gives {"a", "b", "c"}.
lines joined(lines first, const lines& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class Choosers : public testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at once, so a library that cannot be used fails here with
        // dlerror's text rather than in the middle of a test.
        m_handle = dlopen(k_fake, RTLD_NOW);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        // The state is reached through an exported function looked up by name, cast to its known
        // signature.
        auto state_of = reinterpret_cast<fake_gtk_state* (*)()>(dlsym(m_handle, "fake_gtk_state_of"));
        ASSERT_NE(state_of, nullptr);
        fake = state_of();
        // The state lives in the library rather than in the test, so whatever script and calls an
        // earlier test left behind are cleared here.
        fake->reset();
        // The loader tries the listed libraries in order, printing "Trying '<name>'" for each, as
        // the loader test shows. Here the list holds only this one.
        GTK_use_libraries({k_fake});
        // Several tests compare setlocale(LC_ALL, nullptr) with "C" after a dialog to show that
        // starting the toolkit kept the locale. That check only means something if the locale is
        // "C" beforehand.
        setlocale(LC_ALL, "C");
    }
    void TearDown() override
    {
        if (fake != nullptr)
        {
            // Every allocation the toolkit handed out, and every list, must have been released by
            // the chooser code by the end of each test, including the rows where something fails.
            EXPECT_TRUE(fake->outstanding.empty()) << "memory of the toolkit left unreleased";
            EXPECT_EQ(fake->lists_outstanding, 0);
        }
        // Some tests replace the library list, so it is put back before the next test.
        GTK_use_libraries({k_fake});
        if (m_handle != nullptr)
            dlclose(m_handle);
    }

    // Starts the toolkit and forgets the calls that took.
    void start()
    {
        // With no arguments the start records "gtk_init_check installer". Clearing the calls
        // afterwards lets each row list only the dialog's own calls.
        ASSERT_TRUE(GTK_init(nullptr, nullptr));
        fake->calls.clear();
    }

    // Stays null if SetUp stopped before reaching the state, which is why TearDown checks it.
    fake_gtk_state* fake = nullptr;

private:
    void* m_handle = nullptr;
};

TEST_F(Choosers, TheFolderDialogIsBuiltRunAndDestroyedAndAnswersTheChoiceInUtf8)
{
    // The dialog answers with this name. The result must carry utf8_prefix, which shows it went
    // through g_filename_to_utf8 rather than being the raw name.
    fake->script.filename = "/home/pat/Games";
    testing::internal::CaptureStdout();
    char* chosen = WIN_pick_folder("Select Destination", "Pick a folder.", "Select", "/home/pat/");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::string(chosen), fake->utf8_prefix + fake->script.filename);
    free(chosen);
    // The expected order: WIN_pick_folder starts the toolkit itself, builds the dialog with a
    // cancel button and the caller's button, preselects the folder, adds the label, runs the
    // dialog, reads the name, converts it with length -1, then closes.
    const lines expected = joined(
        {"gtk_init_check installer",
         "gtk_file_chooser_dialog_new Select Destination parent=null action=2 gtk-cancel=-6 Select=-3",
         "gtk_file_chooser_set_filename dialog /home/pat/", "gtk_label_new Pick a folder.",
         "gtk_file_chooser_set_extra_widget dialog label", "gtk_dialog_run dialog",
         "gtk_file_chooser_get_filename dialog", "g_filename_to_utf8 " + fake->script.filename + " -1"},
        closing_calls());
    EXPECT_EQ(fake->calls, expected);
    // There is one "Trying" line because the list holds a single library.
    EXPECT_EQ(out, std::string("Trying '") + k_fake + "'\n");
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C") << "starting the toolkit leaves the locale as it was";
}

TEST_F(Choosers, ASecondFolderChooserNeitherLoadsNorStartsTheToolkitAgain)
{
    fake->script.filename = "/a";
    // The first call loads and starts the toolkit. The second must print nothing and never call
    // gtk_init_check; rfind(x, 0) == 0 is a prefix test.
    free(WIN_pick_folder("t", "l", "b", "/"));
    fake->calls.clear();
    testing::internal::CaptureStdout();
    char* chosen = WIN_pick_folder("t", "l", "b", "/");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(chosen, nullptr);
    free(chosen);
    // Checking that calls were made first keeps the loop below from passing with nothing to check.
    ASSERT_FALSE(fake->calls.empty());
    for (const std::string& call : fake->calls)
        EXPECT_NE(call.rfind("gtk_init_check", 0), 0u) << call;
}

// Each row changes one answer of the toolkit; the folder dialog goes on where it can.
struct folder_case
{
    const char* name;
    // Changes one field of the script after the fixture's filename "/f" has been set.
    void (*script)(fake_gtk_script&);
    bool answers; // a folder comes back
    const char* message;
    // Compared with the calls recorded after start() cleared them.
    lines expected_calls; // after the start; "<close>" stands for the closing calls
};

class FolderDialog : public Choosers, public testing::WithParamInterface<folder_case>
{
};

// For example, {k_new, "<close>"} expands to six entries: the creation call followed by the five
// closing calls.
lines expand(const lines& calls)
{
    lines out;
    for (const std::string& call : calls)
        out = call == "<close>" ? joined(out, closing_calls()) : joined(out, {call});
    return out;
}

// The creation call that GTK_pick_folder("T", "L", "OK", ...) is expected to record.
const char* const k_new = "gtk_file_chooser_dialog_new T parent=null action=2 gtk-cancel=-6 OK=-3";

TEST_P(FolderDialog, FollowsTheToolkitsAnswers)
{
    const folder_case& c = GetParam();
    fake->script.filename = "/f";
    c.script(fake->script);
    start();
    testing::internal::CaptureStdout();
    // GTK_pick_folder is called directly after start(), unlike WIN_pick_folder, so no start call
    // appears among the row's calls. The printed text is compared exactly, and is empty when
    // nothing was printed.
    char* chosen = GTK_pick_folder("T", "L", "OK", "/s");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(chosen != nullptr, c.answers);
    free(chosen);
    EXPECT_EQ(fake->calls, expand(c.expected_calls));
}

// NoDialog makes no call after creating the dialog, so nothing is closed. NoLabel skips the extra
// widget and prints its message without a newline. NoPreselection still runs and answers. NotUtf8
// and AcceptedWithoutAName answer null yet still close the dialog.
INSTANTIATE_TEST_SUITE_P(
    Answers, FolderDialog,
    testing::Values(
        folder_case{"Cancelled",
                    [](fake_gtk_script& s) { s.response = -6; },
                    false,
                    "",
                    {k_new, "gtk_file_chooser_set_filename dialog /s", "gtk_label_new L",
                     "gtk_file_chooser_set_extra_widget dialog label", "gtk_dialog_run dialog", "<close>"}},
        folder_case{"WindowClosed",
                    [](fake_gtk_script& s) { s.response = -4; },
                    false,
                    "",
                    {k_new, "gtk_file_chooser_set_filename dialog /s", "gtk_label_new L",
                     "gtk_file_chooser_set_extra_widget dialog label", "gtk_dialog_run dialog", "<close>"}},
        folder_case{"NotUtf8",
                    [](fake_gtk_script& s) { s.utf8_fails = true; },
                    false,
                    "",
                    {k_new, "gtk_file_chooser_set_filename dialog /s", "gtk_label_new L",
                     "gtk_file_chooser_set_extra_widget dialog label", "gtk_dialog_run dialog",
                     "gtk_file_chooser_get_filename dialog", "g_filename_to_utf8 /f -1", "<close>"}},
        folder_case{"AcceptedWithoutAName",
                    [](fake_gtk_script& s) { s.has_filename = false; },
                    false,
                    "",
                    {k_new, "gtk_file_chooser_set_filename dialog /s", "gtk_label_new L",
                     "gtk_file_chooser_set_extra_widget dialog label", "gtk_dialog_run dialog",
                     "gtk_file_chooser_get_filename dialog", "<close>"}},
        folder_case{"NoPreselection",
                    [](fake_gtk_script& s) { s.set_filename_fails = true; },
                    true,
                    "Problem setting default path.\n",
                    {k_new, "gtk_file_chooser_set_filename dialog /s", "gtk_label_new L",
                     "gtk_file_chooser_set_extra_widget dialog label", "gtk_dialog_run dialog",
                     "gtk_file_chooser_get_filename dialog", "g_filename_to_utf8 /f -1", "<close>"}},
        folder_case{"NoLabel",
                    [](fake_gtk_script& s) { s.no_label = true; },
                    true,
                    "Problem creating new label.",
                    {k_new, "gtk_file_chooser_set_filename dialog /s", "gtk_label_new L",
                     "gtk_dialog_run dialog", "gtk_file_chooser_get_filename dialog",
                     "g_filename_to_utf8 /f -1", "<close>"}},
        folder_case{"NoDialog",
                    [](fake_gtk_script& s) { s.no_dialog = true; },
                    false,
                    "File chooser dialog creation unsuccessfull.\n",
                    {k_new}}),
    [](const testing::TestParamInfo<folder_case>& row) { return std::string(row.param.name); });

TEST_F(Choosers, TheToolkitsFolderDialogNeedsTheToolkitStarted)
{
    testing::internal::CaptureStdout();
    // Called without start(): it answers null, prints the message, and makes no call to the
    // toolkit at all.
    EXPECT_EQ(GTK_pick_folder("T", "L", "OK", "/"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "init_gtk must be called prior call to GTK_pick_folder.\n");
    EXPECT_TRUE(fake->calls.empty());
}

// The file dialogs: a row per kind and answer.
struct file_case
{
    const char* name;
    // Selects which of the three entry points the row calls.
    int entry; // 0 open, 1 save, 2 several files
    void (*script)(fake_gtk_script&);
    // Checked only when entry is 2.
    bool answer;        // what the several-files chooser answers
    // An empty list means the single-path entry points must leave `path` as it was.
    lines chosen;       // what the caller gets: the path, or the list
    const char* action; // the dialog's action
    // Every recorded call whose name contains "_set_".
    lines flags;        // the calls that set the dialog's flags
};

class FileDialog : public Choosers, public testing::WithParamInterface<file_case>
{
};

TEST_P(FileDialog, SetsTheKindsFlagsAndHandsBackTheChoice)
{
    const file_case& c = GetParam();
    c.script(fake->script);
    start();
    const std::string before = "unchanged";
    // The path starts out "unchanged" and the list starts out {"kept"}. This shows that a missing
    // choice leaves the path alone and that chosen files are appended to the list rather than
    // replacing it.
    std::string path = before;
    std::vector<std::string> paths = {"kept"};
    bool answer = false;
    if (c.entry == 0)
        WIN_get_file_path_to_open("T", "Go", 7, &path);
    else if (c.entry == 1)
        WIN_get_file_path_to_save_to("T", "Go", 7, &path);
    else
        answer = WIN_get_multi_file_path_from_user("T", "Go", 7, &paths);

    if (c.entry == 2)
    {
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(paths, joined({"kept"}, c.chosen));
    }
    else
        EXPECT_EQ(path, c.chosen.empty() ? before : c.chosen[0]);
    ASSERT_GE(fake->calls.size(), 2u);
    // start() cleared the first start, so the first call here is the file dialog's own start, made
    // without the "installer" argument.
    EXPECT_EQ(fake->calls[0], "gtk_init_check")
        << "the file dialogs start the toolkit once more, without arguments";
    EXPECT_EQ(fake->calls[1], std::string("gtk_file_chooser_dialog_new T parent=null action=") + c.action +
                                  " gtk-cancel=-6 Go=-3");
    lines flags;
    // Open rows expect no such call at all, which includes no preselection.
    for (const std::string& call : fake->calls)
        if (call.find("_set_") != std::string::npos)
            flags.push_back(call);
    EXPECT_EQ(flags, c.flags);
    // When no dialog was made nothing is destroyed, so the closing calls are checked only when a
    // dialog exists.
    if (!fake->script.no_dialog)
    {
        EXPECT_EQ(lines(fake->calls.end() - 5, fake->calls.end()), closing_calls());
    }
}

// The save dialog lets the user create folders and asks before overwriting a file.
const lines k_save_flags = {"gtk_file_chooser_set_create_folders dialog 1",
                            "gtk_file_chooser_set_do_overwrite_confirmation dialog 1"};
const lines k_multiple_flag = {"gtk_file_chooser_set_select_multiple dialog 1"};

// Open and several-files rows expect action "0", save rows "1". An empty name leaves the path
// unchanged, just as a missing one does. A cancelled several-files dialog adds nothing even though
// the script holds names.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileDialog,
    testing::Values(
        file_case{
            "OpenOne", 0, [](fake_gtk_script& s) { s.filename = "/d/f.txt"; }, false, {"/d/f.txt"}, "0", {}},
        file_case{"SaveOne",
                  1,
                  [](fake_gtk_script& s) { s.filename = "/d/new.txt"; },
                  false,
                  {"/d/new.txt"},
                  "1",
                  k_save_flags},
        file_case{"OpenCancelled",
                  0,
                  [](fake_gtk_script& s) { s.response = -6, s.filename = "/x"; },
                  false,
                  {},
                  "0",
                  {}},
        file_case{"OpenEmptyName", 0, [](fake_gtk_script& s) { s.filename = ""; }, false, {}, "0", {}},
        file_case{"OpenNoName", 0, [](fake_gtk_script& s) { s.has_filename = false; }, false, {}, "0", {}},
        file_case{"SaveNoDialog", 1, [](fake_gtk_script& s) { s.no_dialog = true; }, false, {}, "1", {}},
        file_case{"SeveralChosen",
                  2,
                  [](fake_gtk_script& s) {
                      // "/b b" checks that a name containing a space comes back as one entry.
                      s.filenames = {"/a", "/b b", "/c"};
                  },
                  true,
                  {"/a", "/b b", "/c"},
                  "0",
                  k_multiple_flag},
        file_case{"SeveralNoneChosen", 2, [](fake_gtk_script&) {}, false, {}, "0", k_multiple_flag},
        file_case{"SeveralCancelled",
                  2,
                  [](fake_gtk_script& s) { s.response = -6, s.filenames = {"/a"}; },
                  false,
                  {},
                  "0",
                  k_multiple_flag}),
    [](const testing::TestParamInfo<file_case>& row) { return std::string(row.param.name); });

TEST_F(Choosers, FileDialogsAnswerFalseWhenTheToolkitDoesNotStartAndTryAgainNextTime)
{
    // Both the loader's start with "installer" and the file dialog's own check fail, so the path
    // stays unchanged and the failure is printed once.
    fake->script.init_failures = 2; // the start and the second check of the first call
    fake->script.filename = "/x";
    std::string path = "before";
    testing::internal::CaptureStdout();
    WIN_get_file_path_to_open("T", "Go", 0, &path);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(path, "before");
    EXPECT_EQ(out, std::string("Trying '") + k_fake + "'\ngtk_init_check failed to initilaize GTK+\n");
    EXPECT_EQ(fake->calls, lines({"gtk_init_check installer", "gtk_init_check"}));
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");

    // The library stayed loaded: the next call starts it without loading it again.
    fake->calls.clear();
    testing::internal::CaptureStdout();
    // The scripted failures are used up by now. The missing "Trying" line shows the library is
    // still loaded, yet both starts are made again.
    WIN_get_file_path_to_open("T", "Go", 0, &path);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    EXPECT_EQ(path, "/x");
    ASSERT_GE(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[0], "gtk_init_check installer");
    EXPECT_EQ(fake->calls[1], "gtk_init_check");
}

TEST_F(Choosers, ALibraryWithoutTheEntryPointsIsPassedOverForTheNext)
{
    // The C library's maths part is a real library that has none of the toolkit's entry points.
    GTK_use_libraries({"/nonexistent/libgtk-none.so", "libm.so.6", k_fake});
    fake->script.filename = "/g";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(GTK_init(nullptr, nullptr));
    const std::string out = testing::internal::GetCapturedStdout();
    // The dlerror text after the colon differs between systems, so only the beginning and the end
    // of the output are compared.
    const std::string trying_m = "Trying 'libm.so.6'\nCouldn't load symbol 'gtk_init_check': ";
    EXPECT_EQ(out.rfind("Trying '/nonexistent/libgtk-none.so'\n" + trying_m, 0), 0u) << out;
    const std::string last = std::string("\nTrying '") + k_fake + "'\n";
    // Makes sure the output is longer than `last`, so the substr below has a valid starting
    // position.
    ASSERT_GT(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last) << out;
    // Only the library that has the entry points gets started, and it is started once.
    EXPECT_EQ(fake->calls, lines({"gtk_init_check installer"}));
}

TEST_F(Choosers, GivenArgumentsGoToTheToolkit)
{
    // The arguments are writable arrays because GTK_init receives pointers to argc and argv. The
    // recorded call lists them in order.
    char first[] = "prog", second[] = "--sync";
    char* vector[] = {first, second, nullptr};
    char** argv = vector;
    int argc = 2;
    EXPECT_TRUE(GTK_init(&argc, &argv));
    EXPECT_EQ(fake->calls, lines({"gtk_init_check prog --sync"}));
}

// Without a toolkit, the folder choosers open the legacy browser; here Escape cancels it.
class LegacyFallback : public Choosers
{
protected:
    void SetUp() override
    {
        Choosers::SetUp();
        // The legacy browser runs through the frame and window code, so the hooks are installed
        // and the main window is opened first. The key flags are cleared so no press carries over
        // from another test.
        MACIBM_install_widget_hooks();
        wins.start_win(WIN_MAIN);
        mnw = mnw_class();
        return_hit = escape_hit = delete_hit = 0;
    }

    // Presses Escape in every frame while `*pressing` holds.
    static void press_escape(std::shared_ptr<bool> pressing)
    {
        // Re-arms itself every frame. Each queued callback holds its own copy of the shared flag,
        // so clearing the flag stops the chain.
        run_in_next_frame(
            [pressing]
            {
                if (!*pressing)
                    return;
                escape_hit = 1;
                press_escape(pressing);
            });
    }

    // Runs `chooser` with Escape pressed until it returns.
    template <typename F> void with_escape(F chooser)
    {
        auto pressing = std::make_shared<bool>(true);
        press_escape(pressing);
        chooser();
        *pressing = false;
        // One more event pass runs the callback that is still queued. It finds the flag false and
        // does not re-arm, so no Escape leaks into later code.
        MACIBM_event_proc_once();
        // Cancelling the browser must bring back the window that was open before it.
        EXPECT_EQ(wins.open_win, WIN_MAIN) << "the window open before is back";
    }
};

// ---- The dialogs' language ----

struct chooser_locale_case
{
    const char* name;
    int lang;
    // The names the probe reports as installed; any other name is refused.
    std::set<std::string> installed;
    const char* language;
    const char* messages_locale;
};

class ChooserLocale : public testing::TestWithParam<chooser_locale_case>
{
};

TEST_P(ChooserLocale, TakesTheLanguagesCodeAndTheBestInstalledMessageLocale)
{
    const chooser_locale_case& c = GetParam();
    std::vector<std::string> asked;
    const WIN_chooser_locale got = WIN_chooser_locale_for(c.lang,
                                                          [&](const std::string& name)
                                                          {
                                                              // Records each name asked about, so the test can
                                                              // count how many probes were made.
                                                              asked.push_back(name);
                                                              return c.installed.count(name) != 0;
                                                          });
    EXPECT_EQ(got.language, c.language);
    EXPECT_EQ(got.messages_locale, c.messages_locale);
    EXPECT_LE(asked.size(), 2u) << "only the language's own locale and the C one are tried";
}

// French without its own locale falls back to C.UTF-8. With nothing installed, messages_locale is
// empty. English on a French system never tries fr_FR. LANG_NONE and the out-of-range 99 both give
// "en".
INSTANTIATE_TEST_SUITE_P(
    Languages, ChooserLocale,
    testing::Values(
        chooser_locale_case{"french_own", LANG_FRENCH, {"fr_FR.UTF-8", "C.UTF-8"}, "fr", "fr_FR.UTF-8"},
        chooser_locale_case{
            "french_without_its_locale", LANG_FRENCH, {"C.UTF-8", "de_DE.UTF-8"}, "fr", "C.UTF-8"},
        chooser_locale_case{"german_own", LANG_GERMAN, {"de_DE.UTF-8"}, "de", "de_DE.UTF-8"},
        chooser_locale_case{"russian_own", LANG_RUSSIAN, {"ru_RU.UTF-8", "C.UTF-8"}, "ru", "ru_RU.UTF-8"},
        chooser_locale_case{"spanish_nothing_installed", LANG_SPANISH, {}, "es", ""},
        chooser_locale_case{
            "english_on_a_french_system", LANG_ENGLISH, {"fr_FR.UTF-8", "C.UTF-8"}, "en", "C.UTF-8"},
        chooser_locale_case{"english_own", LANG_ENGLISH, {"en_US.UTF-8", "C.UTF-8"}, "en", "en_US.UTF-8"},
        chooser_locale_case{"no_language_chosen", LANG_NONE, {"C.UTF-8"}, "en", "C.UTF-8"},
        chooser_locale_case{"out_of_range", 99, {"C.UTF-8"}, "en", "C.UTF-8"}),
    [](const testing::TestParamInfo<chooser_locale_case>& param_info)
    { return std::string(param_info.param.name); });

TEST(ChooserLocaleProbe, KnowsTheCLocaleAndRefusesAnUnknownOne)
{
    // "C" is expected to be installed, and the made-up "zz_ZZ.UTF-8" is not.
    EXPECT_TRUE(WIN_messages_locale_installed("C"));
    EXPECT_FALSE(WIN_messages_locale_installed("zz_ZZ.UTF-8"));
}

// The toolkit's dialogs are made and run under the program's language, and the environment and the
// message locale are as they were once the dialog is gone.
TEST_F(Choosers, TheDialogsAreMadeAndRunInTheProgramsLanguage)
{
    // Uses the system's real probe, so the test skips when neither French nor Russian has a locale
    // installed.
    const WIN_chooser_locale french = WIN_chooser_locale_for(LANG_FRENCH, WIN_messages_locale_installed);
    const WIN_chooser_locale russian = WIN_chooser_locale_for(LANG_RUSSIAN, WIN_messages_locale_installed);
    if (french.messages_locale.empty() || russian.messages_locale.empty())
        GTEST_SKIP() << "the system has no message locale under which LANGUAGE is read";
    start();
    const char* const before = getenv("LANGUAGE");
    // Saved so the real LANGUAGE can be put back at the end.
    const std::string saved = before != nullptr ? before : "";
    const bool had = before != nullptr;

    mnw.lang = LANG_FRENCH;
    // "pt" is set to show that the dialog overrides LANGUAGE while it runs and restores the
    // caller's value afterwards.
    setenv("LANGUAGE", "pt", 1);
    fake->script.filename = "/a";
    free(WIN_pick_folder("T", "L", "OK", "/"));
    // Two entries, one when the dialog is made and one when it runs, each with the language code
    // and the message locale.
    EXPECT_EQ(fake->languages_seen, lines(2, "fr " + french.messages_locale)) << "made and run in French";
    EXPECT_STREQ(getenv("LANGUAGE"), "pt");
    EXPECT_STREQ(setlocale(LC_MESSAGES, nullptr), "C");

    mnw.lang = LANG_RUSSIAN;
    // LANGUAGE is unset to show that a variable absent before the dialog is absent after it too.
    unsetenv("LANGUAGE");
    fake->languages_seen.clear();
    std::string path;
    WIN_get_file_path_to_open("T", "OK", 0, &path);
    EXPECT_EQ(fake->languages_seen, lines(2, "ru " + russian.messages_locale)) << "made and run in Russian";
    EXPECT_EQ(getenv("LANGUAGE"), nullptr);
    EXPECT_STREQ(setlocale(LC_MESSAGES, nullptr), "C");

    mnw.lang = LANG_ENGLISH;
    if (had)
        setenv("LANGUAGE", saved.c_str(), 1);
}

TEST_F(LegacyFallback, TheFolderChoosersOpenTheLegacyBrowserWhenTheToolkitDoesNotStart)
{
    fake->script.init_failures = 100;
    // Starts at 1 so the test can tell that the chooser really wrote null.
    char* chosen = reinterpret_cast<char*>(1);
    testing::internal::CaptureStdout();
    with_escape([&chosen] { chosen = WIN_pick_folder("T", "L", "OK", "/"); });
    // The folder chooser prints the "Trying" line but not the failure message the file dialogs
    // print.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("Trying '") + k_fake + "'\n");
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(fake->calls, lines({"gtk_init_check installer"})) << "no toolkit dialog";

    std::string path = "kept";
    with_escape([&path] { WIN_get_folder_path_to_open_or_save_to("T", "OK", 0, &path); });
    EXPECT_EQ(path, "kept");
    // The second chooser tries to start the toolkit again, because the earlier start failed.
    EXPECT_EQ(fake->calls, lines({"gtk_init_check installer", "gtk_init_check installer"}));
}

TEST_F(LegacyFallback, NoLibraryAtAllGivesTheLegacyBrowserAndFalseFileDialogs)
{
    // Neither library exists, so the loader finds nothing to load.
    GTK_use_libraries({"/nonexistent/libgtk-3.so.0", "/nonexistent/libgtk-x11-2.0.so.0"});
    char* chosen = reinterpret_cast<char*>(1);
    testing::internal::CaptureStdout();
    with_escape([&chosen] { chosen = WIN_pick_folder("T", "L", "OK", "/"); });
    std::vector<std::string> paths;
    EXPECT_FALSE(WIN_get_multi_file_path_from_user("T", "OK", 0, &paths));
    // The folder chooser tries both libraries, then the several-files chooser tries both again and
    // prints the start failure before answering false.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Trying '/nonexistent/libgtk-3.so.0'\nTrying '/nonexistent/libgtk-x11-2.0.so.0'\n"
              "Trying '/nonexistent/libgtk-3.so.0'\nTrying '/nonexistent/libgtk-x11-2.0.so.0'\n"
              "gtk_init_check failed to initilaize GTK+\n");
    EXPECT_EQ(chosen, nullptr);
    EXPECT_TRUE(paths.empty());
}
} // namespace
