// labels: unit tsan
// The checksum reader and calculator chained by their queues, over an installation folder made by the test.

#include "core/engine/ins_checksum_stages.h"
#include "core/engine/ins_run.h"
#include "core/engine/ins_stage_common.h"
#include "core/installer/ins_timing.h"
#include "tests/engine/stage_test_support.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>

namespace
{

testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new stage_environment);

const char* const k_empty_md5 = "d41d8cd98f00b204e9800998ecf8427e";

struct stored_state
{
    std::string sig_have;
    int32_t installed = 0;
};

stored_state stored_state_of(int32_t row)
{
    stored_state state;
    ins_row_get_state(row, state.sig_have, state.installed);
    return state;
}

// What a checksum run should have recorded in one row.
struct row_expectation
{
    int32_t row;
    std::string sig_have;
    int32_t installed;
};

void expect_rows(std::initializer_list<row_expectation> expected)
{
    for (const row_expectation& one : expected)
    {
        const stored_state state = stored_state_of(one.row);
        EXPECT_EQ(state.sig_have, one.sig_have) << sim_info.files[one.row].row().path;
        EXPECT_EQ(state.installed, one.installed) << sim_info.files[one.row].row().path;
    }
}

// The settings of a run over the installation folder `dest` that starts now, with `readers` reader threads.
ins_run_settings settings_with_readers(const std::string& dest, int readers)
{
    ins_run_settings settings = ins_run_settings_from_globals(dest);
    settings.checksum_readers = readers;
    return settings;
}

// Both stages of a run that starts now, chained by their queues and started.
struct checksum_pipeline
{
    checksum_pipeline(const std::string& dest, int readers, uint64_t budget_bytes)
        : pass(settings_with_readers(dest, readers))
    {
        pass.checksum_budget.set_limit(budget_bytes);
        reader.start();
        calc.start();
    }

    UTL_atomic_fifo<ins_checksum_req*> in{128};
    UTL_atomic_fifo<ins_checksum_data*> middle{128};
    UTL_atomic_fifo<ins_checksum_result*> out{128};
    ins_run pass;
    ins_checksum_reader reader{pass, &in, &middle};
    ins_checksum_calc calc{pass, &middle, &out};
};

// Lets a reader waiting in open() on the named pipe at `path` go on; does nothing when none waits.
void release_pipe(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        close(fd);
}

class checksum : public testing::Test
{
protected:
    void SetUp() override { sim_info.clear(); }
    void TearDown() override { sim_info.clear(); }

    // Runs every request through both stages of a run that starts now, with a checksum budget of
    // `budget_bytes` and `readers` reader threads; the results by row.
    std::map<int32_t, ins_err> run(const std::vector<ins_checksum_req>& requests,
                                   uint64_t budget_bytes = INS_CHECKSUM_BUDGET,
                                   int readers = g_ins_timing.checksum_readers.load())
    {
        checksum_pipeline stages(dest, readers, budget_bytes);
        // Fed and drained together, as the checksum driver does, so that neither end waits on the other.
        std::map<int32_t, ins_err> results;
        size_t sent = 0;
        while (results.size() < requests.size())
        {
            if (sent < requests.size())
            {
                std::unique_ptr<ins_checksum_req> request(new ins_checksum_req(requests[sent]));
                if (stages.in.write(request.get(), 0))
                {
                    request.release();
                    ++sent;
                    continue;
                }
            }
            std::unique_ptr<ins_checksum_result> result(take(stages.out));
            if (!result)
                break;
            EXPECT_EQ(results.count(result->row), 0u) << "a second result for row " << result->row;
            results[result->row] = result->err;
        }
        EXPECT_EQ(stages.pass.checksum_budget.held(), 0u);
        return results;
    }

    const test_temp_dir dest{"installed"};
};

