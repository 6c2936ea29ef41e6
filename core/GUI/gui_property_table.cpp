/*
 * Implements the property table model. Describing calls (begin_spec, the add_..._prop calls and
 * group calls, then end_spec) build a list of row helpers, each with a byte offset into the edited
 * record taken from its field path. rebuild_cache then derives the visible row list, bottom row
 * first. Table queries map a row to its helper and a column c >= 1 to element c - 1 through the
 * array handlers; the helper reads or writes the field at element plus offset, with broadcasts
 * before and after each store and on each selection change. Texture rows complete typed paths over
 * the owner's scanned texture names and store them through one setter shared by every content.
 */
#include "core/GUI/gui_property_table.h"

#include "core/GUI/gui_texture_names.h"
#include "core/TEX/TEX_obj.h"

#include <algorithm>

static bool set_through_texture_manager(TEX_field& field, std::string const& folder, std::string const& path,
                                        int flags)
{
    // The default texture setter; `set_texture_setter` puts it back whenever it is given null.
    return field.set(folder, path, flags);
}

// One setter for the whole program, not one per content, so replacing it affects every texture row
// of every table.
static gui_prop_texture_setter s_texture_setter = set_through_texture_manager;

// Used when no count handler is given: the data then counts as exactly one element.
static int dummy_array_count(void*, void*)
{
    return 1;
}

// The matching default index handler: element 0 is the data pointer itself, so a plain record
// shows as a single value column.
static void* dummy_array_index(void* data, int, void*)
{
    return data;
}

// Callers pass element + row offset, so this reinterprets the bytes of the row's field as an
// `xint`.
static xint& int_field(char* element)
{
    return *reinterpret_cast<xint*>(element);
}

// Joins with "-" between entries and none before the first, e.g. {"Off", "On", "Auto"} gives
// "Off-On-Auto"; an empty list gives "".
static std::string join_labels(std::vector<std::string> const& labels)
{
    std::string out;
    for (size_t i = 0; i < labels.size(); ++i)
        out += (i == 0 ? "" : "-") + labels[i];
    return out;
}

// Whether the field a path names can be read and written as the row kind expects.
static bool is_integer_field(fieldinfo_t const* field)
{
    // A named (enum) field counts as an integer, so check box, eyeball, int and dynamic enum rows
    // may all sit on one.
    return field != nullptr && (field->ctype == ctype_xint || field->ctype == ctype_named);
}

static bool is_float_field(fieldinfo_t const* field)
{
    return field != nullptr && field->ctype == ctype_xflt;
}

static bool is_string_field(fieldinfo_t const* field)
{
    return field != nullptr && field->ctype == ctype_string;
}

static bool is_named_field(fieldinfo_t const* field)
{
    // A named type that lists no values does not fit, so an enum row on it keeps offset -1 and
    // shows no value.
    return field != nullptr && field->ctype == ctype_named && field->sub != nullptr &&
           field->sub->value_count > 0 && field->sub->values != nullptr;
}

static bool is_texture_field(fieldinfo_t const* field)
{
    return field != nullptr && field->size == sizeof(TEX_field);
}

