// labels: unit tsan
// The checksum reader and calculator chained by their queues, over an installation folder made by the test.

#include "app/Installer-f/ins_checksum_stages.h"
#include "app/Installer-f/ins_run.h"
#include "app/Installer-f/ins_stage_common.h"
#include "tests/app/stage_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace
{

// Registering at namespace scope makes gtest set up stage_environment before any test in this file
// runs; gtest owns the object, and the returned pointer is never read again.
testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new stage_environment);

// Expected sig_have of Resources/empty.txt, which the first test writes with no bytes.
const char* const k_empty_md5 = "d41d8cd98f00b204e9800998ecf8427e";

// The two values a row keeps from a checksum, read back together so a test can compare both
// against one expectation.
struct stored_state
{
    std::string sig_have;
    int32_t installed = 0;
};

// Reads through ins_row_get_state's out parameters into a fresh stored_state.
stored_state stored_state_of(int32_t row)
{
    stored_state state;
    ins_row_get_state(row, state.sig_have, state.installed);
    return state;
}

// Each test starts with no rows and with dest_dir_path on its own temporary folder; error subjects
// come back as dest plus the row path, as the unreadable-file test checks.
class checksum : public testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared on entry as well as on exit, so rows left by another suite never appear here.
        sim_info.clear();
        dest_dir_path = dest;
    }
    void TearDown() override
    {
        sim_info.clear();
        dest_dir_path.clear();
    }

    // Runs every request through both stages of a run that starts now, with a checksum budget of
    // `budget_bytes`; the results by row.
    std::map<int32_t, ins_err> run(const std::vector<ins_checksum_req>& requests,
                                   uint64_t budget_bytes = INS_CHECKSUM_BUDGET)
    {
        // Every queue holds 128 entries, fewer than the 300 requests of the largest test, so the
        // loop below must drain while it feeds.
        UTL_atomic_fifo<ins_checksum_req*> in(128);
        UTL_atomic_fifo<ins_checksum_data*> middle(128);
        UTL_atomic_fifo<ins_checksum_result*> out(128);
        // The checksum budget is set before either stage starts, so even the first read is bounded
        // by it.
        ins_run pass(ins_run_settings_from_globals());
        pass.checksum_budget.set_limit(budget_bytes);
        // The reader takes requests from in and hands data to middle; the calculator drains middle
        // into out, so middle alone links the two stages.
        ins_checksum_reader reader(pass, &in, &middle);
        ins_checksum_calc calc(pass, &middle, &out);
        reader.start();
        calc.start();
        // Fed and drained together, as the checksum driver does, so that neither end waits on the other.
        std::map<int32_t, ins_err> results;
        size_t sent = 0;
        // Results are keyed by row, so every request must name a different row or the loop would
        // never see enough results.
        while (results.size() < requests.size())
        {
            if (sent < requests.size())
            {
                std::unique_ptr<ins_checksum_req> request(new ins_checksum_req(requests[sent]));
                // When the write succeeds the queue holds the pointer and release stops unique_ptr
                // from freeing it; when the queue is full, unique_ptr still owns and frees the
                // copy, and the loop turns to draining a result before trying again.
                if (in.write(request.get(), 0))
                {
                    request.release();
                    ++sent;
                    // Keeps feeding as long as the queue accepts, and drains only when it refuses
                    // or every request is sent.
                    continue;
                }
            }
            std::unique_ptr<ins_checksum_result> result(take(out));
            // A null from take ends the loop early, so the caller then sees fewer results than
            // requests.
            if (!result)
                break;
            results[result->row] = result->err;
        }
        // Once the last result is out, every reservation taken against the budget must have been
        // given back.
        EXPECT_EQ(pass.checksum_budget.held(), 0u);
        return results;
    }

    const test_temp_dir dest{"installed"};
};

