/*
 * Describes the sample record to the reflection tables, fills the property table with its rows,
 * and drives the sample tree through hierarchy callbacks. Field tables name each member by offset
 * and size, and the type infos point at them. sample_part_describe refers to fields by those
 * names. sample_tree_register hands the table plain functions that get the node as the object
 * pointer and the sample_tree as the reference. The callbacks change the tree in place and record
 * what they saw in the tree for the tests to check.
 */
#include "tests/gui/data_editor_samples_fixture.h"

#include <cstddef>
#include <cstdio>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

static const fieldinfo_t s_offset_fields[] = {
    {"x", ctype_xflt, offsetof(sample_offset, x), sizeof(xflt), 0, nullptr, 0, 0, -100.0f, 100.0f},
    {"y", ctype_xflt, offsetof(sample_offset, y), sizeof(xflt), 0, nullptr, 0, 0, -100.0f, 100.0f}};
const typeinfo_t g_sample_offset_info = {"sample_offset", sizeof(sample_offset), 2, s_offset_fields, 0,
                                         nullptr};

// Values skip numbers, so a value is not a position: gloss is 4 but the third entry.
static const enuminfo_t s_finish_values[] = {
    {"matte", 0}, {"semi-gloss", 1}, {"gloss", 4}, {"high-gloss-wet", 9}};
const typeinfo_t g_sample_finish_info = {"finish_t", 4, 0, nullptr, 4, s_finish_values};

// The 0, 99 of count and the 0.0f, 500.0f of weight are the same bounds sample_part_describe gives
// those rows, so keep them in step.
static const fieldinfo_t s_part_fields[] = {
    {"shown", ctype_xint, offsetof(sample_part, shown), sizeof(xint), 0, nullptr, 0, 1, 0, 0},
    {"enabled", ctype_xint, offsetof(sample_part, enabled), sizeof(xint), 0, nullptr, 0, 1, 0, 0},
    {"count", ctype_xint, offsetof(sample_part, count), sizeof(xint), 0, nullptr, 0, 99, 0, 0},
    {"weight", ctype_xflt, offsetof(sample_part, weight), sizeof(xflt), 0, nullptr, 0, 0, 0.0f, 500.0f},
    {"label", ctype_string, offsetof(sample_part, label), sizeof(std::string), 0, nullptr, 0, 0, 0, 0},
    {"finish", ctype_named, offsetof(sample_part, finish), sizeof(xint), 0, &g_sample_finish_info, 0, 0, 0,
     0},
    {"slot", ctype_xint, offsetof(sample_part, slot), sizeof(xint), 0, nullptr, 0, 0, 0, 0},
    {"skin", 6, offsetof(sample_part, skin), sizeof(TEX_field), 0, nullptr, 0, 0, 0, 0},
    {"offset", ctype_struct, offsetof(sample_part, offset), sizeof(sample_offset), 0, &g_sample_offset_info,
     0, 0, 0, 0}};
const typeinfo_t g_sample_part_info = {"sample_part", sizeof(sample_part), 9, s_part_fields, 0, nullptr};

// For seed 3 this gives count 13, weight 4.25, label "part 3", skin "skins/part3.png" and offset
// {3.5, -2}. Finish 4 is "gloss" and slot 20 is "tail" in sample_slots.
sample_part sample_part_make(int seed)
{
    sample_part part;
    part.shown = 1;
    part.enabled = 1;
    part.count = 10 + seed;
    part.weight = 1.25f + static_cast<float>(seed);
    part.label = "part " + std::to_string(seed);
    part.finish = 4;
    part.slot = 20;
    part.skin.path = "skins/part" + std::to_string(seed) + ".png";
    part.offset = {0.5f + static_cast<float>(seed), -2.0f};
    return part;
}

void sample_part_describe(gui_property_table_interface* spec)
{
    // Rows are looked up by the field names of g_sample_part_info, so each name here must match an
    // entry of s_part_fields.
    spec->begin_spec(&g_sample_part_info);
    spec->add_visible_prop("Shown", "shown");
    spec->add_bool_prop("Enabled", "enabled");
    spec->begin_group("Size", 1);
    spec->add_int_prop("Count", "count", 0, 99);
    spec->add_float_prop("Weight", "weight", 0.0f, 500.0f, 2);
    spec->end_group();
    spec->add_string_prop("Label", "label");
    spec->add_enum_prop("Finish", "finish");
    spec->add_dynamic_enum_prop("Slot", "slot", sample_slots_fill, nullptr);
    spec->add_texture_prop("Skin", "skin", 0);
    spec->begin_group("Place", 0);
    spec->add_custom_prop("Offset", "offset");
    // Follows the custom row it serves, inside the closed "Place" group.
    spec->set_summary(sample_offset_summary, sample_offset_parse, nullptr);
    spec->end_group();
    spec->end_spec();
}

