// labels: unit
// The dropdown against pictures of chosen sizes and the built-in fonts: its list of radio buttons, its
// minimum sizes, which presses open it, choosing an item, presses that miss the list, the list's place
// under the picture (shifted onto the screen), what the closed dropdown draws, and the provider's owner.
#include "core/GUI/GUI_dropdown.h"

#include "core/GUI/GUI_button_kinds.h"
#include "core/GUI/GUI_row_col.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_font.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Fake provider that serves a fixed list of labels and records what the dropdown asks of it and
// which items it chooses.
class choices : public gui_dropdown_provider
{
public:
    // When `gone` is given, it is set to true on destruction, so a test can see whether the
    // dropdown deleted its provider.
    explicit choices(std::vector<std::string> items, bool* gone = nullptr)
        : labels(std::move(items)), m_gone(gone)
    {
    }
    ~choices() override
    {
        if (m_gone)
            *m_gone = true;
    }
    int dd_get_num_items(int id) override
    {
        // Records the id each count request carries; the empty-list case checks that this is the
        // dropdown's own id.
        asked_ids.push_back(id);
        return int(labels.size());
    }
    std::string dd_get_label_for_id(int, int item) override
    {
        // An index outside the list yields an empty label instead of reading past the vector.
        return item >= 0 && item < int(labels.size()) ? labels[size_t(item)] : std::string();
    }
    int dd_get_nth_id(int, int) override { return -1; }
    void dd_set_id_selected(int, int item) override
    {
        // Counts every selection so tests can show that presses which miss the items, or only
        // press without releasing, choose nothing.
        selected = item;
        ++selections;
    }
    // Starts at -1, an index no item has; with it the closed dropdown's label is empty and queues
    // no text.
    int dd_get_id_selected(int) override { return selected; }

    std::vector<std::string> labels;
    std::vector<int> asked_ids;
    int selected = -1;
    int selections = 0;

private:
    bool* m_gone;
};

// Shared by the closed picture and the items; the 86 comes back as every item phase's main_colour.
const gui_font_style_info k_style(0, 86);

// The closed picture "dd.png" is 60 x 24; the items' sheet "item.png" four rows of 40 x 24. The dropdown
// lies at (100, 200, 300, 240), so the picture's band runs from 208 to 232.
class dropdowns : public widget_images
{
protected:
    // Registers both sheets at known sizes and fixes the screen at 800 x 600, so the right-edge
    // test has a known screen edge to shift the list onto.
    void SetUp() override
    {
        widget_images::SetUp();
        sheet("dd.png", 60, 24);
        sheet("item.png", 40, 96);
        m_scr_w = wins.scr_w, m_scr_h = wins.scr_h;
        wins.scr_w = 800, wins.scr_h = 600;
    }
    void TearDown() override
    {
        // Releases any popup focus a test left open before the dropdown is freed, then restores
        // the real screen size.
        gui_lose_popup_focus(nullptr);
        wins.scr_w = m_scr_w, wins.scr_h = m_scr_h;
        widget_images::TearDown();
    }
    // Resetting the pointer deletes the previous dropdown, so each loop case starts fresh; owns is
    // false so a provider on the stack outlives it.
    gui_dropdown* make(choices* provider, int left = 100, int bottom = 200, int right = 300, int top = 240)
    {
        m_dropdown.reset(
            new gui_dropdown(4, "dd.png", provider, nullptr, k_style, false, "item.png", k_style));
        m_dropdown->set_bounds(left, bottom, right, top);
        return m_dropdown.get();
    }
    // Lays the open list out where it opens (drawing it), and answers the box of item `n`. Labels are drawn
    // on a draw context that was never given streams: it only queues them, since glyphs need a real driver.
    std::vector<int> item_box(gui_dropdown* dd, int n)
    {
        OGL_draw_context text_only;
        dd->draw_popup(&text_only);
        int box[4];
        // Bounds come back as left, bottom, right, top, the order the tests index them in.
        dd->popup_root->get_nth_child(n)->get_bounds(box);
        return {box[0], box[1], box[2], box[3]};
    }
    std::unique_ptr<gui_dropdown> m_dropdown;
    int m_scr_w = 0, m_scr_h = 0;
};

