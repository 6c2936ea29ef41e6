// labels: unit
// Every text drawn in a box of fixed width fits it in every built-in language, measured with the built-in
// fonts through the measuring calls the widgets use. The fonts are made once per run; made outside Russian
// they keep their full width, which is what a user sees after switching to Russian in the preferences, so
// this is the widest case for every language.
#include "core/OGL/OGL_text.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/types/hl_globals.h"

#include <gtest/gtest.h>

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
     {"Run the Nimbrel Demo Now", "Update the Nimbrel Demo", "Install A Second Copy of the Nimbrel Demo",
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
    // (ins_prefs_window.cpp); its leading "-" keeps it on one line and is not drawn.
    {"preferences label", 85 - 12, 0, {"-proxy host"}},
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
    void TearDown() override { UTL_translate_clear(); }
};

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
