// labels: unit
#include "core/GUI/gui_property_table.h"
#include "core/GUI/pnl_table.h"
#include "tests/gui/data_editor_samples_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// What the listeners of a content saw: each message, and a reading of the record taken at that moment.
class message_log : public UTL_listener
{
public:
    // Each message is logged with its parameter, and when a probe is set, with a reading of the
    // record taken at that same moment. That lets a test see what a field held when "will store"
    // arrived and what it held at "stored".
    void ReceiveMessage(long message, long parameter) override
    {
        messages.push_back(message);
        parameters.push_back(parameter);
        if (probe)
            readings.push_back(probe());
    }
    std::vector<long> messages;
    std::vector<long> parameters;
    std::vector<std::string> readings;
    // Empty by default, so readings stay empty until a test sets a probe; each case of the store
    // test sets its own, reading its own field.
    std::function<std::string()> probe;
};

// A view that counts how often the content asked it to measure again.
class count_view : public pnl_content_view
{
public:
    // Called by a content as it is destroyed while this view is still subscribed; the last test
    // checks for it.
    void notify_content_gone(pnl_table_content*) override { gone = true; }
    // The fixture resets this to 0 after describing and setting data, so a test counts only the
    // notifications its own steps cause.
    void notify_row_col_count_changed() override { ++changes; }
    int changes = 0;
    bool gone = false;
};

// Stands in for the texture manager: remembers what a texture row asked for.
struct texture_call
{
    std::string folder, path;
    int flags = -1;
    int calls = 0;
};
// Shared by every test through the installed setter; SetUp clears it so counts and paths from an
// earlier test never leak into the next.
texture_call s_texture;

// Installed in place of the texture manager. It keeps the arguments of the last call, counts the
// calls, and writes the path into the field so that reading the record's skin path afterwards
// shows the new value.
bool record_texture(TEX_field& field, std::string const& folder, std::string const& path, int flags)
{
    s_texture.folder = folder;
    s_texture.path = path;
    s_texture.flags = flags;
    ++s_texture.calls;
    field.path = path;
    return false;
}

class property_table : public testing::Test
{
protected:
    // The listener and view are attached before the description and data are set. The log and the
    // change count are then cleared, so tests start from zero; otherwise the selection message
    // that describing sends would already sit in the log.
    void SetUp() override
    {
        s_texture = texture_call();
        // The previous setter is kept so that TearDown can put it back and later tests see it
        // again.
        m_before = gui_property_table_content::set_texture_setter(record_texture);
        part = sample_part_make(3);
        content.AddListener(&log);
        content.subscribe(&view);
        sample_part_describe(&content);
        content.set_data(&part);
        log.messages.clear();
        view.changes = 0;
    }
    void TearDown() override
    {
        // The view is declared after the content, so it is destroyed first. Without this
        // unsubscribe, the content's destructor would notify a view that no longer exists.
        content.unsubscribe(&view);
        gui_property_table_content::set_texture_setter(m_before);
    }

    // The visible row of that name; -1 when it is not shown.
    int row_of(std::string const& name)
    {
        for (int row = 0; row < content.get_num_rows(); ++row)
            if (cell(0, row).text_value == name)
                return row;
        return -1;
    }
    pnl_cell_content cell(int column, int row)
    {
        pnl_cell_content out;
        content.get_nth_cell(column, row, out);
        return out;
    }
    // The names shown from the top line down.
    std::vector<std::string> names_top_down()
    {
        // Row 0 is the bottom line, so walking from the highest index down yields the top line
        // first. With 10 rows, row 9 is "Shown" and row 0 is "Place".
        std::vector<std::string> names;
        for (int row = content.get_num_rows() - 1; row >= 0; --row)
            names.push_back(cell(0, row).text_value);
        return names;
    }

    sample_part part;
    gui_property_table_content content;
    message_log log;
    count_view view;

private:
    gui_prop_texture_setter m_before = nullptr;
};

