#pragma once

// A table bench: a grid content whose cells a test sets and which logs every call the table makes on it,
// and a fixture over the interface-picture folder (stub GL, a recording draw context, the built-in fonts)
// that writes the table's pictures at chosen sizes, sets a known screen size and records what is drawn.
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_popup.h"
#include "core/GUI/pnl_table.h"
#include "core/OGL/OGL_record.h"
#include "core/types/hl_wins.h"
#include "external/WIN/WIN_keys.h"
#include "tests/gui/widget_images.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Cells stored by (column, row); every call of the table is logged.
class grid_content : public pnl_table_content
{
public:
    grid_content(int columns, int rows) : m_columns(columns), m_rows(rows), cells(size_t(columns * rows)) {}

    // With `same_every_row` every row shows the cells of row 0 (a long table without a long store).
    pnl_cell_content& at(int column, int row)
    {
        return cells[size_t((same_every_row ? 0 : row) * m_columns + column)];
    }
    // Changes the grid's size; every cell becomes the empty kind.
    void resize(int columns, int rows)
    {
        m_columns = columns;
        m_rows = rows;
        cells.assign(size_t(columns * rows), pnl_cell_content());
        notify_row_col_count_changed();
    }

    int get_num_columns() override { return m_columns; }
    int get_num_rows() override { return m_rows; }
    void get_nth_cell(int column, int row, pnl_cell_content& cell) override
    {
        ++cell_reads;
        read_cells.push_back({column, row});
        if (column >= 0 && column < m_columns && row >= 0 && row < m_rows)
            cell = at(column, row);
    }
    void set_nth_cell(int column, int row, pnl_cell_content const& cell) override
    {
        stored.push_back({{column, row}, cell});
        if (column >= 0 && column < m_columns && row >= 0 && row < m_rows)
            at(column, row) = cell;
        if (on_store)
            on_store();
    }
    void select_cell(int column, int row) override { selected.push_back({column, row}); }
    void double_click_cell(int column, int row) override { double_clicked.push_back({column, row}); }
    void disclose_cell(int column, int row) override { disclosed.push_back({column, row}); }
    std::string get_nth_header(int column) override { return "column " + std::to_string(column); }
    int can_drag_to(int row) override
    {
        asked_gaps.push_back(row);
        return row != refused_gap;
    }
    void do_drag_to(int row) override { dropped_at.push_back(row); }
    int external_drag(int, int, float, float, float*, int) override { return handles_drags; }

    int m_columns;
    int m_rows;
    bool same_every_row = false;
    std::vector<pnl_cell_content> cells;
    int cell_reads = 0;
    std::vector<std::pair<int, int>> read_cells;
    std::vector<std::pair<std::pair<int, int>, pnl_cell_content>> stored;
    std::vector<std::pair<int, int>> selected;
    std::vector<std::pair<int, int>> double_clicked;
    std::vector<std::pair<int, int>> disclosed;
    std::vector<int> asked_gaps;
    std::vector<int> dropped_at;
    int refused_gap = -1;
    int handles_drags = 0;
    std::function<void()> on_store;
};

inline pnl_cell_content make_cell(int type, int can_edit, int can_select = 0, int can_drag = 0)
{
    pnl_cell_content cell;
    cell.type = type;
    cell.can_edit = can_edit;
    cell.can_select = can_select;
    cell.can_drag = can_drag;
    return cell;
}

// Buffer storage the stub GL maps, so that the fonts' quad stream has somewhere to write its glyphs.
inline std::map<GLenum, std::vector<char>>& table_bench_storage()
{
    static std::map<GLenum, std::vector<char>> storage;
    return storage;
}
inline void GLAPIENTRY table_bench_buffer_data(GLenum target, GLsizeiptr size, const void*, GLenum)
{
    table_bench_storage()[target].assign(size_t(size), 0);
}
inline void* GLAPIENTRY table_bench_map_buffer(GLenum target, GLenum)
{
    return table_bench_storage()[target].data();
}

