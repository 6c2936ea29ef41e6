// labels: unit
// The tab view over interface pictures the tests write: tab sizes from the picture and its row count, the
// tab row and the pages' box, the minimum sizes, the page shown and the tab cells drawn for the
// application's int, the titles, clicks that go down and up on tabs, and pages added under repeated ids,
// after `end_tab` or deleted.
#include "core/GUI/GUI_tabview.h"

#include "tests/gui/layout_support.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

const char* const k_tab = "tab_80x48.png";
const box_t k_view = {100, 50, 500, 350};

class tab_view : public widget_images
{
protected:
    // A view over pages with the given ids, titled "page <id>", on a tab picture of width x height (the
    // picture cache keeps one size per name, so every size has its own name).
    void make(int width, int height, int rows, const std::vector<int>& ids)
    {
        const std::string name = "tab_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
        sheet(name, width, height);
        m_view = std::make_unique<gui_tabview>(nullptr, name, rows, &m_selected, nullptr);
        for (size_t k = 0; k < ids.size(); ++k)
        {
            m_view->begin_tab(ids[k], "page " + std::to_string(ids[k]));
            m_pages.push_back(new sized_leaf(m_view.get(), 50 + 40 * int(k), 30 + 10 * int(k)));
            m_view->end_tab();
        }
        lay_out(m_view.get(), k_view);
    }
    // Presses at one point and releases at another, as the dispatcher would: the release only when the
    // press was taken.
    gui_event_result click(float down_x, float down_y, float up_x, float up_y, int button = 0)
    {
        const gui_event_result r = m_view->click_down(down_x, down_y, button, 1);
        if (r == gui_ate_it)
            m_view->click_up(up_x, up_y, button);
        return r;
    }

    int m_selected = 0;
    std::unique_ptr<gui_tabview> m_view;
    std::vector<gui_widget*> m_pages;
};

TEST_F(tab_view, TabsAreOneRowOfThePictureSideBySideAtTheTop)
{
    struct size_case
    {
        int width, height, rows;
    } cases[] = {{80, 48, 2}, {96, 60, 3}, {64, 30, 1}, {70, 40, 0}};
    for (const size_case& c : cases)
    {
        m_pages.clear();
        make(c.width, c.height, c.rows, {1, 2, 3});
        const int tab_h = c.height / std::max(c.rows, 1);
        EXPECT_EQ(m_view->get_tab_width(), c.width);
        EXPECT_EQ(m_view->get_tab_height(), tab_h) << c.rows << " rows";
        for (int j = 0; j < 3; ++j)
        {
            box_t tab;
            m_view->get_tab_bounds(j, tab.data());
            EXPECT_EQ(tab, (box_t{k_view[0] + j * c.width, k_view[3] - tab_h, k_view[0] + (j + 1) * c.width,
                                  k_view[3]}))
                << "tab " << j;
            EXPECT_EQ(box_of(m_pages[size_t(j)]), (box_t{k_view[0], k_view[1], k_view[2], k_view[3] - tab_h}))
                << "every page gets the box under the row";
        }
        // The pages are 50, 90 and 130 wide and 30, 40 and 50 tall.
        int w = 0, h = 0;
        m_view->minimum_width(w);
        m_view->minimum_height(300, h);
        EXPECT_EQ(w, std::max(130, 3 * c.width)) << "the widest page, and no narrower than the tab row";
        EXPECT_EQ(h, 50 + tab_h);
    }
}

TEST_F(tab_view, WithoutPagesItNeedsOnlyTheTabRow)
{
    make(80, 48, 2, {});
    int w = -1, h = -1;
    m_view->minimum_width(w);
    m_view->minimum_height(100, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 24);
}

// The tab cell a recorded draw shows: 1 for the selected row, 0 for the normal one, -1 for neither.
int drawn_row(const std::set<std::array<float, 4>>& drawn, const std::set<std::array<float, 4>> rows[2])
{
    for (int r = 0; r < 2; ++r)
        if (drawn == rows[r])
            return r;
    return -1;
}

TEST_F(tab_view, TheApplicationsIntChoosesThePageAndTheLitTab)
{
    make(80, 48, 2, {4, 9, 2});
    const int cases[] = {9, 4, 2, 7, -1};
    for (int selected : cases)
    {
        m_selected = selected;
        restart_recording();
        m_view->draw(&m_dc, m_view->bounds, m_view->bounds);
        const std::vector<recorded_draw> draws = recorded_draws();
        ASSERT_EQ(draws.size(), 3u) << "one tab picture per page";
        const int ids[] = {4, 9, 2};
        for (int j = 0; j < 3; ++j)
        {
            const bool shown = ids[j] == selected;
            EXPECT_EQ(m_pages[size_t(j)]->opacity, shown ? 1.0f : 0.0f)
                << "page " << ids[j] << " at " << selected;
            box_t tab;
            m_view->get_tab_bounds(j, tab.data());
            const std::set<std::array<float, 4>> rows[2] = {
                layout_points(k_tab, tab[0], tab[1], tab[2], tab[3], 0, 0, 1, 2, pos_stretch, pos_stretch),
                layout_points(k_tab, tab[0], tab[1], tab[2], tab[3], 0, 1, 1, 2, pos_stretch, pos_stretch)};
            EXPECT_EQ(drawn_row(draws[size_t(j)].points(), rows), shown ? 1 : 0) << "tab " << j;
        }
    }
}

