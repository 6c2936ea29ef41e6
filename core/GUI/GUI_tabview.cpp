/*
 * Stacks pages under a row of tabs and shows the page whose id the application keeps in
 * `*selected`. `begin_tab` stores an id and title that `child_added` then binds to the next child,
 * filling `pages` (id to page) and `titles` (page to title). Tab j belongs to the j-th child. Its
 * box comes from `get_tab_bounds`, which both click handling and drawing use, so what is hit is
 * what is drawn. Clicking is two steps: `click_down` records the tab, and `click_up` writes that
 * tab's page id to `*selected` only if the release is on the same tab. Each `draw` then reads the
 * selection again and sets every page's opacity.
 */
#include "core/GUI/GUI_tabview.h"

#include "core/GUI/GUI_utils.h"
#include "core/OGL/OGL_draw_context.h"

#include <algorithm>

// Colour-table entry of the tab titles.
static const int TAB_TITLE_COLOUR = 68;
// The title's baseline above the bottom of its tab.
static const int TAB_TITLE_RISE = 6;
static const just_t TAB_TITLE_CENTRED = 1;

gui_tabview::gui_tabview(gui_widget* owner, const std::string& image, int rows, int* selected_id,
                         OGL_font* title_font)
    : gui_widget(owner, gui_flag_none), font(title_font), tab_image(image), image_rows(rows),
      selected(selected_id)
{
}

gui_tabview::~gui_tabview() = default;

void gui_tabview::begin_tab(int tab_id, const std::string& title)
{
    current_id = tab_id;
    current_title = title;
}

void gui_tabview::end_tab()
{
    current_id = -1;
    current_title = "OMG BEGIN_TAB NEVER CALLED!!";
}

int gui_tabview::get_tab_width() const
{
    return gui_resource_x(tab_image);
}

int gui_tabview::get_tab_height() const
{
    // The image holds `image_rows` tab states stacked vertically, so a 96-pixel image with 2 rows
    // gives 48-pixel tabs.
    return gui_resource_y(tab_image) / std::max(image_rows, 1);
}

void gui_tabview::get_tab_bounds(int index, int* out) const
{
    const int w = get_tab_width();
    out[0] = bounds[0] + index * w;
    // The tab row sits at the top edge, so a tab's bottom is one tab height below `bounds[3]`.
    out[1] = bounds[3] - get_tab_height();
    out[2] = bounds[0] + (index + 1) * w;
    out[3] = bounds[3];
}

bool gui_tabview::tab_contains(int index, float x, float y) const
{
    int tab[4];
    get_tab_bounds(index, tab);
    const int ix = int(x), iy = int(y);
    // Both edges count, so with 80-pixel tabs from x = 0, x = 80 lies in tab 0 and in tab 1.
    // `tab_at` returns the first one, tab 0.
    return ix >= tab[0] && ix <= tab[2] && iy >= tab[1] && iy <= tab[3];
}

int gui_tabview::tab_at(float x, float y) const
{
    for (int j = 0; j < count_children(); ++j)
        if (tab_contains(j, x, y))
            return j;
    return -1;
}

void gui_tabview::child_added(gui_widget* child)
{
    // A second page added under the same id replaces the first in `pages`. The old page keeps its
    // title but no id names it any more.
    pages[current_id] = child;
    titles[child] = current_title;
}

// Forgetting the page keeps a later page, made where the dead one lay, from inheriting its id.
void gui_tabview::child_removed(gui_widget* child)
{
    titles.erase(child);
    for (auto it = pages.begin(); it != pages.end();)
        it = it->second == child ? pages.erase(it) : std::next(it);
}

void gui_tabview::repack()
{
    // Every page gets the full width and the height below the tab row.
    const int top = bounds[3] - get_tab_height();
    for (gui_widget* page : children)
        page->set_bounds(bounds[0], bounds[1], bounds[2], top);
}

void gui_tabview::minimum_width(int& out)
{
    // Three 80-pixel tabs make the width at least 240, even when every page is narrower.
    out = count_children() * get_tab_width();
    for (gui_widget* page : children)
    {
        int w = 0;
        page->get_minimum_width(w);
        out = std::max(out, w);
    }
}

void gui_tabview::minimum_height(int width, int& out)
{
    int tallest = 0;
    for (gui_widget* page : children)
    {
        int h = 0;
        page->get_minimum_height(width, h);
        tallest = std::max(tallest, h);
    }
    out = tallest + get_tab_height();
}

gui_event_result gui_tabview::click_down(float x, float y, int button, int)
{
    if (button != 0)
        return gui_pass_it_up;
    const int tab = tab_at(x, y);
    if (tab < 0)
        return gui_pass_it_up;
    pressed_tab = tab;
    return gui_ate_it;
}

void gui_tabview::click_up(float x, float y, int)
{
    // A release on another tab or off the row writes nothing. The same happens with no selection
    // target or with a remembered tab past the last child.
    if (selected == nullptr || pressed_tab >= count_children() || !tab_contains(pressed_tab, x, y))
        return;
    const gui_widget* page = get_nth_child(pressed_tab);
    // `pages` is ordered by id, so the lowest id bound to the page wins.
    for (const auto& entry : pages)
        if (entry.second == page)
        {
            *selected = entry.first;
            return;
        }
}

void gui_tabview::click_cancel(int) {}

gui_widget* gui_tabview::selected_page()
{
    return selected == nullptr ? nullptr : pages[*selected];
}

void gui_tabview::draw(OGL_draw_context* ctx, int const*, int const*)
{
    const gui_widget* shown = selected_page();
    // Hidden pages stay children and keep their layout; only their opacity hides them.
    for (gui_widget* page : children)
        page->set_opacity(page == shown ? 1.0f : 0.0f);
    const int w = get_tab_width();
    for (int j = 0; j < count_children(); ++j)
    {
        gui_widget* page = get_nth_child(j);
        int tab[4];
        get_tab_bounds(j, tab);
        // Row 1 of the image is drawn for the shown page's tab and row 0 for the others.
        gui_plot_resource(ctx, tab_image, tab[0], tab[1], tab[2], tab[3], 0, page == shown ? 1 : 0, 1,
                          image_rows, pos_stretch, pos_stretch, false);
        const auto title = titles.find(page);
        // A page with no title entry gets its tab image but no text.
        if (title == titles.end())
            continue;
        // The title is centred on the tab's horizontal middle, `TAB_TITLE_RISE` pixels above its
        // bottom.
        const float x = float(double(tab[0]) + double(w) * 0.5);
        ctx->draw_string(1, font, TAB_TITLE_COLOUR, TAB_TITLE_COLOUR, x, float(tab[1] + TAB_TITLE_RISE),
                         title->second.data(), title->second.data() + title->second.size(), 0, 9999,
                         TAB_TITLE_CENTRED, 1.0f);
    }
}
