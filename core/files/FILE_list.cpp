#include "core/files/FILE_list.h"

#include "core/files/FILE_paths.h"
#include "core/files/UTL_commands.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_constants.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

// The listing path (the path as passed in plus an entry's name) is compared over this many characters.
static const size_t s_listing_path_max = 499;

static const file_type_t s_kind_commands = 19;
static const file_type_t s_kind_none = 18;

static char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

static bool equals_ignoring_case(const std::string& a, const char* b)
{
    const size_t length = strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

// True when `a` and `b` agree, case ignored, over the length of the shorter of the two.
static bool agrees_ignoring_case(const std::string& a, const std::string& b)
{
    const size_t length = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < length; ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

static bool begins_with_ignoring_case(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && agrees_ignoring_case(text, prefix);
}

static bool ends_with_ignoring_case(const std::string& name, const char* suffix)
{
    const size_t length = strlen(suffix);
    return name.size() >= length && equals_ignoring_case(name.substr(name.size() - length), suffix);
}

static file_type_t extension_kind(const std::string& name)
{
    static const std::pair<const char*, file_type_t> table[] = {
        {".acf", 3},  {".afl", 4},  {".wpn", 5},  {".obj", 6},  {".wav", 7},
        {".sit", 8},  {".rep", 9},  {".txt", 10}, {".fms", 11}, {".fdr", 12},
        {".bmp", 13}, {".png", 13}, {".pss", 17}, {".ixn", 20}, {".joy", 21},
    };
    file_type_t kind = 0;
    if (name.size() > 3 && name[name.size() - 4] == '.')
        for (const auto& row : table)
            if (ends_with_ignoring_case(name, row.first))
                kind = row.second;
    if (name.size() > 4 && ends_with_ignoring_case(name, ".inst"))
        kind = 16;
    return kind;
}

static int list_commands(const std::string& path, std::vector<std::string>& names,
                         std::vector<file_type_t>& kinds)
{
    cmnd.get_cmds_in_path(path, names);
    kinds.assign(names.size(), s_kind_commands);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (!names[i].empty() && names[i].back() == '/')
        {
            names[i].pop_back();
            kinds[i] = file_type_folder;
        }
    }
    return static_cast<int>(names.size());
}

static bool is_reserved_folder(const std::string& name)
{
    return name.compare(0, 14, "Global Scenery") == 0 || name.compare(0, 14, "custom scenery") == 0 ||
           equals_ignoring_case(name, "resources") || equals_ignoring_case(name, "plugins") ||
           equals_ignoring_case(name, "liveries") || equals_ignoring_case(name, "cockpit");
}

// The document folder below "Output/" that filters 8 to 11 and 20 walk towards, or null.
static const char* document_folder(file_type_t filter)
{
    switch (filter)
    {
    case 8:
        return "Output/situations";
    case 9:
        return "Output/replays";
    case 10:
        return "Output/logbooks";
    case 11:
        return "Output/FMS plans";
    case 20:
        return "Output/interactions";
    default:
        return nullptr;
    }
}

// Whether a plain folder (kind 1, not reserved) is listed under `filter`.
static bool folder_passes(file_type_t filter, const std::string& listing_path)
{
    switch (filter)
    {
    case 1:
    case 3:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
        return true;
    case 4:
        return begins_with_ignoring_case(listing_path, "airfoils");
    case 5:
        return begins_with_ignoring_case(listing_path, "weapons");
    default:
        break;
    }
    const char* folder = document_folder(filter);
    return folder != nullptr && agrees_ignoring_case(listing_path, folder);
}

static bool is_marker(const std::string& name, bool is_folder, const std::string& path)
{
    if (is_folder)
        return equals_ignoring_case(name, "earth nav data");
    return !path.empty() &&
           (equals_ignoring_case(name, "library.txt") || equals_ignoring_case(name, "dont_search_here.txt"));
}

enum entry_verdict
{
    entry_skip,
    entry_keep,
    entry_abandon_listing
};

// Decides on one examined entry (not ".", ".." or empty) for filters other than 2; sets its kind.
static entry_verdict filter_entry(const std::string& path, file_type_t filter, const std::string& name,
                                  bool is_folder, file_type_t& kind)
{
    if (name[0] == '.')
        return entry_skip;
    if (filter == file_type_any)
        return entry_keep;
    if (filter >= 3 && filter <= 13 && is_marker(name, is_folder, path))
        return entry_abandon_listing;
    const file_type_t extension = extension_kind(name);
    if (!is_folder || extension != 0)
        kind = extension;
    if (kind == file_type_folder)
    {
        const std::string listing_path = (path + name).substr(0, s_listing_path_max);
        return !is_reserved_folder(name) && folder_passes(filter, listing_path) ? entry_keep : entry_skip;
    }
    if (filter == 16)
        return kind == 3 || kind == 16 ? entry_keep : entry_skip;
    return kind == filter ? entry_keep : entry_skip;
}

static bool has_dirchar(const char* name)
{
    return strpbrk(name, ":\\/") != nullptr;
}

// Reads the open folder's entries into the vectors; false when a marker abandons the listing.
static bool read_entries(DIR* dir, const std::string& full, const std::string& path, file_type_t filter,
                         std::vector<std::string>& names, std::vector<file_type_t>& kinds)
{
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (has_dirchar(entry->d_name))
        {
            nimbrel_log_write(
                2, "SYS",
                "Found file or folder with a dirchar in filename: %s. I'm ignoring this file or "
                "folder and wont list it in the file listing",
                entry->d_name);
            continue;
        }
        struct stat info;
        if (stat((full + name).c_str(), &info) != 0)
            continue;
        if (name.empty() || name == "." || name == "..")
            continue;
        const bool is_folder = S_ISDIR(info.st_mode);
        file_type_t kind = is_folder ? file_type_folder : file_type_any;
        if (filter != file_type_everything)
        {
            const entry_verdict verdict = filter_entry(path, filter, name, is_folder, kind);
            if (verdict == entry_abandon_listing)
                return false;
            if (verdict == entry_skip)
                continue;
        }
        names.push_back(name);
        kinds.push_back(kind);
    }
    return true;
}

