#pragma once

#include "core/GUI/UTL_broadcaster.h"
#include "core/reflection/UTL_typeinfo.h"
#include "core/GUI/gui_texture_names.h"
#include "core/GUI/pnl_table_content.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TEX_field;
class gui_widget_controller;

// The model of the property editor: a two-level Name/Value table over one plain record described by a
// `typeinfo_t`, or over an array of such records shown side by side. The application describes the rows
// once through `gui_property_table_interface`; the content then serves a table: column 0 holds the row
// names, column c >= 1 the value of array element c - 1. Rows are counted from the bottom, so the first
// row of the description is the top line.
//
// A row whose path names no field of the kind its row needs (no match, an empty path, a float path for an
// integer row, ...) is kept with offset -1: its name shows, its value cells are empty and not editable,
// it cannot be selected and its field is never read or written.
//
// Messages broadcast to the listeners, always with parameter 0.
enum
{
    gui_prop_msg_selection = 1,  // the selection changed or was cleared
    gui_prop_msg_will_store = 2, // a value is about to be stored
    gui_prop_msg_stored = 3,     // a value was stored
    gui_prop_msg_refused = 4     // a summary text was refused by its setter
};

// Maker of a sub-editor for a field. The caller owns the controller it returns.
typedef gui_widget_controller* (*gui_prop_factory_func)(void* field, void* ref,
                                                        UTL_postcard const& will_change,
                                                        UTL_postcard const& changed,
                                                        UTL_postcard const& refused);
// The text shown instead of a row's own value cell.
typedef std::string (*gui_prop_summary_get_func)(void const* field, void* ref);
// Stores an edited summary text; false refuses it.
typedef bool (*gui_prop_summary_set_func)(void* field, void* ref, std::string const& text);
// The number of elements behind `data`, and the start of element `index` (null: no such element).
typedef int (*gui_prop_array_count_func)(void* data, void* ref);
typedef void* (*gui_prop_array_index_func)(void* data, int index, void* ref);
// Fills the choices of a dynamic enum row: (stored number, label) pairs.
typedef void (*gui_prop_enum_fill_func)(std::vector<std::pair<int, std::string>>& items, void* ref);
// How a texture row stores a typed path in its field: `TEX_field::set` unless replaced.
typedef bool (*gui_prop_texture_setter)(TEX_field& field, std::string const& folder, std::string const& path,
                                        int flags);

// The description vocabulary. Each add_..._prop appends one row with the label and the dotted field path;
// the set_... operations attach to the last row added (and do nothing before the first).
class gui_property_table_interface
{
public:
    virtual void begin_spec(typeinfo_t const* type) = 0;
    virtual void end_spec() = 0;
    virtual void begin_group(char const* label, int open) = 0;
    virtual void end_group() = 0;
    virtual void add_bool_prop(char const* label, char const* path) = 0;
    virtual void add_visible_prop(char const* label, char const* path) = 0;
    virtual void add_int_prop(char const* label, char const* path, int min, int max) = 0;
    virtual void add_float_prop(char const* label, char const* path, float min, float max, int precision) = 0;
    virtual void add_string_prop(char const* label, char const* path) = 0;
    // The field must be of a named type; its labels are the type's value names, one label each.
    virtual void add_enum_prop(char const* label, char const* path) = 0;
    // The labels come from `fill` each time the cell is read or written.
    virtual void add_dynamic_enum_prop(char const* label, char const* path, gui_prop_enum_fill_func fill,
                                       void* ref) = 0;
    // The field is a `TEX_field`; `flags` are its load flags.
    virtual void add_texture_prop(char const* label, char const* path, int flags) = 0;
    virtual void add_custom_prop(char const* label, char const* path) = 0;
    virtual void set_factory(gui_prop_factory_func factory, void* ref) = 0;
    // A null `set` makes the summary read-only.
    virtual void set_summary(gui_prop_summary_get_func get, gui_prop_summary_set_func set, void* ref) = 0;
    // The last row's sub-editor is shown all the time (element 0) instead of following the selection.
    virtual void set_perma_field() = 0;
    virtual void set_array_handlers(gui_prop_array_count_func count, gui_prop_array_index_func index,
                                    void* ref) = 0;

protected:
    ~gui_property_table_interface() = default;
};

