/*
 * Builds the sorted set of image paths below a texture folder, tells whether that set may be
 * stale, and filters or completes names against typed text. `rebuild_textures_recursive` records
 * the wall-clock start of the scan and then walks the tree depth-first through `scan_folder`.
 * `texture_scan` carries the root, the caller's output set, the folder identities already entered
 * and the caller's stamp list through every level of that walk. Each folder is stamped before it
 * is listed, and `gui_texture_folders_changed` later re-stats only those stamped folders.
 * `gui_texture_filter` and `gui_texture_complete` only read a finished set.
 */
#include "core/GUI/gui_texture_names.h"

#include "core/files/FILE_list.h"
#include "core/files/FILE_paths.h"
#include "core/thread/UTL_log.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <utility>

namespace
{

// Device and inode name a folder apart from the path that reached it, so a folder seen twice under
// different paths is entered once.
typedef std::pair<dev_t, ino_t> folder_key;

// One scan's state, shared by every recursion level; `names` and `stamps` belong to the caller and
// may be written at any depth.
struct texture_scan
{
    std::string root;
    std::set<std::string>* names;
    std::set<folder_key> seen;
    gui_texture_scan_stamps* stamps;
};

int64_t nanoseconds(timespec const& time)
{
    // Whole seconds times 1e9 plus the nanosecond part, e.g. 3 s and 250 ns give 3000000250.
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

gui_texture_folder_stamp stamp_folder(std::string const& full)
{
    gui_texture_folder_stamp stamp;
    stamp.path = full;
    struct stat info;
    // `stat` follows links. On failure `found` stays false and the other fields stay zero, so a
    // folder that stays unreadable stamps the same at the next check and does not count as
    // changed.
    if (stat(full.c_str(), &info) != 0)
        return stamp;
    stamp.found = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.modified_ns = nanoseconds(info.st_mtim);
    stamp.changed_ns = nanoseconds(info.st_ctim);
    return stamp;
}

bool same_stamp(gui_texture_folder_stamp const& a, gui_texture_folder_stamp const& b)
{
    // The path is not compared because the second stamp is always taken from the first one's path.
    return a.found == b.found && a.device == b.device && a.inode == b.inode &&
           a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns;
}

// A folder changed so shortly before the scan that a later change may carry the same times.
bool unsettled(gui_texture_folder_stamp const& stamp, int64_t scanned_ns)
{
    // E.g. a scan begun at 10.0 s with a 2 s settle time treats a folder changed at 8.5 s as
    // unsettled, so every check reports a change until a rescan starts at least 2 s after that
    // change.
    const int64_t settled_before = scanned_ns - gui_texture_settle_ns;
    return stamp.found && (stamp.modified_ns >= settled_before || stamp.changed_ns >= settled_before);
}

// The listing cannot tell an empty folder from one it could not open, so the folder is opened here first.
bool folder_readable(std::string const& full)
{
    DIR* dir = opendir(full.c_str());
    if (dir == nullptr)
        return false;
    closedir(dir);
    return true;
}

// False for a link, for what is not a folder and for a folder met before.
bool enter_folder(texture_scan& scan, std::string const& full)
{
    struct stat info;
    // `lstat` reports a link as a link, not as the folder it points to, so links are never
    // entered.
    if (lstat(full.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // `insert` returns false in `second` when the key is already present, which refuses a folder
    // reached a second time.
    return scan.seen.insert(folder_key(info.st_dev, info.st_ino)).second;
}

void scan_folder(texture_scan& scan, std::string const& relative, int depth)
{
    const std::string full = path_to_full_helper(scan.root + relative);
    // Stamped before the listing: a change while it runs leaves a stamp that differs at the next check.
    if (scan.stamps != nullptr)
        scan.stamps->folders.push_back(stamp_folder(full));
    if (!folder_readable(full))
    {
        nimbrel_log_write(2, "GUI", "Texture folder %s cannot be read; its textures are not listed.",
                          full.c_str());
        return;
    }
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    // `names` and `kinds` come back as parallel vectors, one entry per item.
    opensave_getitems(scan.root + relative, file_type_any, names, kinds, std::string());
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (kinds[i] != file_type_folder)
        {
            if (gui_texture_name_is_image(names[i]))
                scan.names->insert(relative + names[i]);
            continue;
        }
        const std::string child = relative + names[i] + "/";
        // The root is depth 0, so folders down to depth 32 are listed. The depth test runs first,
        // so a folder past the limit is not added to `seen`.
        if (depth < gui_texture_scan_max_depth && enter_folder(scan, full + names[i]))
            scan_folder(scan, child, depth + 1);
    }
}

bool contains_ignoring_case(std::string const& name, std::string const& word)
{
    if (word.size() > name.size())
        return false;
    for (size_t at = 0; at + word.size() <= name.size(); ++at)
        if (strncasecmp(name.c_str() + at, word.c_str(), word.size()) == 0)
            return true;
    return false;
}

std::vector<std::string> split_words(std::string const& text)
{
    std::vector<std::string> words;
    std::string word;
    // Cast to unsigned char so bytes above 127 do not give `isspace` a negative value.
    for (char c : text)
    {
        if (isspace(static_cast<unsigned char>(c)))
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        else
            word += c;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

bool begins_with(std::string const& name, std::string const& prefix)
{
    // A name shorter than the prefix compares only its shorter tail and so never matches.
    return name.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

bool gui_texture_name_is_image(std::string const& name)
{
    // Only the text after the last dot counts, e.g. "a.tar.png" gives "png", "png" alone is taken
    // whole, and "file." gives an empty extension, which fails.
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    return strcasecmp(extension.c_str(), "bmp") == 0 || strcasecmp(extension.c_str(), "png") == 0 ||
           strcasecmp(extension.c_str(), "dds") == 0;
}

void rebuild_textures_recursive(std::string const& root, std::string const& relative,
                                std::set<std::string>& names, gui_texture_scan_stamps* stamps)
{
    // The clock is read before any folder is stamped, so a change made during the walk has a time
    // at or after `scanned_ns` and counts as unsettled.
    if (stamps != nullptr)
    {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        stamps->folders.clear();
        stamps->scanned_ns = nanoseconds(now);
        stamps->taken = true;
    }
    // With no texture folder the stamps still count as taken with no folders, so
    // `gui_texture_folders_changed` then returns false.
    if (root.empty() && relative.empty())
        return;
    texture_scan scan;
    scan.root = root;
    scan.names = &names;
    scan.stamps = stamps;
    // The root is marked as seen before the walk, so a link or bind mount inside the tree that
    // leads back to it is not entered again. The root is scanned whatever this returns.
    enter_folder(scan, path_to_full_helper(root + relative));
    scan_folder(scan, relative, 0);
}

bool gui_texture_folders_changed(gui_texture_scan_stamps const& stamps)
{
    // Before any scan, a change is always reported, so the first check asks for a scan.
    if (!stamps.taken)
        return true;
    for (gui_texture_folder_stamp const& seen : stamps.folders)
        if (unsettled(seen, stamps.scanned_ns) || !same_stamp(seen, stamp_folder(seen.path)))
            return true;
    return false;
}

void gui_texture_filter(std::set<std::string> const& names, std::string const& text,
                        std::vector<std::string>& items)
{
    const std::vector<std::string> words = split_words(text);
    items.clear();
    for (std::string const& name : names)
    {
        bool all = true;
        for (std::string const& word : words)
            all = all && contains_ignoring_case(name, word);
        if (all)
            items.push_back(name);
    }
}

int gui_texture_complete(std::set<std::string> const& names, std::string& text)
{
    // The set is sorted, so all names beginning with `text` lie together from `lower_bound` on.
    // E.g. with {"a/b.png", "a/c.png", "b.png"} and text "a/", the common prefix shrinks to "a/"
    // and the loop stops at "b.png". The result is 1, with the text unchanged.
    std::set<std::string>::const_iterator it = names.lower_bound(text);
    if (it == names.end() || !begins_with(*it, text))
        return 0;
    std::string common = *it;
    for (++it; it != names.end() && begins_with(*it, text); ++it)
    {
        size_t shared = 0;
        // `common` is cut to the length it shares with this name. Both begin with `text`, so it
        // never gets shorter than `text`.
        while (shared < common.size() && shared < it->size() && common[shared] == (*it)[shared])
            ++shared;
        common.resize(shared);
    }
    text = common;
    return 1;
}