TEST_F(checksum, WhatIsOnDiskIsRecordedInTheRow)
{
    const int32_t same = add_row("Resources/same.txt", INS_PAYLOAD_ZIP, "release bytes");
    const int32_t changed = add_row("Resources/changed.txt", INS_PAYLOAD_ZIP, "release bytes");
    const int32_t missing = add_row("Resources/missing.txt", INS_PAYLOAD_ZIP, "release bytes");
    const int32_t gone = add_row("Resources/gone.txt", INS_PAYLOAD_ZIP, "");
    sim_info.files[gone].row().sig_want = MD5_SIG_NONE;
    const int32_t empty = add_row("Resources/empty.txt", INS_PAYLOAD_ZIP, "");
    const int32_t link = add_row("lib/libfoo.so", INS_PAYLOAD_ZIP, "libfoo.so.1");
    const int32_t exists = add_row("Resources/exists.txt", INS_PAYLOAD_ZIP, "release bytes");
    const int32_t exists_missing = add_row("Resources/nowhere.txt", INS_PAYLOAD_ZIP, "release bytes");
    const int32_t dangling = add_row("lib/libgone.so", INS_PAYLOAD_ZIP, "libgone.so.2");
    const int32_t other_case = add_row("resources/case.txt", INS_PAYLOAD_ZIP, "release bytes");
    mkdir((dest + "Resources").c_str(), 0755);
    mkdir((dest + "lib").c_str(), 0755);
    ASSERT_TRUE(test_write_file(dest + "Resources/same.txt", "release bytes"));
    ASSERT_TRUE(test_write_file(dest + "Resources/changed.txt", "local changes"));
    ASSERT_TRUE(test_write_file(dest + "Resources/empty.txt", ""));
    ASSERT_TRUE(test_write_file(dest + "Resources/exists.txt", "not what the release has"));
    ASSERT_TRUE(test_write_file(dest + "lib/libfoo.so.1", "the library itself"));
    ASSERT_EQ(symlink("libfoo.so.1", (dest + "lib/libfoo.so").c_str()), 0);
    ASSERT_EQ(symlink("libgone.so.2", (dest + "lib/libgone.so").c_str()), 0);
    ASSERT_TRUE(test_write_file(dest + "Resources/Case.txt", "release bytes"));

    const std::map<int32_t, ins_err> results = run({{same, 0},
                                                    {changed, 0},
                                                    {missing, 0},
                                                    {gone, 0},
                                                    {empty, 0},
                                                    {link, 0},
                                                    {exists, 1},
                                                    {exists_missing, 1},
                                                    {dangling, 0},
                                                    {other_case, 0}});
    ASSERT_EQ(results.size(), 10u);
    for (const auto& result : results)
        EXPECT_EQ(result.second.code, 0) << result.first;

    expect_rows({
        {same, md5_it("release bytes"), 1},
        {changed, md5_it("local changes"), 0},
        {missing, MD5_SIG_NONE, 0},
        {gone, MD5_SIG_NONE, 1},
        {empty, k_empty_md5, 1},
        {link, md5_it("libfoo.so.1"), 1}, // the target text, never the library's bytes
        {exists, md5_it("release bytes"), 1},
        {exists_missing, MD5_SIG_NONE, 0},
        {dangling, md5_it("libgone.so.2"), 1},    // a link's text is there even when its target is not
        {other_case, md5_it("release bytes"), 1}, // found under its letter case on disk
    });
}

