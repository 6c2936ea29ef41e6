// labels: unit
// Every text drawn in a box of fixed width fits it in every built-in language, measured with the built-in
// fonts through the measuring calls the widgets use. The fonts are made once per run; made outside Russian
// they keep their full width, which is what a user sees after switching to Russian in the preferences, so
// this is the widest case for every language. The preferences window is drawn as it is, through the draw
// recorder: each text it draws on one line stays in the panel, clear of the other texts, and a text drawn on
// a frame (the operating-system list's shown item) stays within that frame.
#include "app/Installer-f/ins_prefs_window.h"
#include "app/Installer-f/ins_run_install.h"
#include "app/Installer-f/ins_texts.h"
#include "app/Installer-f/ins_wizard_failure.h"
#include "core/OGL/OGL_text.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/legacy_widgets/wins.h"
#include "core/types/hl_globals.h"
#include "tests/ui/list_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// Room a push button keeps around its label: a button sized to its label is the label's width plus this
// (BTN_action).
constexpr float BUTTON_ROOM = 21;

struct fixed_box
{
    const char* where;
    float width;
    int charset; // 0 the standard font, 1 the bold one
    std::vector<const char*> texts;
};

// The boxes and their texts, from the code that draws them.
const fixed_box k_boxes[] = {
    // The step list (ins_wizard_driver.cpp): 170 wide from x 30, the current step in bold.
    {"step list",
     170,
     1,
     {"Welcome", "License", "Check Servers", "Pick Destination", "Install", "Finish", "Scan Existing Files",
      "Run Nimbrel", "Select Scenery", "Select Nimbrel", "Select New Scenery", "Check Disk Space"}},
    // The wizard's choice buttons, 250 wide (ins_wizard_driver.cpp).
    {"choice button",
     250 - BUTTON_ROOM,
     0,
     {"Run the Nimbrel Demo Now", "Update the Nimbrel Demo", "Install a Second Copy of the Nimbrel Demo",
      "Fly Nimbrel 10 Now", "Check For Updates", "Run Nimbrel Now", "Fly Nimbrel Now"}},
    // The modified-file question's buttons (ins_legacy_screens.cpp): 160, 280 and 220 wide.
    {"file question, narrow buttons",
     160 - BUTTON_ROOM,
     0,
     {"OVERWRITE THE OLD FILE", "DELETE THE OLD FILE", "KEEP THE OLD FILE"}},
    {"file question, folder buttons",
     280 - BUTTON_ROOM,
     0,
     {"OVERWRITE EVERY OLD FILE IN THIS DIRECTORY", "DELETE EVERY OLD FILE IN THIS DIRECTORY",
      "KEEP EVERY OLD FILE IN THIS DIRECTORY"}},
    {"file question, cancel button", 220 - BUTTON_ROOM, 0, {"CANCEL THE WHOLE INSTALLATION!"}},
    // The pick step's Find It button, 100 wide (ins_step_pick.cpp).
    {"find button", 100 - BUTTON_ROOM, 0, {"Find It"}},
    // The preferences' proxy field label, right-aligned 12 units left of the field at x 85
    // (ins_prefs_window.cpp) and kept inside the window's panel, which begins at x 10; its leading "-"
    // keeps it on one line and is not drawn.
    {"preferences label", 85 - 12 - 10, 0, {"-Proxy host"}},
    // The modified-file question (ins_legacy_screens.cpp, window 996, 750 wide): its heading and question
    // wrap 40 short of the window's width, but the buttons below leave room for one line of each.
    {"file question, lines",
     750 - 40,
     0,
     {"I am about to install:", "I am about to DELETE:",
      "but it appears you have modified this file. What to do?",
      "because we no longer use this file, but it appears you have modified it. What to do?"}},
    // The question before leaving an install or after a failure (ins_legacy_screens.cpp, window 997, 700
    // wide): two buttons 100 wide, and beside each from x 150 a note on one line, 25 units above the
    // other, wrapped 210 short of the window's width.
    {"install question, buttons", 100 - BUTTON_ROOM, 0, {"Cancel", "Continue", "Stop"}},
    {"install question, notes",
     700 - 210,
     0,
     {"the demo installation and delete partial installation.", "the demo installation process.",
      "the install.", "the installation and delete partial installation.", "the installation process.",
      "the update.", "the update process.", "the scenery install."}},
    // The alert box (alrt.cpp, window 994, 420 wide): with a "Learn More" link its two buttons, each sized
    // to its label, stand centred at a third and two thirds of the width, so each keeps within a third.
    {"alert buttons", 420 / 3 - BUTTON_ROOM, 0, {"Understood", "Learn More"}},
};

