/*
 * Keeps a cached, flattened list of the shown rows of an object tree and serves it to a two-column
 * table, with commands that edit the tree through per-type callbacks. rebuild_cache walks down
 * from the root through the handlers registered by type, following only the children of open
 * objects. It then reverses the list so that the last tree item becomes row 0. Sibling commands
 * find the selection's parent by scanning that cached list, so they see the tree as it was at the
 * last rebuild. Each edit sends pre_change, calls a callback, sends post_change, updates the
 * selection and rebuilds; the can_ queries call the same add and delete callbacks with a flag
 * pointer, which asks without acting.
 */
#include "core/GUI/gui_hierarchy_contents.h"

#include "external/WIN/WIN_keys.h"

#include <algorithm>

gui_hierarchy_contents::gui_hierarchy_contents(void* root_object, const typeinfo_t* type,
                                               long selection_message, const UTL_postcard& pre,
                                               const UTL_postcard& post, const UTL_postcard& extra)
    : root(root_object), root_type(type), sel_msg(selection_message), pre_change(pre), post_change(post),
      extra_postcard(extra)
{
    // Marks the root open so its children, the top-level rows, appear on the first rebuild; every
    // other object starts closed.
    open[root] = 1;
}

gui_hierarchy_contents::~gui_hierarchy_contents() = default;

void gui_hierarchy_contents::register_type(const typeinfo_t* type, const gui_hierarchy_cbs& cbs, void* ref)
{
    // operator[] creates the entry for a new type, so registering a type again replaces its
    // callbacks and reference.
    type_handler_t& handler = handlers[type];
    handler.cbs = cbs;
    handler.ref = ref;
}

gui_hierarchy_contents::type_handler_t* gui_hierarchy_contents::get_handler(const typeinfo_t* type)
{
    auto found = handlers.find(type);
    // Null for an unregistered type, which rebuild_cache_recursive takes as "show neither this
    // object nor anything below it".
    return found == handlers.end() ? nullptr : &found->second;
}

static int child_count(gui_hierarchy_contents::type_handler_t* handler, void* object)
{
    // A missing handler or counter counts as zero children, so loops over the children simply do
    // not run.
    if (handler == nullptr || handler->cbs.get_count == nullptr)
        return 0;
    return handler->cbs.get_count(object, handler->ref);
}

static const typeinfo_t* child_type(gui_hierarchy_contents::type_handler_t* handler, void* parent, int index)
{
    // Unlike child_count, this helper and child_at expect a non-null handler; every caller has
    // already found one.
    if (handler->cbs.get_type == nullptr)
        return nullptr;
    return handler->cbs.get_type(parent, index, handler->ref);
}

static void* child_at(gui_hierarchy_contents::type_handler_t* handler, void* parent, int index)
{
    if (handler->cbs.get_child == nullptr)
        return nullptr;
    return handler->cbs.get_child(parent, index, handler->ref);
}

int gui_hierarchy_contents::get_index_for_item(type_handler_t* handler, void* parent, void* item)
{
    if (handler == nullptr || handler->cbs.get_child == nullptr)
        return -1;
    // Linear scan comparing pointers; the first match wins, so an object listed twice under one
    // parent is found at its lower index.
    const int count = child_count(handler, parent);
    for (int i = 0; i < count; ++i)
        if (handler->cbs.get_child(parent, i, handler->ref) == item)
            return i;
    return -1;
}

gui_hierarchy_contents::hierarchy_item_t* gui_hierarchy_contents::get_parent_for_item(void* item)
{
    // Works on the cached rows, so an item without a row (under a closed parent, or of an
    // unregistered type) gives null, as does a top-level item at depth 0.
    auto at = std::find_if(rows.begin(), rows.end(),
                           [item](const hierarchy_item_t& row) { return row.object == item; });
    if (at == rows.end() || at->depth == 0)
        return nullptr;
    const int32_t depth = at->depth;
    // Rows are in reverse tree order, so the parent lies after the item and is the first later row
    // one level up; any rows in between are deeper. Example: the tree A(0), B(1), C(1) is stored
    // as C, B, A; for C the scan skips B and stops at A.
    auto parent = std::find_if(at + 1, rows.end(),
                               [depth](const hierarchy_item_t& row) { return row.depth == depth - 1; });
    return parent == rows.end() ? nullptr : &*parent;
}