TEST_F(tab_view, TitlesAreCentredOnTheirTabsSixPixelsUp)
{
    make(80, 48, 2, {4, 9, 2});
    restart_recording();
    m_view->draw(&m_dc, m_view->bounds, m_view->bounds);
    ASSERT_GE(m_dc.layers().size(), 2u);
    const auto& layer = m_dc.layers()[1];
    ASSERT_EQ(layer.size(), 1u) << "one font and colour";
    const auto& style = layer.begin()->first;
    EXPECT_EQ(style.colour, 68);
    EXPECT_EQ(style.colour2, 68);
    EXPECT_EQ(style.alpha, 1.0f);
    const auto& calls = layer.begin()->second;
    ASSERT_EQ(calls.size(), 3u);
    const char* titles[] = {"page 4", "page 9", "page 2"};
    for (int j = 0; j < 3; ++j)
    {
        box_t tab;
        m_view->get_tab_bounds(j, tab.data());
        EXPECT_EQ(calls[size_t(j)].text, titles[j]);
        EXPECT_EQ(calls[size_t(j)].x, float(tab[0]) + 40.0f);
        EXPECT_EQ(calls[size_t(j)].y, float(tab[1] + 6));
        EXPECT_EQ(calls[size_t(j)].just, 1);
        EXPECT_EQ(calls[size_t(j)].wrap_width, 9999.0f);
    }
}

TEST_F(tab_view, AClickOnATabWritesItsIdOnlyWhenItGoesUpOnTheSameTab)
{
    // Tabs 80 x 24 at x 100-180, 180-260, 260-340 and y 326-350, pages 4, 9 and 2.
    struct click_case
    {
        const char* what;
        float down_x, down_y, up_x, up_y;
        int button;
        bool taken;
        int selected; // afterwards, from 0
    } cases[] = {
        {"middle of the second tab", 220, 338, 220, 338, 0, true, 9},
        {"left edge of the first tab", 100, 326, 100.9f, 350.7f, 0, true, 4},
        {"a shared edge belongs to the earlier tab", 180, 340, 180, 340, 0, true, 4},
        {"released a little off within the third tab", 300, 330, 339, 349, 0, true, 2},
        {"down on one tab, up on another", 140, 338, 220, 338, 0, true, 0},
        {"released below the row", 220, 338, 220, 320, 0, true, 0},
        {"under the tab row", 220, 325, 220, 325, 0, false, 0},
        {"right of the last tab", 341, 338, 341, 338, 0, false, 0},
        {"another button", 220, 338, 220, 338, 1, false, 0},
    };
    make(80, 48, 2, {4, 9, 2});
    for (const click_case& c : cases)
    {
        m_selected = 0;
        EXPECT_EQ(click(c.down_x, c.down_y, c.up_x, c.up_y, c.button), c.taken ? gui_ate_it : gui_pass_it_up)
            << c.what;
        EXPECT_EQ(m_selected, c.selected) << c.what;
    }
}

TEST_F(tab_view, ALaterPageOfTheSameIdReplacesTheEarlierOne)
{
    make(80, 48, 2, {5, 5});
    EXPECT_EQ(m_view->pages.at(5), m_pages[1]);
    m_selected = 5;
    m_view->draw(&m_dc, m_view->bounds, m_view->bounds);
    EXPECT_EQ(m_pages[0]->opacity, 0.0f) << "the replaced page can no longer show";
    EXPECT_EQ(m_pages[1]->opacity, 1.0f);
    // Its tab still takes clicks, but no id names its page any more: nothing is written.
    m_selected = 3;
    EXPECT_EQ(click(120, 338, 120, 338), gui_ate_it);
    EXPECT_EQ(m_selected, 3);
    EXPECT_EQ(click(200, 338, 200, 338), gui_ate_it);
    EXPECT_EQ(m_selected, 5);
}

TEST_F(tab_view, APageAddedWithoutBeginTabCarriesIdMinusOne)
{
    make(80, 48, 2, {3});
    gui_widget* stray = new sized_leaf(m_view.get(), 10, 10);
    EXPECT_EQ(m_view->pages.at(-1), stray);
    EXPECT_EQ(m_view->titles.at(stray), "OMG BEGIN_TAB NEVER CALLED!!");
    m_selected = 3;
    EXPECT_EQ(click(100 + 80 + 5, 340, 100 + 80 + 5, 340), gui_ate_it);
    EXPECT_EQ(m_selected, -1);

    // Before any `begin_tab` a page carries id -1 too, with no title.
    gui_tabview fresh(nullptr, "tab_80x48.png", 2, &m_selected, nullptr);
    gui_widget* first = new sized_leaf(&fresh, 10, 10);
    EXPECT_EQ(fresh.pages.at(-1), first);
    EXPECT_EQ(fresh.titles.at(first), "");
}

TEST_F(tab_view, ADeletedPageIsForgottenAndHidesNothingLater)
{
    make(80, 48, 2, {1, 2});
    delete m_pages[0];
    EXPECT_EQ(m_view->pages.count(1), 0u);
    EXPECT_EQ(m_view->titles.count(m_pages[0]), 0u);
    ASSERT_EQ(m_view->count_children(), 1);
    // The remaining page moved into the first tab.
    m_selected = 0;
    EXPECT_EQ(click(120, 338, 120, 338), gui_ate_it);
    EXPECT_EQ(m_selected, 2);
}

TEST_F(tab_view, WithoutTheApplicationsIntNoPageShowsAndClicksWriteNothing)
{
    sheet(k_tab, 80, 48);
    gui_tabview view(nullptr, k_tab, 2, nullptr, nullptr);
    view.begin_tab(1, "one");
    gui_widget* page = new sized_leaf(&view, 10, 10);
    lay_out(&view, k_view);
    view.draw(&m_dc, view.bounds, view.bounds);
    EXPECT_EQ(page->opacity, 0.0f);
    EXPECT_EQ(view.click_down(120, 338, 0, 1), gui_ate_it);
    view.click_up(120, 338, 0); // nothing to write to
}

} // namespace