TEST_F(property_table, RowsRunTopDownAndClosedGroupsHideTheirRows)
{
    EXPECT_EQ(names_top_down(), (std::vector<std::string>{"Shown", "Enabled", "Size", "Count", "Weight",
                                                          "Label", "Finish", "Slot", "Skin", "Place"}));
    // "Place" is a closed group: it draws a triangle that can open, so it keeps no extra room for
    // one.
    const pnl_cell_content place = cell(0, row_of("Place"));
    EXPECT_EQ(place.has_disclosure, 1);
    EXPECT_EQ(place.keeps_disclosure_room, 0);
    EXPECT_EQ(place.can_disclose, 1);
    EXPECT_EQ(place.is_disclosed, 0);
    EXPECT_EQ(cell(0, row_of("Count")).indent_level, 1);
    EXPECT_EQ(cell(0, row_of("Label")).has_disclosure, 0);
    // A leaf has no triangle but keeps the triangle's width, so its text starts where a group's
    // text starts.
    EXPECT_EQ(cell(0, row_of("Label")).keeps_disclosure_room, 1) << "a leaf's name lines up with a group's";
    EXPECT_EQ(cell(0, row_of("Label")).can_edit, 0);

    // Opening "Place" adds its child "Offset" at the bottom, so 10 rows become 11, and the view is
    // told once.
    content.disclose_cell(0, row_of("Place"));
    EXPECT_EQ(view.changes, 1);
    const std::vector<std::string> names = names_top_down();
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names.back(), "Offset");
    EXPECT_EQ(cell(0, row_of("Offset")).indent_level, 1);
    EXPECT_EQ(cell(0, row_of("Place")).is_disclosed, 1);

    // "Size" starts open; disclosing it again closes it and hides its two children, so 11 rows
    // become 9.
    content.disclose_cell(0, row_of("Size"));
    EXPECT_EQ(row_of("Count"), -1);
    EXPECT_EQ(row_of("Weight"), -1);
    EXPECT_EQ(content.get_num_rows(), 9);
}

TEST_F(property_table, ColumnsFollowTheElementCountAndTheData)
{
    // One record gives a name column and a single value column. A header index past the last
    // column still reads "Value".
    EXPECT_EQ(content.get_num_columns(), 2);
    EXPECT_EQ(content.get_nth_header(0), "Name");
    EXPECT_EQ(content.get_nth_header(1), "Value");
    EXPECT_EQ(content.get_nth_header(3), "Value");

    sample_part_list list;
    for (int i = 0; i < 3; ++i)
        list.parts.push_back(sample_part_make(i));
    // With array handlers the data is a list of records. Each element gets its own value column,
    // so three parts give 1 + 3 = 4 columns, and column c shows element c - 1.
    content.set_array_handlers(sample_part_list_count, sample_part_list_index, nullptr);
    content.set_data(&list);
    EXPECT_EQ(content.get_num_columns(), 4);
    const int count_row = row_of("Count");
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(cell(column, count_row).int_value, list.parts[static_cast<size_t>(column - 1)].count);

    // Without data there are no columns, and any cell reads as empty.
    content.set_data(nullptr);
    EXPECT_EQ(content.get_num_columns(), 0);
    EXPECT_EQ(cell(1, count_row).type, pnl_cell_none);
}

// The label of a named value, looked up in the description itself.
std::string finish_name(int value)
{
    for (size_t i = 0; i < g_sample_finish_info.value_count; ++i)
        if (g_sample_finish_info.values[i].value == value)
            return g_sample_finish_info.values[i].name;
    return std::string();
}

// The first slot holding the number wins; an empty string means there is none.
std::string slot_name(int number)
{
    for (auto const& item : sample_slots())
        if (item.first == number)
            return item.second;
    return std::string();
}

// Matches how a float cell with precision 2 is formatted, for example 7.5 becomes "7.50".
std::string two_decimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
    return text;
}