bool gui_prop_texture_path_ok(std::string const& path)
{
    // An empty path is accepted and passed on to the setter unchanged.
    if (path.empty())
        return true;
    if (path[0] == '/' || path[0] == '\\')
        return false;
    size_t start = 0;
    // Splits on both '/' and '\\' and rejects only a component that is exactly "..": "a/../b" and
    // "a\\.." fail, while "a/..b" and "a//b" pass.
    for (;;)
    {
        const size_t slash = path.find_first_of("/\\", start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..")
            return false;
        // The last component has been checked without finding "..", so the path is accepted.
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

bool gui_prop_helper::can_set(char*, pnl_cell_content const&)
{
    // Rows without an override accept any cell; only enum, dynamic enum and texture rows check the
    // cell first.
    return true;
}

bool gui_prop_helper::is_open()
{
    return true;
}

bool gui_prop_helper::can_open()
{
    return false;
}

void gui_prop_helper::toggle_open() {}

bool gui_prop_helper_group::is_open()
{
    // `begin_group` stores 0 or 1, and `toggle_open` flips between those two values.
    return open != 0;
}

bool gui_prop_helper_group::can_open()
{
    return true;
}

void gui_prop_helper_group::toggle_open()
{
    open = 1 - open;
}

void gui_prop_helper_check_box::get(char* element, int, pnl_cell_content& cell)
{
    cell.type = pnl_cell_check;
    cell.can_edit = 1;
    cell.int_value = int_field(element);
}

void gui_prop_helper_check_box::set(char* element, int, pnl_cell_content const& cell)
{
    int_field(element) = cell.int_value;
}

void gui_prop_helper_eyeball::get(char* element, int, pnl_cell_content& cell)
{
    cell.type = pnl_cell_eyeball;
    cell.can_edit = 1;
    cell.int_value = int_field(element);
}

void gui_prop_helper_eyeball::set(char* element, int, pnl_cell_content const& cell)
{
    int_field(element) = cell.int_value;
}

void gui_prop_helper_int::get(char* element, int, pnl_cell_content& cell)
{
    cell.type = pnl_cell_int;
    cell.can_edit = 1;
    cell.int_value = int_field(element);
    cell.min_value = static_cast<float>(min_value);
    cell.max_value = static_cast<float>(max_value);
}

void gui_prop_helper_int::set(char* element, int, pnl_cell_content const& cell)
{
    int_field(element) = cell.int_value;
}

void gui_prop_helper_float::get(char* element, int, pnl_cell_content& cell)
{
    cell.type = pnl_cell_float;
    cell.can_edit = 1;
    cell.float_value = *reinterpret_cast<xflt*>(element);
    cell.min_value = min_value;
    cell.max_value = max_value;
    cell.precision = static_cast<int>(precision);
}

void gui_prop_helper_float::set(char* element, int, pnl_cell_content const& cell)
{
    *reinterpret_cast<xflt*>(element) = cell.float_value;
}

void gui_prop_helper_string::get(char* element, int, pnl_cell_content& cell)
{
    cell.type = pnl_cell_text;
    cell.can_edit = 1;
    cell.text_value = *reinterpret_cast<std::string*>(element);
}

void gui_prop_helper_string::set(char* element, int, pnl_cell_content const& cell)
{
    *reinterpret_cast<std::string*>(element) = cell.text_value;
}

void gui_prop_helper_enum::get(char* element, int, pnl_cell_content& cell)
{
    cell.type = pnl_cell_enum;
    cell.can_edit = 1;
    cell.enum_labels = labels;
    cell.text_value = join_labels(labels);
    // A value the type does not list shows the first label.
    auto found = index_of_value.insert(std::make_pair(int_field(element), 0)).first;
    cell.int_value = found->second;
}

bool gui_prop_helper_enum::can_set(char*, pnl_cell_content const& cell)
{
    // Index 2 of three labels passes; 3 or -1 fails, so `set` never indexes past `value_of_index`.
    return cell.int_value >= 0 && static_cast<size_t>(cell.int_value) < value_of_index.size();
}

void gui_prop_helper_enum::set(char* element, int, pnl_cell_content const& cell)
{
    // Stores the number the type gives for the chosen label, not the label's index.
    int_field(element) = value_of_index[static_cast<size_t>(cell.int_value)];
}

// The choices in use now, as the fill function gives them.
static std::vector<std::pair<int, std::string>> dynamic_items(gui_prop_helper_enum_dynamic const& row)
{
    std::vector<std::pair<int, std::string>> items;
    // Without a fill function the list is empty, so the cell shows no labels and `can_set` refuses
    // every index.
    if (row.fill_func != nullptr)
        row.fill_func(items, row.fill_ref);
    return items;
}

void gui_prop_helper_enum_dynamic::get(char* element, int, pnl_cell_content& cell)
{
    const std::vector<std::pair<int, std::string>> items = dynamic_items(*this);
    cell.type = pnl_cell_enum;
    cell.can_edit = 1;
    // A stored number the list does not hold shows label 0. When a number appears twice, the later
    // index wins, because the loop keeps overwriting.
    cell.int_value = 0;
    cell.enum_labels.clear();
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].first == int_field(element))
            cell.int_value = static_cast<int>(i);
        cell.enum_labels.push_back(items[i].second);
    }
    cell.text_value = join_labels(cell.enum_labels);
}

bool gui_prop_helper_enum_dynamic::can_set(char*, pnl_cell_content const& cell)
{
    // Calls the fill function a second time, separately from `set`.
    return cell.int_value >= 0 && static_cast<size_t>(cell.int_value) < dynamic_items(*this).size();
}

