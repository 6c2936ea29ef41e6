// labels: unit
#include "core/legacy_widgets/mbar.h"

#include "core/OGL/OGL_text.h"
#include "core/files/UTL_lang.h"
#include "tests/ui/list_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

// One pop-up row's vertical span, in window units, as the layout stored it.
struct row_box
{
    int bottom, top;
};

// Reads the rows of the pop-up slot in item order, so it reflects the last mbar_fill_popup call.
static std::vector<row_box> popup_rows()
{
    std::vector<row_box> out;
    for (const mbar_class::item_struct& item : mbar.menus[MBAR_POPUP].items)
        out.push_back({item.bottom, item.top});
    return out;
}

TEST(PopupList, LaysTheSelectedRowOverTheListAndSeparatorsThin)
{
    list_frames frames;
    int selection = 1, scroll = 0;
    // The call lays the rows out and returns the top of the highest row; with selection 1 the
    // middle row is put over y 300.
    const float top = mbar.mbar_fill_popup(100, 300, 60, {"a", "b", "c"}, &selection, &scroll);
    EXPECT_EQ(mbar.open_menu, MBAR_POPUP);
    const std::vector<row_box> rows = popup_rows();
    ASSERT_EQ(rows.size(), 3u);
    // Rows are 12 high and stack downward from row 0. The selected row spans 297..309, so its
    // bottom sits 3 below y; row 0 is 309..321 and row 2 is 285..297.
    EXPECT_EQ(rows[0].bottom, 309);
    EXPECT_EQ(rows[0].top, 321);
    EXPECT_EQ(rows[1].bottom, 297);
    EXPECT_EQ(rows[2].bottom, 285);
    EXPECT_EQ(rows[2].top, 297);
    EXPECT_EQ(top, 321);
    // Width 60 centred on x 100 gives 70..130; the box reaches 2 further left and 4 further right,
    // 68..134.
    EXPECT_EQ(mbar.menus[MBAR_POPUP].items[0].left, 100 - 30 - 2);
    EXPECT_EQ(mbar.menus[MBAR_POPUP].items[0].right, 100 + 30 + 4);

    selection = 0;
    // With selection 0, row 0 now sits over y; the separator after it is 2 high, and the next row
    // starts right below it.
    mbar.mbar_fill_popup(100, 300, 60, {"a", "-", "c"}, &selection, &scroll);
    const std::vector<row_box> thin = popup_rows();
    EXPECT_EQ(thin[1].top - thin[1].bottom, 2);
    EXPECT_EQ(thin[2].top, thin[1].bottom);
    EXPECT_EQ(scroll, 0);
}

TEST(PopupList, ScrollMovesOneRowAFrameTowardsAListThatFits)
{
    list_frames frames;
    struct scroll_case
    {
        const char* name;
        float y;
        int rows;
        int expected_scroll;
    };
    // Each case is one fill from scroll 0, so the result shows a single step: rows hanging below
    // the window ask for +1, a row at the top edge asks for -1, and a list that fits stays at 0.
    const scroll_case cases[] = {
        {"fits", 300, 3, 0},
        {"below the bottom", 20, 5, 1},
        {"past the top", 590, 1, -1},
    };
    for (const scroll_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int selection = 0, scroll = 0;
        mbar.mbar_fill_popup(100, c.y, 60, std::vector<std::string>(static_cast<size_t>(c.rows), "row"),
                             &selection, &scroll);
        EXPECT_EQ(scroll, c.expected_scroll);
    }
    int selection = 0, scroll = 0;
    // With no rows the fill still returns a top; the test pins that value.
    EXPECT_EQ(mbar.mbar_fill_popup(100, 300, 60, {}, &selection, &scroll), 384);
}

