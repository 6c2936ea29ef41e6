// The layout pass of the toolkit's containers on a 10,000-leaf tree of nested columns, rows, packers and
// grids (ten children each, four levels): the full layout of a freshly built tree (every minimum measured,
// every box placed) and the pass after one leaf changed its minimum size. Prints the median of the runs.
// build/bin/gui_layout_bench [runs]
#include "core/GUI/GUI_grid.h"
#include "core/GUI/GUI_packer.h"
#include "core/GUI/GUI_row_col.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

class bench_leaf : public gui_widget
{
public:
    bench_leaf(gui_widget* owner, int w, int h) : gui_widget(owner, gui_flag_none), m_w(w), m_h(h) {}
    void minimum_width(int& out) override { out = m_w; }
    void minimum_height(int, int& out) override { out = m_h; }
    void grow(int dw)
    {
        m_w += dw;
        inval_repack(gui_repack_min_w | gui_repack_min_h);
    }

private:
    int m_w;
    int m_h;
};

const int k_fanout = 10;
const int k_levels = 4;

gui_widget* make_container(int level, gui_widget* owner)
{
    switch (level % 4)
    {
    case 0:
        return new gui_row_col(owner, gui_vertical, gui_row_col::fill_from_minimum, gui_row_col::align_h_fill,
                               gui_row_col::align_top, "column");
    case 1:
    {
        auto* row = new gui_row_col(owner, gui_horizontal, gui_row_col::fill_from_minimum,
                                    gui_row_col::align_left, gui_row_col::align_v_fill, "row");
        row->default_ratio = 1;
        row->set_padding(2);
        return row;
    }
    case 2:
        return new gui_packer("", bkgnd_stretch_h, owner, "packer");
    default:
        return new gui_grid(owner, 4);
    }
}

void fill(gui_widget* node, int level, std::vector<bench_leaf*>& leaves)
{
    for (int i = 0; i < k_fanout; ++i)
    {
        if (level + 1 == k_levels)
        {
            leaves.push_back(new bench_leaf(node, 8 + i, 6 + i % 3));
            continue;
        }
        if (auto* packer = dynamic_cast<gui_packer*>(node))
            packer->set_cur_pack_position(gui_packer::side_t(i % 4));
        fill(make_container(level + 1, node), level + 1, leaves);
    }
}

double elapsed_ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void lay_out(gui_widget* root)
{
    int w = 0, h = 0;
    root->get_minimum_width(w);
    root->get_minimum_height(w, h);
    const int box[4] = {0, 0, std::max(w, 1920), std::max(h, 1080)};
    gui_repack_recursive(root, box, box);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<double> full, one_leaf;
    size_t leaf_count = 0;
    for (int run = 0; run < runs; ++run)
    {
        std::vector<bench_leaf*> leaves;
        std::unique_ptr<gui_widget> root(make_container(0, nullptr));
        fill(root.get(), 0, leaves);
        leaf_count = leaves.size();

        auto start = std::chrono::steady_clock::now();
        lay_out(root.get());
        full.push_back(elapsed_ms(start));

        // Passes until nothing is marked, so that the timed pass sees only the one change.
        for (int settle = 0; settle < 3 && root->repack_bits != 0; ++settle)
            lay_out(root.get());
        bench_leaf* changed = leaves[leaves.size() / 2 + size_t(run)];
        start = std::chrono::steady_clock::now();
        changed->grow(1);
        lay_out(root.get());
        one_leaf.push_back(elapsed_ms(start));
    }
    std::printf("leaves: %zu, runs: %d\n", leaf_count, runs);
    std::printf("full layout (measure and place): %.3f ms median\n", median(full));
    std::printf("layout after one leaf changed:   %.4f ms median\n", median(one_leaf));
    return 0;
}
