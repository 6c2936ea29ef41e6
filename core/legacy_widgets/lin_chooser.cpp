/*
 * Runs a blocking chooser loop. `LIN_WIN_installer_folder_chooser` checks its arguments, builds a
 * `chooser_state` from the start folder and opens the window. It then alternates `chooser_turn`
 * with one shell frame until a turn returns 0 or 1, or another window takes over. Each turn
 * re-reads the folder, draws the list, the path staircase and the buttons, and then reacts to the
 * frame's Return, Escape and Delete flags. Folder strings end in "/", so entry names are appended
 * directly, and `s_level` carries the drop-down row across turns and calls.
 */
#include "core/legacy_widgets/lin_chooser.h"

#include "core/OGL/OGL_text.h"
#include "core/files/UTL_translate.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/butn_dialog.h"
#include "core/legacy_widgets/butn_list.h"
#include "core/legacy_widgets/butn_listbox.h"
#include "core/legacy_widgets/legacy_shell.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

static const int k_open_window = 999;
static const int k_save_window = 1000;
static const int k_last_kind = 21;
static const int k_kind_folder = 1;
// The cap on drop-down rows. Past it, the last row is overwritten by each deeper folder.
static const int k_levels = 300;

// The row of the path drop-down; kept between calls.
static int s_level = 0;

namespace
{
struct folder_listing
{
    std::vector<std::string> names;
    std::vector<int> kinds;

    int count() const { return static_cast<int>(names.size()); }
    bool valid(int row) const { return row >= 0 && row < count(); }
};
} // namespace

