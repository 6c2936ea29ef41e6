// labels: net tsan
// nimbrel-engine on a release whose folder travels as one archive, when a run needs only some of that
// archive's files: the whole archive comes over the wire, the files the run wants are written and the
// others are read past. An update that finds one file of the folder gone restores it; a run for one
// system takes its files of a folder that mostly holds files of other systems. The body is still
// refused when it grows past what the manifest says of the whole archive.
#include "tests/app/e2e_fixture.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_archive.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const std::string FOLDER = "Resources/shared/";
const std::string ARCHIVE_REQUEST = "/demo-1/Resources/shared.zip";
// Each file of the folder: bytes that do not compress, so that the archive is about the sum of its files
// and a few of them are far less than the whole.
const size_t FILE_BYTES = 30000;

class E2ePartialArchive : public E2eTest
{
protected:
    void prepare() override
    {
        m_dest = m_install + "Nimbrel Demo/";
        m_server = std::make_unique<NginxServer>(m_web);
        ASSERT_TRUE(m_server->start()) << m_server->error();
        test_put_file(m_tree, "README.txt", "Nimbrel demo\n");
    }

    // Writes `names` into the shared folder of the source tree, each with its own bytes.
    void put_folder_files(const std::vector<std::string>& names)
    {
        for (size_t i = 0; i < names.size(); ++i)
            test_put_file(m_tree, FOLDER + names[i],
                          e2e_random_bytes(FILE_BYTES, static_cast<unsigned>(i + 10)));
    }

    // Release 1 with the shared folder as one archive, and `extra` rules.
    void make_folder_release(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> rules{"--set", FOLDER + "*", "kind=folder"};
        rules.insert(rules.end(), extra.begin(), extra.end());
        make_release("demo-1", 1, {host(m_server->port())}, rules);
    }

    e2e_run run(const std::string& what)
    {
        return engine({what, "--lookup=" + host(m_server->port()), "--dest=" + m_dest, "--release=demo",
                       "--penalty_seconds=0.05"});
    }

    // How often the archive of the shared folder was asked for so far.
    size_t archive_requests() const
    {
        const std::vector<std::string> paths = e2e_nginx_paths(m_server->access_log());
        return static_cast<size_t>(std::count(paths.begin(), paths.end(), ARCHIVE_REQUEST));
    }

    std::unique_ptr<NginxServer> m_server;
    test_temp_dir m_install{"install"};
    std::string m_dest;
};

// One file of an installed folder gone (a run killed before it was written, or the user): the update
// fetches the folder's archive once, puts the file back with its contents and leaves the copy complete.
TEST_F(E2ePartialArchive, UpdateRestoresAFileGoneFromAFolderArchive)
{
    put_folder_files({"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin"});
    ASSERT_NO_FATAL_FAILURE(make_folder_release());
    const e2e_run first = run("install");
    ASSERT_EQ(first.status, 0) << first.output;
    e2e_expect_same_tree(m_tree, m_dest, 022);
    ASSERT_EQ(archive_requests(), 1u);

    ASSERT_TRUE(fs::remove(m_dest + FOLDER + "c.bin"));
    const e2e_run update = run("update");
    ASSERT_EQ(update.status, 0) << update.output;
    EXPECT_EQ(e2e_result_line(update.output), "Result: complete") << update.output;
    EXPECT_EQ(test_read_file(m_dest + FOLDER + "c.bin"), test_read_file(m_tree + FOLDER + "c.bin"));
    e2e_expect_same_tree(m_tree, m_dest, 022);
    EXPECT_EQ(archive_requests(), 2u) << "the update fetched the archive once, without retries";

    const e2e_run again = run("update");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(e2e_result_line(again.output), "Result: up to date");
}

