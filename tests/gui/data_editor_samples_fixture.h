#pragma once

// The sample data of the data editors: a described record with one field of every kind the property rows
// show, an array of such records, and a tree of groups and items with the callbacks of the hierarchy.

#include "core/reflection/UTL_typeinfo.h"
#include "core/GUI/gui_hierarchy_contents.h"
#include "core/GUI/gui_property_table.h"
#include "core/TEX/TEX_obj.h"

#include <memory>
#include <string>
#include <vector>

struct sample_offset
{
    xflt x;
    xflt y;
};

struct sample_part
{
    xint shown;
    xint enabled;
    xint count;
    xflt weight;
    std::string label;
    xint finish; // a value of the named type "finish_t"
    xint slot;   // a number of the sample slot list
    TEX_field skin;
    sample_offset offset;
};

extern const typeinfo_t g_sample_offset_info;
// "matte" 0, "semi-gloss" 1, "gloss" 4, "high-gloss-wet" 9.
extern const typeinfo_t g_sample_finish_info;
extern const typeinfo_t g_sample_part_info;

// A record whose fields all differ from a zeroed one, numbered by `seed`.
sample_part sample_part_make(int seed);

// The rows of the sample record, top to bottom: "Shown" (eyeball), "Enabled" (check box), the open group
// "Size" holding "Count" (int 0..99) and "Weight" (float 0..500, 2 decimals), "Label" (string), "Finish"
// (enum), "Slot" (dynamic enum of `sample_slots`), "Skin" (texture, flags 0) and the closed group "Place"
// holding "Offset" (custom, the summary "x,y" that parses back two numbers).
void sample_part_describe(gui_property_table_interface* spec);

// The choices of the "Slot" row; tests may change them between reads.
std::vector<std::pair<int, std::string>>& sample_slots();
void sample_slots_fill(std::vector<std::pair<int, std::string>>& items, void* ref);

// The "x,y" summary of a `sample_offset` and its parser (false for anything but two numbers).
std::string sample_offset_summary(void const* field, void* ref);
bool sample_offset_parse(void* field, void* ref, std::string const& text);

// Several records shown side by side: the array handlers take a `sample_part_list*` as data.
struct sample_part_list
{
    std::vector<sample_part> parts;
};
int sample_part_list_count(void* data, void* ref);
void* sample_part_list_index(void* data, int index, void* ref);

// The sample tree: groups hold items and groups; items have no children. Every node has a name and a
// visibility flag.
struct sample_node
{
    std::string name;
    int visible = 1;
    bool is_group = false;
    bool locked = false; // may not be deleted
    std::vector<std::unique_ptr<sample_node>> children;
};

extern const typeinfo_t g_sample_group_info;
extern const typeinfo_t g_sample_item_info;

// The tree's owner: its root group, how new children are placed and what the callbacks saw.
struct sample_tree
{
    sample_node root;
    bool new_children_first = false; // add and duplicate insert at the front instead of appending
    bool adds_allowed = true;
    int last_option_key = -1; // the option flag of the last toggle
    int made = 0;             // numbering of new nodes
};

// Root "scene" holding: group "lights" (items "sun", "moon"), item "ground" (locked), group "props"
// (items "crate", "barrel", "fence").
void sample_tree_fill(sample_tree& tree);
// Registers both node types with `tree` as their reference.
void sample_tree_register(gui_hierarchy_table_interface* table, void* tree);
// The names of a node's children, in order.
std::vector<std::string> sample_child_names(sample_node const& node);
// The first node of that name, depth first; null when none.
sample_node* sample_find(sample_node& node, std::string const& name);
// The whole tree below `node` as text, groups' children in brackets:
// "lights[sun,moon],ground,props[crate,barrel,fence]".
std::string sample_tree_text(sample_node const& node);