// A file above the stream threshold is hashed piece by piece as it is read, never held whole: its result is
// the same as a whole read's, across piece boundaries, with a budget smaller than the file.
TEST_F(checksum, LargeFilesAreHashedAsTheyAreRead)
{
    struct threshold_guard
    {
        ~threshold_guard() { ins_timing_reset(); }
    } restore;
    g_ins_timing.stream_threshold_bytes = 4096;
    std::string big = sample_text((3u << 20) + 123, 'k');
    std::string changed = big;
    changed[(1u << 20) + 7] ^= 1; // a difference in the second piece
    const int32_t same = add_row("Resources/big.bin", INS_PAYLOAD_ZIP, big);
    const int32_t local = add_row("Resources/changed.bin", INS_PAYLOAD_ZIP, big);
    const int32_t small = add_row("Resources/small.bin", INS_PAYLOAD_ZIP, "below the threshold");
    const int32_t link = add_row("Resources/link.bin", INS_PAYLOAD_ZIP, "big.bin");
    mkdir((dest + "Resources").c_str(), 0755);
    ASSERT_TRUE(test_write_file(dest + "Resources/big.bin", big));
    ASSERT_TRUE(test_write_file(dest + "Resources/changed.bin", changed));
    ASSERT_TRUE(test_write_file(dest + "Resources/small.bin", "below the threshold"));
    ASSERT_EQ(symlink("big.bin", (dest + "Resources/link.bin").c_str()), 0);

    {
        // The reader hands on the hash, not the bytes.
        ins_run pass(ins_run_settings_from_globals(dest));
        UTL_atomic_fifo<ins_checksum_req*> in(4);
        UTL_atomic_fifo<ins_checksum_data*> out(4);
        ins_checksum_reader reader(pass, &in, &out);
        reader.start();
        ASSERT_TRUE(in.write(new ins_checksum_req{same, 0}, -1));
        const std::unique_ptr<ins_checksum_data> data(take(out));
        ASSERT_TRUE(data);
        EXPECT_TRUE(data->data.empty());
        EXPECT_EQ(data->sig, md5_it(big));
        EXPECT_EQ(pass.checksum_budget.held(), 0u);
    }
    const std::map<int32_t, ins_err> results =
        run({{same, 0}, {local, 0}, {small, 0}, {link, 0}}, 1024 * 1024, 2);
    ASSERT_EQ(results.size(), 4u);
    for (const auto& result : results)
        EXPECT_EQ(result.second.code, 0) << result.first;
    expect_rows({
        {same, md5_it(big), 1},
        {local, md5_it(changed), 0},
        {small, md5_it("below the threshold"), 1},
        {link, md5_it("big.bin"), 1}, // a link is still its target text
    });
}

TEST_F(checksum, UnreadableFileIsAnErrorAndLeavesTheRow)
{
    const int32_t row = add_row("Resources/folder.txt", INS_PAYLOAD_ZIP, "release bytes");
    ins_row_set_state(row, "before", 1);
    mkdir((dest + "Resources").c_str(), 0755);
    mkdir((dest + "Resources/folder.txt").c_str(), 0755); // a folder where the file should be
    const std::map<int32_t, ins_err> results = run({{row, 0}});
    ASSERT_EQ(results.count(row), 1u);
    const ins_err& err = results.at(row);
    EXPECT_EQ(err.code, 0x40000015); // EISDIR
    EXPECT_EQ(err.kind, INS_ERR_WRITER);
    EXPECT_EQ(err.subject, dest + "Resources/folder.txt");
    EXPECT_EQ(stored_state_of(row).sig_have, "before");
    EXPECT_EQ(stored_state_of(row).installed, 1);
}

TEST_F(checksum, ManyFilesOnAllCalculators)
{
    std::vector<ins_checksum_req> requests;
    for (int i = 0; i < 300; ++i)
    {
        const std::string contents = sample_text(4000 + i);
        const int32_t row = add_row(std::to_string(i) + ".bin", INS_PAYLOAD_ZIP, contents);
        ASSERT_TRUE(test_write_file(dest + std::to_string(i) + ".bin", i % 3 == 0 ? "stale" : contents));
        requests.push_back({row, 0});
    }
    // The reader has to wait for the calculators.
    const std::map<int32_t, ins_err> results = run(requests, 64 * 1024);
    EXPECT_EQ(results.size(), 300u);
    for (int32_t row = 0; row < 300; ++row)
        EXPECT_EQ(stored_state_of(row).installed, row % 3 == 0 ? 0 : 1) << row;
}

