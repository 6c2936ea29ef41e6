/*
 * Builds the releases the tests install from. Source trees are written file by file with fixed
 * modes and times, and the release maker script is run through the Python interpreter. Hand-made
 * releases go through test_write_payloads, which asks test_release_folder and test_payload_name
 * where each payload lies and gathers the folder-archive files of one folder into a single zip;
 * test_write_manifest writes the zipped manifest beside them. The put helpers report through
 * ASSERT_*, which returns from that helper only, so the calling test goes on after a failed write.
 */
#include "tests/support/test_release.h"

#include "tests/support/server_process.h"
#include "tests/support/test_archive.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

static const char* const MANIFEST_NAME = "directory.txt";

// The text before the last '/', or "" for a top-level path: "sub dir/b.txt" gives "sub dir", so
// its folder archive is "sub dir.zip".
static std::string folder_part(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
static std::string leaf_of(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// create_directories also succeeds when the folders already exist, so this is false only on a real
// error.
static bool make_parent(const std::string& path)
{
    std::error_code failed;
    fs::create_directories(fs::path(path).parent_path(), failed);
    return !failed;
}

void test_put_file(const std::string& root, const std::string& rel, const std::string& bytes, mode_t mode)
{
    const std::string path = root + rel;
    ASSERT_TRUE(make_parent(path)) << path;
    ASSERT_TRUE(test_write_file(path, bytes)) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
    // Access and modification times are both set, so archives made from the tree get the same
    // dates on every run.
    const timeval times[2] = {{TEST_FILE_TIME, 0}, {TEST_FILE_TIME, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

void test_put_link(const std::string& root, const std::string& rel, const std::string& target)
{
    const std::string path = root + rel;
    ASSERT_TRUE(make_parent(path)) << path;
    std::error_code ignored;
    // symlink refuses an existing path, so anything there is removed first; the error when nothing
    // is there is ignored.
    fs::remove(path, ignored);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

int test_mkrelease(const std::vector<std::string>& args, std::string* output)
{
    // The script is started through the interpreter, so it does not need to be executable.
    std::vector<std::string> argv{test_python(), test_source_dir() + "/tools/mkrelease/mkrelease.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test_run_program(argv, output);
}

bool test_make_disc_set(const std::string& set)
{
    // The tree folder is removed when this function returns, after the maker has read it.
    const test_temp_dir tree("tree");
    test_put_file(tree, "a.txt", "first file");
    test_put_file(tree, "sub dir/b.txt", "second file");
    test_put_file(tree, "c.txt", "third file");
    std::string output;
    const int status = test_mkrelease({tree, "--release-dir", "rel_1040", "--release", "1040", "--disc", set,
                                       "--disc-size", "1", "--lang", "en"},
                                      &output);
    // EXPECT rather than ASSERT, so the failure is recorded and the function still returns false
    // to its caller.
    EXPECT_EQ(status, 0) << output;
    return status == 0;
}

// For "sub dir/b.txt": a zip gives "sub dir/b.txt.zip", a folder zip gives "sub dir.zip", a plain
// file gives the path unchanged.
std::string test_payload_name(const test_release_file& file)
{
    if (file.kind == TEST_PAYLOAD_ZIP)
        return file.path + ".zip";
    if (file.kind == TEST_PAYLOAD_FOLDER_ZIP)
        return folder_part(file.path) + ".zip";
    return file.path;
}

std::string test_release_folder(const std::string& root, const std::string& release_dir,
                                const test_release_file& file)
{
    // Disc numbers start at 0, folders at 1: root "/r/", "rel_1040", disc 1 gives
    // "/r/disc2/rel_1040/"; disc -1 adds no disc folder.
    const std::string disc = file.disc >= 0 ? "disc" + std::to_string(file.disc + 1) + "/" : "";
    return root + disc + release_dir + "/";
}

static test_archive_member member_of(const test_release_file& file)
{
    test_archive_member member;
    member.name = leaf_of(file.path);
    member.data = file.contents;
    // S_IFREG marks the member as a regular file; file.mode supplies its permission bits.
    member.mode = S_IFREG | file.mode;
    return member;
}

// The members of the archive that begins with files[first]; marks every other file it holds as written.
static std::vector<test_archive_member> members_from(const std::vector<test_release_file>& files,
                                                     size_t first, std::vector<bool>& written)
{
    const test_release_file& file = files[first];
    std::vector<test_archive_member> members{member_of(file)};
    // The loop condition tests the first file's kind, so only a folder archive gathers later
    // files. They are matched by folder alone and all go into the archive in the first file's disc
    // folder.
    for (size_t other = first + 1; file.kind == TEST_PAYLOAD_FOLDER_ZIP && other < files.size(); ++other)
    {
        if (files[other].kind == TEST_PAYLOAD_FOLDER_ZIP &&
            folder_part(files[other].path) == folder_part(file.path))
        {
            members.push_back(member_of(files[other]));
            written[other] = true;
        }
    }
    return members;
}

bool test_write_payloads(const std::string& root, const std::string& release_dir,
                         const std::vector<test_release_file>& files)
{
    // Marks files already placed in an earlier folder archive, so that archive is not written a
    // second time.
    std::vector<bool> written(files.size(), false);
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (written[i])
            continue;
        const std::string target =
            test_release_folder(root, release_dir, files[i]) + test_payload_name(files[i]);
        if (!make_parent(target))
            return false;
        // Marked before members_from runs; members_from marks the archive's other files.
        written[i] = true;
        const bool ok = files[i].kind == TEST_PAYLOAD_PLAIN
                            ? test_write_file(target, files[i].contents)
                            : test_write_zip(target, members_from(files, i, written));
        if (!ok)
            return false;
    }
    return true;
}

bool test_write_manifest(const std::string& release_folder, const std::vector<test_manifest_row>& rows)
{
    std::string text = "I\n1004 version\nINSTALLER\n";
    std::string prefix;
    for (const test_manifest_row& row : rows)
    {
        // The folder keeps its trailing '/', and is "" for a top-level file.
        const std::string folder = row.path.substr(0, row.path.rfind('/') + 1);
        // A DIR line is written only when the folder differs from the previous row's, so rows of
        // one folder must be adjacent. For "a.txt", "sub/b.txt", "sub/c.txt" the output has no DIR
        // line first, then "DIR sub/" once.
        if (folder != prefix)
            text += "DIR " + folder + "\n";
        prefix = folder;
        char sizes[64];
        // The size is written twice with three decimals: 1.0 gives "1.000 1.000".
        snprintf(sizes, sizeof(sizes), "%.3f %.3f", row.size_kb, row.size_kb);
        text += "FILE " + std::to_string(row.kind) + " 1 0 0 0 0 " + sizes + " " + row.sig + " " +
                row.path.substr(folder.size()) + "\n";
    }
    std::error_code failed;
    fs::create_directories(release_folder, failed);
    test_archive_member manifest;
    manifest.name = MANIFEST_NAME;
    manifest.data = text;
    // && stops at !failed, so no zip is attempted when the folder could not be made.
    return !failed && test_write_zip(release_folder + MANIFEST_NAME + ".zip", {manifest});
}