std::vector<std::pair<int, std::string>>& sample_slots()
{
    // A function-local static outlives each test, so a test that changes the list changes it for
    // every later test in the run.
    static std::vector<std::pair<int, std::string>> s_slots = {{10, "left-wing"}, {20, "tail"}, {30, "nose"}};
    return s_slots;
}

void sample_slots_fill(std::vector<std::pair<int, std::string>>& items, void*)
{
    // Copies the whole list on each call, so an edit to sample_slots shows at the next fill.
    items = sample_slots();
}

std::string sample_offset_summary(void const* field, void*)
{
    const auto* offset = static_cast<sample_offset const*>(field);
    char text[64];
    // %g drops trailing zeros: {3.5, -2} gives "3.5,-2".
    std::snprintf(text, sizeof(text), "%g,%g", static_cast<double>(offset->x),
                  static_cast<double>(offset->y));
    return text;
}

bool sample_offset_parse(void* field, void*, std::string const& text)
{
    float x = 0.0f;
    float y = 0.0f;
    int used = 0;
    // %n stores how many characters the two numbers used and does not count toward the return
    // value. "1,2" passes with used 3. "1,2x" reads two numbers, but used 3 differs from its size
    // 4, so it fails. "1" converts only one number. The field is written only after a full match.
    if (std::sscanf(text.c_str(), "%f,%f%n", &x, &y, &used) != 2 || static_cast<size_t>(used) != text.size())
        return false;
    auto* offset = static_cast<sample_offset*>(field);
    offset->x = x;
    offset->y = y;
    return true;
}

int sample_part_list_count(void* data, void*)
{
    return static_cast<int>(static_cast<sample_part_list*>(data)->parts.size());
}

void* sample_part_list_index(void* data, int index, void*)
{
    auto* list = static_cast<sample_part_list*>(data);
    // An index outside the array gives null rather than a pointer.
    if (index < 0 || static_cast<size_t>(index) >= list->parts.size())
        return nullptr;
    return &list->parts[static_cast<size_t>(index)];
}

static const fieldinfo_t s_node_fields[] = {
    {"name", ctype_string, offsetof(sample_node, name), sizeof(std::string), 0, nullptr, 0, 0, 0, 0},
    {"visible", ctype_xint, offsetof(sample_node, visible), sizeof(int), 0, nullptr, 0, 1, 0, 0}};
// Both node types share one field table and size; group_child_type tells them apart only by which
// type info it returns.
const typeinfo_t g_sample_group_info = {"sample_group", sizeof(sample_node), 2, s_node_fields, 0, nullptr};
const typeinfo_t g_sample_item_info = {"sample_item", sizeof(sample_node), 2, s_node_fields, 0, nullptr};

static sample_node& node_of(void* object)
{
    return *static_cast<sample_node*>(object);
}

static sample_tree& tree_of(void* ref)
{
    return *static_cast<sample_tree*>(ref);
}

// Every child callback goes through this bounds check, so a bad index yields null instead of
// reading past the vector.
static sample_node* child_of(void* object, int index)
{
    auto& children = node_of(object).children;
    if (index < 0 || static_cast<size_t>(index) >= children.size())
        return nullptr;
    return children[static_cast<size_t>(index)].get();
}

static int group_count(void* obj, void*)
{
    return static_cast<int>(node_of(obj).children.size());
}

static std::string group_child_name(void* obj, int index, void*)
{
    sample_node* child = child_of(obj, index);
    return child != nullptr ? child->name : std::string();
}

static void* group_child(void* obj, int index, void*)
{
    return child_of(obj, index);
}

static const typeinfo_t* group_child_type(void* obj, int index, void*)
{
    sample_node* child = child_of(obj, index);
    if (child == nullptr)
        return nullptr;
    return child->is_group ? &g_sample_group_info : &g_sample_item_info;
}

// Deep copy: each node below gets " copy" added too. locked is not copied, so a copy of "ground"
// can be deleted.
static std::unique_ptr<sample_node> copy_node(sample_node const& node)
{
    auto copy = std::make_unique<sample_node>();
    copy->name = node.name + " copy";
    copy->visible = node.visible;
    copy->is_group = node.is_group;
    for (auto const& child : node.children)
        copy->children.push_back(copy_node(*child));
    return copy;
}

