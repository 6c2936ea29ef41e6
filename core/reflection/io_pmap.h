#pragma once

// Property maps: an ordered dictionary of text keys and text values with typed accessors that move one
// variable in or out under a key made of a printf-style name behind a stack of prefixes. One routine that
// lists a record's fields serves both directions: in read mode (0) the accessors fill the variables, in
// write mode (1) they store them. The map is kept on disk as "P key value" lines. Numbers are written and
// read in the C form whatever the process locale. A map object is used by one thread at a time.

#include "core/files/xmap.h"

#include <cstdarg>
#include <fstream>
#include <list>
#include <map>
#include <string>

typedef int IO_mode; // 0 read into the variables, 1 write them into the map

// A string type of its own that holds a std::string; its accessor works on that string.
struct safe_string
{
    std::string text;
};

class io_pmap_class
{
public:
    explicit io_pmap_class(IO_mode mode);

    // Saves the prefix, then appends `part` and "/" to it. `pop_prefix` restores the prefix saved by the
    // matching push; a pop without one is a programming error (assertion alert).
    void push_prefix(const std::string& part);
    void pop_prefix();

    // The accessors below return 1 when the key was found (read mode) or stored (write mode), else 0. A key
    // is the prefix followed by the formatted name. In read mode an absent key leaves the variable as it was.
    int io_any(std::string& value, const char* name_fmt, va_list args) __attribute__((format(printf, 3, 0)));
    int io_stl(std::string& value, const char* name_fmt, ...) __attribute__((format(printf, 3, 4)));
    // "%d"; read with base-10 strtol, truncated to int.
    int io_int(int& value, const char* name_fmt, ...) __attribute__((format(printf, 3, 4)));
    // "%d"; read with base-10 strtol, the low 8 bits kept.
    int io_byt(unsigned char& value, const char* name_fmt, ...) __attribute__((format(printf, 3, 4)));
    // A whole number as "%.1f", any other as "%.9f" (a non-zero value too small for nine decimals in
    // exponent form); read with strtod.
    int io_flt(float& value, const char* name_fmt, ...) __attribute__((format(printf, 3, 4)));
    // A C string in a buffer of `size` bytes (at least 1): written up to its terminator (or the buffer's
    // end), read cut to `size` - 1 characters and terminated.
    int io_cst(char* buffer, int size, const char* name_fmt, ...) __attribute__((format(printf, 4, 5)));

    // The matching accessor with `name` as the whole key name (never taken as a format).
    int io_obj(safe_string& value, const std::string& name);
    int io_obj(std::string& value, const std::string& name);
    int io_obj(float& value, const std::string& name);
    int io_obj(unsigned char& value, const std::string& name);
    int io_obj(int& value, const std::string& name);

    // Writes every entry with a non-empty value, in key order, as "P key value" lines with carriage returns
    // and line feeds escaped as "\r" and "\n". An entry that could not be read back is refused and reported
    // on standard output: a key that is empty or holds a blank, tab, line end or NUL, or a value that holds
    // a NUL. False when an entry was refused or the stream failed.
    bool write_to_disk(std::ofstream& out) const;

    // Reads "P" lines from the reader's cursor into the map (the last line of a key wins). True at the line
    // of `end_keyword` (an empty one matches a blank line; the cursor then stands on the next non-blank
    // character), or at the end of the data when the end keyword is empty. False at the end of the data
    // before a non-empty end keyword, and at any line that is neither, with the cursor on its first token;
    // entries read before stay in the map.
    bool read_from_disk(xmap_class& in, const std::string& end_keyword);

    const IO_mode mode;
    std::map<std::string, std::string> map;
    std::string prefix;
    std::list<std::string> prefix_stack;
};

// The accessors on a bare map with the mode passed in and no prefix. Each returns 1 or 0 as above.
int io_pmap_any(std::map<std::string, std::string>& map, IO_mode mode, std::string& value,
                const char* name_fmt, va_list args) __attribute__((format(printf, 4, 0)));
int io_pmap_stl(std::map<std::string, std::string>& map, IO_mode mode, std::string& value,
                const char* name_fmt, ...) __attribute__((format(printf, 4, 5)));
// "%d"; strtol.
int io_pmap_int(std::map<std::string, std::string>& map, IO_mode mode, int& value, const char* name_fmt, ...)
    __attribute__((format(printf, 4, 5)));
// "%f" (six decimals; exponent form for a non-zero value too small for them); strtod.
int io_pmap_flt(std::map<std::string, std::string>& map, IO_mode mode, float& value, const char* name_fmt,
                ...) __attribute__((format(printf, 4, 5)));
// "%lf", the same text as "%f"; strtod.
int io_pmap_dob(std::map<std::string, std::string>& map, IO_mode mode, float& value, const char* name_fmt,
                ...) __attribute__((format(printf, 4, 5)));