TEST_F(checksum, WhatIsOnDiskIsRecordedInTheRow)
{
    const int32_t same = add_row("Resources/same.txt", INS_PAYLOAD_ZIP, "release bytes");
    const int32_t changed = add_row("Resources/changed.txt", INS_PAYLOAD_ZIP, "release bytes");
    const int32_t missing = add_row("Resources/missing.txt", INS_PAYLOAD_ZIP, "release bytes");
    // This row's release has no file (sig_want NONE), so leaving it absent on disk counts as
    // installed.
    const int32_t gone = add_row("Resources/gone.txt", INS_PAYLOAD_ZIP, "");
    sim_info.files[gone].row().sig_want = MD5_SIG_NONE;
    const int32_t empty = add_row("Resources/empty.txt", INS_PAYLOAD_ZIP, "");
    const int32_t link = add_row("lib/libfoo.so", INS_PAYLOAD_ZIP, "libfoo.so.1");
    // Requested with a second field of 1 below: the file is present but with other bytes, yet the
    // row is recorded with the release signature and installed 1, so only existence is tested.
    const int32_t exists = add_row("Resources/exists.txt", INS_PAYLOAD_ZIP, "release bytes");
    const int32_t exists_missing = add_row("Resources/nowhere.txt", INS_PAYLOAD_ZIP, "release bytes");
    const int32_t dangling = add_row("lib/libgone.so", INS_PAYLOAD_ZIP, "libgone.so.2");
    // The row path is lowercase while the file on disk is Resources/Case.txt, so the lookup has to
    // match regardless of letter case.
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
    // No row ends in an error, not even the missing file or the dangling link.
    ASSERT_EQ(results.size(), 10u);
    for (const auto& result : results)
        EXPECT_EQ(result.second.code, 0) << result.first;

    struct expectation
    {
        int32_t row;
        std::string sig_have;
        int32_t installed;
    };
    // For example, changed.txt holds "local changes", whose signature differs from that of
    // "release bytes", so it is recorded with installed 0.
    const expectation expected[] = {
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
    };
    for (const expectation& one : expected)
    {
        const stored_state state = stored_state_of(one.row);
        EXPECT_EQ(state.sig_have, one.sig_have) << sim_info.files[one.row].row().path;
        EXPECT_EQ(state.installed, one.installed) << sim_info.files[one.row].row().path;
    }
}

TEST_F(checksum, UnreadableFileIsAnErrorAndLeavesTheRow)
{
    const int32_t row = add_row("Resources/folder.txt", INS_PAYLOAD_ZIP, "release bytes");
    // A known state set beforehand, so the test can show a failed read leaves both values
    // untouched.
    ins_row_set_state(row, "before", 1);
    mkdir((dest + "Resources").c_str(), 0755);
    mkdir((dest + "Resources/folder.txt").c_str(), 0755); // a folder where the file should be
    const std::map<int32_t, ins_err> results = run({{row, 0}});
    ASSERT_EQ(results.count(row), 1u);
    const ins_err& err = results.at(row);
    EXPECT_EQ(err.code, 0x40000015); // EISDIR
    EXPECT_EQ(err.kind, INS_ERR_WRITER);
    // The subject is the full path, dest joined with the row path.
    EXPECT_EQ(err.subject, dest + "Resources/folder.txt");
    EXPECT_EQ(stored_state_of(row).sig_have, "before");
    EXPECT_EQ(stored_state_of(row).installed, 1);
}

TEST_F(checksum, ManyFilesOnAllCalculators)
{
    std::vector<ins_checksum_req> requests;
    // More requests than the 128 places in each queue.
    for (int i = 0; i < 300; ++i)
    {
        // Sizes 4000 to 4299 bytes give every file different contents.
        const std::string contents = sample_text(4000 + i);
        const int32_t row = add_row(std::to_string(i) + ".bin", INS_PAYLOAD_ZIP, contents);
        // Every third file (rows 0, 3, 6 and so on) is stale; rows count from 0 because SetUp
        // cleared sim_info.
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
            // index % 26 picks the letter passed to sample_text, so neighbouring files differ, and
            // so do files of equal size in different rounds.
            const std::string contents = sample_text(size, static_cast<char>('a' + index % 26));
            const std::string name = "f" + std::to_string(index) + ".bin";
            const int32_t row = add_row(name, INS_PAYLOAD_ZIP, contents);
            ASSERT_TRUE(test_write_file(dest + name, contents));
            requests.push_back({row, 0});
        }
    }
    const std::map<int32_t, ins_err> results = run(requests, 1024 * 1024);
    ASSERT_EQ(results.size(), requests.size());
    for (const ins_checksum_req& request : requests)
    {
        // at() throws when a row has no result, which gtest reports as a failure of this test.
        EXPECT_EQ(results.at(request.row).code, 0) << request.row;
        EXPECT_EQ(stored_state_of(request.row).installed, 1) << sim_info.files[request.row].row().path;
    }
}

} // namespace
