// labels: unit
// The general preferences window's contents frame by frame: the operating-system list bound to stg slot 0
// less one, the language radio buttons at their places, the proxy host field that refuses control
// characters; a click on a language button draws every text of the next frame in that language.
#include "app/Installer-f/ins_prefs_window.h"

#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/sockets/UTL_http.h"
#include "core/types/hl_globals.h"
#include "core/OGL/OGL_record.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/butn_text.h"
#include "core/legacy_widgets/mbar.h"
#include "core/legacy_widgets/wins.h"
#include "tests/ui/frame_test_support.h"
#include "tests/ui/list_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

class PrefsWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        stg = stg_class();
        UTL_set_proxy_host("");
        BTN_begin_focus_ring();
        BTN_unfocus_any();
    }
    void TearDown() override
    {
        stg = stg_class();
        UTL_set_proxy_host("");
        mnw.lang = 0;
        MACIBM_setupforlang();
        BTN_unfocus_any();
        BTN_begin_focus_ring();
    }
    // One frame of the window's contents with the pointer at (x, y).
    void frame(float x, float y, bool press = false, bool release = false)
    {
        m_frames.begin(x, y, press, release);
        BTN_begin_focus_ring();
        prefs_window_contents();
        m_frames.end();
    }

    // Every text the last frame drew: plain texts, and the labels, notes and titles of widgets and panels.
    std::vector<std::string> shown_texts() const
    {
        std::vector<std::string> out;
        for (const draw_record& r : m_frames.drawn)
            for (const std::string* text : {&r.text, &r.note})
                if (!text->empty())
                    out.push_back(*text);
        return out;
    }

    list_frames m_frames;
};

TEST_F(PrefsWindow, TheLanguageButtonsStandInColumnsOfThreeAndSwitchTheLanguage)
{
    std::vector<int> languages;
    UTL_lang_get_languages(languages);
    ASSERT_EQ(languages, (std::vector<int>{0, 1, 2, 3, 5}));
    const struct
    {
        float x, y;
        int language;
    } places[] = {{50, 250, 0}, {50, 230, 1}, {50, 210, 2}, {150, 250, 3}, {150, 230, 5}};
    for (const auto& p : places)
    {
        mnw.lang = p.language == 0 ? 1 : 0;
        frame(p.x, p.y + 4, true, true);
        EXPECT_EQ(mnw.lang, p.language) << p.x << "," << p.y;
    }
}

TEST_F(PrefsWindow, ALanguageButtonChangesEveryTextOfTheNextFrame)
{
    // The texts a frame draws in `lang` when the window opens in it, the language buttons' own names aside.
    const auto fresh_texts = [&](int lang)
    {
        mnw.lang = lang;
        MACIBM_setupforlang();
        frame(0, 0);
        return shown_texts();
    };
    const struct
    {
        float x, y;
        int language;
    } buttons[] = {{50, 250, LANG_ENGLISH}, {50, 230, LANG_FRENCH}, {50, 210, LANG_GERMAN},
                   {150, 250, LANG_RUSSIAN}, {150, 230, LANG_SPANISH}};
    for (const auto& from : buttons)
        for (const auto& to : buttons)
        {
            if (from.language == to.language)
                continue;
            const std::vector<std::string> expected = fresh_texts(to.language);
            const std::vector<std::string> before = fresh_texts(from.language);
            ASSERT_EQ(before.size(), expected.size());
            frame(to.x, to.y + 4, true, true);
            ASSERT_EQ(mnw.lang, to.language);
            frame(0, 0);
            EXPECT_EQ(shown_texts(), expected) << from.language << " to " << to.language;
            // Every text that reads differently in the two languages did change.
            const std::vector<std::string> after = shown_texts();
            for (size_t i = 0; i < expected.size() && i < after.size(); ++i)
            {
                if (before[i] != expected[i])
                {
                    EXPECT_NE(after[i], before[i]) << before[i];
                }
            }
            EXPECT_NE(before, expected) << "the window reads the same in " << from.language << " and "
                                        << to.language;
        }
    const std::vector<std::string> french = fresh_texts(LANG_FRENCH);
    EXPECT_NE(std::find(french.begin(), french.end(), UTL_translate_string("General Preferences")),
              french.end());
    EXPECT_NE(UTL_translate_string("General Preferences"), "General Preferences");
}