// One row. The field is read at element + `offset`; a row with `offset` -1 is never asked to read or write.
class gui_prop_helper
{
public:
    virtual ~gui_prop_helper() = default;
    // Fills the value cell of `column` from the element.
    virtual void get(char* element, int column, pnl_cell_content& cell) = 0;
    // Stores the cell into the element; called only after `can_set` agreed.
    virtual void set(char* element, int column, pnl_cell_content const& cell) = 0;
    // Whether `set` would store this cell: a choice index must name a label of the list in use.
    virtual bool can_set(char* element, pnl_cell_content const& cell);
    virtual bool is_open();
    virtual bool can_open();
    virtual void toggle_open();
    // Whether the row's kind reads or writes its field (groups and custom rows do not).
    virtual bool touches_field() const { return true; }

    std::string name;
    int depth = 0;
    long offset = -1;
    gui_prop_factory_func factory = nullptr;
    void* factory_ref = nullptr;
    gui_prop_summary_get_func summary_get = nullptr;
    gui_prop_summary_set_func summary_set = nullptr;
    void* summary_ref = nullptr;
};

class gui_prop_helper_group : public gui_prop_helper
{
public:
    void get(char*, int, pnl_cell_content&) override {}
    void set(char*, int, pnl_cell_content const&) override {}
    bool is_open() override;
    bool can_open() override;
    void toggle_open() override;
    bool touches_field() const override { return false; }

    int open = 1;
};

class gui_prop_helper_check_box : public gui_prop_helper
{
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    void set(char* element, int column, pnl_cell_content const& cell) override;
};

class gui_prop_helper_eyeball : public gui_prop_helper
{
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    void set(char* element, int column, pnl_cell_content const& cell) override;
};

class gui_prop_helper_int : public gui_prop_helper
{
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    void set(char* element, int column, pnl_cell_content const& cell) override;

    int min_value = 0;
    int max_value = 0;
};

class gui_prop_helper_float : public gui_prop_helper
{
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    void set(char* element, int column, pnl_cell_content const& cell) override;

    float min_value = 0.0f;
    float max_value = 0.0f;
    float precision = 0.0f;
};

class gui_prop_helper_string : public gui_prop_helper
{
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    void set(char* element, int column, pnl_cell_content const& cell) override;
};

// Labels are kept one per entry, so a value name holding "-" stays one label.
class gui_prop_helper_enum : public gui_prop_helper
{
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    void set(char* element, int column, pnl_cell_content const& cell) override;
    bool can_set(char* element, pnl_cell_content const& cell) override;

    std::vector<std::string> labels;
    std::map<int, int> index_of_value; // a value listed twice maps to its last index
    std::vector<int> value_of_index;
};

class gui_prop_helper_enum_dynamic : public gui_prop_helper
{
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    void set(char* element, int column, pnl_cell_content const& cell) override;
    bool can_set(char* element, pnl_cell_content const& cell) override;

    gui_prop_enum_fill_func fill_func = nullptr;
    void* fill_ref = nullptr;
};

class gui_property_table_content;

// Its cells complete over the owner's texture names. A typed path that would leave the texture folder
// (absolute, or with a ".." component) is refused.
class gui_prop_helper_texture : public gui_prop_helper
{
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    void set(char* element, int column, pnl_cell_content const& cell) override;
    bool can_set(char* element, pnl_cell_content const& cell) override;

    gui_property_table_content* owner = nullptr;
    int tex_flags = 0;
};

class gui_prop_helper_custom : public gui_prop_helper
{
public:
    void get(char*, int, pnl_cell_content&) override {}
    void set(char*, int, pnl_cell_content const&) override {}
    bool touches_field() const override { return false; }
};

// Whether a texture path stays inside its folder: relative, with no ".." component.
bool gui_prop_texture_path_ok(std::string const& path);