TEST(PopupList, APressChoosesTheUpperRowOnABoundaryAndPostsItToTheOwner)
{
    list_frames frames;
    struct choose_case
    {
        const char* name;
        float y;
        int chosen; // -1: closed without a choice
    };
    // Row 0 spans 309..321 and row 1 spans 297..309, so y 309 lies on both and the press picks the
    // upper row; y 100 is below row 2's bottom at 285.
    const choose_case cases[] = {
        {"middle of row 0", 315, 0},
        {"boundary of rows 0 and 1", 309, 0},
        {"row 2", 290, 2},
        {"outside every row", 100, -1},
    };
    for (const choose_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int selection = 1, scroll = 0;
        mbar.popup_owner = 77;
        mbar.finished_owner = 0;
        mbar.mbar_fill_popup(100, 300, 60, {"a", "b", "c"}, &selection, &scroll);
        // Inside begin, the press reaches the menu bar's click hook before any widget could see
        // it.
        frames.begin(100, c.y, true);
        EXPECT_EQ(mbar.open_menu, -1);
        EXPECT_EQ(mbar.popup_owner, 0);
        if (c.chosen < 0)
        {
            EXPECT_EQ(mbar.finished_owner, 0);
            EXPECT_EQ(mnw.clicked[0], 1) << "a press that chose nothing is left to the widgets";
            continue;
        }
        // The owner set before the fill moves to finished_owner, and the chosen row goes to
        // finished_row.
        EXPECT_EQ(mbar.finished_owner, 77);
        EXPECT_EQ(mbar.finished_row, c.chosen);
        EXPECT_EQ(mnw.clicked[0], 0) << "no widget sees the press that chose";
    }
}

TEST(PopupList, SeparatorsAndEqualsRowsAreNeverChosenNorLit)
{
    list_frames frames;
    int selection = 0, scroll = 0;
    // A row whose text starts with '=' is neither lit nor chosen, and the '-' separator draws no
    // text.
    mbar.mbar_fill_popup(100, 300, 60, {"a", "-", "=b"}, &selection, &scroll);
    const mbar_class::item_struct equals = mbar.menus[MBAR_POPUP].items[2];
    frames.begin(100, (equals.bottom + equals.top) / 2.0f);
    frames.end();
    EXPECT_TRUE(frames.of_kind(DRAW_RECT).empty()) << "no highlight";
    EXPECT_EQ(mbar.mbar_select_an_item(), 0);
    // The separator draws as two lines and no string, so only "a" and "=b" appear among the texts.
    EXPECT_EQ(frames.texts(), (std::vector<std::string>{"a", "=b"}));
    EXPECT_EQ(frames.of_kind(DRAW_LINE).size(), 2u) << "the separator is a two-tone line";

    const mbar_class::item_struct first = mbar.menus[MBAR_POPUP].items[0];
    frames.begin(100, (first.bottom + first.top) / 2.0f);
    frames.end();
    const std::vector<draw_record> lit = frames.of_kind(DRAW_RECT);
    ASSERT_EQ(lit.size(), 1u);
    // A lit row is one rectangle in colour 45 that covers exactly the row's span.
    EXPECT_EQ(lit[0].colour, 45);
    EXPECT_EQ(lit[0].y, first.bottom);
    EXPECT_EQ(lit[0].height, first.top - first.bottom);
}

TEST(PopupList, DrawsItsPanelAndRowTextsAtTheirPlaces)
{
    list_frames frames;
    int selection = 0, scroll = 0;
    mbar.mbar_fill_popup(100, 300, 60, {"one", "two"}, &selection, &scroll);
    frames.begin(0, 0);
    frames.end();
    const std::vector<draw_record> texts = frames.of_kind(DRAW_STRING);
    ASSERT_EQ(texts.size(), 2u);
    const mbar_class::item_struct& first = mbar.menus[MBAR_POPUP].items[0];
    // Row text starts 3 right of the row's left edge and 2 above its bottom, in colour 47.
    EXPECT_EQ(texts[0].x, first.left + 3);
    EXPECT_EQ(texts[0].y, first.bottom + 2);
    EXPECT_EQ(texts[0].colour, 47);
    // The pop-up uses the menu slot without any titles, so no bar counts as visible and drawing
    // the bar draws nothing.
    EXPECT_FALSE(mbar.is_mbar_visible()) << "the pop-up alone shows no bar";
    frames.drawn.clear();
    mbar.mbar_draw_menu_bar();
    EXPECT_TRUE(frames.drawn.empty());
}