TEST_F(property_table, ValueCellsShowTheRecordsFieldsWithTheirKinds)
{
    struct expected_cell
    {
        const char* row;
        int type;
        std::string shown;
    };
    const expected_cell cases[] = {
        {"Count", pnl_cell_int, std::to_string(part.count)},
        {"Weight", pnl_cell_float, two_decimals(part.weight)},
        {"Label", pnl_cell_text, part.label},
        {"Finish", pnl_cell_enum, finish_name(part.finish)},
        {"Slot", pnl_cell_enum, slot_name(part.slot)},
        {"Skin", pnl_cell_text_popup, part.skin.path},
    };
    // Every kind of value is editable and selectable, and its formatted text must equal what the
    // record holds.
    for (expected_cell const& c : cases)
    {
        SCOPED_TRACE(c.row);
        const pnl_cell_content value = cell(1, row_of(c.row));
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(value.can_edit, 1);
        EXPECT_EQ(value.can_select, 1);
        EXPECT_EQ(pnl_table::format_content(value), c.shown);
    }
    const pnl_cell_content count = cell(1, row_of("Count"));
    EXPECT_EQ(count.min_value, 0.0f);
    EXPECT_EQ(count.max_value, 99.0f);
    EXPECT_EQ(cell(1, row_of("Weight")).precision, 2);
    EXPECT_EQ(cell(1, row_of("Skin")).func_ref, static_cast<void*>(&content));
    // The cell is read again after the record changes, so cells follow the record's current value
    // rather than a copy taken at set-up.
    part.shown = 0;
    EXPECT_EQ(cell(1, row_of("Shown")).type, pnl_cell_eyeball);
    EXPECT_EQ(cell(1, row_of("Shown")).int_value, 0);
    EXPECT_EQ(cell(1, row_of("Enabled")).type, pnl_cell_check);
    EXPECT_EQ(cell(1, row_of("Enabled")).int_value, part.enabled);
    // A group row such as "Size" has no value of its own.
    EXPECT_EQ(cell(1, row_of("Size")).type, pnl_cell_none);
}

// One stored change: how to edit the cell read from the row, and how to read the field back as text.
struct store_case
{
    const char* row;
    std::function<void(pnl_cell_content&)> edit;
    std::function<std::string(sample_part const&)> read;
    std::string after;
};

TEST_F(property_table, EveryStoreIsBracketedByTheBeforeAndAfterMessages)
{
    // For enum rows, int_value is an index into the choices, not the stored number. Slot index 2
    // stores the third slot's number, which this case reads back as 30.
    const store_case cases[] = {
        {"Shown", [](pnl_cell_content& c) { c.int_value = 0; },
         [](sample_part const& p) { return std::to_string(p.shown); }, "0"},
        {"Enabled", [](pnl_cell_content& c) { c.int_value = 0; },
         [](sample_part const& p) { return std::to_string(p.enabled); }, "0"},
        {"Count", [](pnl_cell_content& c) { c.int_value = 42; },
         [](sample_part const& p) { return std::to_string(p.count); }, "42"},
        {"Weight", [](pnl_cell_content& c) { c.float_value = 7.5f; },
         [](sample_part const& p) { return two_decimals(p.weight); }, "7.50"},
        {"Label", [](pnl_cell_content& c) { c.text_value = "renamed"; },
         [](sample_part const& p) { return p.label; }, "renamed"},
        {"Finish", [](pnl_cell_content& c) { c.int_value = 1; },
         [](sample_part const& p) { return std::to_string(p.finish); }, "1"},
        {"Slot", [](pnl_cell_content& c) { c.int_value = 2; },
         [](sample_part const& p) { return std::to_string(p.slot); }, "30"},
        {"Skin", [](pnl_cell_content& c) { c.text_value = "skins/new.png"; },
         [](sample_part const& p) { return p.skin.path; }, "skins/new.png"},
    };
    for (store_case const& c : cases)
    {
        SCOPED_TRACE(c.row);
        log.messages.clear();
        log.parameters.clear();
        log.readings.clear();
        // The probe reads the case's own field at each message, so the readings show the old value
        // at "will store" and the new one at "stored".
        log.probe = [&] { return c.read(part); };
        const std::string before = c.read(part);
        // Each case must actually change its field; otherwise the two readings could not tell the
        // messages apart.
        ASSERT_NE(before, c.after);
        const int row = row_of(c.row);
        pnl_cell_content value = cell(1, row);
        c.edit(value);
        content.set_nth_cell(1, row, value);
        EXPECT_EQ(log.messages, (std::vector<long>{gui_prop_msg_will_store, gui_prop_msg_stored}));
        EXPECT_EQ(log.readings, (std::vector<std::string>{before, c.after}));
        EXPECT_EQ(log.parameters, (std::vector<long>{0, 0}));
    }
    // The Skin case passed the content's texture root as the folder, with flags 0.
    EXPECT_EQ(s_texture.folder, content.texture_root);
    EXPECT_EQ(s_texture.flags, 0);

    log.messages.clear();
    // A name cell is not a value, so writing it stores nothing and sends no message; the label
    // keeps the value stored in the loop.
    content.set_nth_cell(0, row_of("Label"), cell(0, row_of("Label")));
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(part.label, "renamed");
}

