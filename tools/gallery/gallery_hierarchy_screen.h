#pragma once

#include "core/GUI/GUI_widget_controller.h"
#include "core/GUI/gui_hierarchy_editor.h"

#include <memory>
#include <string>
#include <vector>

// The gallery's "hierarchy" screen: the hierarchy editor over a small scene tree of its own, filling the
// window: the tree's rows at the top, the command buttons along the bottom. Main thread only.

// A node of the scene tree: groups hold nodes; items hold none.
struct gallery_scene_node
{
    std::string name;
    int visible = 1;
    bool is_group = false;
    std::vector<std::unique_ptr<gallery_scene_node>> children;
};

// The tree the screen edits: root "scene" holding group "sky" (items "sun", "clouds"), item "terrain" and
// group "objects" (items "tower", "hangar"). New nodes are items named "node 1", "node 2", ...
struct gallery_scene_tree
{
    gallery_scene_tree();
    gallery_scene_node root;
    int made = 0;
};

// Holds the tree, so that it exists before the editor reads it.
struct gallery_scene_tree_holder
{
    gallery_scene_tree scene;
};

class gallery_hierarchy_screen : private gallery_scene_tree_holder, public gui_hierarchy_controller
{
public:
    gallery_hierarchy_screen();
    gallery_scene_tree& tree() { return scene; }
};

// The names of the root's children, in order.
std::vector<std::string> gallery_scene_top_names(const gallery_scene_tree& tree);

// A new controller of the named screen, owned by the caller; null for another name.
gui_widget_controller* gallery_make_hierarchy_screen(const std::string& name);