// Expected widths follow the measured text, so they track whatever font the text code measures
// with.
static float width_of(const std::string& text)
{
    return OGL_measure_string(text);
}

TEST(MenuEditing, TitlesRunAlongTheBarAndPluginsKeepsItsPlace)
{
    list_frames frames;
    mbar.mbar_create_menu(0, 0, "File");
    mbar.mbar_create_menu(1, 0, "Plugins");
    mbar.mbar_create_menu(2, 0, "Help");
    // Each title box is its text width plus 30, placed left to right from x 0.
    const int file_right = static_cast<int>(width_of("File") + 30);
    EXPECT_EQ(mbar.menus[0].left, 0);
    EXPECT_EQ(mbar.menus[0].right, file_right);
    // The bar takes the top 18 units of the 600-high window.
    EXPECT_EQ(mbar.menus[0].bottom, 582);
    EXPECT_EQ(mbar.menus[0].top, 600);
    EXPECT_EQ(mbar.menus[1].left, file_right);
    EXPECT_EQ(mbar.menus[1].right, static_cast<int>(file_right + width_of("Plugins") + 30));
    EXPECT_EQ(mbar.menus[2].left, file_right) << "the title after Plugins starts where Plugins starts";
    mbar.mbar_create_menu(3, 0, std::string(45, 'x'));
    // Titles longer than 40 characters are cut to 40.
    EXPECT_EQ(mbar.menus[3].title.size(), 40u);
}

TEST(MenuEditing, ItemsHangBelowTheTitleAsWideAsTheWidestTextAndCloseGapsWhenRemoved)
{
    list_frames frames;
    mbar.mbar_create_menu(0, 0, "File");
    mbar.mbar_append_menu_item(0, 0, 5, "Open");
    mbar.mbar_append_menu_item(0, 1, 6, "A much longer item");
    mbar.mbar_append_menu_item(0, 2, 7, "-");
    mbar.mbar_append_menu_item(0, 3, 8, "Quit");
    const std::vector<mbar_class::item_struct>& items = mbar.menus[0].items;
    // Items hang from 2 below the bar's bottom at 582, each text row 12 high: item 0 spans
    // 568..580 and item 1 spans 556..568.
    EXPECT_EQ(items[0].bottom, 568);
    EXPECT_EQ(items[0].top, 580);
    EXPECT_EQ(items[1].bottom, 556);
    EXPECT_EQ(items[2].bottom, 554);
    EXPECT_EQ(items[2].top, 556);
    // Every item is as wide as the widest text plus 40, here set by the second item.
    EXPECT_EQ(items[3].right - items[3].left, static_cast<int>(width_of("A much longer item") + 40));
    // The parent code is menu times 300 plus item, so 0*300+3 hangs the submenu from item 3 of
    // menu 0, Quit.
    mbar.mbar_create_menu(1, 0 * 300 + 3, "Sub");
    EXPECT_EQ(mbar.menus[1].parent, 0);
    // The submenu's title box takes the bottom of the item it hangs from.
    EXPECT_EQ(mbar.menus[1].bottom, items[3].bottom);

    mbar.mbar_remove_menu_item(0, 1);
    ASSERT_EQ(mbar.menus[0].items.size(), 3u);
    EXPECT_EQ(mbar.menus[0].items[1].text, "-");
    // Removing the 12-high item 1 moves each later item up 12, so the separator goes from 554 to
    // 566.
    EXPECT_EQ(mbar.menus[0].items[1].bottom, 554 + 12);
    // Quit moved from 542..554 to 554..566, and the submenu's bottom moved with it.
    EXPECT_EQ(mbar.menus[1].bottom, 542 + 12) << "the submenu's title follows its item";

    mbar.mbar_rename_menu_item(0, 0, "Load");
    EXPECT_EQ(mbar.menus[0].items[0].text, "Load");
    EXPECT_EQ(mbar.menus[0].items[0].command, 5);
    // Indices that name no place are ignored, never used.
    mbar.mbar_rename_menu_item(0, 40, "x");
    mbar.mbar_remove_menu_item(0, 40);
    mbar.mbar_remove_menu_item(-1, 0);
    mbar.mbar_create_menu(-2, 0, "x");
    mbar.mbar_create_menu(4, 9 * 300 + 7, "Orphan");
    // Code 9*300+7 names item 7 of menu 9, which does not exist.
    EXPECT_EQ(mbar.menus[4].top, 0) << "a parent code naming no item leaves the title box empty";
    EXPECT_EQ(mbar.menus[0].items.size(), 3u);
}

