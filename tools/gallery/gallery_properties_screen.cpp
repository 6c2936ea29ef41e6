/*
 * Describes gallery_record to the property editor in two forms: reflection records giving each
 * field's offset, size and type, and a spec, built by describe_record, that orders the rows and
 * groups them by field name. The controller takes the holder's record as the object it edits,
 * along with three postcards addressed to the holder's counter. Each postcard carries its own
 * message number, which the counter uses to tell the three apart.
 */
#include "tools/gallery/gallery_properties_screen.h"

#include "tools/gallery/gallery_widgets.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{

// The values need not be contiguous: gloss is 4, not 2.
const enuminfo_t k_finish_values[] = {{"matte", 0}, {"satin", 1}, {"gloss", 4}};
const typeinfo_t k_finish_info = {"gallery_finish", 4, 0, nullptr, 3, k_finish_values};

const fieldinfo_t k_record_fields[] = {
    {"visible", ctype_xint, offsetof(gallery_record, visible), sizeof(xint), 0, nullptr, 0, 1, 0, 0},
    {"count", ctype_xint, offsetof(gallery_record, count), sizeof(xint), 0, nullptr, 0, 999, 0, 0},
    {"weight", ctype_xflt, offsetof(gallery_record, weight), sizeof(xflt), 0, nullptr, 0, 0, 0.0f, 100.0f},
    {"label", ctype_string, offsetof(gallery_record, label), sizeof(std::string), 0, nullptr, 0, 0, 0, 0},
    {"finish", ctype_named, offsetof(gallery_record, finish), sizeof(xint), 0, &k_finish_info, 0, 0, 0, 0}};

// The message numbers start at 1, so 0 matches none of the counters.
enum
{
    k_will_change = 1,
    k_changed,
    k_refused
};

// Each row names its field by the name used in k_record_fields, so the two lists must agree.
void describe_record(gui_property_table_interface* spec, void*)
{
    spec->begin_spec(&g_gallery_record_info);
    spec->add_visible_prop("Visible", "visible");
    spec->begin_group("Size", 1);
    spec->add_int_prop("Count", "count", 0, 999);
    spec->add_float_prop("Weight", "weight", 0.0f, 100.0f, 2);
    spec->end_group();
    spec->add_string_prop("Label", "label");
    spec->add_enum_prop("Finish", "finish");
    spec->end_spec();
}

} // namespace

// Five fields, matching the length of k_record_fields.
const typeinfo_t g_gallery_record_info = {"gallery_record", sizeof(gallery_record), 5, k_record_fields, 0,
                                          nullptr};

void gallery_change_counter::ReceiveMessage(long message, long)
{
    // Each comparison adds 1 or 0, so an unrelated message changes no count.
    will_change += message == k_will_change;
    changed += message == k_changed;
    refused += message == k_refused;
}

gallery_properties_screen::gallery_properties_screen()
    : gui_property_table_controller(
          describe_record, nullptr, &record, std::string(), UTL_postcard(&counter, k_will_change, 0),
          UTL_postcard(&counter, k_changed, 0), UTL_postcard(&counter, k_refused, 0))
{
    get_root_widget()->add_decorator(new gallery_editor_panel);
}

gui_widget_controller* gallery_make_properties_screen(const std::string& name)
{
    return name == "properties" ? new gallery_properties_screen : nullptr;
}