TEST_F(checksum, FilesOfEverySizeShareRecycledBuffers)
{
    // Large, empty, tiny and middling files in turn, each with its own bytes: a buffer that comes back
    // from one file and is filled by the next must hash only that file's bytes. With a budget smaller
    // than the large files, those pass alone while the others wait.
    const size_t sizes[] = {3500000, 0, 70000, 1, 2100000, 5000, 4200000, 300, 70001, 999999};
    std::vector<ins_checksum_req> requests;
    for (int round = 0; round < 3; ++round)
    {
        for (size_t size : sizes)
        {
            const int32_t index = static_cast<int32_t>(requests.size());
            const std::string contents = sample_text(size, static_cast<char>('a' + index % 26));
            const std::string name = "f" + std::to_string(index) + ".bin";
            const int32_t row = add_row(name, INS_PAYLOAD_ZIP, contents);
            ASSERT_TRUE(test_write_file(dest + name, contents));
            requests.push_back({row, 0});
        }
    }
    // One reader, a few, and more readers than the budget has room for large files.
    for (const int readers : {1, 3, 16})
    {
        SCOPED_TRACE(std::to_string(readers) + " readers");
        for (const ins_checksum_req& request : requests)
            ins_row_set_state(request.row, "", 0);
        const std::map<int32_t, ins_err> results = run(requests, 1024 * 1024, readers);
        ASSERT_EQ(results.size(), requests.size());
        for (const ins_checksum_req& request : requests)
        {
            EXPECT_EQ(results.at(request.row).code, 0) << request.row;
            EXPECT_EQ(stored_state_of(request.row).sig_have, sim_info.files[request.row].row().sig_want)
                << sim_info.files[request.row].row().path;
            EXPECT_EQ(stored_state_of(request.row).installed, 1) << sim_info.files[request.row].row().path;
        }
    }
}

TEST_F(checksum, ReadersReadSeveralFilesAtOnceAndEachRowGetsItsOwnAnswer)
{
    // A reader that reaches a link waits for room in the checksum budget before it takes the link's text,
    // and the test holds the whole budget: every reader that reaches one of the four links stays there.
    // The file and the absent file in front of the last link are answered only while four reads are under
    // way at once; three readers, stuck at the first three links, would never reach them. Once the budget
    // is given back, the links and the files behind them, read by the readers in between, get their own
    // answers whatever order they finish in.
    const int readers = 4;
    std::vector<ins_checksum_req> requests;
    std::set<int32_t> link_rows;
    std::map<int32_t, std::string> expected; // sig_have by row
    for (int i = 0; i < readers; ++i)
    {
        const std::string file = "file" + std::to_string(i) + ".txt";
        const std::string contents = sample_text(1000 + 70000 * static_cast<size_t>(i), 'a' + i);
        const int32_t file_row = add_row(file, INS_PAYLOAD_ZIP, contents);
        ASSERT_TRUE(test_write_file(dest + file, contents));
        expected[file_row] = md5_it(contents);
        requests.push_back({file_row, 0});

        const int32_t absent_row = add_row("absent" + std::to_string(i) + ".txt", INS_PAYLOAD_ZIP, "release");
        expected[absent_row] = MD5_SIG_NONE;
        requests.push_back({absent_row, 0});

        const std::string link = "link" + std::to_string(i);
        const int32_t link_row = add_row(link, INS_PAYLOAD_ZIP, i % 2 == 0 ? file : "another target");
        ASSERT_EQ(symlink(file.c_str(), (dest + link).c_str()), 0);
        expected[link_row] = md5_it(file);
        link_rows.insert(link_row);
        requests.push_back({link_row, 0});
    }
    const int32_t before_last_link[] = {requests[requests.size() - 3].row, requests[requests.size() - 2].row};
    for (int i = 0; i < 20; ++i) // behind the links: read once the readers go on
    {
        const std::string file = "after" + std::to_string(i) + ".txt";
        const std::string contents = sample_text(500 * static_cast<size_t>(i), 'k');
        const int32_t row = add_row(file, INS_PAYLOAD_ZIP, i % 2 == 0 ? contents : "release");
        ASSERT_TRUE(test_write_file(dest + file, contents));
        expected[row] = md5_it(contents);
        requests.push_back({row, 0});
    }
    ASSERT_LE(requests.size(), 128u); // every request fits the queue at once

    checksum_pipeline stages(dest, readers, INS_CHECKSUM_BUDGET);
    stages.pass.checksum_budget.acquire(INS_CHECKSUM_BUDGET, nullptr);
    for (const ins_checksum_req& request : requests)
        ASSERT_TRUE(stages.in.write(new ins_checksum_req(request), 0));
    std::map<int32_t, ins_err> results;
    const auto take_results = [&]
    {
        ins_checksum_result* result = nullptr;
        while (stages.out.read(result, 0))
        {
            EXPECT_EQ(results.count(result->row), 0u) << "a second result for row " << result->row;
            results[result->row] = result->err;
            delete result;
        }
    };
    EXPECT_TRUE(test_eventually(
        [&]
        {
            take_results();
            return results.count(before_last_link[0]) != 0 && results.count(before_last_link[1]) != 0;
        }))
        << "the files in front of the last link were never read: fewer than " << readers << " reads at once";
    for (const int32_t row : link_rows)
        EXPECT_EQ(results.count(row), 0u) << "a link was read while the budget was full";

    stages.pass.checksum_budget.release(INS_CHECKSUM_BUDGET);
    test_eventually(
        [&]
        {
            take_results();
            return results.size() == requests.size();
        });
    ASSERT_EQ(results.size(), requests.size());
    EXPECT_EQ(stages.pass.checksum_budget.held(), 0u);

    for (const ins_checksum_req& request : requests)
    {
        const std::string& path = sim_info.files[request.row].row().path;
        const stored_state state = stored_state_of(request.row);
        EXPECT_EQ(results.at(request.row).code, 0) << path;
        EXPECT_EQ(state.sig_have, expected.at(request.row)) << path;
        EXPECT_EQ(state.installed, state.sig_have == sim_info.files[request.row].row().sig_want ? 1 : 0)
            << path;
    }
}