float measure(const std::string& text, int charset)
{
    float fixed = 0;
    OGL_font* font = OGL_font_for_charset(charset, &fixed);
    const std::string shown = !text.empty() && text[0] == '-' ? text.substr(1) : text;
    return font->measure_string(shown);
}

class fixed_boxes : public testing::Test
{
protected:
    void TearDown() override
    {
        UTL_translate_clear();
        mnw.lang = LANG_ENGLISH;
    }
};

// The horizontal span of a text as drawn on one line: from its anchor by its justification.
struct span
{
    float left, right;
};

span drawn_span(const draw_record& r)
{
    float fixed = 0;
    const float width = OGL_font_for_charset(r.charset, &fixed)->measure_string(r.text);
    const float left = r.just == JUST_RIGHT ? r.x - width : r.just == JUST_CENTRE ? r.x - width / 2 : r.x;
    return {left, left + width};
}

// A single-line text closer than this to another's baseline shares its line.
constexpr float LINE_HEIGHT = 10;

// What the preferences window draws in one frame in language `lang`, at its size (wins_table.cpp).
std::vector<draw_record> prefs_window_records(int lang)
{
    list_frames frames;
    std::vector<draw_record> drawn;
    OGL_set_draw_recorder([&](const draw_record& r) { drawn.push_back(r); }, DRAW_RECORD_ALL);
    wins.open_win = WIN_PREFS;
    wins.win_w = 700;
    wins.win_h = 380;
    mnw.lang = lang;
    UTL_translate_load(lang);
    frames.begin(0, 0);
    prefs_window_contents();
    frames.end();
    OGL_set_draw_recorder(nullptr);
    return drawn;
}

} // namespace

TEST_F(fixed_boxes, EveryTextFitsItsBoxInEveryLanguage)
{
    mnw.lang = LANG_ENGLISH;
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        UTL_translate_load(lang);
        ASSERT_TRUE(lang == LANG_ENGLISH || UTL_translate_has_translation()) << kLangInfo[lang].folder;
        for (const fixed_box& box : k_boxes)
            for (const char* english : box.texts)
            {
                const std::string text = UTL_translate_string(english);
                ASSERT_FALSE(text.empty());
                EXPECT_LE(measure(text, box.charset), box.width)
                    << kLangInfo[lang].folder << " " << box.where << ": \"" << text << "\"";
            }
    }
}

TEST_F(fixed_boxes, TheMeasureSeesTheLongerText)
{
    // The check above is only as good as its measure: a longer text must measure wider in both fonts.
    for (const int charset : {0, 1})
    {
        EXPECT_GT(measure("Check Servers", charset), measure("Check", charset)) << charset;
        EXPECT_GT(measure("Ne rien s\u00E9lectionner", charset), 0) << charset;
    }
    EXPECT_GT(measure("Check Servers", 1), measure("Check Servers", 0)) << "bold is wider";
}

