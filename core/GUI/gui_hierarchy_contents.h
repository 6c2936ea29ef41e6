#pragma once

#include "core/GUI/UTL_broadcaster.h"
#include "core/reflection/UTL_typeinfo.h"
#include "core/GUI/pnl_table_content.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The callbacks through which the hierarchy reaches the objects of one type. Any may be null, which switches
// off what needs it. `obj` is an object of the registered type, `ref` the pointer given at registration.
struct gui_hierarchy_cbs
{
    // Number of children; null: the type has no children.
    int (*get_count)(void* obj, void* ref) = nullptr;
    std::string (*get_name)(void* obj, int index, void* ref) = nullptr;
    void* (*get_child)(void* obj, int index, void* ref) = nullptr;
    const typeinfo_t* (*get_type)(void* obj, int index, void* ref) = nullptr;
    // With `can_do`: only stores whether the operation is possible. Without: makes a new child (index is the
    // child count for an add, the index of the child to copy for a duplicate) and returns it.
    void* (*add_child)(void* parent, int index, void* ref, int* can_do) = nullptr;
    // With `can_do`: only stores whether child `index` may be deleted. Without: deletes it.
    void (*delete_child)(void* parent, int index, void* ref, int* can_do) = nullptr;
    // Null: names are not editable.
    void (*set_name)(void* obj, const std::string& name, void* ref) = nullptr;
    // Exchanges children `first` and `first` + 1.
    void (*swap_children)(void* parent, int first, int second, void* ref) = nullptr;
    // Null: the type shows no visibility toggle.
    int (*get_visible)(void* obj, void* ref) = nullptr;
    // `option_key` is 1 while an Option (Alt) key is held.
    void (*toggle_visible)(void* obj, int option_key, void* ref) = nullptr;
};

// How the owner registers its object types. Types are told apart by the address of their description.
class gui_hierarchy_table_interface
{
public:
    virtual void register_type(const typeinfo_t* type, const gui_hierarchy_cbs& cbs, void* ref) = 0;

protected:
    ~gui_hierarchy_table_interface() = default;
};

// The parameter of the selection broadcast points at one of these; it lives only during the call. Both are
// null when the selection is cleared.
struct gui_hierarchy_selection
{
    void* object;
    const typeinfo_t* type;
};

// A tree of application objects shown as the rows of a two-column table (the visibility toggle, then the
// indented name), with the commands that edit its structure. The root is not a row; its children are at
// depth 0. Objects of unregistered types, and everything below them, are not shown.
//
// Every change made through the callbacks is bracketed by `pre_change` and `post_change`, delivered
// synchronously before the operation continues; the selection is broadcast with `sel_msg`. Commands that
// are not possible do nothing and report nothing; ask the can_..._now operations first.
//
// Main thread only. The callback tables, their references and the objects are the owner's; the owner calls
// `rebuild_cache` after registering its types and whenever the tree changed by other means.
class gui_hierarchy_contents : public pnl_table_content,
                               public gui_hierarchy_table_interface,
                               public UTL_broadcaster
{
public:
    struct type_handler_t
    {
        gui_hierarchy_cbs cbs;
        void* ref = nullptr;
    };

    struct hierarchy_item_t
    {
        std::string name;
        void* object = nullptr;
        const typeinfo_t* type = nullptr;
        int32_t depth = 0;
    };

    gui_hierarchy_contents(void* root, const typeinfo_t* root_type, long sel_msg,
                           const UTL_postcard& pre_change, const UTL_postcard& post_change,
                           const UTL_postcard& extra);
    ~gui_hierarchy_contents() override;

    // Stores (or replaces) the handler of `type`.
    void register_type(const typeinfo_t* type, const gui_hierarchy_cbs& cbs, void* ref) override;
    // The handler of `type`, or null.
    type_handler_t* get_handler(const typeinfo_t* type);
    // The index of the first child of `parent` that is `item`; -1 when none is, or the handler cannot count
    // or fetch children.
    int get_index_for_item(type_handler_t* handler, void* parent, void* item);
    // The row of the item's parent, or null when the parent is the root.
    hierarchy_item_t* get_parent_for_item(void* item);
    // When `object` differs from the selection, stores both and broadcasts.
    void set_sel(void* object, const typeinfo_t* type);

    void rebuild_cache();
    void rebuild_cache_recursive(const std::string& name, void* object, const typeinfo_t* type, int depth);

    // Add makes a child of the selected object (of the root when nothing is selected) and selects it;
    // delete, duplicate, up and down work on the selected object among its siblings.
    bool can_add_now();
    bool can_delete_now();
    bool can_dupe_now();
    bool can_up_now();
    bool can_down_now();
    void do_add_now();
    void do_delete_now();
    void do_dupe_now();
    void do_up_now();
    void do_down_now();

    int get_num_columns() override;
    int get_num_rows() override;
    void get_nth_cell(int column, int row, pnl_cell_content& cell) override;
    void set_nth_cell(int column, int row, pnl_cell_content const& cell) override;
    void select_cell(int column, int row) override;
    void disclose_cell(int column, int row) override;
    std::string get_nth_header(int column) override;
    int can_drag_to(int row) override;
    void do_drag_to(int row) override;
    int external_drag(int column, int row, float x, float y, float* cell_box, int pointer) override;

    std::map<const typeinfo_t*, type_handler_t> handlers;
    void* root = nullptr;
    const typeinfo_t* root_type = nullptr;
    std::vector<hierarchy_item_t> rows; // last tree item first: row 0 is the lowest on screen
    std::map<void*, int32_t> open;      // 1: the object's children are shown; absent: closed
    void* sel = nullptr;
    const typeinfo_t* sel_type = nullptr;
    int64_t sel_msg = 0;
    UTL_postcard pre_change;
    UTL_postcard post_change;
    UTL_postcard extra_postcard;

private:
    // Where the selected object sits: its parent (the root when at the top), the parent's handler, its
    // index and the parent's child count. False when a sibling command cannot run.
    struct sibling_place
    {
        void* parent = nullptr;
        type_handler_t* handler = nullptr;
        int index = -1;
        int count = 0;
    };
    bool find_sel_place(sibling_place& place);
    // The target of an add: the selected object, else the root; false when its handler cannot add.
    bool find_add_target(void*& target, type_handler_t*& handler);
    // Selects `made` with the type it has where it actually went among `parent`'s children.
    void select_new_child(type_handler_t* handler, void* parent, void* made);
    void move_sel(int first);
    hierarchy_item_t* row_at(int row);
    int32_t& open_entry(void* object);
};
