#pragma once

// Property access: a record seen as a numbered list of properties, each with one element or an array of
// elements, read into and written from a `UTL_property_info`. `UTL_pod_interface` offers any plain record
// described by a `typeinfo_t` this way: one property per field, embedded and pointed-to records as child
// interfaces of the same kind. Main thread only; nothing is locked.

#include "core/reflection/UTL_typeinfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class UTL_property_interface;

// The value of one element of one property.
struct UTL_property_info
{
    std::string name;
    int32_t kind = 0; // 0 nothing, 1 integer, 2 float, 4 string, 5 enumerated, 6 child interface
    int32_t int_val = 0;
    int32_t int_min = 0, int_max = 0;
    std::map<int32_t, std::string> enum_names;
    float flt_val = 0;
    float flt_min = 0, flt_max = 0;
    int32_t flt_digits = 0; // decimals to show, 0 to 4
    std::string str_val;
    UTL_property_interface* child = nullptr; // owned by the interface that handed it out
};

// Objects are never deleted through this interface (it has no virtual destructor by design).
class UTL_property_interface
{
public:
    virtual uint64_t get_num_properties() = 0;
    virtual int get_max_dim() = 0;
    virtual int get_nth_property_dim(int n) = 0;
    virtual void get_nth_property(int n, int element, UTL_property_info& info) = 0;
    virtual void set_nth_property(int n, int element, const UTL_property_info& info) = 0;

protected:
    ~UTL_property_interface() = default;
};

class UTL_pod_interface : public UTL_property_interface
{
public:
    // Neither the description nor the record is owned; the record must outlive the interface.
    UTL_pod_interface(const typeinfo_t* type, void* data);
    virtual ~UTL_pod_interface(); // deletes every child interface
    UTL_pod_interface(const UTL_pod_interface&) = delete;
    UTL_pod_interface& operator=(const UTL_pod_interface&) = delete;

    // The description's field count.
    uint64_t get_num_properties() override;
    // The largest array count of any field, at least 1.
    int get_max_dim() override;
    // The element count of property n (its count, at least 1); 0 for an index outside the field list.
    int get_nth_property_dim(int n) override;
    // Fills `info` for one element; an index or element outside the record leaves `kind` 0 (and `name` as
    // it was). A struct or pointer field gives `kind` 6 and a child interface made on first request and
    // kept for that (property, element). The child of a pointer field reads the pointer at every access,
    // so it follows the field when the pointer changes; while the pointer is null it has no properties.
    void get_nth_property(int n, int element, UTL_property_info& info) override;
    // Stores one element from `info` (by the field's type, `kind` ignored, limits not applied). Struct
    // and pointer fields are only offered to `set_custom_property`.
    void set_nth_property(int n, int element, const UTL_property_info& info) override;

    // A new child interface on `data`; a derived class returns its own class here.
    virtual UTL_pod_interface* clone(const typeinfo_t* type, char* data);
    // Hooks for struct and pointer fields at `address` (the field itself, a pointer not followed): true
    // when the hook handled the element. Both return false here.
    virtual bool get_custom_property(ctype_t ctype, const typeinfo_t* sub, char* address,
                                     UTL_property_info& info);
    virtual bool set_custom_property(ctype_t ctype, const typeinfo_t* sub, char* address,
                                     const UTL_property_info& info);

    const typeinfo_t* type;
    char* data; // the record as of the latest access; a child brings it up to date before each use
    std::map<std::pair<int32_t, int32_t>, UTL_pod_interface*> children;

private:
    // A child finds its record through its parent at every access: the parent's element address, and
    // the pointer stored there for a pointer field. So a child never keeps the address of a record that
    // a pointer no longer designates.
    UTL_pod_interface* m_parent = nullptr;
    int m_parent_property = 0;
    int m_parent_element = 0;
    bool m_through_pointer = false;

    char* current_record();
    char* element_address(int n, int element);
    UTL_pod_interface* child_for(int n, int element, const fieldinfo_t& field, char* address);
};

// Decimals to show for a float: 4 - log10(|value|) in single precision, truncated towards zero and kept
// within 0..4; 0 for zero and for values that are not finite.
int32_t UTL_flt_digits(float value);
