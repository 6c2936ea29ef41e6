// labels: net
// nimbrel-engine against hostile releases: manifest paths that leave the installation folder, payload
// links that point outside it, and an installation folder whose subfolder was replaced by a link to
// elsewhere. Whatever the run answers, nothing outside the installation folder is written or deleted.
// And against a copy that holds a pipe, a socket or a device where a release file belongs: the checksum
// and the update end in bounded time, and the update puts the file in its place.
#include "tests/app/e2e_fixture.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_archive.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include "core/files/UTL_error.h"
#include "core/files/UTL_md5.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

    // Someone replaced the installed folder by a link to a folder elsewhere with the same files, and a
    // file there bears the name of a temporary of a run that has ended.
    test_put_file(m_outside, "keep.txt", "kept\n");
    test_put_file(m_outside, ".keep.txt.tmp-" + std::to_string(test_ended_process_id()) + "-0", "not ours\n");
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
    // The run is refused before it writes, naming the link and why: the installer does not follow it.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(e2e_result_line(run.output),
              "Result: failed: " + m_dest + "d: " + error_str(err_make(ERR_CAT_OWN, ERR_OWN_LINKED_FOLDER)));
    struct stat st;
    ASSERT_EQ(lstat((m_dest + "d").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays as the user made it";
}

// ---- What is not a file where a release file belongs ------------------------------------------------

// Makes an entry that is neither a file nor a link at `path`; false when this system refuses it.
struct special_case
{
    const char* name;
    bool (*make)(const std::string& path);
};

void PrintTo(const special_case& c, std::ostream* out)
{
    *out << c.name;
}

bool make_pipe(const std::string& path)
{
    return mkfifo(path.c_str(), 0644) == 0;
}

// A socket's address has room for about 100 bytes of path: it is bound by its name inside its folder.
bool make_socket(const std::string& path)
{
    const std::string folder = fs::path(path).parent_path().string();
    const std::string name = fs::path(path).filename().string();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || name.size() >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const std::string was = fs::current_path().string();
    const bool bound = chdir(folder.c_str()) == 0 &&
                       bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    EXPECT_EQ(chdir(was.c_str()), 0);
    close(fd); // the name stays, as a socket nobody listens on
    return bound;
}

// A character device of the kind of /dev/zero; making one needs the privilege to.
bool make_device(const std::string& path)
{
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
}

class E2eHostileEntry : public E2eHostile, public testing::WithParamInterface<special_case>
{
};

TEST_P(E2eHostileEntry, IsNeverOpenedAndTheUpdateReplacesIt)
{
    test_put_file(m_tree, "Resources/text/a.txt", "first\n");
    test_put_file(m_tree, "Resources/text/b.txt", "second\n");
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(m_server->port())}));
    ASSERT_EQ(install().status, 0);
    const std::string path = m_dest + "Resources/text/a.txt";
    ASSERT_TRUE(fs::remove(path));
    if (!GetParam().make(path))
        GTEST_SKIP() << "this system cannot make a " << GetParam().name << ": " << strerror(errno);

    // A pass that opened it could wait for ever: each run gets 30 s, far more than it needs.
    const e2e_engine_env env{m_home, 022, std::string()};
    const e2e_run checked = e2e_engine(
        {"checksum", "--manifest=" + m_web + "demo-1/directory.txt.zip", "--dest=" + m_dest}, env, 30);
    ASSERT_EQ(checked.status, 0) << checked.output;
    EXPECT_NE(checked.output.find("missing Resources/text/a.txt\n"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("ok Resources/text/b.txt\n"), std::string::npos) << checked.output;

    const e2e_run update = e2e_engine(
        {"update", "--lookup=" + host(m_server->port()), "--dest=" + m_dest, "--release=demo"}, env, 30);
    ASSERT_EQ(update.status, 0) << update.output;
    EXPECT_EQ(e2e_result_line(update.output), "Result: complete");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode)) << "still not a file, mode " << std::oct << st.st_mode;
    e2e_expect_same_tree(m_tree, m_dest, 022);
}

INSTANTIATE_TEST_SUITE_P(Entries, E2eHostileEntry,
                         testing::Values(special_case{"Pipe", make_pipe}, special_case{"Socket", make_socket},
                                         special_case{"Device", make_device}),
                         [](const testing::TestParamInfo<special_case>& p) { return p.param.name; });

} // namespace