TEST_F(property_table, EnumLabelsHoldingDashesStayWholeAndIndicesAreChecked)
{
    const int finish = row_of("Finish");
    pnl_cell_content value = cell(1, finish);
    std::vector<std::string> names;
    for (size_t i = 0; i < g_sample_finish_info.value_count; ++i)
        names.push_back(g_sample_finish_info.values[i].name);
    // Labels that contain dashes come back whole, one entry per named value.
    EXPECT_EQ(pnl_cell_labels(value), names);
    // Index 3 shows the label "high-gloss-wet" and stores that value's number, 9.
    value.int_value = 3;
    EXPECT_EQ(pnl_table::format_content(value), "high-gloss-wet");

    content.set_nth_cell(1, finish, value);
    EXPECT_EQ(part.finish, 9);
    // Index 4 is one past the last of the four choices, and -1 is below the first. Each such index
    // is refused without a message, leaving 9 in the record.
    for (int bad : {4, 7, -1})
    {
        SCOPED_TRACE(bad);
        log.messages.clear();
        value.int_value = bad;
        content.set_nth_cell(1, finish, value);
        EXPECT_EQ(part.finish, 9);
        EXPECT_TRUE(log.messages.empty());
    }

    // A stored number that no choice names reads as index 0 and shows the first label.
    part.finish = 5; // not a value of the named type
    EXPECT_EQ(cell(1, finish).int_value, 0);
    EXPECT_EQ(pnl_table::format_content(cell(1, finish)), names[0]);
}

TEST_F(property_table, DynamicChoicesAreReadAgainAndCheckedAgainstTheListInUse)
{
    // sample_slots() is shared state that the test rewrites, so it is saved here and restored at
    // the end.
    const std::vector<std::pair<int, std::string>> saved = sample_slots();
    const int slot = row_of("Slot");
    pnl_cell_content value = cell(1, slot);
    EXPECT_EQ(pnl_cell_labels(value), (std::vector<std::string>{"left-wing", "tail", "nose"}));

    // The record's slot number is held by two items, and the cell reads the index of the last one,
    // 2.
    sample_slots() = {{5, "a-b"}, {20, "tail"}, {20, "tail again"}};
    EXPECT_EQ(cell(1, slot).int_value, 2); // the last item holding the number
    EXPECT_EQ(pnl_cell_labels(cell(1, slot)).size(), 3u);

    // Index 2 against the current list names "tail again", whose number is 20.
    value.int_value = 2; // chosen against the longer list; now names a present item
    content.set_nth_cell(1, slot, value);
    EXPECT_EQ(part.slot, 20);
    // With a single choice, index 1 is out of range: nothing is stored and no message is sent. The
    // record's 20 no longer matches any item, so the cell reads index 0.
    sample_slots() = {{5, "a-b"}};
    log.messages.clear();
    value.int_value = 1;
    content.set_nth_cell(1, slot, value);
    EXPECT_EQ(part.slot, 20);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(cell(1, slot).int_value, 0);
    sample_slots() = saved;
}

// A record with guard bytes on both sides, so that a read or write beside it shows.
struct guarded_part
{
    // Filled with 0x5a and compared after the test, so any stray read or write next to the record
    // would show.
    unsigned char before[64];
    sample_part part;
    unsigned char after[64];
};

