/*
 * Exposes a small tree of gallery_scene_node to the hierarchy editor through reflection records
 * and callbacks. Groups and items share one field list (name and visible), but each node is given
 * a record according to its is_group flag. register_scene_types binds the group record to the full
 * set of callbacks and the item record to renaming and visibility only. Every callback receives a
 * node as void* and casts it back with node_of, so each object handed to the editor must be a
 * gallery_scene_node. The screen owns the tree through its first base and hands the editor the
 * root with the group record.
 */
#include "tools/gallery/gallery_hierarchy_screen.h"

#include "tools/gallery/gallery_widgets.h"

#include <cstddef>
#include <utility>

// Both records below share this one field list.
static const fieldinfo_t s_scene_fields[] = {
    {"name", ctype_string, offsetof(gallery_scene_node, name), sizeof(std::string), 0, nullptr, 0, 0, 0, 0},
    {"visible", ctype_xint, offsetof(gallery_scene_node, visible), sizeof(int), 0, nullptr, 0, 1, 0, 0}};
// The two records describe the same struct and differ only in name; group_child_type chooses
// between them.
static const typeinfo_t s_scene_group_info = {
    "gallery_scene_group", sizeof(gallery_scene_node), 2, s_scene_fields, 0, nullptr};
static const typeinfo_t s_scene_item_info = {
    "gallery_scene_item", sizeof(gallery_scene_node), 2, s_scene_fields, 0, nullptr};

static gallery_scene_node& node_of(void* object)
{
    return *static_cast<gallery_scene_node*>(object);
}

static gallery_scene_node* child_of(void* object, int index)
{
    auto& children = node_of(object).children;
    // A negative or past-the-end index gives null, and the callers below check for it.
    if (index < 0 || size_t(index) >= children.size())
        return nullptr;
    return children[size_t(index)].get();
}

static gallery_scene_node* add_node(gallery_scene_node& parent, const std::string& name, bool is_group)
{
    // The parent's vector owns the node. The returned pointer stays valid when the vector grows,
    // since only the unique_ptr moves.
    parent.children.push_back(std::make_unique<gallery_scene_node>());
    gallery_scene_node* node = parent.children.back().get();
    node->name = name;
    node->is_group = is_group;
    return node;
}

gallery_scene_tree::gallery_scene_tree()
{
    root.name = "scene";
    root.is_group = true;
    gallery_scene_node* sky = add_node(root, "sky", true);
    add_node(*sky, "sun", false);
    add_node(*sky, "clouds", false);
    add_node(root, "terrain", false);
    gallery_scene_node* objects = add_node(root, "objects", true);
    add_node(*objects, "tower", false);
    add_node(*objects, "hangar", false);
}

static int group_count(void* obj, void*)
{
    return int(node_of(obj).children.size());
}

static std::string group_child_name(void* obj, int index, void*)
{
    gallery_scene_node* child = child_of(obj, index);
    return child ? child->name : std::string();
}

static void* group_child(void* obj, int index, void*)
{
    return child_of(obj, index);
}

static const typeinfo_t* group_child_type(void* obj, int index, void*)
{
    gallery_scene_node* child = child_of(obj, index);
    if (child == nullptr)
        return nullptr;
    // The record follows the child's is_group flag, so a group gets the group callbacks and an
    // item gets the item callbacks.
    return child->is_group ? &s_scene_group_info : &s_scene_item_info;
}

static std::unique_ptr<gallery_scene_node> copy_node(const gallery_scene_node& node)
{
    auto copy = std::make_unique<gallery_scene_node>();
    // Every level of the copy gets " copy" appended: copying "sky" yields "sky copy" holding "sun
    // copy" and "clouds copy".
    copy->name = node.name + " copy";
    copy->visible = node.visible;
    copy->is_group = node.is_group;
    for (const auto& child : node.children)
        copy->children.push_back(copy_node(*child));
    return copy;
}

