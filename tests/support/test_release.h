#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Releases for the tests, built in one place: source trees written file by file, releases made from them
// by the release maker (tools/mkrelease), and releases laid out by hand the way the release maker lays
// them out, for cases it would refuse to make. Test thread; failures are reported through GoogleTest.

// Writes root + rel (making its folders) with `mode` and TEST_FILE_TIME as its times.
void test_put_file(const std::string& root, const std::string& rel, const std::string& bytes,
                   mode_t mode = 0644);
// Makes root + rel (making its folders) a symbolic link to `target`, replacing what was there.
void test_put_link(const std::string& root, const std::string& rel, const std::string& target);

// Runs tools/mkrelease/mkrelease.py with `args`: its exit status (-1 when it could not run), its output
// in *output.
int test_mkrelease(const std::vector<std::string>& args, std::string* output = nullptr);
// Makes release 1040 (release folder "rel_1040", English) of a three-file tree ("a.txt", "sub dir/b.txt",
// "c.txt") with the release maker, as a set of discs below `set` too small to hold more than one payload
// each ("disc1/" to "disc3/"). False, the maker's output reported as a test failure, when it fails.
bool test_make_disc_set(const std::string& set);

// Payload kinds of a release's manifest rows.
constexpr int TEST_PAYLOAD_PLAIN = 0x00; // the file itself
constexpr int TEST_PAYLOAD_ZIP = 0x40;   // a zip archive of the file alone: "<path>.zip"
constexpr int TEST_PAYLOAD_FOLDER_ZIP =
    0xC0; // one zip archive of every such file of a folder: "<folder>.zip"

// One file of a release laid out by hand.
struct test_release_file
{
    std::string path; // relative to the installation folder
    std::string contents;
    int kind = TEST_PAYLOAD_ZIP;
    int disc = 0; // the disc (0 first) that holds the payload; -1: the release lies in a web root
    mode_t mode = 0644;
};

// Where the payload of `file` lies, relative to its release folder.
std::string test_payload_name(const test_release_file& file);

// The release folder of `file`: root + "disc<n + 1>/" + release_dir + "/" for a file on disc n, as the
// release maker lays out a disc set; root + release_dir + "/" for a file in a web root.
std::string test_release_folder(const std::string& root, const std::string& release_dir,
                                const test_release_file& file);

// Writes the payload of every file into its release folder. Archive members carry the leaf name, the
// file's mode and TEST_FILE_TIME; a folder archive holds every folder-archive file of its folder, in
// order, and lies with the first of them. False when a payload could not be written.
bool test_write_payloads(const std::string& root, const std::string& release_dir,
                         const std::vector<test_release_file>& files);

// One row of a hand-made manifest: a file of `kind` whose contents have signature `sig`.
struct test_manifest_row
{
    std::string path;
    std::string sig;
    int kind = TEST_PAYLOAD_ZIP;
    double size_kb = 1.0;
};

// Writes release_folder + "directory.txt.zip" holding a manifest (of the current form) of `rows` in
// release 1. False on failure.
bool test_write_manifest(const std::string& release_folder, const std::vector<test_manifest_row>& rows);