TEST(property_rows_without_field, ShowAnEmptyCellAndNeverTouchTheRecord)
{
    gui_property_table_content content;
    message_log log;
    content.begin_spec(&g_sample_part_info);
    // Each of these rows is broken: a field that does not exist, an empty path, an int field used
    // as a float or as an enum with no names, a trailing dot, or a string field used as a texture.
    content.add_int_prop("Missing", "nosuch", 0, 9);
    content.add_bool_prop("Empty path", "");
    content.add_float_prop("Int as float", "count", 0, 1, 1);
    content.add_enum_prop("Not named", "count");
    content.add_string_prop("Trailing dot", "offset.");
    content.add_texture_prop("Label as texture", "label", 0);
    content.add_custom_prop("Summary of nothing", "nosuch");
    content.set_summary(sample_offset_summary, sample_offset_parse, nullptr);
    // The last row added is row 0 because rows count from the bottom, so rows 1 to 7 are the
    // broken ones.
    content.add_int_prop("Real", "count", 0, 99);
    content.end_spec();
    auto guarded = std::make_unique<guarded_part>();
    std::memset(guarded->before, 0x5a, sizeof(guarded->before));
    std::memset(guarded->after, 0x5a, sizeof(guarded->after));
    guarded->part = sample_part_make(1);
    const guarded_part reference_guards = *guarded;
    content.set_data(&guarded->part);
    content.AddListener(&log);

    ASSERT_EQ(content.get_num_rows(), 8);
    for (int row = 1; row < 8; ++row)
    {
        pnl_cell_content name, value;
        content.get_nth_cell(0, row, name);
        SCOPED_TRACE(name.text_value);
        content.get_nth_cell(1, row, value);
        EXPECT_EQ(value.type, pnl_cell_none);
        EXPECT_EQ(value.can_edit, 0);
        EXPECT_EQ(value.can_select, 0);
        EXPECT_EQ(name.can_select, 0);
        // Every kind of value is filled in, so whatever a row took its kind to be, it would have
        // something to store.
        pnl_cell_content typed;
        typed.int_value = 77;
        typed.float_value = 77.0f;
        typed.text_value = "3,4";
        content.set_nth_cell(1, row, typed);
        content.select_cell(1, row);
        EXPECT_TRUE(log.messages.empty());
    }
    EXPECT_EQ(std::memcmp(guarded->before, reference_guards.before, sizeof(guarded->before)), 0);
    EXPECT_EQ(std::memcmp(guarded->after, reference_guards.after, sizeof(guarded->after)), 0);
    // The record's fields still hold the values made for part 1.
    EXPECT_EQ(guarded->part.count, 11);
    EXPECT_EQ(guarded->part.label, "part 1");
    EXPECT_EQ(guarded->part.skin.path, "skins/part1.png");

    pnl_cell_content real;
    content.get_nth_cell(1, 0, real);
    EXPECT_EQ(real.int_value, 11);
    EXPECT_EQ(real.can_edit, 1);
}

