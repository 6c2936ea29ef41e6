#pragma once

#include "core/engine/ins_beneath.h"
#include "core/files/FILE_fd.h"
#include "core/files/UTL_error.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Makes many folders below one installation folder, each exactly as beneath_make_folder
// (core/engine/ins_beneath.h) would make it on its own: the same letter-case correction below the
// root (a path that exists as spelled is taken as spelled; otherwise each component, from the left, becomes
// the first entry of its parent, in the system's listing order, that matches it with ASCII letter case
// ignored, until one matches nothing), the same walk that never follows a link below the root, the same
// results. What differs is the cost: the letter-case correction lists each parent folder at most once for
// the maker's life, keeps the listing, keyed by the parent's path on disk, and adds to it every folder that
// the maker makes there; a folder that the maker made is known to be empty, so nothing below it is ever
// listed. The walk keeps the folders of the last path open and starts the next from the deepest one the
// two share (each opened without following a link, as beneath_walk opens them). Folders in any number are
// made in time linear in their number.
//
// The kept listings and folders are true only while nobody else adds to or removes from the folders
// concerned: one maker serves one preparation of the installation folder, then goes; several makers of
// one preparation each make folders of their own (take_root_listing). Each maker is used by one thread at
// a time (the driver's main thread, or one of the threads that make_dirs shares the folders out among);
// each call blocks on the file system.
class ins_folder_maker
{
public:
    // `root` as beneath_make_folder takes it: the installation folder, ending in "/".
    explicit ins_folder_maker(const std::string& root);

    // Makes every missing folder of `relative` as beneath_make_folder(root, relative) does, with its results.
    err_code_t make(const std::string& relative);

    // How many folder listings the letter-case correction has made so far.
    uint64_t folder_listings() const { return m_listings; }

    // Keeps a copy of `lister`'s listing of the root (which `lister` makes now if it has not yet), so that
    // makers that each serve their own folders below one root list it once between them. Each must then
    // make only folders whose first component no other maker makes, whatever its letter case.
    void take_root_listing(ins_folder_maker& lister);

private:
    struct listing
    {
        std::unordered_map<std::string, std::string> by_folded; // folded name -> first such entry
        bool made = false; // the maker made this folder: it holds nothing but what the maker made there
    };

    size_t correct(std::string& relative);
    int exists_as_spelled(const std::string& relative) const;
    err_code_t walk(const beneath_path& path, size_t missing_from);
    err_code_t open_chain_end();
    listing* listing_of(const std::string& folder);
    void record_made(const std::string& corrected, size_t unmatched);

    const std::string m_root;      // as given
    const std::string m_root_full; // made full, never corrected
    uint64_t m_listings = 0;
    std::unordered_map<std::string, listing> m_listed; // by the folder's path on disk below the root
    // The root, then each folder of the last path walked, open; a folder that the walk has just made is
    // opened only when the walk goes on below it (until then its descriptor is closed).
    std::vector<FILE_fd> m_chain;
    std::vector<std::string> m_chain_names; // the components of that path
};