void gui_hierarchy_contents::set_sel(void* object, const typeinfo_t* type)
{
    // Selecting the same object again, even with another type, changes nothing and broadcasts
    // nothing.
    if (object == sel)
        return;
    sel = object;
    sel_type = type;
    gui_hierarchy_selection record = {object, type};
    // The parameter is the address of a local record, valid only while the listeners handle this
    // call.
    BroadcastMessage(static_cast<long>(sel_msg), reinterpret_cast<long>(&record));
}

int32_t& gui_hierarchy_contents::open_entry(void* object)
{
    // Inserts a closed (0) entry for an object seen for the first time and returns a reference
    // that callers can read or flip; merely reading therefore grows the map.
    return open.insert(std::make_pair(object, 0)).first->second;
}

void gui_hierarchy_contents::rebuild_cache()
{
    rows.clear();
    // Depth -1 keeps the root itself out of the rows while its children get depth 0.
    rebuild_cache_recursive(std::string(), root, root_type, -1);
    // The recursion appends in tree order, each parent before its children; reversing puts the
    // last item at row 0.
    std::reverse(rows.begin(), rows.end());
    // A selection whose object no longer has a row (deleted, collapsed away or of an unregistered
    // type) is cleared, with a broadcast.
    if (sel != nullptr && std::none_of(rows.begin(), rows.end(),
                                       [this](const hierarchy_item_t& row) { return row.object == sel; }))
        set_sel(nullptr, nullptr);
    notify_row_col_count_changed();
}

void gui_hierarchy_contents::rebuild_cache_recursive(const std::string& name, void* object,
                                                     const typeinfo_t* type, int depth)
{
    type_handler_t* handler = get_handler(type);
    // Unregistered type: neither this object nor any of its descendants is listed.
    if (handler == nullptr)
        return;
    if (depth >= 0)
        rows.push_back({name, object, type, depth});
    // Only open objects have their children walked; a closed object still gets its own row.
    if (handler->cbs.get_count == nullptr || open_entry(object) == 0)
        return;
    const int count = handler->cbs.get_count(object, handler->ref);
    for (int i = 0; i < count; ++i)
    {
        // Without get_name, children get empty names.
        const std::string child_name =
            handler->cbs.get_name != nullptr ? handler->cbs.get_name(object, i, handler->ref) : std::string();
        rebuild_cache_recursive(child_name, child_at(handler, object, i), child_type(handler, object, i),
                                depth + 1);
    }
}

bool gui_hierarchy_contents::find_sel_place(sibling_place& place)
{
    if (sel == nullptr)
        return false;
    hierarchy_item_t* parent_row = get_parent_for_item(sel);
    // A null parent row means the selection is at the top level, so the root is the parent and
    // root_type picks the handler.
    place.parent = parent_row != nullptr ? parent_row->object : root;
    place.handler = get_handler(parent_row != nullptr ? parent_row->type : root_type);
    if (place.handler == nullptr || place.handler->cbs.get_count == nullptr)
        return false;
    place.count = child_count(place.handler, place.parent);
    place.index = get_index_for_item(place.handler, place.parent, sel);
    // False also when the selection is not found among the parent's current children.
    return place.count > 0 && place.index >= 0;
}

bool gui_hierarchy_contents::find_add_target(void*& target, type_handler_t*& handler)
{
    // With nothing selected, the add goes to the root.
    target = sel != nullptr ? sel : root;
    handler = get_handler(sel != nullptr ? sel_type : root_type);
    return handler != nullptr && handler->cbs.add_child != nullptr && handler->cbs.get_count != nullptr;
}

bool gui_hierarchy_contents::can_add_now()
{
    void* target = nullptr;
    type_handler_t* handler = nullptr;
    if (!find_add_target(target, handler))
        return false;
    int flag = 0;
    // A flag pointer makes the callback only report whether an add is possible; the index is the
    // current child count, as the real add uses.
    handler->cbs.add_child(target, child_count(handler, target), handler->ref, &flag);
    return flag != 0;
}

