// labels: net
// nimbrel-engine against hostile releases: manifest paths that leave the installation folder, payload
// links that point outside it, and an installation folder whose subfolder was replaced by a link to
// elsewhere. Whatever the run answers, nothing outside the installation folder is written or deleted.
#include "tests/app/e2e_fixture.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_archive.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include "core/files/UTL_md5.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const std::string README = "Nimbrel demo\n";

class E2eHostile : public E2eTest
{
protected:
    void prepare() override
    {
        m_dest = m_base + "inst/";
        m_outside = m_base + "outside/";
        test_put_file(m_outside, "victim.txt", "must survive\n");
        m_outside_before = e2e_read_tree(m_outside);
        m_server = std::make_unique<NginxServer>(m_web);
        ASSERT_TRUE(m_server->start()) << m_server->error();
        test_put_file(m_tree, "README.txt", README);
    }

    // The folder beside the installation folder is exactly as it was.
    void expect_outside_untouched()
    {
        const auto now = e2e_read_tree(m_outside);
        EXPECT_EQ(now.size(), m_outside_before.size());
        for (const auto& [rel, entry] : m_outside_before)
        {
            SCOPED_TRACE(rel);
            ASSERT_TRUE(now.count(rel));
            EXPECT_EQ(now.at(rel).contents, entry.contents);
        }
        for (const auto& [rel, entry] : now)
            EXPECT_TRUE(m_outside_before.count(rel)) << "written outside: " << rel;
    }

    e2e_run install()
    {
        return engine(
            {"install", "--lookup=" + host(m_server->port()), "--dest=" + m_dest, "--penalty_seconds=0.05"});
    }

    std::unique_ptr<NginxServer> m_server;
    test_temp_dir m_base{"hostile"};
    std::string m_dest, m_outside;
    std::map<std::string, e2e_entry> m_outside_before;
};

// ---- Manifest rows whose path leaves the installation folder ----------------------------------------

struct path_case
{
    const char* name;
    std::string (*path)(const std::string& outside); // the hostile row's path
};

void PrintTo(const path_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eHostilePath : public E2eHostile, public testing::WithParamInterface<path_case>
{
};

TEST_P(E2eHostilePath, RefusesTheManifestAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(m_server->port())}));
    const std::string evil_path = GetParam().path(m_outside);
    const std::string evil = "overwritten by a hostile release\n";
    ASSERT_TRUE(
        test_write_manifest(m_web + "demo-1/", {{"README.txt", md5_it(README)}, {evil_path, md5_it(evil)}}));
    // The payload lies where a naive join of the path would look for it.
    fs::create_directories(fs::path(m_web + "demo-1/payloads/" + evil_path + ".zip").parent_path());
    ASSERT_TRUE(test_write_zip(m_web + "demo-1/payloads/" + evil_path + ".zip",
                               {{fs::path(evil_path).filename().string(), evil}}));

    const e2e_run run = install();
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(e2e_result_line(run.output).rfind("Result: failed: ", 0), 0u) << run.output;
    expect_outside_untouched();
    EXPECT_TRUE(e2e_read_tree(m_dest).empty()) << "the refused release wrote into the installation folder";
}

std::string parent_path(const std::string&)
{
    return "../outside/victim.txt";
}
std::string parent_inside_path(const std::string&)
{
    return "Resources/../../outside/victim.txt";
}
std::string absolute_victim_path(const std::string& outside)
{
    return outside + "victim.txt";
}

INSTANTIATE_TEST_SUITE_P(Paths, E2eHostilePath,
                         testing::Values(path_case{"Parent", parent_path},
                                         path_case{"ParentAfterAName", parent_inside_path},
                                         path_case{"Absolute", absolute_victim_path}),
                         [](const testing::TestParamInfo<path_case>& p) { return p.param.name; });

// ---- Payload links that point outside ---------------------------------------------------------------

struct link_case
{
    const char* name;
    std::string (*target)(const std::string& outside);
};

void PrintTo(const link_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eHostileLink : public E2eHostile, public testing::WithParamInterface<link_case>
{
};

TEST_P(E2eHostileLink, IsABadDownloadAndNoLinkIsMade)
{
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(m_server->port())}));
    const std::string target = GetParam().target(m_outside);
    ASSERT_TRUE(test_write_manifest(m_web + "demo-1/",
                                    {{"README.txt", md5_it(README)}, {"Resources/evil", md5_it(target)}}));
    fs::create_directories(m_web + "demo-1/Resources");
    ASSERT_TRUE(test_write_zip(m_web + "demo-1/Resources/evil.zip", {{"evil", target, 0120777}}));

    const e2e_run run = install();
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(e2e_result_line(run.output).rfind("Result: failed: ", 0), 0u) << run.output;
    expect_outside_untouched();
    struct stat st;
    EXPECT_FALSE(lstat((m_dest + "Resources/evil").c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        << "a link to " << target << " was made";
}

std::string climbing_target(const std::string&)
{
    return "../../outside";
}
std::string climbing_after_a_name(const std::string&)
{
    return "../Resources/../../../outside";
}
std::string absolute_target(const std::string& outside)
{
    return outside.substr(0, outside.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Targets, E2eHostileLink,
                         testing::Values(link_case{"Climbing", climbing_target},
                                         link_case{"ClimbingAfterAName", climbing_after_a_name},
                                         link_case{"Absolute", absolute_target}),
                         [](const testing::TestParamInfo<link_case>& p) { return p.param.name; });

// ---- A linked folder inside the installation --------------------------------------------------------

TEST_F(E2eHostile, UpdateNeitherWritesNorDeletesThroughALinkedFolder)
{
    test_put_file(m_tree, "d/victim.txt", "must survive\n");
    test_put_file(m_tree, "d/keep.txt", "kept\n");
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(m_server->port())}));
    const e2e_run first = install();
    ASSERT_EQ(first.status, 0) << first.output;

    // Someone replaced the installed folder by a link to a folder elsewhere with the same files.
    test_put_file(m_outside, "keep.txt", "kept\n");
    m_outside_before = e2e_read_tree(m_outside);
    fs::remove_all(m_dest + "d");
    ASSERT_EQ(symlink(m_outside.c_str(), (m_dest + "d").c_str()), 0);

    // The next release removes one file of that folder and adds another.
    fs::remove(m_tree + "d/victim.txt");
    test_put_file(m_tree, "d/added.txt", "new\n");
    ASSERT_NO_FATAL_FAILURE(
        make_release("demo-2", 2, {host(m_server->port())}, {"--previous", m_web + "demo-1"}));
    const e2e_run run = engine({"update", "--lookup=" + host(m_server->port()), "--dest=" + m_dest,
                                "--release=demo", "--penalty_seconds=0.05"});
    expect_outside_untouched();
    if (run.status == 0)
    {
        // A run that says it completed must have put the new file inside the installation.
        struct stat st;
        ASSERT_EQ(lstat((m_dest + "d").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << run.output;
        EXPECT_EQ(test_read_file(m_dest + "d/added.txt"), "new\n") << run.output;
    }
}

} // namespace