// Names compare character by character after ASCII lower-casing, bytes taken as signed; a prefix sorts first.
static bool sorts_before(const std::string& a, const std::string& b)
{
    const size_t length = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < length; ++i)
    {
        const signed char x = static_cast<signed char>(ascii_lower(a[i]));
        const signed char y = static_cast<signed char>(ascii_lower(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

namespace
{
// Counts of marks over the positions 0 .. size - 1, with prefix sums and the search for the n-th marked
// position, each in log(size) steps.
class mark_counter
{
public:
    explicit mark_counter(size_t size, bool all_marked) : m_tree(size + 1, 0)
    {
        if (all_marked)
            for (size_t i = 1; i <= size; ++i)
            {
                m_tree[i] += 1;
                const size_t up = i + (i & (~i + 1));
                if (up <= size)
                    m_tree[up] += m_tree[i];
            }
    }

    void add(size_t position, long delta)
    {
        for (size_t i = position + 1; i < m_tree.size(); i += i & (~i + 1))
            m_tree[i] += delta;
    }

    // Marks at positions below `end`.
    size_t count_below(size_t end) const
    {
        long sum = 0;
        for (size_t i = end; i > 0; i -= i & (~i + 1))
            sum += m_tree[i];
        return static_cast<size_t>(sum);
    }

    // The marked position with `rank` marks before it (rank below the number of marks).
    size_t nth_marked(size_t rank) const
    {
        size_t at = 0;
        size_t step = 1;
        while (step * 2 < m_tree.size())
            step *= 2;
        long left = static_cast<long>(rank);
        for (; step > 0; step /= 2)
            if (at + step < m_tree.size() && m_tree[at + step] <= left)
            {
                at += step;
                left -= m_tree[at];
            }
        return at;
    }

private:
    std::vector<long> m_tree;
};
} // namespace

// The exchange procedure inserts each entry i after every name of [0, i) that does not sort after it, and
// each run of equal names after that place turns by one (its first name moves to its end). So a run of
// equal names is built by appending its members in input order and turning it once for every name that
// sorts before it and comes later in the input. Those counts come from one pass with a counter; each run
// is then laid out backwards from its final state. The result equals the procedure's in n log n steps.
void opensave_sort_items(std::vector<std::string>& names, std::vector<file_type_t>& kinds)
{
    const size_t n = names.size();
    if (n < 2)
        return;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&names](size_t a, size_t b) { return sorts_before(names[a], names[b]); });

    // Runs of equal names, numbered in sorted order; a run's members stay in input order.
    std::vector<size_t> run_of(n);
    std::vector<size_t> run_start;
    for (size_t k = 0; k < n; ++k)
    {
        if (k == 0 || sorts_before(names[order[k - 1]], names[order[k]]))
            run_start.push_back(k);
        run_of[order[k]] = run_start.size() - 1;
    }
    run_start.push_back(n);

    // For each entry, the entries before it in the input whose names sort before its own.
    std::vector<size_t> smaller_before(n);
    {
        mark_counter seen(run_start.size() - 1, false);
        for (size_t i = 0; i < n; ++i)
        {
            smaller_before[i] = seen.count_below(run_of[i]);
            seen.add(run_of[i], 1);
        }
    }

    // Each run's final layout, taken back one member at a time from the last: undo the turns that came
    // after the member, then the member is the run's last entry.
    std::vector<size_t> source(n);
    for (size_t run = 0; run + 1 < run_start.size(); ++run)
    {
        const size_t begin = run_start[run], size = run_start[run + 1] - begin;
        if (size == 1)
        {
            source[begin] = order[begin];
            continue;
        }
        mark_counter free_slots(size, true);
        size_t start = 0; // rank among the free slots of the run's first entry
        for (size_t member = size; member-- > 0;)
        {
            const size_t index = order[begin + member];
            const size_t next_smaller = member + 1 < size ? smaller_before[order[begin + member + 1]] : begin;
            const size_t live = member + 1;
            const size_t turns = (next_smaller - smaller_before[index]) % live;
            start = (start + live - turns) % live;
            const size_t slot = free_slots.nth_marked((start + live - 1) % live);
            source[begin + slot] = index;
            free_slots.add(slot, -1);
            if (start > 0)
                --start;
        }
    }

    std::vector<std::string> sorted_names(n);
    std::vector<file_type_t> sorted_kinds(n);
    for (size_t k = 0; k < n; ++k)
    {
        sorted_names[k] = std::move(names[source[k]]);
        sorted_kinds[k] = kinds[source[k]];
    }
    names.swap(sorted_names);
    kinds.swap(sorted_kinds);
}

static void raise_path_alert(const std::string& path)
{
    __MACIBM_alert(0, "Working path does not appear to be a directory!",
                   "This is not consistent with my labelling practices!",
                   "I need to end all paths with the directory indicator!", path, alert_mode_assert,
                   "source_code/core/files/FILE_ops", 677);
}

int opensave_getitems(const std::string& path, file_type_t filter, std::vector<std::string>& names,
                      std::vector<file_type_t>& kinds, const std::string&)
{
    names.clear();
    kinds.clear();
    if (filter == s_kind_none)
        return 0;
    if (filter == s_kind_commands)
        return list_commands(path, names, kinds);
    const std::string full = path_to_full_helper(path);
    if (full.size() >= 2 && full.back() != '/')
    {
        raise_path_alert(path);
        return 0;
    }
    DIR* dir = opendir(full.c_str());
    if (dir == nullptr)
        return 0;
    const bool complete = read_entries(dir, full, path, filter, names, kinds);
    closedir(dir);
    if (!complete)
    {
        names.clear();
        kinds.clear();
        return 0;
    }
    opensave_sort_items(names, kinds);
    return static_cast<int>(names.size());
}

void get_all_files_of_type(const std::string& path, file_type_t filter, std::vector<std::string>& names,
                           std::vector<file_type_t>& kinds, const std::string& base)
{
    std::vector<std::string> listed;
    std::vector<file_type_t> listed_kinds;
    opensave_getitems(path, filter, listed, listed_kinds, base);
    append_base_dir_to_strings(path, listed);
    names.insert(names.end(), listed.begin(), listed.end());
    kinds.insert(kinds.end(), listed_kinds.begin(), listed_kinds.end());
    for (size_t i = 0; i < listed.size(); ++i)
        if (listed_kinds[i] == file_type_folder)
            get_all_files_of_type(listed[i] + "/", filter, names, kinds, std::string());
}

void append_base_dir_to_strings(const std::string& base, std::vector<std::string>& names)
{
    for (std::string& name : names)
        name.insert(0, base);
}

// Fills `out` with the non-folder entries of the trees below `folders`, in order.
static void find_files(const std::vector<std::string>& folders, file_type_t filter,
                       std::vector<std::string>& out)
{
    out.clear();
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    for (const std::string& folder : folders)
        get_all_files_of_type(folder, filter, names, kinds, std::string());
    for (size_t i = 0; i < names.size(); ++i)
        if (kinds[i] != file_type_folder)
            out.push_back(names[i]);
}

static std::string folder_beside(const std::string& aircraft_file, const char* name)
{
    std::string folder;
    get_path_with_path(folder, aircraft_file);
    return folder + name + "/";
}

void get_all_acf_files(std::vector<std::string>& out)
{
    find_files({acf_path, "Extra Aircraft/"}, 3, out);
}

void get_all_wpn_files(const std::string& acf_path_in, std::vector<std::string>& out)
{
    find_files({folder_beside(acf_path_in, "weapons"), wpn_path}, 5, out);
}

void get_all_joy_description_files(std::vector<std::string>& out)
{
    find_files({"Resources/flight controls/"}, 21, out);
}

int get_liveries_for_acf_path(const std::string& acf_path_in, std::vector<std::string>& out)
{
    std::vector<file_type_t> kinds;
    return opensave_getitems(folder_beside(acf_path_in, "liveries"), file_type_folder, out, kinds,
                             std::string());
}