// The window's own title is drawn by its fill: a language chosen inside the window retitles it at the next
// frame, and back again.
TEST_F(PrefsWindow, TheWindowTitleFollowsALanguageChosenInsideIt)
{
    mnw.lang = LANG_ENGLISH;
    MACIBM_setupforlang();
    wins.start_win(WIN_PREFS);
    const auto drawn_title = [&]
    {
        for (const draw_record& r : m_frames.drawn)
            if (r.kind == DRAW_WINDOW_FILL)
                return r.text;
        return std::string("(no window fill)");
    };
    frame(0, 0);
    EXPECT_EQ(drawn_title(), "Preferences");
    const struct
    {
        float x, y;
        int language;
    } buttons[] = {{50, 230, LANG_FRENCH}, {150, 250, LANG_RUSSIAN}, {50, 250, LANG_ENGLISH}};
    for (const auto& b : buttons)
    {
        frame(b.x, b.y + 4, true, true);
        ASSERT_EQ(mnw.lang, b.language);
        frame(0, 0);
        EXPECT_EQ(drawn_title(), UTL_translate_string("Preferences")) << b.language;
        if (b.language != LANG_ENGLISH)
        {
            EXPECT_NE(drawn_title(), "Preferences") << b.language;
        }
    }
    wins.start_win(WIN_MAIN);
}

TEST_F(PrefsWindow, TheSystemListShowsSlotZeroLessOneAndStoresThePickPlusOne)
{
    for (const int all_or_mac : {0, 1})
    {
        stg[0] = all_or_mac;
        frame(0, 0);
        EXPECT_EQ(stg[0], all_or_mac) << "drawing the list leaves the slot alone";
    }
    stg[0] = 0;
    frame(250, 303, true, true);
    ASSERT_EQ(mbar.open_menu, MBAR_POPUP);
    const mbar_class::item_struct windows = mbar.menus[MBAR_POPUP].items[1];
    frame(250, (windows.bottom + windows.top) / 2.0f, true);
    EXPECT_EQ(stg[0], 2) << "Windows";
}

TEST_F(PrefsWindow, TheProxyFieldStoresTheHostAndRefusesControlCharacters)
{
    frame(0, 0);
    for (char c : std::string("proxy:3128"))
        BTN_dispatch_to_focus(static_cast<unsigned char>(c), c >= 'a' && c <= 'z' ? c - 32 : c,
                              KEY_FLAG_DOWN);
    frame(0, 0);
    std::string host;
    UTL_get_proxy_host(host);
    EXPECT_EQ(host, "proxy:3128");

    EXPECT_TRUE(prefs_proxy_host_ok("proxy.example:8080"));
    for (const char* bad : {"a\nb", "a\rb", "a\tb", "a\x01", "\x7f"})
        EXPECT_FALSE(prefs_proxy_host_ok(bad)) << bad;
}

// The window's own loop, driven through the frame's queued input: a pick in the system list, then a press
// on the close box, after which handle_prefs returns to the window that was current.
TEST_F(PrefsWindow, TheModalLoopRunsFramesUntilTheCloseBoxAndKeepsWhatWasChosen)
{
    MACIBM_install_shell_hooks(); // the close box and the list's pop-up answer through the frame's hooks
    stg[0] = 3;
    wins.start_win(WIN_MAIN);
    int frames = 0;
    bool list_opened = false;
    const auto at_frame_start = [&]
    {
        ++frames;
        if (frames > 60)
        {
            ADD_FAILURE() << "the window never closed";
            wins.start_win(WIN_MAIN);
            return;
        }
        switch (frames)
        {
        case 2:
            MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, 250, 303);
            MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 250, 303);
            break;
        case 5:
        {
            list_opened = mbar.open_menu == MBAR_POPUP;
            const mbar_class::item_struct windows = mbar.menus[MBAR_POPUP].items.at(1);
            const float y = (windows.bottom + windows.top) / 2.0f;
            MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, 250, y);
            MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 250, y);
            break;
        }
        case 11:
            MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, wins.width() - 4, wins.height() - 4);
            MACIBM_queue_mouse_event(MOUSE_EVENT_UP, wins.width() - 4, wins.height() - 4);
            break;
        default:
            break;
        }
    };
    OGL_set_draw_recorder(
        [&](const draw_record& r)
        {
            if (r.kind == DRAW_BACK_FILL && wins.current_id() == WIN_PREFS)
                at_frame_start();
        });
    handle_prefs();
    OGL_set_draw_recorder(nullptr);

    EXPECT_TRUE(list_opened) << "the press opened the system list";
    EXPECT_NE(wins.current_id(), WIN_PREFS);
    EXPECT_GE(frames, 11);
    EXPECT_LE(frames, 13) << "the loop ends in the frame after the close box is pressed";
    EXPECT_EQ(stg[0], 2) << "Windows";
}

} // namespace
