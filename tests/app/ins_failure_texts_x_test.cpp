// labels: xvfb
// What a failed install tells the user, read back from the program's real window on an X server with Mesa,
// in English and in German, for every kind of failure: the failure question ("Stop the Installation?"),
// asked by the legacy screen the program installs with the demo wizard's texts and the question text its
// run-install step builds, answered by a click on its first button (stop); and the demo wizard's finish
// step after that failure, drawn by the wizard's driver. Every text a frame draws is recorded as it goes to
// the window, and the language changes as the preferences change it.
#include "app/Installer-f/ins_legacy_screens.h"
#include "app/Installer-f/ins_run_install.h"
#include "app/Installer-f/ins_wizard_demo.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "app/Installer-f/ins_wizard_kit.h"
#include "core/OGL/OGL_record.h"
#include "core/engine/ins_screens.h"
#include "core/files/UTL_error.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_language.h"
#include "core/ui/hl_prefs.h"
#include "core/ui/hl_startup.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// A text in the two languages the window is read in.
struct said
{
    const char* english;
    const char* german;
};

// What the question advises: the demo wizard's own options (going on and repairing damaged files later),
// or the advice of a failure where that does not fit.
const said WIZARD_OPTIONS = {
    "You can continue with the installation and attempt to repair the damaged files later, or you can cancel "
    "the installation.",
    "Sie k\u00F6nnen die Installation fortsetzen und sp\u00E4ter versuchen, die besch\u00E4digten Dateien zu "
    "reparieren, oder die Installation abbrechen."};
const said CONNECTION_ADVICE = {
    "Please check your internet connection.  You can then continue and repair the missing files later, or "
    "stop and try again later.",
    "Bitte pr\u00FCfen Sie Ihre Internetverbindung.  Danach k\u00F6nnen Sie fortfahren und die fehlenden "
    "Dateien sp\u00E4ter reparieren, oder abbrechen und es sp\u00E4ter erneut versuchen."};
const said SERVER_ADVICE = {
    "The download server did not send a file this installer can use.  You can continue without it and "
    "repair the installation later, or stop and try again later.",
    "Der Download-Server hat keine Datei gesendet, die dieses Installationsprogramm verwenden kann.  Sie "
    "k\u00F6nnen ohne diese Datei fortfahren und die Installation sp\u00E4ter reparieren, oder abbrechen und "
    "es sp\u00E4ter erneut versuchen."};
const said DISK_ADVICE = {
    "Please free some space on the disk, then continue and repair the missing files later; or stop now and "
    "start the installer again once there is room.",
    "Bitte geben Sie Speicherplatz auf dem Datentr\u00E4ger frei, fahren Sie dann fort und reparieren Sie "
    "die "
    "fehlenden Dateien sp\u00E4ter; oder brechen Sie jetzt ab und starten Sie das Installationsprogramm "
    "erneut, sobald genug Platz frei ist."};
const said WRITE_ADVICE = {
    "Continuing will not help, as the installer may not write there.  Please stop, then start the installer "
    "again and choose a folder you may write to.",
    "Fortfahren hilft nicht, da das Installationsprogramm dort nicht schreiben darf.  Bitte brechen Sie ab, "
    "starten Sie das Installationsprogramm erneut und w\u00E4hlen Sie einen Ordner, in den Sie schreiben "
    "d\u00FCrfen."};

// What the finish step opens with: the demo's sentences, or the fix of a failure the user can fix, which
// says how to get back to the choice of folder, as the demo's finish step has no Back.
const said FINISH_NETWORK = {
    "There was a problem installing the Nimbrel 10 Demo.  Please check your internet connection and try "
    "again, or contact Corvane Research tech support for help.",
    "Bei der Installation der Nimbrel-10-Demo ist ein Problem aufgetreten.  Bitte pr\u00FCfen Sie Ihre "
    "Internetverbindung und versuchen Sie es erneut, oder wenden Sie sich an den technischen Support von "
    "Corvane Research."};
const said FINISH_LATER = {
    "There was a problem installing the Nimbrel 10 Demo.  Please try the demo installer again later or "
    "contact Corvane Research tech support for help.",
    "Bei der Installation der Nimbrel-10-Demo ist ein Problem aufgetreten.  Bitte starten Sie das "
    "Demo-Installationsprogramm sp\u00E4ter erneut oder wenden Sie sich an den technischen Support von "
    "Corvane Research."};
const said FINISH_DISK = {
    "There was not enough free disk space to finish.  Please free some space on the disk, then start the "
    "installer again.",
    "Es war nicht genug freier Speicherplatz vorhanden, um den Vorgang abzuschlie\u00DFen.  Bitte geben Sie "
    "Speicherplatz auf dem Datentr\u00E4ger frei und starten Sie dann das Installationsprogramm erneut."};
const said FINISH_WRITE = {
    "The installer was not allowed to write to the installation folder.  Please start the installer again "
    "and choose a folder you may write to.",
    "Das Installationsprogramm durfte nicht in den Installationsordner schreiben.  Bitte starten Sie das "
    "Installationsprogramm erneut und w\u00E4hlen Sie einen Ordner, in den Sie schreiben d\u00FCrfen."};