TEST_F(fixed_boxes, ThePreferencesWindowKeepsItsTextsApartAndInsideInEveryLanguage)
{
    mnw.lang = LANG_ENGLISH;
    measure("x", 0); // the fonts are made at their full width, as in the check above
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        SCOPED_TRACE(kLangInfo[lang].folder);
        const std::vector<draw_record> drawn = prefs_window_records(lang);

        std::vector<draw_record> texts, frames1;
        const draw_record* panel = nullptr;
        for (const draw_record& r : drawn)
        {
            if (r.kind == DRAW_STRING && !r.text.empty() && r.width >= 9999)
                texts.push_back(r);
            else if (r.kind == DRAW_FRAME1)
                frames1.push_back(r);
            else if (r.kind == DRAW_FRAME2 && r.depth == 0 && panel == nullptr) // the window's panel
                panel = &r;
        }
        ASSERT_NE(panel, nullptr);
        // The system list's label and its shown item at least, and a label per language button.
        ASSERT_GE(texts.size(), 4u);
        ASSERT_FALSE(panel->text.empty()) << "the panel has its title";
        EXPECT_LE(measure(panel->text, 0), panel->width) << "panel title \"" << panel->text << "\"";
        for (size_t i = 0; i < texts.size(); ++i)
        {
            const draw_record& a = texts[i];
            const span sa = drawn_span(a);
            EXPECT_GE(sa.left, panel->x) << "\"" << a.text << "\" at " << a.x << "," << a.y;
            EXPECT_LE(sa.right, panel->x + panel->width) << "\"" << a.text << "\" at " << a.x << "," << a.y;
            for (const draw_record& f : frames1)
            {
                const bool on_frame = a.x >= f.x - f.width / 2 && a.x <= f.x + f.width / 2 &&
                                      std::fabs(a.y - f.y) < LINE_HEIGHT;
                if (!on_frame)
                    continue;
                EXPECT_GE(sa.left, f.x - f.width / 2) << "\"" << a.text << "\" leaves its frame";
                EXPECT_LE(sa.right, f.x + f.width / 2) << "\"" << a.text << "\" leaves its frame";
            }
            for (size_t j = i + 1; j < texts.size(); ++j)
            {
                const draw_record& b = texts[j];
                if (std::fabs(a.y - b.y) >= LINE_HEIGHT)
                    continue;
                const span sb = drawn_span(b);
                EXPECT_TRUE(sa.right <= sb.left || sb.right <= sa.left)
                    << "\"" << a.text << "\" and \"" << b.text << "\" overlap on the line at " << a.y;
            }
        }
    }
}

// A label drawn to the left of a box (the operating-system list, the proxy field) keeps the room a text field
// keeps from its label, in every language, so that it never seems to run into the box.
TEST_F(fixed_boxes, ThePreferencesLabelsKeepTheirRoomFromTheirBoxes)
{
    constexpr float LABEL_ROOM = 5;
    mnw.lang = LANG_ENGLISH;
    measure("x", 0);
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        SCOPED_TRACE(kLangInfo[lang].folder);
        const std::vector<draw_record> drawn = prefs_window_records(lang);

        int labels = 0;
        for (const draw_record& label : drawn)
        {
            if (label.kind != DRAW_STRING || label.just != JUST_RIGHT || label.text.empty())
                continue;
            // The nearest box to the label's right on its line.
            const draw_record* box = nullptr;
            for (const draw_record& f : drawn)
                if (f.kind == DRAW_FRAME1 && std::fabs(f.y - label.y) < LINE_HEIGHT &&
                    f.x - f.width / 2 > label.x - LABEL_ROOM && (box == nullptr || f.x < box->x))
                    box = &f;
            if (box == nullptr)
                continue;
            ++labels;
            EXPECT_GE(box->x - box->width / 2 - drawn_span(label).right, LABEL_ROOM)
                << "\"" << label.text << "\"";
        }
        EXPECT_EQ(labels, 2) << "the system list's label and the proxy host's";
    }
}

// One failure of each kind the failure question and the finish steps name.
const err_code_t k_failures[] = {
    err_make(ERR_CAT_HTTP, 0),
    err_make(ERR_CAT_HTTP, 500),
    err_make(ERR_CAT_ERRNO, ENOSPC),
    err_make(ERR_CAT_ERRNO, EACCES),
    err_make(ERR_CAT_ERRNO, EIO),
    err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD),
    err_make(ERR_CAT_OWN, ERR_OWN_ZIP_UNSUPPORTED_METHOD),
    err_make(ERR_CAT_OWN, ERR_OWN_ZIP_ENCRYPTED),
    err_make(ERR_CAT_READER, ERR_READER_NOT_VALID_FILE),
    err_make(ERR_CAT_READER, ERR_READER_NO_DISC),
    err_make(ERR_CAT_OWN, ERR_OWN_EXE_NOT_PE),
};

// Where the last line of `text`, drawn from baseline `y` wrapped at `width` as the screens draw it, reaches
// down to: the baseline the text returns for what follows is one line below its last.
float bottom_of(const std::string& text, float y, float width)
{
    const float after = OGL_string(52, 0, y, text, width, 0, JUST_LEFT, 1);
    OGL_font* font = OGL_get_font_obj();
    return after + font->get_line_height() - font->get_line_descent();
}