void gui_prop_helper_enum_dynamic::set(char* element, int, pnl_cell_content const& cell)
{
    // Asked again: the list may have changed since the check, and an index it no longer holds stores nothing.
    const std::vector<std::pair<int, std::string>> items = dynamic_items(*this);
    if (cell.int_value >= 0 && static_cast<size_t>(cell.int_value) < items.size())
        int_field(element) = items[static_cast<size_t>(cell.int_value)].first;
}

void gui_prop_helper_texture::get(char* element, int, pnl_cell_content& cell)
{
    cell.type = pnl_cell_text_popup;
    cell.can_edit = 1;
    cell.text_value = reinterpret_cast<TEX_field*>(element)->path;
    // The cell hands `owner` to both callbacks as their `content`, which is how they find the
    // texture names.
    cell.func_ref = owner;
    cell.filter_func = gui_property_table_content::tex_filter_cb;
    cell.complete_func = gui_property_table_content::tex_complete_cb;
}

bool gui_prop_helper_texture::can_set(char*, pnl_cell_content const& cell)
{
    return gui_prop_texture_path_ok(cell.text_value);
}

void gui_prop_helper_texture::set(char* element, int, pnl_cell_content const& cell)
{
    // A row with no owner stores relative to an empty folder.
    const std::string root = owner != nullptr ? owner->texture_root : std::string();
    gui_property_table_content::texture_setter()(*reinterpret_cast<TEX_field*>(element), root,
                                                 cell.text_value, tex_flags);
}

gui_property_table_content::gui_property_table_content()
    : array_count_func(dummy_array_count), array_index_func(dummy_array_index)
{
}

gui_property_table_content::~gui_property_table_content()
{
    // Only `rows` owns the helpers; `visible_rows` points at the same objects and is just emptied.
    for (gui_prop_helper* row : rows)
        delete row;
    rows.clear();
    visible_rows.clear();
}

gui_prop_texture_setter gui_property_table_content::set_texture_setter(gui_prop_texture_setter setter)
{
    const gui_prop_texture_setter before = s_texture_setter;
    // Returns the setter that was in place, so a caller can restore it later.
    s_texture_setter = setter != nullptr ? setter : set_through_texture_manager;
    return before;
}

gui_prop_texture_setter gui_property_table_content::texture_setter()
{
    return s_texture_setter;
}

void gui_property_table_content::append_row(gui_prop_helper* row, char const* label, char const* path,
                                            bool fits)
{
    row->name = label != nullptr ? label : "";
    row->depth = group_depth;
    // A row is marked unusable with -1 when its field does not fit, or when no spec type was
    // given.
    row->offset = fits && spec_type != nullptr ? static_cast<long>(offset_from_path(spec_type, path)) : -1;
    rows.push_back(row);
}

static fieldinfo_t const* field_of(typeinfo_t const* type, char const* path)
{
    return type != nullptr && path != nullptr ? fieldinfo_from_path(type, path) : nullptr;
}

void gui_property_table_content::begin_spec(typeinfo_t const* type)
{
    spec_type = type;
    // Only the nesting depth restarts here; rows already added stay, and later rows are appended
    // after them.
    group_depth = 0;
}

void gui_property_table_content::end_spec()
{
    rebuild_cache();
}

void gui_property_table_content::begin_group(char const* label, int open)
{
    auto* row = new gui_prop_helper_group;
    row->open = open != 0 ? 1 : 0;
    row->name = label != nullptr ? label : "";
    row->depth = group_depth;
    // Offset 0 rather than -1 keeps a group row selectable, although its value cells stay empty.
    row->offset = 0;
    rows.push_back(row);
    // Rows added until the matching `end_group` get one more level of indent and are hidden while
    // this group is closed.
    ++group_depth;
}

void gui_property_table_content::end_group()
{
    --group_depth;
}

void gui_property_table_content::add_bool_prop(char const* label, char const* path)
{
    append_row(new gui_prop_helper_check_box, label, path, is_integer_field(field_of(spec_type, path)));
}

void gui_property_table_content::add_visible_prop(char const* label, char const* path)
{
    append_row(new gui_prop_helper_eyeball, label, path, is_integer_field(field_of(spec_type, path)));
}

void gui_property_table_content::add_int_prop(char const* label, char const* path, int min, int max)
{
    auto* row = new gui_prop_helper_int;
    row->min_value = min;
    row->max_value = max;
    append_row(row, label, path, is_integer_field(field_of(spec_type, path)));
}