// A pipe, a socket or a device where a release file belongs is never opened (a pipe's open would wait for
// a writer for ever, and a whole pass with it): its row counts as absent, without an error, so that the
// next run replaces it. A folder there stays an error that leaves its row as it was.
TEST_F(checksum, APipeASocketOrADeviceIsNeverOpenedAndCountsAsAbsent)
{
    const std::string pipe = dest + "pipe.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dest + "socket.txt";
    ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
    memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(socket_fd);
    // A device needs the privilege to make one; without it the case is left out.
    const bool device = mknod((dest + "device.txt").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    ASSERT_EQ(mkdir((dest + "folder.txt").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(dest + "file.txt", "release bytes"));

    std::vector<ins_checksum_req> requests;
    for (const char* name : {"pipe.txt", "socket.txt", "device.txt", "folder.txt", "file.txt"})
    {
        if (std::string(name) == "device.txt" && !device)
            continue;
        const int32_t row = add_row(name, INS_PAYLOAD_ZIP, "release bytes");
        ins_row_set_state(row, "before", 1);
        requests.push_back({row, 0});
    }
    checksum_pipeline stages(dest, 2, INS_CHECKSUM_BUDGET);
    for (const ins_checksum_req& request : requests)
        ASSERT_TRUE(stages.in.write(new ins_checksum_req(request), 0));
    std::map<int32_t, ins_err> results;
    const bool ended = test_eventually(
        [&]
        {
            ins_checksum_result* result = nullptr;
            while (stages.out.read(result, 0))
            {
                results[result->row] = result->err;
                delete result;
            }
            return results.size() == requests.size();
        });
    release_pipe(pipe); // a reader that opened the pipe goes on, so that the stages can end
    ASSERT_TRUE(ended) << "a reader waits on the pipe";

    for (const ins_checksum_req& request : requests)
    {
        const std::string& path = sim_info.files[request.row].row().path;
        const ins_err& err = results.at(request.row);
        const stored_state state = stored_state_of(request.row);
        if (path == "folder.txt")
        {
            EXPECT_EQ(err.code, err_make(ERR_CAT_ERRNO, EISDIR));
            EXPECT_EQ(err.subject, dest + path);
            EXPECT_EQ(state.sig_have, "before");
            continue;
        }
        EXPECT_EQ(err.code, 0) << path;
        const bool file = path == "file.txt";
        EXPECT_EQ(state.sig_have, file ? md5_it("release bytes") : std::string(MD5_SIG_NONE)) << path;
        EXPECT_EQ(state.installed, file ? 1 : 0) << path;
    }
    struct stat st;
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "nothing is written by a checksum pass";
}

TEST_F(checksum, SeveralReadersHandOnSignaturesAndCountOnlyLinkTextsAgainstTheBudget)
{
    // Readers hash each regular file as they read it, so what they hand on holds no file bytes: a consumer
    // that holds every result, files larger than the whole budget among them, never stops them. Only a
    // link's target text travels whole, and it stays counted against the budget until it is handed back.
    const uint64_t limit = 1024 * 1024;
    const int readers = 6;
    std::vector<ins_checksum_req> requests;
    uint64_t link_bytes = 0;
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = "f" + std::to_string(i) + ".bin";
        if (i % 10 == 9)
        {
            const std::string target = "f" + std::to_string(i - 1) + ".bin";
            requests.push_back({add_row(name, INS_PAYLOAD_ZIP, target), 0});
            ASSERT_EQ(symlink(target.c_str(), (dest + name).c_str()), 0);
            link_bytes += target.size();
            continue;
        }
        const size_t size = i == 13 || i == 29 ? 1500000 : 150000 + 25000 * static_cast<size_t>(i % 7);
        const std::string contents = sample_text(size, static_cast<char>('a' + i % 26));
        requests.push_back({add_row(name, INS_PAYLOAD_ZIP, contents), 0});
        ASSERT_TRUE(test_write_file(dest + name, contents));
    }

    UTL_atomic_fifo<ins_checksum_req*> in(128);
    UTL_atomic_fifo<ins_checksum_data*> out(128);
    ins_run pass(settings_with_readers(dest, readers));
    pass.checksum_budget.set_limit(limit);
    ins_checksum_reader reader(pass, &in, &out);
    reader.start();
    for (const ins_checksum_req& request : requests)
        ASSERT_TRUE(in.write(new ins_checksum_req(request), 0));

    std::vector<std::unique_ptr<ins_checksum_data>> held;
    std::set<int32_t> seen;
    uint64_t held_bytes = 0;
    while (held.size() < requests.size())
    {
        ins_checksum_data* data = nullptr;
        ASSERT_TRUE(out.read(data, TEST_WAIT_MS)) << "the readers stopped while results were held";
        held.emplace_back(data);
        held_bytes += data->data.capacity();
        EXPECT_GE(pass.checksum_budget.held(), held_bytes); // a link's text may be on its way
    }
    EXPECT_EQ(pass.checksum_budget.held(), held_bytes);
    EXPECT_GE(held_bytes, link_bytes);
    EXPECT_LT(held_bytes, limit);
    for (std::unique_ptr<ins_checksum_data>& one : held)
    {
        const file_version_struct& row = sim_info.files[one->row].row();
        EXPECT_TRUE(seen.insert(one->row).second) << "a second result for row " << one->row;
        EXPECT_EQ(one->err.code, 0) << row.path;
        EXPECT_EQ(one->present, 1) << row.path;
        // A file comes as its signature alone, a link as its target text alone.
        EXPECT_NE(one->sig.empty(), one->data.empty()) << row.path;
        EXPECT_EQ(one->sig.empty() ? ins_md5_text(one->data.data(), one->data.size()) : one->sig,
                  row.sig_want)
            << row.path;
        pass.checksum_budget.release(one->data.capacity());
    }
    EXPECT_EQ(pass.checksum_budget.held(), 0u);
}

} // namespace