// The failure question (ins_legacy_screens.cpp, window 997, 700 wide) draws its text from (20, 160) wrapped
// 40 short of the window's width, and its first button is centred at y 56, 10 high each way: the text ends
// above the button for every wizard's opening and options and every kind of failure, in every language.
TEST_F(fixed_boxes, TheFailureQuestionEndsAboveItsButtonsInEveryLanguage)
{
    // Each wizard's opening and options (ins_wizard_demo.cpp and ins_wizard_full.cpp share theirs).
    const std::pair<const char*, const char*> wizards[] = {
        {"An error occurred during installation:",
         "You can continue with the installation and attempt to repair the damaged files later, "
         "or you can cancel the installation."},
        {"An error occurred during update:",
         "You can continue with the update and attempt to repair the damaged files later, "
         "or you can stop the update and try again later."},
        {"An error occurred during scenery installation:",
         "You can continue with the installation and attempt to reinstall the damaged files later, "
         "or you can stop the installation"},
    };
    mnw.lang = LANG_ENGLISH;
    measure("x", 0);
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        UTL_translate_load(lang);
        for (const auto& wizard : wizards)
            for (const err_code_t code : k_failures)
            {
                const std::string text = install_failure_question(UTL_translate_string(wizard.first), code,
                                                                  UTL_translate_string(wizard.second));
                EXPECT_GE(bottom_of(text, 160, 700 - 40), 56 + 10)
                    << kLangInfo[lang].folder << ": \"" << text << "\"";
            }
    }
}

// The finish step draws its text from (230, 440) wrapped 540 wide (ins_wizard_driver.cpp), and after a
// failure its "Contact Support" button is centred at y 300: the fix of a failure the user can fix, with the
// technical problem under it, ends above the button in every language.
TEST_F(fixed_boxes, TheFinishStepsFixEndsAboveTheSupportButtonInEveryLanguage)
{
    mnw.lang = LANG_ENGLISH;
    measure("x", 0);
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        UTL_translate_load(lang);
        for (const err_code_t code : {err_make(ERR_CAT_ERRNO, ENOSPC), err_make(ERR_CAT_ERRNO, EROFS)})
        {
            const std::string text =
                failure_fix_text(code) + "\n\n" +
                UTL_string_sub(
                    UTL_translate_string("(The technical problem was: %1:cryptic error message%.)"),
                    failure_kind_text(code));
            ASSERT_GT(text.size(), 10u);
            EXPECT_GE(bottom_of(text, 440, 540), 300 + 10)
                << kLangInfo[lang].folder << ": \"" << text << "\"";
        }
    }
}

// A folder's path in a sentence wraps between its folders, never inside a folder's name, in every language:
// the finish step's sentence with a copy in a folder whose name has blanks, at every length of the path
// before it, broken into lines as the step's text is drawn (540 wide).
TEST_F(fixed_boxes, APathInASentenceBreaksBetweenItsFolders)
{
    mnw.lang = LANG_ENGLISH;
    measure("x", 0);
    float fixed = 0;
    OGL_font* font = OGL_font_for_charset(0, &fixed);
    const std::string name = "Nimbrel 10 Demo";
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        SCOPED_TRACE(kLangInfo[lang].folder);
        UTL_translate_load(lang);
        for (size_t pad = 0; pad < 80; ++pad)
        {
            const std::string copy = "/home/" + std::string(pad, 'u') + "/Flight Sims/" + name + "/";
            const std::string text = UTL_string_sub(
                UTL_translate_string("I have finished installing the Nimbrel 10 web demo at: %1:file path%."),
                folder_str(copy));
            const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
            const unsigned char* end = p + text.size();
            std::vector<std::string> lines;
            while (p < end)
            {
                const OGL_text_line line = font->break_line(p, end, 0, 540);
                lines.emplace_back(reinterpret_cast<const char*>(line.begin), size_t(line.end - line.begin));
                ASSERT_GT(line.next, p);
                p = line.next;
            }
            std::string joined;
            for (const std::string& line : lines)
                joined += line + "|";
            for (const char* folder : {"Flight Sims", "Nimbrel 10 Demo"})
            {
                const std::string shown = folder_str(folder);
                bool whole = false;
                for (const std::string& line : lines)
                    whole |= line.find(shown) != std::string::npos;
                EXPECT_TRUE(whole) << pad << ": " << joined;
            }
        }
    }
}