void gui_property_table_content::add_float_prop(char const* label, char const* path, float min, float max,
                                                int precision)
{
    auto* row = new gui_prop_helper_float;
    row->min_value = min;
    row->max_value = max;
    row->precision = static_cast<float>(precision);
    append_row(row, label, path, is_float_field(field_of(spec_type, path)));
}

void gui_property_table_content::add_string_prop(char const* label, char const* path)
{
    append_row(new gui_prop_helper_string, label, path, is_string_field(field_of(spec_type, path)));
}

void gui_property_table_content::add_enum_prop(char const* label, char const* path)
{
    auto* row = new gui_prop_helper_enum;
    fieldinfo_t const* field = field_of(spec_type, path);
    const bool fits = is_named_field(field);
    if (fits)
    {
        for (size_t i = 0; i < field->sub->value_count; ++i)
        {
            enuminfo_t const& entry = field->sub->values[i];
            row->labels.push_back(entry.name != nullptr ? entry.name : "");
            // Labels follow the type's listing order, so index i maps to value i of that listing
            // and back.
            row->index_of_value[entry.value] = static_cast<int>(i);
            row->value_of_index.push_back(entry.value);
        }
    }
    append_row(row, label, path, fits);
}

void gui_property_table_content::add_dynamic_enum_prop(char const* label, char const* path,
                                                       gui_prop_enum_fill_func fill, void* ref)
{
    auto* row = new gui_prop_helper_enum_dynamic;
    row->fill_func = fill;
    row->fill_ref = ref;
    append_row(row, label, path, is_integer_field(field_of(spec_type, path)));
}

void gui_property_table_content::add_texture_prop(char const* label, char const* path, int flags)
{
    auto* row = new gui_prop_helper_texture;
    row->owner = this;
    row->tex_flags = flags;
    append_row(row, label, path, is_texture_field(field_of(spec_type, path)));
}

void gui_property_table_content::add_custom_prop(char const* label, char const* path)
{
    // A custom row takes its offset from the path with no kind check. It relies on a factory or
    // summary for its content.
    append_row(new gui_prop_helper_custom, label, path, true);
}

gui_prop_helper* gui_property_table_content::last_row()
{
    return rows.empty() ? nullptr : rows.back();
}

void gui_property_table_content::set_factory(gui_prop_factory_func factory, void* ref)
{
    // Before the first row there is nothing to attach to, so the call does nothing.
    if (gui_prop_helper* row = last_row())
    {
        row->factory = factory;
        row->factory_ref = ref;
    }
}

void gui_property_table_content::set_summary(gui_prop_summary_get_func get, gui_prop_summary_set_func set,
                                             void* ref)
{
    if (gui_prop_helper* row = last_row())
    {
        row->summary_get = get;
        row->summary_set = set;
        row->summary_ref = ref;
    }
}

void gui_property_table_content::set_perma_field()
{
    if (!rows.empty())
    {
        // The permanent row is an index into `rows`, not `visible_rows`, so it stays valid when
        // groups close.
        perma_row = static_cast<int>(rows.size()) - 1;
        perma_element = 0;
    }
}

void gui_property_table_content::set_array_handlers(gui_prop_array_count_func count,
                                                    gui_prop_array_index_func index, void* ref)
{
    // Each handler falls back to its default on its own, so giving only one of them still works.
    array_count_func = count != nullptr ? count : dummy_array_count;
    array_index_func = index != nullptr ? index : dummy_array_index;
    array_ref = ref;
}

bool gui_property_table_content::has_default_array_handlers() const
{
    return array_count_func == dummy_array_count && array_index_func == dummy_array_index;
}

void gui_property_table_content::set_data(void* new_data)
{
    data = new_data;
}

char* gui_property_table_content::element_at(int index)
{
    // The element count is asked for on each call, so an array that shrank yields null for indexes
    // now past its end.
    if (data == nullptr || index < 0 || index >= array_count_func(data, array_ref))
        return nullptr;
    return static_cast<char*>(array_index_func(data, index, array_ref));
}

gui_prop_helper* gui_property_table_content::row_at(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= visible_rows.size())
        return nullptr;
    return visible_rows[static_cast<size_t>(row)];
}

int gui_property_table_content::get_num_columns()
{
    if (data == nullptr)
        return 0;
    // One name column plus one column per element; a negative count still leaves the name column.
    return std::max(array_count_func(data, array_ref), 0) + 1;
}