bool gui_hierarchy_contents::can_delete_now()
{
    sibling_place place;
    if (!find_sel_place(place) || place.handler->cbs.delete_child == nullptr)
        return false;
    int flag = 0;
    // Asks, without deleting, whether the selected child at its index may be deleted.
    place.handler->cbs.delete_child(place.parent, place.index, place.handler->ref, &flag);
    return flag != 0;
}

bool gui_hierarchy_contents::can_dupe_now()
{
    sibling_place place;
    if (!find_sel_place(place) || place.handler->cbs.add_child == nullptr)
        return false;
    int flag = 0;
    // A duplicate is asked as an add at the selection's own index.
    place.handler->cbs.add_child(place.parent, place.index, place.handler->ref, &flag);
    return flag != 0;
}

bool gui_hierarchy_contents::can_up_now()
{
    sibling_place place;
    // Up needs a sibling before the selection, so index 0 cannot move.
    return find_sel_place(place) && place.handler->cbs.swap_children != nullptr && place.index > 0;
}

bool gui_hierarchy_contents::can_down_now()
{
    sibling_place place;
    // Down needs a sibling after it: with 3 children, index 2 cannot move down.
    return find_sel_place(place) && place.handler->cbs.swap_children != nullptr &&
           place.index < place.count - 1;
}

void gui_hierarchy_contents::select_new_child(type_handler_t* handler, void* parent, void* made)
{
    // The callbacks need not append: the type is asked where the child really is.
    const int index = made != nullptr ? get_index_for_item(handler, parent, made) : -1;
    // A null result, or one not found among the parent's children, clears the selection; otherwise
    // the type is taken from the child's actual index.
    if (index < 0)
        set_sel(nullptr, nullptr);
    else
        set_sel(made, child_type(handler, parent, index));
}

void gui_hierarchy_contents::do_add_now()
{
    if (!can_add_now())
        return;
    void* target = nullptr;
    type_handler_t* handler = nullptr;
    // Run again to get the target and handler that can_add_now found internally.
    find_add_target(target, handler);
    pre_change.send();
    // A null flag pointer makes the callback act; its return value is the new child.
    void* made = handler->cbs.add_child(target, child_count(handler, target), handler->ref, nullptr);
    post_change.send();
    // The selection is set before rebuild_cache, so if the target is closed the new child gets no
    // row and the rebuild clears the selection again.
    select_new_child(handler, target, made);
    rebuild_cache();
}

void gui_hierarchy_contents::do_delete_now()
{
    if (!can_delete_now())
        return;
    sibling_place place;
    // Recomputes the place that can_delete_now found; nothing in between changes the rows.
    find_sel_place(place);
    pre_change.send();
    place.handler->cbs.delete_child(place.parent, place.index, place.handler->ref, nullptr);
    post_change.send();
    // Cleared before the rebuild, so rebuild_cache does not look for the deleted object's pointer
    // among the rows.
    set_sel(nullptr, nullptr);
    rebuild_cache();
}

void gui_hierarchy_contents::do_dupe_now()
{
    if (!can_dupe_now())
        return;
    sibling_place place;
    find_sel_place(place);
    pre_change.send();
    // The callback decides where the copy goes; select_new_child then looks it up by pointer.
    void* made = place.handler->cbs.add_child(place.parent, place.index, place.handler->ref, nullptr);
    post_change.send();
    select_new_child(place.handler, place.parent, made);
    rebuild_cache();
}

// Swaps the selected object with a neighbour: children `first` and `first` + 1, the selection following.
void gui_hierarchy_contents::move_sel(int first)
{
    sibling_place place;
    find_sel_place(place);
    // The selection sits at first or first + 1 before the swap and at the other one after it. Up
    // from index 3: first 2, target 2. Down from index 3: first 3, target 4.
    const int target = place.index == first ? first + 1 : first;
    pre_change.send();
    place.handler->cbs.swap_children(place.parent, first, first + 1, place.handler->ref);
    post_change.send();
    // Rebuilt before reselecting so the rows show the new order; if child_at returns the same
    // pointer as sel, set_sel sends nothing.
    rebuild_cache();
    set_sel(child_at(place.handler, place.parent, target), child_type(place.handler, place.parent, target));
}

void gui_hierarchy_contents::do_up_now()
{
    sibling_place place;
    // can_up_now already ran find_sel_place; it runs again here to get the index, which is at
    // least 1 at this point.
    if (can_up_now() && find_sel_place(place))
        move_sel(place.index - 1);
}