// Adds an item (index = the child count) or a copy of child `index`.
static void* group_add(void* parent, int index, void* ref, int* can_do)
{
    sample_tree& tree = tree_of(ref);
    sample_node& node = node_of(parent);
    // A non-null can_do makes this a query that answers from adds_allowed and changes nothing.
    if (can_do != nullptr)
    {
        *can_do = tree.adds_allowed ? 1 : 0;
        return nullptr;
    }
    std::unique_ptr<sample_node> made;
    if (static_cast<size_t>(index) < node.children.size())
        made = copy_node(*node.children[static_cast<size_t>(index)]);
    else
    {
        made = std::make_unique<sample_node>();
        // The counter is bumped first, so the first new item is "new 1". A new node is an item,
        // because is_group defaults to false.
        made->name = "new " + std::to_string(++tree.made);
    }
    // Taken before the move, which empties made.
    sample_node* result = made.get();
    // A duplicate goes to the front or the end, not next to the child it copies.
    node.children.insert(tree.new_children_first ? node.children.begin() : node.children.end(),
                         std::move(made));
    return result;
}

static void group_delete(void* parent, int index, void*, int* can_do)
{
    sample_node* child = child_of(parent, index);
    if (can_do != nullptr)
    {
        *can_do = child != nullptr && !child->locked ? 1 : 0;
        return;
    }
    if (child != nullptr)
        node_of(parent).children.erase(node_of(parent).children.begin() + index);
}

static void node_rename(void* obj, const std::string& name, void*)
{
    node_of(obj).name = name;
}

static void group_swap(void* parent, int first, int second, void*)
{
    auto& children = node_of(parent).children;
    if (first >= 0 && second >= 0 && static_cast<size_t>(second) < children.size())
        std::swap(children[static_cast<size_t>(first)], children[static_cast<size_t>(second)]);
}

static int node_visible(void* obj, void*)
{
    return node_of(obj).visible;
}

static void node_toggle(void* obj, int option_key, void* ref)
{
    tree_of(ref).last_option_key = option_key;
    // Any nonzero visibility turns to 0, and 0 turns to 1.
    node_of(obj).visible = node_of(obj).visible != 0 ? 0 : 1;
}

void sample_tree_register(gui_hierarchy_table_interface* table, void* tree)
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
    table->register_type(&g_sample_group_info, group, tree);

    // The item type sets only renaming and visibility; its child callbacks stay as
    // gui_hierarchy_cbs default-constructs them. Both types carry the same tree as their
    // reference.
    gui_hierarchy_cbs item;
    item.set_name = node_rename;
    item.get_visible = node_visible;
    item.toggle_visible = node_toggle;
    table->register_type(&g_sample_item_info, item, tree);
}

static sample_node* add_node(sample_node& parent, std::string const& name, bool is_group)
{
    parent.children.push_back(std::make_unique<sample_node>());
    // The node lives on the heap behind its unique_ptr, so this pointer stays valid when later
    // children are pushed.
    sample_node* node = parent.children.back().get();
    node->name = name;
    node->is_group = is_group;
    return node;
}

void sample_tree_fill(sample_tree& tree)
{
    // Assigning a fresh node drops any earlier children. made, new_children_first, adds_allowed
    // and last_option_key keep their values.
    tree.root = sample_node();
    tree.root.name = "scene";
    tree.root.is_group = true;
    sample_node* lights = add_node(tree.root, "lights", true);
    add_node(*lights, "sun", false);
    add_node(*lights, "moon", false);
    add_node(tree.root, "ground", false)->locked = true;
    sample_node* props = add_node(tree.root, "props", true);
    for (const char* name : {"crate", "barrel", "fence"})
        add_node(*props, name, false);
}

std::vector<std::string> sample_child_names(sample_node const& node)
{
    std::vector<std::string> names;
    for (auto const& child : node.children)
        names.push_back(child->name);
    return names;
}

sample_node* sample_find(sample_node& node, std::string const& name)
{
    // Checks the node itself before its children, so searching from the root can return the root.
    if (node.name == name)
        return &node;
    for (auto& child : node.children)
        if (sample_node* found = sample_find(*child, name))
            return found;
    return nullptr;
}

std::string sample_tree_text(sample_node const& node)
{
    std::string out;
    for (size_t i = 0; i < node.children.size(); ++i)
    {
        sample_node const& child = *node.children[i];
        out += (i == 0 ? "" : ",") + child.name;
        // An item gets no brackets; an empty group prints as "name[]". The starting node's own
        // name is never written.
        if (child.is_group)
            out += "[" + sample_tree_text(child) + "]";
    }
    return out;
}