TEST(MenuBar, APressOpensATitleAndTheQuickReleaseLeavesItOpen)
{
    list_frames frames;
    mbar.mbar_create_menu(0, 0, "File");
    mbar.mbar_create_menu(1, 0, "Edit");
    mbar.mbar_append_menu_item(0, 0, 42, "Open");
    int handled = -1;
    // The handler lambda captures nothing, so it reaches the local `handled` through this static
    // pointer.
    static int* s_handled = nullptr;
    s_handled = &handled;
    APP_handlemenu = [](int command) { *s_handled = command; };
    // Five units into each title box, at y 590, which lies between the bar's 582 and 600.
    const float file_x = mbar.menus[0].left + 5.0f, edit_x = mbar.menus[1].left + 5.0f;

    // Press and release come in one frame at the press point; begin skips the release hook because
    // under 1 second has passed and the pointer moved less than 3 units.
    frames.begin(file_x, 590, true, true);
    EXPECT_EQ(mbar.open_menu, 0) << "press and release in one frame: the quick release keeps it open";
    EXPECT_EQ(mnw.clicked[0], 0);
    frames.end();
    EXPECT_TRUE(mbar.is_mbar_visible());
    EXPECT_EQ(mbar.mbar_in_any_menu(), 0);
    frames.begin(edit_x, 590);
    EXPECT_EQ(mbar.mbar_in_any_menu(), 1) << "hovering another title while a menu is open";
    // Two seconds later the release is not quick, so the release hook does run.
    frames.begin(edit_x, 590, false, true, 2.0f);
    EXPECT_EQ(mbar.open_menu, 0) << "a release on another title changes nothing";

    const mbar_class::item_struct& open = mbar.menus[0].items[0];
    // A press inside the item hands its command to APP_handlemenu and closes the menu.
    frames.begin(open.left + 20.0f, open.bottom + 5.0f, true);
    EXPECT_EQ(handled, 42);
    EXPECT_EQ(mbar.open_menu, -1);

    frames.begin(file_x, 590, true);
    EXPECT_EQ(mbar.open_menu, 0);
    frames.begin(file_x, 590, true);
    EXPECT_EQ(mbar.open_menu, -1) << "a press on the open title closes it";
    // The handler reaches this test's local through the static, so it is cleared before the test
    // ends.
    APP_handlemenu = nullptr;

    wins.open_win = 999;
    frames.begin(file_x, 590, true);
    EXPECT_EQ(mbar.open_menu, -1) << "a legacy window never tests titles";
}