struct failure_case
{
    const char* name;
    err_code_t code;
    said sentence;       // the kind, as the question's sentence of its own
    const said* advice;  // the question's last paragraph
    said phrase;         // the kind, as the finish step's technical problem names it
    const said* opening; // the finish step's first paragraph
};

const failure_case k_cases[] = {
    {"NoConnection",
     err_make(ERR_CAT_CURL, CURLE_COULDNT_CONNECT),
     {"There is no connection to the download server", "Es besteht keine Verbindung zum Download-Server"},
     &CONNECTION_ADVICE,
     {"no connection to the download server", "keine Verbindung zum Download-Server"},
     &FINISH_NETWORK},
    {"ServerError",
     err_make(ERR_CAT_HTTP, 500),
     {"The download server answered with an error", "Der Download-Server hat mit einem Fehler geantwortet"},
     &SERVER_ADVICE,
     {"the download server answered with an error", "der Download-Server hat mit einem Fehler geantwortet"},
     &FINISH_LATER},
    {"DiskFull",
     err_make(ERR_CAT_ERRNO, ENOSPC),
     {"The disk is full", "Der Datentr\u00E4ger ist voll"},
     &DISK_ADVICE,
     {"the disk is full", "der Datentr\u00E4ger ist voll"},
     &FINISH_DISK},
    {"FolderNotWritable",
     err_make(ERR_CAT_ERRNO, EACCES),
     {"The installation folder cannot be written to",
      "In den Installationsordner kann nicht geschrieben werden"},
     &WRITE_ADVICE,
     {"the installation folder cannot be written to",
      "in den Installationsordner kann nicht geschrieben werden"},
     &FINISH_WRITE},
    {"ReadOnlyFileSystem",
     err_make(ERR_CAT_ERRNO, EROFS),
     {"The installation folder cannot be written to",
      "In den Installationsordner kann nicht geschrieben werden"},
     &WRITE_ADVICE,
     {"the installation folder cannot be written to",
      "in den Installationsordner kann nicht geschrieben werden"},
     &FINISH_WRITE},
    {"DamagedDownload",
     err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD),
     {"A downloaded file was damaged", "Eine heruntergeladene Datei war besch\u00E4digt"},
     &WIZARD_OPTIONS,
     {"a downloaded file was damaged", "eine heruntergeladene Datei war besch\u00E4digt"},
     &FINISH_LATER},
    {"LocalFile",
     err_make(ERR_CAT_ERRNO, EIO),
     {"A file on this computer could not be read or written",
      "Eine Datei auf diesem Computer konnte nicht gelesen oder geschrieben werden"},
     &WIZARD_OPTIONS,
     {"a file on this computer could not be read or written",
      "eine Datei auf diesem Computer konnte nicht gelesen oder geschrieben werden"},
     &FINISH_LATER},
    {"UnsupportedMethod",
     err_make(ERR_CAT_OWN, ERR_OWN_ZIP_UNSUPPORTED_METHOD),
     {"A downloaded file was packed with a method this installer cannot unpack",
      "Eine heruntergeladene Datei war mit einem Verfahren gepackt, das dieses Installationsprogramm nicht "
      "entpacken kann"},
     &SERVER_ADVICE,
     {"a downloaded file was packed with a method this installer cannot unpack",
      "eine heruntergeladene Datei war mit einem Verfahren gepackt, das dieses Installationsprogramm nicht "
      "entpacken kann"},
     &FINISH_LATER},
    {"Encrypted",
     err_make(ERR_CAT_OWN, ERR_OWN_ZIP_ENCRYPTED),
     {"A downloaded file was encrypted", "Eine heruntergeladene Datei war verschl\u00FCsselt"},
     &SERVER_ADVICE,
     {"a downloaded file was encrypted", "eine heruntergeladene Datei war verschl\u00FCsselt"},
     &FINISH_LATER},
    {"NotValid",
     err_make(ERR_CAT_READER, ERR_READER_NOT_VALID_FILE),
     {"The server sent a file that is not valid", "Der Server hat eine ung\u00FCltige Datei gesendet"},
     &SERVER_ADVICE,
     {"the server sent a file that is not valid", "der Server hat eine ung\u00FCltige Datei gesendet"},
     &FINISH_LATER},
    {"NoDisc",
     err_make(ERR_CAT_READER, ERR_READER_NO_DISC),
     {"No install disc was found", "Es wurde keine Installations-Disc gefunden"},
     &WIZARD_OPTIONS,
     {"no install disc was found", "es wurde keine Installations-Disc gefunden"},
     &FINISH_LATER},
    {"Unexpected",
     err_make(ERR_CAT_OWN, ERR_OWN_EXE_NOT_PE),
     {"An unexpected error occurred (code 7:20014)",
      "Ein unerwarteter Fehler ist aufgetreten (Code 7:20014)"},
     &WIZARD_OPTIONS,
     {"an unexpected error (code 7:20014)", "ein unerwarteter Fehler (Code 7:20014)"},
     &FINISH_LATER},
};

void PrintTo(const failure_case& c, std::ostream* out)
{
    *out << c.name;
}