// The archive on the server lacks the one file the update needs, while it holds all the others: the update
// fails as a bad download, the file stays missing and the files in place are left as they were.
TEST_F(E2ePartialArchive, UpdateFailsWhenTheArchiveLacksTheFileItNeeds)
{
    const std::vector<std::string> names{"a.bin", "b.bin", "c.bin", "d.bin"};
    put_folder_files(names);
    ASSERT_NO_FATAL_FAILURE(make_folder_release());
    const e2e_run first = run("install");
    ASSERT_EQ(first.status, 0) << first.output;

    std::vector<test_archive_member> members;
    for (const std::string& name : names)
        if (name != "c.bin")
            members.push_back({name, test_read_file(m_tree + FOLDER + name)});
    ASSERT_TRUE(test_write_zip(m_web + "demo-1/Resources/shared.zip", members));
    ASSERT_TRUE(fs::remove(m_dest + FOLDER + "c.bin"));
    const auto before = e2e_read_tree(m_dest);

    const e2e_run update = run("update");
    EXPECT_EQ(update.status, 1) << update.output;
    EXPECT_EQ(
        e2e_result_line(update.output).rfind("Result: failed: The downloaded file has corrupt contents.", 0),
        0u)
        << update.output;
    const auto after = e2e_read_tree(m_dest);
    EXPECT_EQ(after.count(FOLDER + "c.bin"), 0u);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [rel, entry] : before)
        EXPECT_EQ(after.count(rel) != 0 ? after.at(rel).contents : "<gone>", entry.contents) << rel;
}

// A folder whose archive holds 25 files, 20 of them for other systems: a Linux install writes the five
// it wants, byte for byte, and none of the others.
TEST_F(E2ePartialArchive, InstallForOneSystemTakesItsFilesOfASharedArchive)
{
    // Files named by their system's prefix, and how many of each.
    const std::pair<const char*, int> systems[] = {{"all", 3}, {"lin", 2}, {"mac", 10}, {"win", 10}};
    std::vector<std::string> names;
    for (const auto& [prefix, count] : systems)
        for (int i = 0; i < count; ++i)
            names.push_back(std::string(prefix) + "_" + std::to_string(i) + ".bin");
    put_folder_files(names);
    ASSERT_NO_FATAL_FAILURE(
        make_folder_release({"--set", FOLDER + "lin_*", "os=lin", "--set", FOLDER + "mac*", "os=mac", "--set",
                             FOLDER + "win*", "os=win"}));

    const e2e_run install = run("install");
    ASSERT_EQ(install.status, 0) << install.output;
    EXPECT_EQ(e2e_result_line(install.output), "Result: complete") << install.output;
    EXPECT_EQ(archive_requests(), 1u) << "the archive was fetched once, without retries";

    std::vector<std::string> written;
    for (const auto& [rel, entry] : e2e_read_tree(m_dest))
    {
        if (entry.type != 'f')
            continue;
        written.push_back(rel);
        EXPECT_EQ(entry.contents, test_read_file(m_tree + rel)) << rel;
    }
    const std::vector<std::string> expected{"README.txt",         FOLDER + "all_0.bin", FOLDER + "all_1.bin",
                                            FOLDER + "all_2.bin", FOLDER + "lin_0.bin", FOLDER + "lin_1.bin"};
    EXPECT_EQ(e2e_sorted(written), expected);
}

// The archive on the server holds, besides the folder's files, a large member that no row names: its body
// is far larger than the manifest's sizes of the whole archive, and the run refuses it as a bad download
// rather than taking whatever a server sends.
TEST_F(E2ePartialArchive, AnArchiveLargerThanTheManifestSaysIsStillRefused)
{
    const std::vector<std::string> names{"a.bin", "b.bin", "c.bin", "d.bin"};
    put_folder_files(names);
    ASSERT_NO_FATAL_FAILURE(make_folder_release());
    std::vector<test_archive_member> members;
    for (const std::string& name : names)
        members.push_back({name, test_read_file(m_tree + FOLDER + name)});
    members.push_back({"padding.bin", e2e_random_bytes(1000000, 99)});
    ASSERT_TRUE(test_write_zip(m_web + "demo-1/Resources/shared.zip", members));

    const e2e_run install = run("install");
    EXPECT_EQ(install.status, 1) << install.output;
    // Refused by the network reader, as it came: the failure names the address read.
    EXPECT_EQ(e2e_result_line(install.output), "Result: failed: The downloaded file has corrupt contents. "
                                               "(downloading " +
                                                   m_server->url(ARCHIVE_REQUEST) + ")")
        << install.output;
    EXPECT_FALSE(fs::exists(m_dest + FOLDER + "a.bin"));
}

} // namespace
