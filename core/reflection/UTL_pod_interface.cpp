/*
 * Each field of a `typeinfo_t` is offered as one property, and its address comes from the record
 * base plus the field offset plus, for arrays, the element stride. Struct and pointer fields give
 * child interfaces, which `clone` builds and `children` caches by (property, element). A child
 * keeps its parent and position and finds its record again through `current_record` at every call,
 * so each access walks up the chain of parents. `get_nth_property` first offers struct and pointer
 * fields to the custom hook and otherwise converts the value by the field's type;
 * `set_nth_property` offers struct and pointer fields only to the hook.
 */
#include "core/reflection/UTL_pod_interface.h"

#include <cmath>

int32_t UTL_flt_digits(float value)
{
    const float size = std::fabs(value);
    // Zero would make log10 return minus infinity, and NaN or infinity has no digit count, so both
    // give 0.
    if (size == 0.0f || !std::isfinite(size))
        return 0;
    // Example: 12.5 gives log10 ≈ 1.097 and 2.903 digits, truncated to 2; 0.001 gives 7, capped at
    // 4; 10000 or more gives 0 or less, hence 0.
    const float digits = 4.0f - std::log10(size);
    if (digits <= 0.0f)
        return 0;
    if (digits >= 4.0f)
        return 4;
    return static_cast<int32_t>(digits);
}

UTL_pod_interface::UTL_pod_interface(const typeinfo_t* in_type, void* in_data)
    : type(in_type), data(static_cast<char*>(in_data))
{
}

UTL_pod_interface::~UTL_pod_interface()
{
    // Each child was made by `clone` in `child_for` and is owned here, so deleting the parent also
    // ends every `child` pointer it handed out in a `UTL_property_info`.
    for (auto& entry : children)
        delete entry.second;
}

char* UTL_pod_interface::current_record()
{
    // A top-level interface keeps the record it was built on. A child asks its parent for the
    // element address each time, and that call refreshes the parent from its own parent, up to the
    // root.
    if (m_parent == nullptr)
        return data;
    char* at = m_parent->element_address(m_parent_property, m_parent_element);
    // For a pointer field the stored pointer is read now, so a null pointer leaves `data` null and
    // the child reports no properties.
    if (at != nullptr && m_through_pointer)
        at = *reinterpret_cast<char**>(at);
    data = at;
    return data;
}

char* UTL_pod_interface::element_address(int n, int element)
{
    if (n < 0 || static_cast<uint64_t>(n) >= type->field_count || element < 0)
        return nullptr;
    const fieldinfo_t& field = type->fields[n];
    // Element 0 always passes; with count 0 or 1 any element above 0 is rejected, and with count n
    // only 0..n-1 pass.
    if (element > 0 && element >= field.count)
        return nullptr;
    char* record = current_record();
    if (record == nullptr)
        return nullptr;
    char* address = record + field.offset;
    // Example: an array at offset 8 with size 12 and count 3 has stride 4, so element 2 is at
    // record + 16.
    if (field.count >= 2)
        address += static_cast<size_t>(element) * (field.size / static_cast<size_t>(field.count));
    return address;
}

uint64_t UTL_pod_interface::get_num_properties()
{
    // A child whose record cannot be reached now, because of a null pointer or a parent index out
    // of range, reports zero properties.
    return current_record() != nullptr ? type->field_count : 0;
}

int UTL_pod_interface::get_max_dim()
{
    int largest = 1;
    for (size_t i = 0; i < type->field_count; ++i)
        if (type->fields[i].count > largest)
            largest = type->fields[i].count;
    return largest;
}

int UTL_pod_interface::get_nth_property_dim(int n)
{
    if (n < 0 || static_cast<uint64_t>(n) >= type->field_count)
        return 0;
    return type->fields[n].count < 1 ? 1 : type->fields[n].count;
}