TEST(MenuFiles, ReadsTitlesItemsAndSeparatorsUntilTheEnd)
{
    list_frames frames;
    char folder_template[] = "/tmp/nim_menusXXXXXX";
    const std::string folder = std::string(mkdtemp(folder_template)) + "/";
    const std::string menus = folder + "menus/" + UTL_lang_get_folder(0);
    std::filesystem::create_directories(menus);
    // After the two-line header each line is a number and text. 0 starts a menu title, other
    // numbers are item commands, a number followed by '-' is a separator item, and a lone '-' ends
    // the menu; spaces after the number are dropped.
    std::ofstream(menus + "main.txt") << "I\n1\n0 Tools\n12 Check\n7 -\n-\n0   Help me\n3\xCA\xCA"
                                         "About\n";
    mbar.mbar_read_menus(folder, "main.txt");
    EXPECT_EQ(mbar.menus[0].title, "Tools");
    ASSERT_EQ(mbar.menus[0].items.size(), 2u);
    EXPECT_EQ(mbar.menus[0].items[0].command, 12);
    EXPECT_EQ(mbar.menus[0].items[0].text, "Check");
    EXPECT_EQ(mbar.menus[0].items[1].text, "-");
    EXPECT_EQ(mbar.menus[1].title, "Help me");
    ASSERT_EQ(mbar.menus[1].items.size(), 1u);
    EXPECT_EQ(mbar.menus[1].items[0].command, 3);
    EXPECT_EQ(mbar.menus[1].items[0].text, "About");

    mbar.mbar_nuke_menus(1);
    std::ofstream(menus + "empty.txt") << "I\n1\n\n\n";
    mbar.mbar_read_menus(folder, "empty.txt");
    EXPECT_TRUE(mbar.menus[0].title.empty()) << "nothing after the header creates no menu";
    std::ofstream(menus + "cut.txt") << "I\n1\n0 Tools\n12 Check\n";
    mbar.mbar_read_menus(folder, "cut.txt");
    EXPECT_EQ(mbar.menus[0].items.size(), 1u) << "the end of the file ends the last menu";
    std::filesystem::remove_all(folder);
}

// What a menu file holds cannot reach past the table: items beyond what a menu holds are dropped, and a
// parent code naming a slot beyond the table reads like one that is no number.
TEST(MenuFiles, AFileNeitherOverfillsAMenuNorNamesASlotBeyondTheTable)
{
    list_frames frames;
    char folder_template[] = "/tmp/nim_menusXXXXXX";
    const std::string folder = std::string(mkdtemp(folder_template)) + "/";
    const std::string menus = folder + "menus/" + UTL_lang_get_folder(0);
    std::filesystem::create_directories(menus);
    {
        std::ofstream file(menus + "long.txt");
        file << "I\n1\n0 Long\n";
        // Twenty more items than one menu holds, with commands numbered from 1 upward.
        for (int item = 0; item < MBAR_MAX_ITEMS + 20; ++item)
            file << item + 1 << " Item " << item << "\n";
        file << "-\n0 Next\n5 After\n";
    }
    mbar.mbar_read_menus(folder, "long.txt");
    ASSERT_EQ(mbar.menus[0].items.size(), static_cast<size_t>(MBAR_MAX_ITEMS));
    EXPECT_EQ(mbar.menus[0].items.back().command, MBAR_MAX_ITEMS);
    EXPECT_EQ(mbar.menus[1].title, "Next") << "the menu after the dropped items is read";
    ASSERT_EQ(mbar.menus[1].items.size(), 1u);

    mbar.mbar_nuke_menus(1);
    // Far's parent code lies far past the table and Letters' code is not a number; they land in
    // slots 1 and 2.
    std::ofstream(menus + "far.txt") << "I\n1\n0 File\n1 Open\n-\n999999999 Far\n2 x\n-\nabc Letters\n3 y\n";
    mbar.mbar_read_menus(folder, "far.txt");
    EXPECT_EQ(mbar.menus[1].title, "Far");
    EXPECT_EQ(mbar.menus[1].parent, mbar.menus[2].parent) << "read like the code that is no number";
    EXPECT_EQ(mbar.menus[1].parent_item, mbar.menus[2].parent_item);
    EXPECT_EQ(mbar.menus[1].top, 0) << "names no item, so its title box stays empty";
    std::filesystem::remove_all(folder);
}
