#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The texture-name list behind the texture rows of the property editor: every image file below a folder,
// as paths relative to it, narrowed by typed words and completed to the longest shared prefix.
//
// The scan lists each folder with `opensave_getitems` (hidden entries left out) and takes the files whose
// extension (the text after the last ".", or the whole name without one) is "bmp", "png" or "dds" in any
// letter case. Folder links are never followed, a folder already scanned (same device and inode, as a bind
// mount may show it twice) is not scanned again, and folders deeper than `gui_texture_scan_max_depth`
// below the root are left out, so no folder tree can make the scan recurse without end. A folder that
// cannot be opened adds nothing and is written to the log (level 2, tag "GUI"). Main thread only.

// Folder levels below the root that the scan still enters.
constexpr int gui_texture_scan_max_depth = 32;

// What a scan saw of one folder it listed: its identity and its modification and change times (ns), read
// before the listing, or `found` false when it could not be read at all.
struct gui_texture_folder_stamp
{
    std::string path;
    bool found = false;
    uint64_t device = 0, inode = 0;
    int64_t modified_ns = 0, changed_ns = 0;
};

// The folders of the last scan, and the wall clock (ns) when it began. Before any scan, `taken` is false.
struct gui_texture_scan_stamps
{
    std::vector<gui_texture_folder_stamp> folders;
    int64_t scanned_ns = 0;
    bool taken = false;
};

// How long after a folder's last change its times are trusted to tell a later change: a file system stamps
// changes with a coarse clock (up to 2 s on some), so a change right after the scan may carry the very time
// that the scan saw.
constexpr int64_t gui_texture_settle_ns = 2000000000;

// Scans root + relative (both ending in "/", relative may be empty) and inserts relative + name of every
// image file found into `names`. An empty path (no texture folder) adds nothing. With `stamps`, they are
// replaced by the stamps of every folder listed.
void rebuild_textures_recursive(std::string const& root, std::string const& relative,
                                std::set<std::string>& names, gui_texture_scan_stamps* stamps = nullptr);

// Whether a new scan could list other names than the one that left `stamps`: no scan yet, a listed folder
// now missing, replaced, or with another modification or change time (an entry added, removed or renamed,
// or its permissions changed), or a folder changed less than `gui_texture_settle_ns` before that scan
// began. One stat per listed folder; no listing.
bool gui_texture_folders_changed(gui_texture_scan_stamps const& stamps);

// Whether the name ends in an image extension the scan takes.
bool gui_texture_name_is_image(std::string const& name);

// Replaces `items` with the names, in ascending byte order, that hold every white-space separated word of
// `text` as a substring ignoring ASCII case; with no words, every name.
void gui_texture_filter(std::set<std::string> const& names, std::string const& text,
                        std::vector<std::string>& items);

// Completes `text` to the longest prefix shared by every name that begins with it. 0 (text unchanged) when
// no name begins with it, else 1, also when nothing was added.
int gui_texture_complete(std::set<std::string> const& names, std::string& text);