int gui_property_table_content::get_num_rows()
{
    return static_cast<int>(visible_rows.size());
}

std::string gui_property_table_content::get_nth_header(int column)
{
    return column == 0 ? "Name" : "Value";
}

void gui_property_table_content::get_value_cell(gui_prop_helper* row, int column, pnl_cell_content& cell)
{
    char* element = element_at(column - 1);
    // Skips the read when the element is missing, or when the row has no field but would read one,
    // either through its kind or through a summary getter.
    if (element == nullptr || (row->offset == -1 && (row->touches_field() || row->summary_get != nullptr)))
        return;
    // A summary replaces the row's own cell with text, editable only when a setter exists.
    if (row->summary_get != nullptr)
    {
        cell.type = pnl_cell_text;
        cell.text_value = row->summary_get(element + row->offset, row->summary_ref);
        cell.can_edit = row->summary_set != nullptr ? 1 : 0;
        return;
    }
    row->get(element + row->offset, column, cell);
}

void gui_property_table_content::get_nth_cell(int column, int row, pnl_cell_content& cell)
{
    pnl_clear_cell(cell);
    gui_prop_helper* line = row_at(row);
    // The cell is cleared first, so a request out of range returns an empty cell.
    if (line == nullptr || column < 0 || column >= get_num_columns())
        return;
    cell.can_select = line->offset != -1 ? 1 : 0;
    // On the selected row the name cell shows as selected together with the selected value column.
    if (line == sel_row && (column == 0 || column == sel_col))
        cell.is_selected = 1;
    if (column > 0)
    {
        get_value_cell(line, column, cell);
        return;
    }
    cell.type = pnl_cell_text;
    cell.text_value = line->name;
    cell.indent_level = line->depth;
    cell.has_disclosure = cell.can_disclose = line->can_open() ? 1 : 0;
    // A row without a disclosure triangle still reserves its room, so the names stay lined up.
    cell.keeps_disclosure_room = 1 - cell.has_disclosure;
    cell.is_disclosed = line->is_open() ? 1 : 0;
}

void gui_property_table_content::set_nth_cell(int column, int row, pnl_cell_content const& cell)
{
    gui_prop_helper* line = row_at(row);
    if (line == nullptr || column <= 0 || line->offset == -1)
        return;
    char* element = element_at(column - 1);
    if (element == nullptr)
        return;
    char* field = element + line->offset;
    // Any summary function sends the edit to the summary path. If only a getter exists, the edit
    // is dropped without any broadcast.
    if (line->summary_get != nullptr || line->summary_set != nullptr)
    {
        if (line->summary_set == nullptr)
            return;
        BroadcastMessage(gui_prop_msg_will_store, 0);
        const bool stored = line->summary_set(field, line->summary_ref, cell.text_value);
        // Listeners always get a closing message after `gui_prop_msg_will_store`: either stored or
        // refused.
        BroadcastMessage(stored ? gui_prop_msg_stored : gui_prop_msg_refused, 0);
        return;
    }
    // Group and custom rows, and cells refused by `can_set`, store nothing and broadcast nothing.
    if (!line->touches_field() || !line->can_set(field, cell))
        return;
    BroadcastMessage(gui_prop_msg_will_store, 0);
    line->set(field, column, cell);
    BroadcastMessage(gui_prop_msg_stored, 0);
}

void gui_property_table_content::set_sel(gui_prop_helper* row, int column)
{
    // Setting the current selection again broadcasts nothing.
    if (row == sel_row && column == sel_col)
        return;
    sel_row = row;
    sel_col = column;
    BroadcastMessage(gui_prop_msg_selection, 0);
}

void gui_property_table_content::select_cell(int column, int row)
{
    gui_prop_helper* line = row_at(row);
    if (line == nullptr || line->offset == -1)
        return;
    // A click on the name column selects value column 1, the first element.
    set_sel(line, std::max(column, 1));
}

void gui_property_table_content::disclose_cell(int, int row)
{
    gui_prop_helper* line = row_at(row);
    if (line == nullptr)
        return;
    // Only groups change state here, but the visible rows are rebuilt for any row.
    line->toggle_open();
    rebuild_cache();
}

int gui_property_table_content::can_drag_to(int)
{
    // No row accepts a drag.
    return 0;
}

void gui_property_table_content::do_drag_to(int) {}

