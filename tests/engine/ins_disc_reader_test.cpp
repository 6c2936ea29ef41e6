// labels: unit tsan
// The disc reader stage on its own, reading payload files from a folder that stands in for a mounted disc.

#include "core/engine/ins_disc_reader.h"
#include "core/engine/ins_run.h"
#include "tests/engine/stage_test_support.h"

#include <unistd.h>

#include <memory>

namespace
{

// Registering at namespace scope has gtest run this environment's setup before any test in the
// binary and its teardown after all of them. gtest takes ownership of the pointer.
testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new stage_environment);

// Builds a heap request for one payload path. The rows come back unchanged on the stage's result,
// which is how each test matches a result to the request it answers.
ins_req_file* request_for(const std::string& path, std::vector<int32_t> rows)
{
    ins_req_file* request = new ins_req_file();
    request->url = path;
    request->rows = std::move(rows);
    return request;
}

// Members are built in declaration order and destroyed in reverse. A stage declared inside a test
// body is therefore destroyed before the queues and the run it was given.
class disc_reader : public testing::Test
{
protected:
    const test_temp_dir disc{"disc"};
    ins_run run{ins_run_settings_from_globals(std::string())};
    // Both queues hold 8 entries. The tests keep at most three requests outstanding at once, so
    // neither queue fills.
    UTL_atomic_fifo<ins_req_file*> in{8};
    UTL_atomic_fifo<ins_encoded_file*> out{8};
};

TEST_F(disc_reader, ReadsPayloadsAndReportsMissingOnes)
{
    ASSERT_TRUE(test_write_file(disc + "a.zip", "zip bytes"));
    ASSERT_TRUE(test_write_file(disc + "empty.zip", ""));
    ins_dvd_reader stage(run, &in, &out);
    stage.start();
    struct read_case
    {
        const char* name;
        err_code_t code;
        const char* payload;
    };
    // The empty file must read as success with an empty payload, which is distinct from the
    // missing file, whose nonzero code is expected.
    const read_case cases[] = {
        {"a.zip", 0, "zip bytes"}, {"empty.zip", 0, ""}, {"missing.zip", 0x40000002, ""}};
    // Rows advance by 2, giving {0,1}, {2,3} and {4,5}. Each result can then be tied to its case.
    int32_t row = 0;
    for (const read_case& one : cases)
    {
        const std::string path = disc + one.name;
        ASSERT_TRUE(in.write(request_for(path, {row, row + 1}), -1));
        // The unique_ptr frees the result when the iteration ends, including when a failed ASSERT
        // leaves the test early.
        const std::unique_ptr<ins_encoded_file> encoded(take(out));
        ASSERT_NE(encoded, nullptr);
        EXPECT_EQ(encoded->err.code, one.code) << one.name;
        EXPECT_EQ(text_of(encoded->data), one.payload) << one.name;
        EXPECT_EQ(encoded->rows, (std::vector<int32_t>{row, row + 1})) << one.name;
        // Only a failed read carries the stage kind and the path as subject, with an empty url. A
        // successful read carries the path as its url.
        if (one.code != 0)
        {
            EXPECT_EQ(encoded->err.kind, INS_ERR_DISC_READER);
            EXPECT_EQ(encoded->err.subject, path);
            EXPECT_TRUE(encoded->url.empty());
        }
        else
            EXPECT_EQ(encoded->url, path);
        row += 2;
    }
    // Only a.zip's 9 bytes are held. The empty file adds 0, and the missing file adds nothing.
    EXPECT_EQ(run.payload_budget.held(), std::string("zip bytes").size());
}

// A payload file above the stream threshold is handed on open, not read: nothing of it in memory or in
// the budget.
TEST_F(disc_reader, ALargePayloadIsPassedOnAsItsFile)
{
    ins_run_settings settings = ins_run_settings_from_globals(std::string());
    // The threshold is inclusive. small.zip, at exactly 10 bytes, is read into memory, while
    // large.zip, at 11, is passed on as an open file.
    settings.stream_threshold = 10;
    ins_run small_run(settings);
    ASSERT_TRUE(test_write_file(disc + "small.zip", "0123456789"));
    ASSERT_TRUE(test_write_file(disc + "large.zip", "0123456789A"));
    ins_dvd_reader stage(small_run, &in, &out);
    stage.start();
    ASSERT_TRUE(in.write(request_for(disc + "small.zip", {0}), -1));
    ASSERT_TRUE(in.write(request_for(disc + "large.zip", {1}), -1));
    const std::unique_ptr<ins_encoded_file> small(take(out));
    const std::unique_ptr<ins_encoded_file> large(take(out));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(text_of(small->data), "0123456789");
    // A negative descriptor means no file is held for an in-memory payload.
    EXPECT_LT(small->file.get(), 0);
    EXPECT_EQ(large->err.code, 0);
    EXPECT_EQ(large->url, disc + "large.zip");
    EXPECT_TRUE(large->data.empty());
    ASSERT_GE(large->file.get(), 0);
    EXPECT_EQ(large->file_size, 11u);
    char bytes[11];
    // pread at offset 0 checks that the handed-on descriptor yields the whole file without relying
    // on its current position.
    ASSERT_EQ(pread(large->file.get(), bytes, sizeof bytes, 0), 11);
    EXPECT_EQ(std::string(bytes, sizeof bytes), "0123456789A");
    // 10 is small.zip alone. The large file's 11 bytes are never counted.
    EXPECT_EQ(small_run.payload_budget.held(), 10u);
}

TEST_F(disc_reader, AfterCancelNothingIsRead)
{
    ASSERT_TRUE(test_write_file(disc + "a.zip", "zip bytes"));
    ins_dvd_reader stage(run, &in, &out);
    stage.start();
    // The cancel comes before any request is written. Each of the three still gets a result with
    // INS_ERR_CANCELLED and its own rows, in the order written.
    stage.cancel();
    for (int32_t row = 0; row < 3; ++row)
        ASSERT_TRUE(in.write(request_for(disc + "a.zip", {row}), -1));
    for (int32_t row = 0; row < 3; ++row)
    {
        const std::unique_ptr<ins_encoded_file> encoded(take(out));
        ASSERT_NE(encoded, nullptr);
        EXPECT_EQ(encoded->err.code, INS_ERR_CANCELLED);
        EXPECT_EQ(encoded->err.kind, INS_ERR_DISC_READER);
        EXPECT_EQ(encoded->err.subject, disc + "a.zip");
        EXPECT_TRUE(encoded->data.empty());
        EXPECT_EQ(encoded->rows, std::vector<int32_t>{row});
    }
    // Nothing was read, so nothing was charged to the budget.
    EXPECT_EQ(run.payload_budget.held(), 0u);
}

} // namespace
