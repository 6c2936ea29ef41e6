#pragma once

// Interface pictures of chosen sizes for widget tests: a private application folder whose interface folder
// holds plain PNGs the test writes, a GL state record over the render layer tests' stub GL (pictures load
// into textures), a draw context that records what widgets draw, and an empty picture cache afterwards. A
// widget then measures against exactly the sizes the test chose.
#include "core/GUI/GUI_utils.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/TEX/tman.h"
#include "tests/gui/interface_image_folder.h"

#include <array>
#include <set>
#include <string>
#include <vector>

class widget_images : public interface_image_folder
{
protected:
    widget_images() : interface_image_folder("gui_widgets") {}

    // A plain grey picture of width x height pixels in the interface folder.
    void sheet(const std::string& name, int width, int height) { plain_picture(name, width, height); }

    // The theme's scroll buttons, bars, thumbs and corner, 16 x 16 each.
    void scroll_sheets()
    {
        const gui_theme& t = g_pln_theme;
        for (const char* name : {t.scroll_btn_v, t.scroll_btn_h, t.scrollbar_v, t.scrollbar_h,
                                 t.scrollbar_thumb_v, t.scrollbar_thumb_h, t.scrollbar_corner})
            sheet(name, 16, 16);
    }

    // Forgets what was recorded so far.
    void restart_recording()
    {
        m_dc.kill();
        m_dc.init(4096 * 16, 4096 * 4);
    }
    // One recorded draw: the texture bound for it and its vertices (x, y, s, t) in drawing order.
    struct recorded_draw
    {
        TEX_obj* texture = nullptr;
        std::vector<std::array<float, 4>> vertices;
        std::set<std::array<float, 4>> points() const { return {vertices.begin(), vertices.end()}; }
    };
    std::vector<recorded_draw> recorded_draws() const
    {
        std::vector<recorded_draw> out;
        TEX_obj* texture = nullptr;
        const float* v = m_dc.vertex_stream()->client_memory();
        const unsigned* ix = m_dc.index_stream()->client_memory();
        for (const auto& cmd : m_dc.commands())
        {
            if (cmd.kind == OGL_draw_context::CMD_TEXTURE)
                texture = cmd.texture;
            if (cmd.kind != OGL_draw_context::CMD_DRAW_ARRAYS &&
                cmd.kind != OGL_draw_context::CMD_DRAW_ELEMENTS)
                continue;
            recorded_draw draw;
            draw.texture = texture;
            for (int k = 0; k < cmd.draw.count; ++k)
            {
                const unsigned at = cmd.kind == OGL_draw_context::CMD_DRAW_ARRAYS
                                        ? unsigned(cmd.draw.first + k)
                                        : ix[cmd.draw.first + k];
                draw.vertices.push_back({v[4 * at], v[4 * at + 1], v[4 * at + 2], v[4 * at + 3]});
            }
            out.push_back(draw);
        }
        return out;
    }
    // The 16 grid points of a nine-slice layout of the cell, as a recorded draw of it holds them.
    static std::set<std::array<float, 4>> layout_points(const std::string& name, int left, int bottom,
                                                        int right, int top, int col, int row, int cols,
                                                        int rows, pos_t h, pos_t v)
    {
        gui_image_layout layout;
        std::set<std::array<float, 4>> out;
        if (!gui_layout_resource(name, left, bottom, right, top, col, row, cols, rows, h, v, false, layout))
            return out;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                out.insert({layout.x[i], layout.y[j], layout.s[i], layout.t[j]});
        return out;
    }
};