// A new item at the end (index = the child count) or a copy of child `index` after the others.
static void* group_add(void* parent, int index, void* ref, int* can_do)
{
    // When can_do is given, this only reports that adding is possible, for any index, and creates
    // nothing.
    if (can_do)
    {
        *can_do = 1;
        return nullptr;
    }
    gallery_scene_node& node = node_of(parent);
    std::unique_ptr<gallery_scene_node> made;
    // A negative index converts to a large size_t, so it also falls to the new-item branch.
    if (size_t(index) < node.children.size())
        made = copy_node(*node.children[size_t(index)]);
    else
    {
        made = std::make_unique<gallery_scene_node>();
        // ref must point to a gallery_scene_tree, whose made counter numbers the new items: the
        // first is "node 1", the next "node 2". Copies leave the counter as it is.
        made->name = "node " + std::to_string(++static_cast<gallery_scene_tree*>(ref)->made);
    }
    // New items and copies alike go to the end, after every existing child.
    node.children.push_back(std::move(made));
    return node.children.back().get();
}

static void group_delete(void* parent, int index, void*, int* can_do)
{
    gallery_scene_node* child = child_of(parent, index);
    // Deletion is offered only for a child that exists.
    if (can_do)
    {
        *can_do = child ? 1 : 0;
        return;
    }
    if (child)
        node_of(parent).children.erase(node_of(parent).children.begin() + index);
}

static void node_rename(void* obj, const std::string& name, void*)
{
    node_of(obj).name = name;
}

static void group_swap(void* parent, int first, int second, void*)
{
    auto& children = node_of(parent).children;
    // Out-of-range indices leave the order unchanged. Swapping the unique_ptrs moves whole
    // subtrees.
    if (first >= 0 && second >= 0 && size_t(first) < children.size() && size_t(second) < children.size())
        std::swap(children[size_t(first)], children[size_t(second)]);
}

static int node_visible(void* obj, void*)
{
    return node_of(obj).visible;
}

static void node_toggle(void* obj, int, void*)
{
    // Any nonzero value becomes 0 and 0 becomes 1, so visible always holds 0 or 1 after a toggle.
    node_of(obj).visible = node_of(obj).visible ? 0 : 1;
}

static void register_scene_types(gui_hierarchy_table_interface* table, void* ref)
{
    gui_hierarchy_cbs group;
    group.get_count = group_count;
    group.get_name = group_child_name;
    group.get_child = group_child;
    group.get_type = group_child_type;
    group.add_child = group_add;
    group.delete_child = group_delete;
    group.set_name = node_rename;
    group.swap_children = group_swap;
    group.get_visible = node_visible;
    group.toggle_visible = node_toggle;
    table->register_type(&s_scene_group_info, group, ref);

    // The item record registers only renaming and visibility, with no count, child, add, delete or
    // swap callbacks.
    gui_hierarchy_cbs item;
    item.set_name = node_rename;
    item.get_visible = node_visible;
    item.toggle_visible = node_toggle;
    table->register_type(&s_scene_item_info, item, ref);
}

gallery_hierarchy_screen::gallery_hierarchy_screen()
    : gui_hierarchy_controller(register_scene_types, &scene, &scene.root, &s_scene_group_info, nullptr, 0,
                               nullptr, UTL_postcard(nullptr, 0, 0), UTL_postcard(nullptr, 0, 0),
                               UTL_postcard(nullptr, 0, 0))
{
    get_root_widget()->add_decorator(new gallery_editor_panel);
}

std::vector<std::string> gallery_scene_top_names(const gallery_scene_tree& tree)
{
    std::vector<std::string> names;
    // For the starting tree this gives "sky", "terrain" and "objects".
    for (const auto& child : tree.root.children)
        names.push_back(child->name);
    return names;
}

gui_widget_controller* gallery_make_hierarchy_screen(const std::string& name)
{
    return name == "hierarchy" ? new gallery_hierarchy_screen() : nullptr;
}