TEST_F(property_table, SummariesReplaceTheValueAndRefusalsAreAnnounced)
{
    content.disclose_cell(0, row_of("Place"));
    const int offset = row_of("Offset");
    pnl_cell_content value = cell(1, offset);
    EXPECT_EQ(value.type, pnl_cell_text);
    // A summary row shows the text produced by the summary function instead of the raw field.
    EXPECT_EQ(value.text_value, sample_offset_summary(&part.offset, nullptr));
    EXPECT_EQ(value.can_edit, 1);

    log.messages.clear();
    // The parse function splits "3,-4.5" into x = 3 and y = -4.5.
    value.text_value = "3,-4.5";
    content.set_nth_cell(1, offset, value);
    EXPECT_EQ(part.offset.x, 3.0f);
    EXPECT_EQ(part.offset.y, -4.5f);
    EXPECT_EQ(log.messages, (std::vector<long>{gui_prop_msg_will_store, gui_prop_msg_stored}));

    log.messages.clear();
    // Text that does not parse still sends "will store", but then "refused" instead of "stored",
    // and the field keeps 3.
    value.text_value = "three";
    content.set_nth_cell(1, offset, value);
    EXPECT_EQ(log.messages, (std::vector<long>{gui_prop_msg_will_store, gui_prop_msg_refused}));
    EXPECT_EQ(part.offset.x, 3.0f);

    gui_property_table_content read_only;
    read_only.begin_spec(&g_sample_part_info);
    read_only.add_custom_prop("Offset", "offset");
    // No parse function is given, so the row shows its summary but cannot be edited, and writing
    // to it changes nothing.
    read_only.set_summary(sample_offset_summary, nullptr, nullptr);
    read_only.end_spec();
    sample_part other = sample_part_make(2);
    read_only.set_data(&other);
    pnl_cell_content shown;
    read_only.get_nth_cell(1, 0, shown);
    EXPECT_EQ(shown.can_edit, 0);
    EXPECT_EQ(shown.text_value, sample_offset_summary(&other.offset, nullptr));
    shown.text_value = "1,1";
    read_only.set_nth_cell(1, 0, shown);
    const sample_part untouched = sample_part_make(2);
    EXPECT_EQ(other.offset.x, untouched.offset.x);
    EXPECT_EQ(other.offset.y, untouched.offset.y);
}

TEST_F(property_table, SelectionFollowsClicksAndLeavesHiddenRows)
{
    gui_property_table_content fresh;
    message_log fresh_log;
    fresh.AddListener(&fresh_log);
    sample_part_describe(&fresh);
    // Describing sends one selection message on its own. No row is selected then, and the selected
    // column is 0.
    EXPECT_EQ(fresh_log.messages, (std::vector<long>{gui_prop_msg_selection}));
    EXPECT_EQ(fresh.sel_row, nullptr);
    EXPECT_EQ(fresh.sel_col, 0);

    const int weight = row_of("Weight");
    // Clicking a name cell selects the row's value column, 1, and both cells of the row show as
    // selected.
    content.select_cell(0, weight);
    EXPECT_EQ(log.messages, (std::vector<long>{gui_prop_msg_selection}));
    EXPECT_EQ(content.sel_col, 1);
    EXPECT_EQ(cell(0, weight).is_selected, 1);
    EXPECT_EQ(cell(1, weight).is_selected, 1);
    EXPECT_EQ(cell(1, row_of("Count")).is_selected, 0);
    // Selecting the cell that is already selected sends no second message.
    content.select_cell(1, weight);
    EXPECT_EQ(log.messages.size(), 1u);

    gui_prop_factory_func factory = nullptr;
    void* field = nullptr;
    // The selected cell reports the address of its field in the record; an out-parameter passed as
    // nullptr is skipped.
    ASSERT_TRUE(content.get_sel_info(&factory, nullptr, &field));
    EXPECT_EQ(field, static_cast<void*>(&part.weight));

    // Closing "Size" hides "Weight", so the selection is dropped with one more message.
    content.disclose_cell(0, row_of("Size"));
    EXPECT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(content.sel_row, nullptr);
    EXPECT_FALSE(content.get_sel_info(&factory, nullptr, &field));
}