TEST_F(dropdowns, EachItemIsARadioButtonOfTheColumnWithItsLabel)
{
    choices provider({"Red", "Green", "Blue"});
    gui_dropdown* dd = make(&provider);
    auto* list = dynamic_cast<gui_row_col*>(dd->popup_root);
    ASSERT_NE(list, nullptr);
    // The list has no parent, so it is laid out and drawn as a popup, outside the dropdown's own
    // tree.
    EXPECT_EQ(list->parent, nullptr);
    EXPECT_EQ(list->orientation, gui_vertical);
    EXPECT_EQ(list->fill, gui_row_col::fill_from_ratios);
    EXPECT_EQ(list->align_h, gui_row_col::align_h_fill);
    EXPECT_EQ(list->align_v, gui_row_col::align_top);
    EXPECT_EQ(list->decorators.size(), 1u);
    ASSERT_EQ(list->count_children(), 3);
    for (int i = 0; i < 3; ++i)
    {
        auto* item = dynamic_cast<gui_radio_button*>(list->get_nth_child(i));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->getID(), i);
        EXPECT_EQ(item->group, 0);
        // Each item reports its state to the dropdown, which passes choices on to the provider.
        EXPECT_EQ(item->provider, static_cast<gui_radio_button_provider*>(dd));
        EXPECT_EQ(item->image_res, "item.png");
        EXPECT_EQ(item->image_rows, 4);
        EXPECT_TRUE(item->stretch);
        EXPECT_EQ(item->label_align, 0);
        EXPECT_EQ(item->h_padding, 10);
        for (int phase = 0; phase < 6; ++phase)
        {
            EXPECT_EQ(item->phase_label[phase], provider.labels[size_t(i)]);
            EXPECT_EQ(item->phase_style[phase].main_colour, 86);
        }
        // The four phases map onto the four 24-pixel rows of the 40 x 96 item sheet, in order.
        EXPECT_EQ(std::vector<int>(item->phase_pic, item->phase_pic + 4), (std::vector<int>{0, 1, 2, 3}));
    }
    // A ratio of 1 on every item gives each an equal share of the column's height.
    EXPECT_FLOAT_EQ(list->ratios[list->get_nth_child(0)], 1.0f) << "equal shares";

    choices none({});
    gui_dropdown empty(9, "dd.png", &none, nullptr, k_style, false, "item.png", k_style);
    EXPECT_EQ(empty.popup_root->count_children(), 0);
    // A dropdown with no items still builds an empty column, and it asked for the count once, with
    // id 9.
    EXPECT_EQ(none.asked_ids, std::vector<int>{9}) << "asked by the dropdown's own id";
}

TEST_F(dropdowns, TheWidestLabelAndItsMarginsOrThePictureSetTheMinimumWidth)
{
    OGL_font* font = k_style.get_main_font();
    ASSERT_NE(font, nullptr);
    const std::string wide = "A rather long item label for the list";
    // Guard: unless the long label plus its margins exceeds the 60-pixel picture, the first case
    // could not tell the two rules apart.
    ASSERT_GT(font->measure_string(wide) + 30, 60.0f);
    const struct
    {
        std::vector<std::string> labels;
        int width;
    } cases[] = {
        {{"a", wide, "b"}, int(font->measure_string(wide) + 30)},
        {{"a", "b"}, 60}, // the picture is wider than a short label and its 30 pixels of margins
        {{}, 60},
    };
    for (const auto& c : cases)
    {
        choices provider(c.labels);
        gui_dropdown dd(1, "dd.png", &provider, nullptr, k_style, false, "item.png", k_style);
        int w = 0, h = 0;
        dd.minimum_width(w);
        dd.minimum_height(w, h);
        EXPECT_EQ(w, c.width) << c.labels.size();
        // The height is the closed picture's 24 pixels in every case, whatever the labels.
        EXPECT_EQ(h, 24);
    }
}

// The dropdown spans x 100 to 300 and y 200 to 240; the 24-pixel picture centred in it covers y
// 208 to 232, and only that band opens the list.
TEST_F(dropdowns, OnlyAPressOnThePicturesBandOpensTheListButEveryPressIsEaten)
{
    const struct
    {
        float x, y;
        bool opens;
    } cases[] = {{150, 220, true},  {100, 208, true},  {300, 232, true},   {300.7f, 232.9f, true},
                 {150, 235, false}, {150, 207, false}, {99.5f, 220, false}};
    for (const auto& c : cases)
    {
        choices provider({"one", "two"});
        gui_dropdown* dd = make(&provider);
        // Even a press outside the band is eaten, so nothing under the dropdown receives it.
        EXPECT_EQ(dd->click_down(c.x, c.y, 0, 1), gui_ate_it);
        dd->click_up(c.x, c.y, 0);
        EXPECT_EQ(dd->popup_open, c.opens) << c.x << "," << c.y;
        EXPECT_EQ(gui_get_popup_focus(), c.opens ? dd : nullptr);
        EXPECT_EQ(provider.selections, 0);
        // Destroying the dropdown here keeps an open list from one case out of the next.
        m_dropdown.reset();
    }
}