// Main thread only. The content owns its rows; the edited data, the array handlers' reference and the
// summary and factory references are the application's.
class gui_property_table_content : public gui_property_table_interface,
                                   public pnl_table_content,
                                   public UTL_broadcaster
{
public:
    gui_property_table_content();
    ~gui_property_table_content() override;

    void begin_spec(typeinfo_t const* type) override;
    void end_spec() override;
    void begin_group(char const* label, int open) override;
    void end_group() override;
    void add_bool_prop(char const* label, char const* path) override;
    void add_visible_prop(char const* label, char const* path) override;
    void add_int_prop(char const* label, char const* path, int min, int max) override;
    void add_float_prop(char const* label, char const* path, float min, float max, int precision) override;
    void add_string_prop(char const* label, char const* path) override;
    void add_enum_prop(char const* label, char const* path) override;
    void add_dynamic_enum_prop(char const* label, char const* path, gui_prop_enum_fill_func fill,
                               void* ref) override;
    void add_texture_prop(char const* label, char const* path, int flags) override;
    void add_custom_prop(char const* label, char const* path) override;
    void set_factory(gui_prop_factory_func factory, void* ref) override;
    void set_summary(gui_prop_summary_get_func get, gui_prop_summary_set_func set, void* ref) override;
    void set_perma_field() override;
    void set_array_handlers(gui_prop_array_count_func count, gui_prop_array_index_func index,
                            void* ref) override;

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

    // Whether no array handlers were given (one element: the data itself).
    bool has_default_array_handlers() const;
    // The edited object (or whatever the array handlers expect); null shows no columns. Nothing is
    // measured again.
    void set_data(void* new_data);
    // False without a selected row (or when its element is null); else the row's factory and reference and
    // the selected element's field. Each out pointer may be null.
    bool get_sel_info(gui_prop_factory_func* factory, void** ref, void** field);
    // The same for the permanent-editor row at `perma_element`.
    bool get_perma_info(gui_prop_factory_func* factory, void** ref, void** field);
    // When (row, column) differs from the selection, stores it and broadcasts message 1.
    void set_sel(gui_prop_helper* row, int column);
    // Compares the element count with the last one seen; on a change tells the tables, drops a selection
    // beyond the new count (message 1) and answers true.
    bool recheck_size_per_frame();
    // Rebuilds the visible rows after a group opened or closed, and tells the tables.
    void rebuild_cache();
    // The element at `index`, or null.
    char* element_at(int index);

    // Replaces how texture rows store a path; null restores `TEX_field::set`. Returns the one in place.
    static gui_prop_texture_setter set_texture_setter(gui_prop_texture_setter setter);
    static gui_prop_texture_setter texture_setter();

    // `texture_root` = folder (ending in "/"); `texture_names` = every image file below it
    // (`rebuild_textures_recursive`).
    void load_texture_names_from_dir(std::string const& folder);
    // The completion list of texture cells: the names holding every typed word (`gui_texture_filter`).
    // `content` is the content. A call scans `texture_root` again when a folder of the last scan changed
    // (`gui_texture_folders_changed`), so that files added while the user types show at once.
    static void tex_filter_cb(std::string const& text, std::vector<std::string>& items, void* content);
    // Tab in a texture cell: completes over the names of the last filter call, without a scan
    // (`gui_texture_complete`). Without a content (a texture row made outside `add_texture_prop`) both
    // functions find nothing.
    static int tex_complete_cb(std::string& text, void* content);

    std::set<std::string> texture_names;
    std::string texture_root;
    // The folders of the last scan of `texture_root`.
    gui_texture_scan_stamps texture_stamps;
    std::vector<gui_prop_helper*> visible_rows;
    std::vector<gui_prop_helper*> rows;
    typeinfo_t const* spec_type = nullptr;
    void* data = nullptr;
    int group_depth = 0;
    gui_prop_helper* sel_row = nullptr;
    int sel_col = -1;
    gui_prop_array_count_func array_count_func;
    gui_prop_array_index_func array_index_func;
    void* array_ref = nullptr;
    int last_array_count = -1;
    int perma_row = -1;
    int perma_element = 0;

private:
    // Appends `row` with the label, the group depth and the path's offset (-1 when `fits` is false).
    void append_row(gui_prop_helper* row, char const* label, char const* path, bool fits);
    gui_prop_helper* row_at(int row);
    gui_prop_helper* last_row();
    void get_value_cell(gui_prop_helper* row, int column, pnl_cell_content& cell);
};