UTL_pod_interface* UTL_pod_interface::child_for(int n, int element, const fieldinfo_t& field, char* address)
{
    const std::pair<int32_t, int32_t> key(n, element);
    // A cached child is refreshed before it is returned, so its `data` matches the current pointer
    // or parent address.
    auto found = children.find(key);
    if (found != children.end())
    {
        found->second->current_record();
        return found->second;
    }
    const bool through_pointer = field.ctype == ctype_pointer;
    // The child starts on the pointer's target or on the embedded record itself; later accesses
    // find it again through `m_parent`.
    char* record = through_pointer ? *reinterpret_cast<char**>(address) : address;
    UTL_pod_interface* child = clone(field.sub, record);
    child->m_parent = this;
    child->m_parent_property = n;
    child->m_parent_element = element;
    child->m_through_pointer = through_pointer;
    children[key] = child;
    return child;
}

void UTL_pod_interface::get_nth_property(int n, int element, UTL_property_info& info)
{
    // Reset first so every early return leaves `kind` 0; the other members stay as the caller
    // passed them.
    info.kind = 0;
    char* address = element_address(n, element);
    if (address == nullptr)
        return;
    const fieldinfo_t& field = type->fields[n];
    info.name = field.name;
    // Only struct and pointer fields reach the hook; when it handles the element, no default child
    // interface is made.
    if ((field.ctype == ctype_struct || field.ctype == ctype_pointer) &&
        get_custom_property(field.ctype, field.sub, address, info))
        return;
    switch (field.ctype)
    {
    case ctype_xint:
        info.kind = 1;
        info.int_val = *reinterpret_cast<xint*>(address);
        info.int_min = field.int_min;
        info.int_max = field.int_max;
        break;
    case ctype_xflt:
        info.kind = 2;
        info.flt_val = *reinterpret_cast<xflt*>(address);
        info.flt_min = field.flt_min;
        info.flt_max = field.flt_max;
        info.flt_digits = UTL_flt_digits(info.flt_val);
        break;
    case ctype_string:
        info.kind = 4;
        info.str_val = *reinterpret_cast<std::string*>(address);
        break;
    case ctype_named:
        info.kind = 5;
        info.int_val = *reinterpret_cast<int32_t*>(address);
        // Names are keyed by value, so a value listed twice keeps the later name; entries already
        // in `enum_names` stay unless they are overwritten.
        for (size_t i = 0; field.sub != nullptr && i < field.sub->value_count; ++i)
            info.enum_names[field.sub->values[i].value] = field.sub->values[i].name;
        break;
    case ctype_struct:
    case ctype_pointer:
        info.kind = 6;
        info.child = child_for(n, element, field, address);
        break;
    default:
        break;
    }
}

void UTL_pod_interface::set_nth_property(int n, int element, const UTL_property_info& info)
{
    char* address = element_address(n, element);
    if (address == nullptr)
        return;
    const fieldinfo_t& field = type->fields[n];
    switch (field.ctype)
    {
    case ctype_struct:
    case ctype_pointer:
        // With the base hooks returning false, setting a struct or pointer field changes nothing.
        set_custom_property(field.ctype, field.sub, address, info);
        break;
    // An xint and a named field are both stored from `int_val` as a 32-bit signed integer.
    case ctype_xint:
    case ctype_named:
        *reinterpret_cast<int32_t*>(address) = info.int_val;
        break;
    case ctype_xflt:
        *reinterpret_cast<xflt*>(address) = info.flt_val;
        break;
    case ctype_string:
        *reinterpret_cast<std::string*>(address) = info.str_val;
        break;
    default:
        break;
    }
}

UTL_pod_interface* UTL_pod_interface::clone(const typeinfo_t* in_type, char* in_data)
{
    // Derived classes override this so that their children carry the same hooks; the destructor
    // frees the result with `delete`.
    return new UTL_pod_interface(in_type, in_data);
}

bool UTL_pod_interface::get_custom_property(ctype_t, const typeinfo_t*, char*, UTL_property_info&)
{
    return false;
}

bool UTL_pod_interface::set_custom_property(ctype_t, const typeinfo_t*, char*, const UTL_property_info&)
{
    return false;
}
