// labels: net
// nimbrel-engine end to end: a release made by the release maker from a small tree, served by nginx on
// 127.0.0.1, installed (over the network and from a disc folder) and then updated by the engine; the
// installed tree must equal the source byte for byte, with modes, times and links.
#include "tests/support/nginx_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const time_t FILE_TIME = 1400000000; // even: zip dates have two-second steps

// Wraps the text in single quotes, and each quote inside becomes '\'' (close, escaped quote,
// reopen), so the shell sees every argument as one word; for example it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string source_dir()
{
    // With NIM_SOURCE_DIR unset, paths are taken from the working folder.
    const char* dir = std::getenv("NIM_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string engine_path()
{
    const char* dir = std::getenv("NIM_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/bin/nimbrel-engine";
}

// Runs a command line; its standard output (and error) land in `output`. Returns the exit status.
int run(const std::vector<std::string>& args, std::string* output = nullptr)
{
    // Each argument is quoted and followed by a blank, so paths such as "with space/a name.txt"
    // reach the program whole.
    std::string command;
    for (const std::string& arg : args)
        command += shell_quote(arg) + " ";
    // Each call writes to a new temporary folder, so one run's output never mixes with an earlier
    // one's.
    const std::string out_file = test_make_temp_dir("out") + "output.txt";
    const int status = std::system((command + "> " + shell_quote(out_file) + " 2>&1").c_str());
    if (output)
        *output = test_read_file(out_file);
    // std::system gives a wait status; a command that did not exit normally (for example, one
    // killed by a signal) is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int mkrelease(const std::vector<std::string>& args)
{
    // An unset or empty NIM_PYTHON falls back to python3.
    const char* python = std::getenv("NIM_PYTHON");
    std::vector<std::string> line{python && *python ? python : "python3",
                                  source_dir() + "/tools/mkrelease/mkrelease.py"};
    line.insert(line.end(), args.begin(), args.end());
    std::string output;
    const int status = run(line, &output);
    // A failure is recorded here with the tool's output, and the status is still returned so
    // callers can assert on it.
    EXPECT_EQ(status, 0) << output;
    return status;
}

void put_file(const std::string& root, const std::string& rel, const std::string& bytes, mode_t mode = 0644)
{
    // The root must end in '/', because the relative path is appended to it directly.
    const std::string path = root + rel;
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(test_write_file(path, bytes)) << path;
    chmod(path.c_str(), mode);
    // The times are set last, because writing the file would reset its modification time; the
    // results of chmod and utimes are not checked.
    const timeval times[2] = {{FILE_TIME, 0}, {FILE_TIME, 0}};
    utimes(path.c_str(), times);
}

// Fills bytes from a fixed linear congruential sequence, so the same seed always gives the same
// bytes and different seeds give different files. Each byte is bits 16 to 23 of the next state.
// For seed 1 the state becomes 1103527590; shifted right by 16 that is 16838, whose low byte is
// 198 (0xC6).
std::string pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned x = seed;
    for (char& c : bytes)
    {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

// What the comparison looks at for one entry of a tree.
struct entry
{
    char type = '?'; // f file, l link, d folder
    std::string contents;
    mode_t mode = 0;
    time_t mtime = 0;
};

std::map<std::string, entry> read_tree(const std::string& root)
{
    std::map<std::string, entry> tree;
    for (const auto& item : fs::recursive_directory_iterator(root))
    {
        // Keys are paths relative to the root, which must end in '/': with root "/tmp/t/", the
        // entry "/tmp/t/lib/libfoo.so" becomes "lib/libfoo.so".
        const std::string rel = item.path().string().substr(root.size());
        struct stat st;
        // lstat describes the link itself rather than its target, so a link is recorded as 'l'
        // with its target text.
        lstat(item.path().c_str(), &st);
        entry e;
        // The mask keeps the permission and special bits and drops the file type bits.
        e.mode = st.st_mode & 07777;
        e.mtime = st.st_mtime;
        if (S_ISLNK(st.st_mode))
        {
            e.type = 'l';
            e.contents = fs::read_symlink(item.path()).string();
        }
        else if (S_ISDIR(st.st_mode))
            e.type = 'd';
        else
        {
            e.type = 'f';
            e.contents = test_read_file(item.path().string());
        }
        tree[rel] = e;
    }
    return tree;
}

// Every file, link and folder of the source is in the copy with the same contents, mode and time (a
// file that travels as itself is stamped when it is unpacked, so only its contents count); the copy has
// no file or link that the source lacks (the folders the installer always makes may be there).
void expect_same_tree(const std::string& source, const std::string& copy,
                      const std::vector<std::string>& plain)
{
    const std::map<std::string, entry> want = read_tree(source);
    const std::map<std::string, entry> have = read_tree(copy);
    for (const auto& [rel, w] : want)
    {
        SCOPED_TRACE(rel);
        const auto found = have.find(rel);
        // An entry missing from the copy stops this comparison at once, since the later checks
        // would read a missing entry.
        ASSERT_NE(found, have.end());
        const entry& h = found->second;
        ASSERT_EQ(h.type, w.type);
        EXPECT_EQ(h.contents.size(), w.contents.size());
        // The sizes are compared first, so a mismatch prints two numbers; this check then compares
        // the bytes without printing megabytes of content.
        EXPECT_TRUE(h.contents == w.contents);
        if (w.type != 'f')
            continue;
        const bool travels_plain = std::find(plain.begin(), plain.end(), rel) != plain.end();
        // Files that travel as themselves arrive as 0644, whatever mode the source had.
        EXPECT_EQ(h.mode, travels_plain ? 0644u : w.mode);
        EXPECT_TRUE(travels_plain || h.mtime == w.mtime) << h.mtime << " " << w.mtime;
    }
    for (const auto& [rel, h] : have)
        EXPECT_TRUE(h.type == 'd' || want.count(rel)) << "extra " << rel;
}

class EngineEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine must already be built and executable, and nginx must serve m_web, before the
        // tree and the releases are made.
        ASSERT_EQ(access(engine_path().c_str(), X_OK), 0) << engine_path();
        m_tree = test_make_temp_dir("tree");
        m_web = test_make_temp_dir("web");
        m_nginx = std::make_unique<NginxServer>(m_web);
        ASSERT_TRUE(m_nginx->start()) << m_nginx->error();
        // This one address serves as the release's --server and as the engine's --lookup.
        m_host = "127.0.0.1:" + std::to_string(m_nginx->port());
        make_tree();
    }

    void make_tree()
    {
        // The tree holds nine files and one link, ten entries, which matches the "Files: 10" the
        // install and checksum tests expect. It also covers an empty file, a 2.5 MB file, modes
        // 0755 and 0600, and a path with blanks.
        put_file(m_tree, "README.txt", "Nimbrel demo\n");
        put_file(m_tree, "Nimbrel-x86_64", pattern(300000, 1), 0755);
        put_file(m_tree, "Resources/data/big.bin", pattern(2500000, 2));
        put_file(m_tree, "Resources/empty.txt", "");
        put_file(m_tree, "lib/libfoo.so.1", pattern(5000, 3), 0755);
        fs::create_symlink("libfoo.so.1", m_tree + "lib/libfoo.so");
        put_file(m_tree, "Resources/folder/one.txt", "one\n");
        put_file(m_tree, "Resources/folder/two.txt", "two\n", 0600);
        put_file(m_tree, "plain/p.dat", pattern(1000, 4));
        put_file(m_tree, "with space/a name.txt", "blanks in the path\n");
    }

    int make_release(const std::string& release_dir, int number, const std::string& previous = "")
    {
        std::vector<std::string> args{
            m_tree,         "--release-dir", release_dir,          "--release",   std::to_string(number),
            "--webroot",    m_web,           "--server",           m_host,        "/",
            "Local server", "--set",         "Resources/folder/*", "kind=folder", "--set",
            "plain/*",      "kind=file"};
        // previous names a release folder relative to the web root, such as "demo-1".
        if (!previous.empty())
            args.insert(args.end(), {"--previous", m_web + previous});
        return mkrelease(args);
    }

    int engine(const std::vector<std::string>& args, std::string& output)
    {
        std::vector<std::string> line{engine_path()};
        line.insert(line.end(), args.begin(), args.end());
        return run(line, &output);
    }

    // Requests for payloads (not manifests) of the releases, as nginx logged them.
    size_t payload_requests() const
    {
        const std::string log = m_nginx->access_log();
        const std::string manifest = "/directory.txt.zip";
        size_t count = 0;
        for (size_t at = log.find("\"GET /demo-"); at != std::string::npos;
             at = log.find("\"GET /demo-", at + 1))
        {
            // at + 5 skips the quote, "GET" and the blank, so the path starts at its '/'. The
            // count covers the whole log, so callers compare counts taken before and after a run.
            const size_t begin = at + 5;
            const std::string path = log.substr(begin, log.find(' ', begin) - begin);
            if (path.size() < manifest.size() ||
                path.compare(path.size() - manifest.size(), manifest.size(), manifest))
                ++count;
        }
        return count;
    }

    std::string m_tree, m_web, m_host;
    std::unique_ptr<NginxServer> m_nginx;
    const std::vector<std::string> m_plain{"plain/p.dat"};
};

TEST_F(EngineEndToEnd, InstallsTheReleaseOverTheNetwork)
{
    ASSERT_EQ(make_release("demo-1", 1), 0);
    const std::string dest = test_make_temp_dir("install") + "Nimbrel Demo/";
    std::string output;
    ASSERT_EQ(engine({"install", "--lookup=" + m_host, "--dest=" + dest}, output), 0) << output;
    EXPECT_NE(output.find("Files: 10\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Complete: yes\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Result: complete\n"), std::string::npos) << output;
    expect_same_tree(m_tree, dest, m_plain);
    // The install records its destination in a registry under the test's home folder.
    const std::string registry = test_read_file(test_home_dir() + ".nim-brel/nim-brel_install_10.txt");
    EXPECT_NE(registry.find(dest + "\n"), std::string::npos) << registry;

    ASSERT_EQ(
        engine({"checksum", "--manifest=" + m_web + "demo-1/directory.txt.zip", "--dest=" + dest}, output), 0)
        << output;
    EXPECT_NE(output.find("Checked: 10 ok: 10 missing: 0 differs: 0\n"), std::string::npos) << output;
}

TEST_F(EngineEndToEnd, UpdatesOnlyWhatChangedAndDeletesWhatTheReleaseDropped)
{
    ASSERT_EQ(make_release("demo-1", 1), 0);
    const std::string dest = test_make_temp_dir("update") + "copy/";
    std::string output;
    ASSERT_EQ(engine({"install", "--lookup=" + m_host, "--dest=" + dest}, output), 0) << output;

    // Release 2 changes README.txt, adds Resources/new.txt and drops plain/p.dat; the plain folder
    // can only be removed once it is empty.
    put_file(m_tree, "README.txt", "Nimbrel demo, second release\n");
    put_file(m_tree, "Resources/new.txt", "added\n");
    fs::remove(m_tree + "plain/p.dat");
    fs::remove(m_tree + "plain");
    ASSERT_EQ(make_release("demo-2", 2, "demo-1"), 0);
    const size_t before = payload_requests();
    ASSERT_EQ(engine({"update", "--lookup=" + m_host, "--dest=" + dest, "--release=demo"}, output), 0)
        << output;
    // Exactly two payloads are expected, for the changed README and the new file; the unchanged
    // files must not be fetched again.
    EXPECT_EQ(payload_requests() - before, 2u) << m_nginx->access_log();
    expect_same_tree(m_tree, dest, m_plain);
    EXPECT_FALSE(fs::exists(dest + "plain"));

    // A second update with nothing new must change nothing.
    ASSERT_EQ(engine({"update", "--lookup=" + m_host, "--dest=" + dest, "--release=demo"}, output), 0)
        << output;
    EXPECT_NE(output.find("Result: up to date\n"), std::string::npos) << output;
}

TEST_F(EngineEndToEnd, InstallsFromADiscFolder)
{
    const std::string discs = test_make_temp_dir("discs");
    // A disc size of 1,000,000 bytes is smaller than the 2.5 MB file, so the release spreads over
    // at least two discs.
    ASSERT_EQ(
        mkrelease({m_tree, "--release-dir", "demo-1", "--release", "1", "--disc", discs, "--disc-size",
                   "1000000", "--set", "Resources/folder/*", "kind=folder", "--set", "plain/*", "kind=file"}),
        0);
    ASSERT_TRUE(fs::exists(discs + "disc2/dvd_version.txt"));
    std::string disc_list;
    // Builds a comma list of disc1, disc2, and so on, stopping at the first missing number; with
    // two discs it gives ".../disc1,.../disc2".
    for (int disc = 1; fs::exists(discs + "disc" + std::to_string(disc)); ++disc)
        disc_list += (disc > 1 ? "," : "") + discs + "disc" + std::to_string(disc);
    const std::string dest = test_make_temp_dir("fromdisc") + "copy/";
    std::string output;
    ASSERT_EQ(engine({"install", "--disc=" + disc_list, "--dest=" + dest}, output), 0) << output;
    expect_same_tree(m_tree, dest, m_plain);
}

TEST_F(EngineEndToEnd, ReportsAServerListThatCannotBeFetched)
{
    const std::string dest = test_make_temp_dir("nolist") + "copy/";
    std::string output;
    // No release was made, so the server list cannot be fetched: the engine exits with 1 and
    // creates no destination folder.
    EXPECT_EQ(engine({"install", "--lookup=" + m_host, "--dest=" + dest}, output), 1) << output;
    EXPECT_NE(output.find("Result: failed: "), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dest));
}

} // namespace