// The entries of `folder` in the order the system gives them; a folder that cannot be read lists nothing.
static folder_listing list_folder(const std::string& folder)
{
    folder_listing out;
    // An empty folder string lists the current directory.
    const std::string where = folder.empty() ? "." : folder;
    DIR* dir = opendir(where.c_str());
    if (dir == nullptr)
        return out;
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // An entry that `stat` cannot read counts as a file.
        const bool is_folder = stat((where + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.names.push_back(name);
        out.kinds.push_back(is_folder ? k_kind_folder : 0);
    }
    closedir(dir);
    return out;
}

// With no suggested path, kinds 18 and 19, 8, 9 and 11 start in fixed relative folders, and other
// kinds start in the current directory. A suggested path gives its folder part with the slash, so
// "Output/replays/a.rep" gives "Output/replays/", and a path without a slash gives "".
static std::string start_folder(int kind, const std::string& path)
{
    if (path.empty())
    {
        switch (kind)
        {
        case 18:
        case 19:
            return "sim/";
        case 8:
            return "Output/situations/";
        case 9:
            return "Output/replays/";
        case 11:
            return "Output/FMS plans/";
        default:
            return std::string();
        }
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// List callback; `listing` is the `folder_listing` passed alongside it, and out-of-range rows give
// "".
static std::string row_name(int index, void* listing)
{
    const folder_listing& l = *static_cast<const folder_listing*>(listing);
    return l.valid(index) ? l.names[static_cast<size_t>(index)] : std::string();
}

static int row_kind(int index, void* listing)
{
    const folder_listing& l = *static_cast<const folder_listing*>(listing);
    return l.valid(index) ? l.kinds[static_cast<size_t>(index)] : 0;
}

static std::string dashes_to_blanks(std::string text)
{
    for (char& c : text)
        if (c == '-')
            c = ' ';
    return text;
}

namespace
{
// The path drop-down's text and the folder that each of its rows stands for.
struct path_levels
{
    std::string text = "/";
    std::vector<std::string> folders{"/"};
};
} // namespace

// Draws the path as a staircase of components and builds the drop-down's rows; a component's "-" and "|"
// never split the drop-down's items.
static path_levels draw_path(const std::string& folder)
{
    // Example: "/a/b/" draws "a" and "b", builds the text "/-a-b" and the rows "/", "/a/" and
    // "/a/b/". Only components after a slash are drawn.
    path_levels levels;
    levels.folders.resize(1);
    int k = 0;
    size_t at = folder.find('/');
    while (at != std::string::npos && at + 1 < folder.size())
    {
        const size_t next = folder.find('/', at + 1);
        const std::string component =
            folder.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        ++k;
        // Each level moves 10 right and 10 down, which draws the staircase.
        OGL_string(56, 20.0f + 10 * k, 415.0f - 10 * k, dashes_to_blanks(component), 9999, 0, JUST_LEFT,
                   1.0f);
        levels.text += "-" + BTN_textlist_safe_item(component, '-');
        // The last component, with no slash after it, gets one so the row still names a folder.
        const std::string upto = next == std::string::npos ? folder + "/" : folder.substr(0, next + 1);
        if (static_cast<int>(levels.folders.size()) < k_levels)
            levels.folders.push_back(upto);
        else
            levels.folders.back() = upto;
        at = next;
    }
    return levels;
}

// "/a/b/" gives "/a/", "/a/" gives "/", "/" stays "/", and "a/" gives "" (the current directory).
static std::string parent_folder(std::string folder)
{
    if (folder == "/")
        return folder;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// "//a/" gives "/a/" and "///" gives "/"; an empty string or one without a leading slash is
// returned unchanged.
static std::string single_leading_slash(const std::string& folder)
{
    const size_t first = folder.find_first_not_of('/');
    if (first == 0 || folder.empty())
        return folder;
    return "/" + folder.substr(first == std::string::npos ? folder.size() : first);
}

namespace
{
struct chooser_state
{
    int window = 0;
    int kind = 0;
    std::string folder;
    folder_listing listing;
    int sel = 0;
    int scroll = 0;
    std::string file_name;
    int previous = WIN_MAIN;

    // Returns "-" for an empty folder. An out-of-range selection falls back to row 0.
    std::string highlighted() const
    {
        return listing.count() == 0
                   ? "-"
                   : folder + listing.names[static_cast<size_t>(listing.valid(sel) ? sel : 0)];
    }

    // Selects the middle row of the new folder; scroll is left as it was.
    void enter(const std::string& to)
    {
        folder = to;
        listing = list_folder(folder);
        sel = listing.count() / 2;
    }

    // Reopens the window that was open before the chooser and passes `result` through.
    int leave(int result)
    {
        wins.start_win(previous);
        return result;
    }
};
} // namespace

static void check_arguments(int window, int kind)
{
    if (window != k_open_window && window != k_save_window)
        MACIBM_alert("Bad open_save arg to LIN_WIN_installer_folder_chooser!", "", "", "", alert_mode_assert);
    if (kind < 0 || kind > k_last_kind)
        MACIBM_alert("Bad file_type arg to LIN_WIN_installer_folder_chooser!", "", "", "", alert_mode_assert);
}

// The chosen entry: the folder followed by the valid selected row's name (and "/" for a folder).
static std::string selected_path(const chooser_state& s)
{
    // The leading slashes are folded into one only on this Select path.
    std::string out = single_leading_slash(s.folder);
    if (s.listing.valid(s.sel))
    {
        out += s.listing.names[static_cast<size_t>(s.sel)];
        if (s.listing.kinds[static_cast<size_t>(s.sel)] == k_kind_folder)
            out += "/";
    }
    return out;
}

// One turn's widgets; returns 0 or 1 when the chooser ends, -1 to go on.
static int chooser_turn(chooser_state& s, std::string* path)
{
    // Re-lists the folder every turn, so the list follows changes on disk and any folder picked
    // from the drop-down in the last turn.
    stand_io_dialog(s.window, s.kind, s.highlighted());
    s.listing = list_folder(s.folder);
    // An empty folder (last row -1) draws no list, only the Save window's file-name field.
    const int activated =
        BTN_list_and_search(0, 10, 180, 290, 220, &s.scroll, &s.sel, 0, s.listing.count() - 1,
                            s.window == k_save_window ? &s.file_name : nullptr, UTL_translate_string("File:"),
                            row_name, &s.listing, nullptr, nullptr, row_kind, &s.listing);
    const path_levels levels = draw_path(s.folder);
    // When no row matches the current folder, `s_level` keeps its earlier value.
    for (size_t i = 0; i < levels.folders.size(); ++i)
        if (levels.folders[i] == s.folder)
        {
            s_level = static_cast<int>(i);
            break;
        }
    // The Save press is only remembered here, so Cancel and the drop-down are checked before it
    // can confirm.
    int save_pressed = 0;
    if (s.window == k_save_window)
        save_pressed = BTN_action(282, 18, 0, 0, 1, UTL_translate_string("Save"), "-");
    else if (BTN_action(280, 18, 0, 0, 1, UTL_translate_string("Select"), "-"))
    {
        *path = selected_path(s);
        return s.leave(1);
    }
    if (BTN_action(33, 18, 0, 0, 1, UTL_translate_string("Cancel"), "-") || escape_hit)
        return s.leave(0);
    // Picking a row jumps to its folder; the new listing comes with the next turn.
    if (BTN_textlist(150, 434, &s_level, levels.text, "", '-'))
    {
        if (s_level >= 0 && s_level < static_cast<int>(levels.folders.size()))
            s.folder = levels.folders[static_cast<size_t>(s_level)];
        return -1;
    }
    // Save needs a non-empty file name, and it returns 1 without writing `*path`.
    if (s.window == k_save_window && (save_pressed || return_hit) && !s.file_name.empty())
        return s.leave(1);
    // Activating a folder row, or pressing Return in Open, enters that folder. In Open a file row
    // ends the chooser with the folder plus the name.
    if (activated || (s.window == k_open_window && return_hit))
    {
        if (s.listing.valid(s.sel) && s.listing.kinds[static_cast<size_t>(s.sel)] == k_kind_folder)
        {
            s.enter(s.folder + s.listing.names[static_cast<size_t>(s.sel)] + "/");
        }
        else if (s.window == k_open_window && s.listing.valid(s.sel))
        {
            *path = s.folder + s.listing.names[static_cast<size_t>(s.sel)];
            return s.leave(1);
        }
    }
    // Backspace or Delete goes up one level; an empty folder has no parent to go to.
    if (delete_hit && !s.folder.empty())
        s.enter(parent_folder(s.folder));
    return -1;
}

int LIN_WIN_installer_folder_chooser(int window, int kind, std::string* path)
{
    check_arguments(window, kind);
    chooser_state s;
    s.window = window;
    s.kind = kind;
    s.folder = start_folder(kind, *path);
    s.listing = list_folder(s.folder);
    // Selection and scroll both start at the middle row; 7 entries give row 3.
    s.sel = s.scroll = s.listing.count() / 2;
    // The window open before the chooser is saved first so `leave` can restore it.
    s.previous = wins.open_win;
    wins.start_win(window);
    for (;;)
    {
        // When another window has replaced the chooser's, the loop returns 0 and does not reopen
        // the earlier window.
        if (wins.open_win != window)
            return 0;
        const int result = chooser_turn(s, path);
        if (result >= 0)
            return result;
        // The frame refreshes input and the hit flags that the next turn reads.
        legacy_shell_run_frame();
    }
}