int gui_property_table_content::external_drag(int, int, float, float, float*, int)
{
    return 0;
}

void gui_property_table_content::rebuild_cache()
{
    visible_rows.clear();
    // A closed row skips every following row deeper than it. For example, closed G (depth 0), then
    // A and B (depth 1), then C (depth 0) leaves G and C.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        visible_rows.push_back(rows[i]);
        if (rows[i]->is_open())
            continue;
        const int depth = rows[i]->depth;
        while (i + 1 < rows.size() && rows[i + 1]->depth > depth)
            ++i;
    }
    // The table counts rows from the bottom, so reversing the list puts the first described row at
    // the top.
    std::reverse(visible_rows.begin(), visible_rows.end());
    const bool shown = std::find(visible_rows.begin(), visible_rows.end(), sel_row) != visible_rows.end();
    // A selected row now hidden inside a closed group is cleared, unless the selection is already
    // (null, 0).
    if (!shown && !(sel_row == nullptr && sel_col == 0))
        set_sel(nullptr, 0);
    notify_row_col_count_changed();
}

// The field of `row` in element `index`, or null when the element or the field is missing.
static void* field_in(gui_property_table_content& content, gui_prop_helper* row, int index)
{
    char* element = content.element_at(index);
    // A row marked unusable (offset -1) reports no field, even when its element exists.
    if (element == nullptr || row->offset == -1)
        return nullptr;
    return element + row->offset;
}

static bool report_row(gui_prop_helper* row, void* field, gui_prop_factory_func* factory, void** ref,
                       void** field_out)
{
    // Nothing is written through the out pointers unless a field exists.
    if (field == nullptr)
        return false;
    if (factory != nullptr)
        *factory = row->factory;
    if (ref != nullptr)
        *ref = row->factory_ref;
    if (field_out != nullptr)
        *field_out = field;
    return true;
}

bool gui_property_table_content::get_sel_info(gui_prop_factory_func* factory, void** ref, void** field)
{
    if (sel_row == nullptr)
        return false;
    // The value column c maps to element c - 1. Column 0 or -1 maps to element 0, so a selection
    // without a value column still reports the first element.
    return report_row(sel_row, field_in(*this, sel_row, std::max(sel_col - 1, 0)), factory, ref, field);
}

bool gui_property_table_content::get_perma_info(gui_prop_factory_func* factory, void** ref, void** field)
{
    if (perma_row < 0 || static_cast<size_t>(perma_row) >= rows.size())
        return false;
    gui_prop_helper* row = rows[static_cast<size_t>(perma_row)];
    return report_row(row, field_in(*this, row, perma_element), factory, ref, field);
}

bool gui_property_table_content::recheck_size_per_frame()
{
    const int count = data != nullptr ? array_count_func(data, array_ref) : 0;
    // An unchanged count costs a single count call per frame and tells no one.
    if (count == last_array_count)
        return false;
    last_array_count = count;
    notify_row_col_count_changed();
    // For example, a count dropping from 3 to 1 with `sel_col` 2 fails `2 < 1`, so the selection
    // is cleared to (null, -1).
    if (!(sel_col < count || (sel_row == nullptr && sel_col == -1)))
        set_sel(nullptr, -1);
    return true;
}

void gui_property_table_content::load_texture_names_from_dir(std::string const& folder)
{
    texture_root = folder;
    // The old names are dropped first, so files removed from the folder disappear from the list.
    texture_names.clear();
    rebuild_textures_recursive(folder, std::string(), texture_names, &texture_stamps);
}

void gui_property_table_content::tex_filter_cb(std::string const& text, std::vector<std::string>& items,
                                               void* content)
{
    gui_property_table_content* self = static_cast<gui_property_table_content*>(content);
    // A null content gives an empty list rather than keeping the caller's old items.
    if (self == nullptr)
    {
        items.clear();
        return;
    }
    // A scan of a large tree takes several frames: a keystroke scans again only when a folder changed.
    if (gui_texture_folders_changed(self->texture_stamps))
        self->load_texture_names_from_dir(self->texture_root);
    gui_texture_filter(self->texture_names, text, items);
}

int gui_property_table_content::tex_complete_cb(std::string& text, void* content)
{
    gui_property_table_content* self = static_cast<gui_property_table_content*>(content);
    // Completion uses the names held now and never scans; without a content it returns 0.
    return self != nullptr ? gui_texture_complete(self->texture_names, text) : 0;
}