TEST_F(property_table, ElementCountChangesDropSelectionsBeyondTheNewCount)
{
    sample_part_list list;
    for (int i = 0; i < 3; ++i)
        list.parts.push_back(sample_part_make(i));
    content.set_array_handlers(sample_part_list_count, sample_part_list_index, nullptr);
    content.set_data(&list);
    // The first check after set_data reports a new element count; a second check with the same
    // count reports nothing.
    EXPECT_TRUE(content.recheck_size_per_frame());
    EXPECT_FALSE(content.recheck_size_per_frame());

    const int label = row_of("Label");
    // Column 2 shows element 1 of the list.
    content.select_cell(2, label);
    void* field = nullptr;
    ASSERT_TRUE(content.get_sel_info(nullptr, nullptr, &field));
    EXPECT_EQ(field, static_cast<void*>(&list.parts[1].label));

    list.parts.push_back(sample_part_make(3));
    log.messages.clear();
    view.changes = 0;
    // Growing the list to four elements tells the view once, and the selection in column 2 stays
    // without a message.
    EXPECT_TRUE(content.recheck_size_per_frame());
    EXPECT_EQ(view.changes, 1);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(content.sel_col, 2);

    // With one element only column 1 is left, so the selection in column 2 is dropped with one
    // message and the column becomes -1.
    list.parts.resize(1);
    EXPECT_TRUE(content.recheck_size_per_frame());
    EXPECT_EQ(log.messages, (std::vector<long>{gui_prop_msg_selection}));
    EXPECT_EQ(content.sel_row, nullptr);
    EXPECT_EQ(content.sel_col, -1);
    EXPECT_EQ(cell(2, label).type, pnl_cell_none);
}

// It is never called; only its address is compared.
gui_widget_controller* no_editor(void*, void*, UTL_postcard const&, UTL_postcard const&, UTL_postcard const&)
{
    return nullptr;
}

TEST(property_permanent_row, ReportsElementZerosFieldAndItsFactory)
{
    gui_property_table_content content;
    int marker = 0;
    content.begin_spec(&g_sample_part_info);
    content.add_string_prop("Label", "label");
    content.add_int_prop("Count", "count", 0, 9);
    content.set_factory(no_editor, &marker);
    // Marks the last row added, "Count", as the permanent field.
    content.set_perma_field();
    content.end_spec();
    gui_prop_factory_func factory = nullptr;
    void* ref = nullptr;
    void* field = nullptr;
    // With no data there is no element zero, so nothing is reported.
    EXPECT_FALSE(content.get_perma_info(&factory, &ref, &field)); // no data yet

    sample_part_list list;
    list.parts = {sample_part_make(0), sample_part_make(1)};
    content.set_array_handlers(sample_part_list_count, sample_part_list_index, nullptr);
    content.set_data(&list);
    ASSERT_TRUE(content.get_perma_info(&factory, &ref, &field));
    EXPECT_EQ(factory, &no_editor);
    EXPECT_EQ(ref, static_cast<void*>(&marker));
    EXPECT_EQ(field, static_cast<void*>(&list.parts[0].count));
    // Every out-parameter may be null.
    EXPECT_TRUE(content.get_perma_info(nullptr, nullptr, nullptr));
    EXPECT_EQ(content.can_drag_to(0), 0);
    EXPECT_EQ(content.external_drag(1, 0, 0, 0, nullptr, 0), 0);
}

TEST_F(property_table, TexturePathsThatLeaveTheFolderAreRefused)
{
    content.texture_root = "/data/textures/";
    const int skin = row_of("Skin");
    pnl_cell_content value = cell(1, skin);
    // Parent steps with either kind of slash, and absolute paths, are refused before the setter is
    // called and without any message.
    for (const char* bad : {"../outside.png", "/etc/passwd", "skins/../../up.png", "skins\\..\\x.png"})
    {
        SCOPED_TRACE(bad);
        value.text_value = bad;
        content.set_nth_cell(1, skin, value);
    }
    EXPECT_EQ(s_texture.calls, 0);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(part.skin.path, "skins/part3.png");

    // Two dots inside a segment name, not a whole segment, are accepted and passed on unchanged.
    value.text_value = "skins/..hidden/ok.png";
    content.set_nth_cell(1, skin, value);
    EXPECT_EQ(s_texture.calls, 1);
    EXPECT_EQ(s_texture.folder, "/data/textures/");
    EXPECT_EQ(s_texture.path, "skins/..hidden/ok.png");
}

TEST(property_table_content_gone, TablesForgetAContentDestroyedFirst)
{
    count_view view;
    {
        gui_property_table_content content;
        content.subscribe(&view);
        sample_part_describe(&content);
        // Describing the content tells the subscribed view once that the row and column counts
        // changed.
        EXPECT_EQ(view.changes, 1);
    }
    EXPECT_TRUE(view.gone);
}

} // namespace