void gui_hierarchy_contents::do_down_now()
{
    sibling_place place;
    // first is the selection's own index; can_down_now has made sure that index + 1 exists.
    if (can_down_now() && find_sel_place(place))
        move_sel(place.index);
}

int gui_hierarchy_contents::get_num_columns()
{
    // Column 0 is the visibility toggle, column 1 the indented name.
    return 2;
}

int gui_hierarchy_contents::get_num_rows()
{
    return static_cast<int>(rows.size());
}

std::string gui_hierarchy_contents::get_nth_header(int)
{
    // Both columns get the same header.
    return "Name";
}

int gui_hierarchy_contents::can_drag_to(int)
{
    // Rows cannot be dragged; do_drag_to and external_drag do nothing either.
    return 0;
}

void gui_hierarchy_contents::do_drag_to(int) {}

int gui_hierarchy_contents::external_drag(int, int, float, float, float*, int)
{
    return 0;
}

gui_hierarchy_contents::hierarchy_item_t* gui_hierarchy_contents::row_at(int row)
{
    // Rows out of range, including negative ones, give null.
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return nullptr;
    return &rows[static_cast<size_t>(row)];
}

void gui_hierarchy_contents::get_nth_cell(int column, int row, pnl_cell_content& cell)
{
    // Cleared first so that every early return leaves an empty cell.
    pnl_clear_cell(cell);
    hierarchy_item_t* item = row_at(row);
    type_handler_t* handler = item != nullptr ? get_handler(item->type) : nullptr;
    // Column 0 stays empty for types without get_visible, as do columns other than 0 and 1.
    if (handler == nullptr || (column == 0 && handler->cbs.get_visible == nullptr) || column < 0 ||
        column > 1)
        return;
    cell.is_selected = item->object == sel ? 1 : 0;
    if (column == 0)
    {
        cell.type = pnl_cell_eyeball;
        cell.int_value = handler->cbs.get_visible(item->object, handler->ref);
        cell.can_edit = 1;
        return;
    }
    cell.type = pnl_cell_text;
    cell.text_value = item->name;
    cell.indent_level = item->depth;
    // Any type that can count children shows a disclosure triangle, even with zero children.
    cell.has_disclosure = cell.can_disclose = handler->cbs.get_count != nullptr ? 1 : 0;
    // Rows without a triangle keep its room so their names line up with rows that have one.
    cell.keeps_disclosure_room = 1 - cell.has_disclosure;
    // Read through open_entry, which inserts a closed entry for objects not seen before.
    cell.is_disclosed = open_entry(item->object);
    cell.can_edit = handler->cbs.set_name != nullptr ? 1 : 0;
    cell.can_select = 1;
}

void gui_hierarchy_contents::set_nth_cell(int column, int row, pnl_cell_content const& cell)
{
    hierarchy_item_t* item = row_at(row);
    type_handler_t* handler = item != nullptr ? get_handler(item->type) : nullptr;
    if (handler == nullptr)
        return;
    void* object = item->object;
    if (column == 0 && handler->cbs.toggle_visible != nullptr)
    {
        pre_change.send();
        // No rebuild follows: the cached rows hold no visibility, and get_nth_cell reads it
        // afresh.
        handler->cbs.toggle_visible(object, WIN_has_optionkey() ? 1 : 0, handler->ref);
        post_change.send();
    }
    else if (column == 1 && handler->cbs.set_name != nullptr)
    {
        pre_change.send();
        handler->cbs.set_name(object, cell.text_value, handler->ref);
        post_change.send();
        // Names are cached in rows, so the list is rebuilt to show the new one.
        rebuild_cache();
    }
}

void gui_hierarchy_contents::select_cell(int, int row)
{
    // The column is ignored; clicking any cell of a row selects its object.
    if (hierarchy_item_t* item = row_at(row))
        set_sel(item->object, item->type);
}

void gui_hierarchy_contents::disclose_cell(int, int row)
{
    hierarchy_item_t* item = row_at(row);
    if (item == nullptr)
        return;
    int32_t& state = open_entry(item->object);
    // Any nonzero state counts as open and becomes 0; closed becomes 1.
    state = state != 0 ? 0 : 1;
    rebuild_cache();
}