class table_bench : public widget_images
{
protected:
    static constexpr int k_disclose_w = 16; // "disclose.png": 2 x 2 cells of 8 x 8
    static constexpr int k_screen_w = 800;
    static constexpr int k_screen_h = 600;

    void SetUp() override
    {
        widget_images::SetUp();
        m_saved_buffer_data = glExt.glBufferData;
        m_saved_map_buffer = glExt.glMapBuffer;
        glExt.glBufferData = table_bench_buffer_data;
        glExt.glMapBuffer = table_bench_map_buffer;
        sheet("palette.png", 16, 64);
        sheet("fill_box.png", 12, 24);
        sheet("disclose.png", k_disclose_w, 16);
        for (const char* name : {"option_button.png", "show_hide.png", "lock.png", "link.png"})
            sheet(name, 16, 32);
        sheet("push.png", 16, 64);
        sheet("pop_list_surface.png", 36, 36);
        m_saved_w = wins.scr_w;
        m_saved_h = wins.scr_h;
        wins.scr_w = k_screen_w;
        wins.scr_h = k_screen_h;
        gui_event_dispatcher::reset_state();
        WIN_process_modifier_keys().linkey_shft = 0;
        OGL_set_draw_recorder([this](const draw_record& r) { records.push_back(r); }, DRAW_RECORD_TOP);
    }
    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        WIN_process_modifier_keys().linkey_shft = 0;
        gui_event_dispatcher::reset_state();
        wins.scr_w = m_saved_w;
        wins.scr_h = m_saved_h;
        widget_images::TearDown();
        glExt.glBufferData = m_saved_buffer_data;
        glExt.glMapBuffer = m_saved_map_buffer;
    }

    // Draws the table whole (its box is also the visible box).
    void draw_table(pnl_table& table)
    {
        int box[4];
        table.get_bounds(box);
        draw_table(table, box);
    }
    void draw_table(pnl_table& table, const int* visible)
    {
        int box[4];
        table.get_bounds(box);
        m_dc.start_using_ctx();
        table.draw(&m_dc, box, visible);
        m_dc.stop_using_ctx();
    }
    std::vector<draw_record> records_of(draw_kind kind) const
    {
        std::vector<draw_record> out;
        for (const draw_record& r : records)
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }

    // The textured draws that reached the stub GL since the last call: the bound texture's GL name and the
    // vertices (x, y, s, t) read back through the recorded index addresses. Valid for draws of the last
    // flushes only, whose streams have not been written over since.
    struct replayed_draw
    {
        unsigned texture = 0;
        std::set<std::array<float, 4>> points;
    };
    std::vector<replayed_draw> replayed_draws()
    {
        std::vector<replayed_draw> out;
        unsigned texture = 0;
        const float* v = m_dc.vertex_stream()->client_memory();
        for (const gl_call& call : m_recorder.take())
        {
            if (call.name == "glBindTexture")
                texture = unsigned(call.args[1]);
            if (call.name != "glDrawElements" || GLenum(call.args[2]) != GL_UNSIGNED_INT)
                continue;
            const auto* ix = reinterpret_cast<const unsigned*>(uintptr_t(call.args[3]));
            replayed_draw draw;
            draw.texture = texture;
            for (int k = 0; k < int(call.args[1]); ++k)
            {
                const unsigned at = ix[k];
                draw.points.insert({v[4 * at], v[4 * at + 1], v[4 * at + 2], v[4 * at + 3]});
            }
            out.push_back(draw);
        }
        return out;
    }
    // Whether one of the draws shows the picture's cell with exactly the layout given.
    static bool drew(const std::vector<replayed_draw>& draws, const std::string& image,
                     const std::set<std::array<float, 4>>& points)
    {
        const unsigned name = gui_get_resource_tex_obj(image)->gl_name;
        for (const replayed_draw& d : draws)
            if (d.texture == name && d.points == points)
                return true;
        return false;
    }

    std::vector<draw_record> records;

private:
    int m_saved_w = 0;
    int m_saved_h = 0;
    PFNGLBUFFERDATAPROC m_saved_buffer_data = nullptr;
    PFNGLMAPBUFFERPROC m_saved_map_buffer = nullptr;
};