TEST_F(dropdowns, ChoosingAnItemSelectsItAndClosesTheList)
{
    choices provider({"one", "two", "three"});
    gui_dropdown* dd = make(&provider);
    dd->click_down(150, 220, 0, 1);
    dd->click_up(150, 220, 0);
    ASSERT_TRUE(dd->popup_open);
    // The list hangs from the bottom of the picture's band, at least as wide as the dropdown.
    const std::vector<int> first = item_box(dd, 0), second = item_box(dd, 1);
    EXPECT_EQ(first[0], 100);
    EXPECT_EQ(first[2], 300);
    // The first item's top is 208, the bottom of the picture's band, so the list hangs right under
    // the picture.
    EXPECT_EQ(first[3], 208);
    EXPECT_LT(second[3], first[3]) << "items run downwards";
    // Aims at the centre of the second item so the press falls well inside its box.
    const float x = float(second[0] + second[2]) / 2, y = float(second[1] + second[3]) / 2;
    EXPECT_EQ(dd->click_down(x, y, 0, 1), gui_ate_it);
    EXPECT_EQ(provider.selections, 0) << "chosen at the release";
    dd->click_up(x, y, 0);
    EXPECT_EQ(provider.selected, 1);
    EXPECT_EQ(provider.selections, 1);
    EXPECT_FALSE(dd->popup_open);
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
    // The dropdown answers its radio items from the provider's choice, so the item just chosen
    // reads back as selected.
    EXPECT_EQ(dd->get_selected_rad_btn(0), 1);
    EXPECT_TRUE(dd->is_rad_btn_enabled(0, 2));
}

// Each miss is tried from a freshly opened list, with item 0 already chosen, to prove a miss
// neither clears nor changes the choice.
TEST_F(dropdowns, APressThatMissesTheItemsClosesTheListAndChangesNothing)
{
    const struct
    {
        const char* where;
        float x, y;
    } cases[] = {
        {"on the dropdown's own picture", 150, 220}, {"far away", 600, 500}, {"just right of it", 310, 180}};
    for (const auto& c : cases)
    {
        choices provider({"one", "two"});
        provider.selected = 0;
        gui_dropdown* dd = make(&provider);
        dd->click_down(150, 220, 0, 1);
        dd->click_up(150, 220, 0);
        // Lays the list out so its items have real boxes for the miss to avoid.
        item_box(dd, 0);
        ASSERT_TRUE(dd->popup_open);
        EXPECT_EQ(dd->click_down(c.x, c.y, 0, 1), gui_ate_it) << c.where;
        // A drag and a release three pixels over follow the press, as a real click would.
        dd->click_drag(c.x + 3, c.y, 0);
        dd->click_up(c.x + 3, c.y, 0);
        EXPECT_FALSE(dd->popup_open) << c.where;
        EXPECT_EQ(gui_get_popup_focus(), nullptr) << c.where;
        EXPECT_EQ(provider.selected, 0) << c.where;
        EXPECT_EQ(provider.selections, 0) << c.where;
        m_dropdown.reset();
    }
}

TEST_F(dropdowns, AListNearTheRightEdgeIsShiftedOntoTheScreen)
{
    choices provider({"one", "an item with a rather long label"});
    // A 90-pixel dropdown at x 700 leaves only 100 pixels before the 800-pixel screen edge.
    gui_dropdown* dd = make(&provider, 700, 200, 790, 240);
    int x = 0, y = 0, w = 0;
    // The preferred place is the unshifted one: the dropdown's left edge, the band's bottom, the
    // dropdown's width.
    dd->get_preferred_popup_coords(x, y, w);
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 208);
    EXPECT_EQ(w, 90);
    int least = 0;
    dd->popup_root->get_minimum_width(least);
    ASSERT_GT(least, 100) << "the labels with their padding make the list wider than the room left";
    dd->begin_popup();
    const std::vector<int> box = item_box(dd, 0);
    EXPECT_EQ(box[2], 800) << "its right edge on the screen's";
    // The list keeps the larger of its own minimum and the dropdown's 90 pixels and is moved left
    // by its overflow; with a minimum of 150 its left edge would be 650.
    EXPECT_EQ(box[0], 800 - std::max(least, 90));
}

