#include "core/engine/ins_folder_maker.h"

#include "core/engine/ins_beneath.h"
#include "core/files/FILE_fd.h"
#include "core/files/FILE_paths.h"
#include "core/types/hl_globals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

// Whole paths this long are not corrected for letter case (as path_to_full_beneath does).
static const size_t s_correct_path_max = 500;

// The components of `corrected` before offset `end`.
static size_t count_components(const std::string& corrected, size_t end)
{
    size_t count = 0;
    for (size_t i = 0; i < end; ++i)
        count += corrected[i] == '/' ? 1 : 0;
    return count;
}

ins_folder_maker::ins_folder_maker(const std::string& root)
    : m_root(root), m_root_full(root.empty() ? std::string() : path_to_full_beneath(root, std::string()))
{
}

err_code_t ins_folder_maker::make(const std::string& relative)
{
    // A root without its final "/" joins its paths oddly; such a call keeps the one-off road.
    if (m_root.empty() || m_root_full.empty() || m_root_full.back() != '/')
        return beneath_make_folder(m_root, relative);
    std::string corrected = relative;
    const size_t unmatched = correct(corrected);
    beneath_path path;
    if (!beneath_split(corrected, path))
        return err_make(ERR_CAT_ERRNO, EINVAL);
    const err_code_t result = walk(
        path, unmatched == std::string::npos ? path.parts.size() : count_components(corrected, unmatched));
    if (unmatched == std::string::npos)
        return result;
    if (result == 0)
        record_made(corrected, unmatched);
    else // some of the folders may have been made: that parent is listed afresh if it is needed again
        m_listed.erase(corrected.substr(0, unmatched));
    return result;
}

// beneath_walk from the root down to every folder of `path`, making the missing ones, with the descriptors
// of the previous folder's chain kept: folders come parent first, so most steps start from an open
// parent. The components from `missing_from` on are known to be missing and are made first.
err_code_t ins_folder_maker::walk(const beneath_path& path, size_t missing_from)
{
    if (m_chain.empty())
    {
        FILE_fd root(open(m_root_full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (root.get() < 0)
            return FILE_errno_or_eio();
        m_chain.push_back(std::move(root));
    }
    size_t kept = 0;
    while (kept < m_chain_names.size() && kept < path.parts.size() && m_chain_names[kept] == path.parts[kept])
        ++kept;
    m_chain.resize(kept + 1);
    m_chain_names.resize(kept);
    for (size_t i = kept; i < path.parts.size(); ++i)
    {
        const err_code_t opened = open_chain_end();
        if (opened != 0)
            return opened;
        const int parent = m_chain.back().get();
        FILE_fd next;
        // A folder that mkdirat has just made is a fresh folder, never a link: it is opened only if the
        // walk goes on below it, which most folders (the deepest of their paths) never need.
        const bool made_here = i >= missing_from && mkdirat(parent, path.parts[i].c_str(), 0755) == 0;
        if (!made_here)
        {
            const beneath_create create = i >= missing_from ? beneath_create::missing : beneath_create::yes;
            const err_code_t result = beneath_step(parent, path.parts[i], create, next);
            if (result != 0)
                return result;
        }
        m_chain.push_back(std::move(next));
        m_chain_names.push_back(path.parts[i]);
    }
    return 0;
}

// Opens the last folder of the chain when the walk made it without opening it, as beneath_step opens a
// folder: without following a link.
err_code_t ins_folder_maker::open_chain_end()
{
    if (m_chain.back().get() >= 0)
        return 0;
    const int parent = m_chain[m_chain.size() - 2].get();
    FILE_fd opened;
    const err_code_t result = beneath_step(parent, m_chain_names.back(), beneath_create::no, opened);
    if (result != 0)
        return result;
    m_chain.back() = std::move(opened);
    return 0;
}

// findPath_walk's correction below the root, over the kept listings. Returns the offset of the component
// that matched nothing in a listed parent (it and every one after it are to be made), or npos when the
// path was not corrected, every component matched, or a parent could not be listed.
size_t ins_folder_maker::correct(std::string& relative)
{
    if (case_sensitive == 0 || relative.empty() || m_root_full.size() + relative.size() >= s_correct_path_max)
        return std::string::npos;
    if (exists_as_spelled(relative) != 0)
        return std::string::npos;
    const size_t length = relative.size();
    for (size_t start = 0;;)
    {
        while (start < length && relative[start] == '/')
            ++start;
        if (start >= length)
            return std::string::npos;
        size_t end = start;
        while (end < length && relative[end] != '/')
            ++end;
        const listing* parent = listing_of(relative.substr(0, start));
        if (parent == nullptr)
            return std::string::npos;
        const auto found = parent->by_folded.find(beneath_folded(relative.substr(start, end - start)));
        if (found == parent->by_folded.end())
            return start;
        relative.replace(start, end - start, found->second);
        start = end;
    }
}

// Whether something is at `relative` as spelled (as stat, following links, would say): 1 or 0. Below a
// folder that the maker made, only what it made can be there, so its record answers without the disk.
int ins_folder_maker::exists_as_spelled(const std::string& relative) const
{
    const size_t slash = relative.find_last_not_of('/');
    const size_t parent_end = slash == std::string::npos ? std::string::npos : relative.rfind('/', slash);
    if (parent_end != std::string::npos)
    {
        const auto parent = m_listed.find(relative.substr(0, parent_end + 1));
        if (parent != m_listed.end() && parent->second.made)
        {
            const std::string name = relative.substr(parent_end + 1, slash - parent_end);
            const auto found = parent->second.by_folded.find(beneath_folded(name));
            return found != parent->second.by_folded.end() && found->second == name ? 1 : 0;
        }
    }
    struct stat info;
    return stat((m_root_full + relative).c_str(), &info) == 0 ? 1 : 0;
}

// The kept listing of `folder` (below the root, "" or ending in "/"), listed now when it was not yet; null
// when it cannot be read. The listing goes through the folder's path, as findPath's does: only the walk
// that makes folders must never follow a link.
ins_folder_maker::listing* ins_folder_maker::listing_of(const std::string& folder)
{
    const auto known = m_listed.find(folder);
    if (known != m_listed.end())
        return &known->second;
    DIR* dir = opendir((m_root_full + folder).c_str());
    if (dir == nullptr)
        return nullptr;
    ++m_listings;
    listing& made = m_listed[folder];
    // The first entry in the system's order wins among names that differ only in letter case.
    while (const dirent* entry = readdir(dir))
        made.by_folded.emplace(beneath_folded(entry->d_name), entry->d_name);
    closedir(dir);
    return &made;
}

void ins_folder_maker::take_root_listing(ins_folder_maker& lister)
{
    if (const listing* root = lister.listing_of(std::string()))
        m_listed[std::string()] = *root;
}

// The walk has made the components of `corrected` from offset `unmatched` on: each joins its parent's
// listing, and each is known to be empty, so nothing below it is ever listed.
void ins_folder_maker::record_made(const std::string& corrected, size_t unmatched)
{
    std::string parent = corrected.substr(0, unmatched);
    for (size_t start = unmatched; start < corrected.size();)
    {
        size_t end = corrected.find('/', start);
        if (end == std::string::npos)
            end = corrected.size();
        const std::string name = corrected.substr(start, end - start);
        m_listed[parent].by_folded.emplace(beneath_folded(name), name);
        parent = corrected.substr(0, end) + "/";
        m_listed[parent].made = true;
        start = end + 1;
    }
}
