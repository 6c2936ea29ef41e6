#pragma once

#include <string>
#include <vector>

// Folder listing filtered by the simulator's folder layout, and the content finders built on it.
// The functions keep no state and may run on any thread (a worker thread's alert is forwarded to the main
// thread by the alert box). Paths may be relative to the application folder; folder paths end in "/".

// As a filter, selects entries; as a kind, describes one listed entry (1 folder, 0 a file without a known
// extension, else the kind of its extension: 3 ".acf", 4 ".afl", 5 ".wpn", 6 ".obj", 7 ".wav", 8 ".sit",
// 9 ".rep", 10 ".txt", 11 ".fms", 12 ".fdr", 13 ".bmp"/".png", 16 ".inst", 17 ".pss", 20 ".ixn", 21 ".joy";
// extensions compared with ASCII case ignored). Filter 18 lists nothing, 19 lists the command table.
typedef int file_type_t;

enum
{
    file_type_any = 0,       // every entry except ".", ".." and hidden ones
    file_type_folder = 1,    // folders, except reserved names and names with a known extension
    file_type_everything = 2 // every entry except "." and "..", hidden ones included
};

// Empties `names` and `kinds` and lists the folder `path` into them (names only, kinds at the same index),
// sorted by name with ASCII case ignored; returns the count. A folder that cannot be opened lists as empty.
// Entries whose names hold ":", "\\" or "/" are skipped with a warning in the log; dangling links are
// skipped. A path whose full form does not end in "/" raises the assertion alert, which does not return.
// With filters 3 to 13 a marker entry ("earth nav data" folder, "library.txt" or "dont_search_here.txt"
// file) empties the whole listing. `base` is not used.
int opensave_getitems(const std::string& path, file_type_t filter, std::vector<std::string>& names,
                      std::vector<file_type_t>& kinds, const std::string& base);

// The order of opensave_getitems, applied to parallel vectors: names compare character by character after
// ASCII lower-casing, bytes taken as signed (so a byte of 0x80 or above sorts before ASCII), a prefix
// first. Names equal in that comparison keep an order fixed by the exchange procedure (for i from 1, each
// j below i in turn, exchange i and j when name i sorts before name j), not necessarily their input order.
void opensave_sort_items(std::vector<std::string>& names, std::vector<file_type_t>& kinds);

// Appends every entry of the tree below `path` that `filter` lets through, as `path` + name, with its kind:
// the folder's own entries first, then the tree of each listed folder (kind 1) in order. Folders listed by
// the filter are included with kind 1.
void get_all_files_of_type(const std::string& path, file_type_t filter, std::vector<std::string>& names,
                           std::vector<file_type_t>& kinds, const std::string& base);

// Puts `base` in front of every string of `names`.
void append_base_dir_to_strings(const std::string& base, std::vector<std::string>& names);

// Each empties `out`, then fills it with the files (never folders) found below the application folder:
// ".acf" files below "Aircraft/" then "Extra Aircraft/"; ".wpn" files below the "weapons/" folder beside
// the aircraft file then "Weapons/"; ".joy" files below "Resources/flight controls/".
void get_all_acf_files(std::vector<std::string>& out);
void get_all_wpn_files(const std::string& acf_path, std::vector<std::string>& out);
void get_all_joy_description_files(std::vector<std::string>& out);

// Empties `out` and lists into it the folders of the "liveries/" folder beside the aircraft file; returns
// their count.
int get_liveries_for_acf_path(const std::string& acf_path, std::vector<std::string>& out);