TEST_F(dropdowns, TheClosedDropdownDrawsItsPictureAndTheSelectedLabel)
{
    choices provider({"one", "two"});
    gui_dropdown* dd = make(&provider);
    const int box[4] = {100, 200, 300, 240};
    // Nothing selected: the empty label queues no text.
    dd->draw(&m_dc, box, box);
    const auto draws = recorded_draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].points(),
              layout_points("dd.png", 100, 208, 300, 232, 0, 0, 1, 1, pos_stretch, pos_center));
    EXPECT_TRUE(m_dc.layers().empty());

    provider.selected = 1;
    // A separate context, so only the label's queued text is collected.
    OGL_draw_context text_only;
    dd->draw(&text_only, box, box);
    std::vector<std::string> texts;
    for (const auto& layer : text_only.layers())
        for (const auto& batch : layer)
            for (const auto& call : batch.second)
            {
                texts.push_back(call.text);
                // The label starts 15 pixels in from the left edge of 100, half of the 30 pixels
                // of margins.
                EXPECT_FLOAT_EQ(call.x, 115.0f);
                EXPECT_FLOAT_EQ(call.y, k_style.get_main_font()->aligned_y_for_box(200, 240));
                // The wrap width is the dropdown's 200 pixels less those 30 pixels of margins.
                EXPECT_FLOAT_EQ(call.wrap_width, 170.0f);
                EXPECT_EQ(call.just, 0);
            }
    EXPECT_EQ(texts, std::vector<std::string>{"two"});
}

TEST_F(dropdowns, TheButtonCursorShowsOverTheClosedDropdownAndTheListDecidesWhileOpen)
{
    choices provider({"one", "two"});
    gui_dropdown* dd = make(&provider);
    // Only the global mouse position changes between the calls below; the point passed stays at
    // (150, 220).
    mnw.mouse_x = 150, mnw.mouse_y = 220;
    int cursor = 7;
    EXPECT_EQ(dd->cursor_adjust(150, 220, &cursor), gui_ate_it);
    EXPECT_EQ(cursor, 18);
    mnw.mouse_x = 500;
    cursor = 7;
    // With the mouse moved away, the answer changes although the passed point did not, so the
    // global position decides.
    EXPECT_EQ(dd->cursor_adjust(150, 220, &cursor), gui_ate_it) << "the popup host answers";
    EXPECT_EQ(cursor, 0);
    // Opening the list makes the list the one that sets the cursor, even over the picture.
    dd->begin_popup();
    mnw.mouse_x = 150;
    cursor = 7;
    EXPECT_EQ(dd->cursor_adjust(150, 220, &cursor), gui_ate_it);
    EXPECT_EQ(cursor, 0) << "open, the picture is no button";
}

// The provider here is a screen controller, built with owns set to false.
TEST_F(dropdowns, AScreensControllerProvidesWithoutBeingOwned)
{
    // The controller owns the dropdown through its tree; the dropdown, told it does not own the
    // controller, leaves it alone when the tree goes.
    auto* screen = new gui_widget_controller("screen");
    auto* dd = new gui_dropdown(3, "dd.png", screen, nullptr, k_style, false, "item.png", k_style);
    screen->set_this_as_my_root_widget(dd);
    // A plain controller supplies no items and no selection, so the list is empty and nothing
    // reads as selected.
    EXPECT_EQ(dd->popup_root->count_children(), 0) << "the controller's default: no items";
    EXPECT_EQ(dd->get_selected_rad_btn(0), -1);
    dd->set_bounds(100, 200, 300, 240);
    const int box[4] = {100, 200, 300, 240};
    OGL_draw_context text_only;
    dd->draw(&text_only, box, box);
    EXPECT_TRUE(text_only.layers().empty()) << "the default label is empty";
    screen->set_this_as_my_root_widget(nullptr);
    // The controller's name is still readable, so dropping the tree left the controller itself
    // intact.
    EXPECT_EQ(screen->get_name(), "screen");
    delete screen;
}

TEST_F(dropdowns, DeletesItsProviderOnlyWhenToldItOwnsIt)
{
    for (bool owns : {false, true})
    {
        bool gone = false;
        auto* provider = new choices({"a"}, &gone);
        // Creating and deleting in one statement shows directly whether the destructor freed the
        // provider.
        delete new gui_dropdown(1, "dd.png", provider, nullptr, k_style, owns, "item.png", k_style);
        EXPECT_EQ(gone, owns);
        // When the dropdown does not own the provider, the test frees it itself.
        if (!owns)
            delete provider;
    }
}

} // namespace