// The records of every draw call since the last clear.
std::vector<draw_record> g_drawn;

// The first text drawn at (x, y); empty when none was.
std::string text_at(float x, float y)
{
    for (const draw_record& r : g_drawn)
        if (r.kind == DRAW_STRING && r.x == x && r.y == y)
            return r.text;
    return std::string();
}

// The title of the first legacy window drawn.
std::string window_title()
{
    for (const draw_record& r : g_drawn)
        if (r.kind == DRAW_WINDOW_FILL)
            return r.text;
    return std::string();
}

using window_case = std::tuple<failure_case, int>;

// The program's start-up with its real window, once for the suite; each case reads the window in its
// language.
class FailureTextsInTheWindow : public testing::TestWithParam<window_case>
{
protected:
    static void SetUpTestSuite()
    {
        const char* const argv[] = {"nimbrel-installer", "--lang=en"};
        MACIBM_init(2, argv);
        pref.IO_set(pref_installer, 0, false, false);
        s_shell_before = wizard_set_shell(nullptr);
        OGL_set_draw_recorder([](const draw_record& r) { g_drawn.push_back(r); });
    }

    static void TearDownTestSuite()
    {
        OGL_set_draw_recorder(nullptr);
        MACIBM_set_frame_proc({});
        wizard_set_shell(s_shell_before);
        g_wizard = nullptr;
        MACIBM_change_language(LANG_ENGLISH, LANG_TABLES_SWITCHED);
        MACIBM_finishup(1);
    }

    void SetUp() override
    {
        ASSERT_EQ(ogl_inited, 1) << "the program's window did not open";
        MACIBM_change_language(std::get<1>(GetParam()), LANG_TABLES_SWITCHED);
        ASSERT_TRUE(std::get<1>(GetParam()) == LANG_ENGLISH || UTL_translate_has_translation());
    }

    const failure_case& failure() const { return std::get<0>(GetParam()); }
    const char* in_language(const said& text) const
    {
        return std::get<1>(GetParam()) == LANG_GERMAN ? text.german : text.english;
    }

    static wizard_shell_class* s_shell_before;
};

wizard_shell_class* FailureTextsInTheWindow::s_shell_before = nullptr;

// The question reads: the wizard's opening, the kind as a sentence of its own (a capital first, in the
// language's own words) and advice that fits the kind; its first button still stops the run.
TEST_P(FailureTextsInTheWindow, TheQuestionNamesTheKindInASentenceWithAdviceThatFitsIt)
{
    const std::vector<std::string>& texts = demo_run_install_texts;
    const auto tr = [](const std::string& english) { return UTL_translate_string(english); };
    g_drawn.clear();
    // A click on the first button (stop), which the question's second frame sees.
    MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, 96, 56);
    MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 96, 56);
    ins_legacy_screens screens;
    const int answer =
        screens.abort_alert(install_failure_question(tr(texts[7]), failure().code, tr(texts[8])),
                            tr(texts[9]), tr(texts[10]), tr(texts[11]), tr(texts[12]));
    EXPECT_EQ(answer, ABORT_FIRST);

    EXPECT_EQ(window_title(), tr("Stop the Installation?"));
    const std::string intro = in_language(
        {"An error occurred during installation:", "Bei der Installation ist ein Fehler aufgetreten:"});
    EXPECT_EQ(text_at(20, 160),
              intro + "\n\n" + in_language(failure().sentence) + ".\n\n" + in_language(*failure().advice));
}

// The finish step after the failure names it as its technical problem, and a failure the user can fix
// says how: by starting the installer again, since the demo's finish step has no way back.
TEST_P(FailureTextsInTheWindow, TheFinishStepSaysWhatTheUserCanDo)
{
    demo_install_wizard wizard(nullptr, wizard_installer_kit());
    wizard.error_code = failure().code;
    wizard.error_text = "the engine's own words";
    wizard_func* const finish = wizard.steps.back();
    wizard_screen screen;
    finish->go(screen);
    EXPECT_EQ(screen.back, WIZARD_NONE) << "no Back on the demo's finish step";

    g_wizard = finish;
    MACIBM_set_frame_proc(APP_update);
    g_drawn.clear();
    MACIBM_event_proc_once();
    MACIBM_set_frame_proc({});
    g_wizard = nullptr;

    const std::string problem =
        in_language({"(The technical problem was: ", "(Das technische Problem war: "}) +
        std::string(in_language(failure().phrase)) + ".)";
    EXPECT_EQ(text_at(WIZARD_TEXT_LEFT, 440),
              std::string(in_language(*failure().opening)) + "\n\n" + problem);
    EXPECT_EQ(text_at(500, 480), in_language({"Web Demo Install Did Not Finish",
                                              "Installation der Web-Demo nicht abgeschlossen"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailureTextsInTheWindow,
                         testing::Combine(testing::ValuesIn(k_cases),
                                          testing::Values(LANG_ENGLISH, LANG_GERMAN)),
                         [](const testing::TestParamInfo<window_case>& param)
                         {
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) == LANG_GERMAN ? "German" : "English");
                         });

} // namespace
