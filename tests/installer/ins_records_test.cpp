// labels: unit
#include "core/installer/ins_records.h"

#include "core/files/UTL_md5.h"
#include "core/thread/UTL_log.h"
#include "tests/support/test_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Registered at static initialization, so the environment is in place before any test runs; the
// log_raw_zip_err test below reads its output back through test_log_lines.
testing::Environment* const s_log_environment = testing::AddGlobalTestEnvironment(new test_log_environment);

TEST(ins_err, StartsEmptyAndSetReplacesEveryField)
{
    ins_err err;
    EXPECT_EQ(err.code, 0);
    EXPECT_EQ(err.subject, "");
    EXPECT_FALSE(err.failed());

    // INS_ERR_SET records the calling file and line along with the code, subject and kind; the
    // next line takes __LINE__ - 1 so the expected line is the macro's own line.
    INS_ERR_SET(err, 0x20000194, "http://h/a.zip", INS_ERR_NET_READER);
    const int first_line = __LINE__ - 1;
    EXPECT_TRUE(err.failed());
    EXPECT_EQ(err.code, 0x20000194);
    EXPECT_EQ(err.subject, "http://h/a.zip");
    EXPECT_EQ(err.kind, INS_ERR_NET_READER);
    EXPECT_STREQ(err.source_file, __FILE__);
    EXPECT_EQ(err.line, first_line);

    // The explicit set overwrites every field, so the empty subject and the new file and line
    // replace those of the first error and nothing of it is left behind.
    err.set(INS_ERR_CANCELLED, "", INS_ERR_DISC_READER, "other.cpp", 7);
    EXPECT_EQ(err.code, 0x4000007D);
    EXPECT_EQ(err.subject, "");
    EXPECT_EQ(err.kind, INS_ERR_DISC_READER);
    EXPECT_STREQ(err.source_file, "other.cpp");
    EXPECT_EQ(err.line, 7);
}

// A request that failed in the reader reaches the driver with the reader's error and every row it asked
// for, and no per-file results.
TEST(ins_records, AReaderFailureTravelsToTheFileResult)
{
    ins_req_file request;
    request.rows = {4, 5, 9};
    request.url = "Resources/folder.zip";
    // Building the encoded record moves the row list out of the request: the request's rows are
    // empty afterwards and the encoded record holds {4, 5, 9}.
    ins_encoded_file encoded(request);
    EXPECT_TRUE(request.rows.empty());
    EXPECT_EQ(encoded.rows, (std::vector<int32_t>{4, 5, 9}));
    EXPECT_FALSE(encoded.err.failed());
    // The error is set on the encoded record after it is built, so both conversions that follow
    // must carry it forward unchanged.
    INS_ERR_SET(encoded.err, 0x1000001C, "http://h/Resources/folder.zip", INS_ERR_NET_READER);

    // A failed record decodes to no files; the file result still gets all three rows and the
    // reader's error, down to its line number.
    const ins_decoded_file decoded(encoded);
    EXPECT_TRUE(decoded.files.empty());
    const ins_file_result result(decoded);
    EXPECT_TRUE(result.results.empty());
    EXPECT_EQ(result.rows, (std::vector<int32_t>{4, 5, 9}));
    EXPECT_EQ(result.err.code, 0x1000001C);
    EXPECT_EQ(result.err.subject, "http://h/Resources/folder.zip");
    EXPECT_EQ(result.err.kind, INS_ERR_NET_READER);
    EXPECT_EQ(result.err.line, encoded.err.line);
}

// An error the driver put on the request is passed on as it is.
TEST(ins_records, ARequestsOwnErrorIsPassedOn)
{
    ins_req_file request;
    request.rows = {1};
    request.err.set(INS_ERR_CANCELLED, "disc/a.zip", INS_ERR_DISC_READER, "driver.cpp", 12);
    // The request's error is copied whole into the encoded record, whose data and url stay empty.
    const ins_encoded_file encoded(request);
    EXPECT_EQ(encoded.err.code, INS_ERR_CANCELLED);
    EXPECT_EQ(encoded.err.subject, "disc/a.zip");
    EXPECT_STREQ(encoded.err.source_file, "driver.cpp");
    EXPECT_TRUE(encoded.data.empty());
    EXPECT_TRUE(encoded.url.empty());
}

// A folder archive that lacks one of its files: the result's rows still name it, its results do not.
TEST(ins_records, AMissingMemberKeepsItsRowInTheResult)
{
    // The rows name three members while the files hold only rows 10 and 12, so the result keeps
    // all three rows and gets results for the two files only; row 11 appears in no result.
    ins_decoded_file decoded;
    decoded.rows = {10, 11, 12};
    for (const int32_t row : {10, 12})
    {
        one_decoded_file file;
        file.row = row;
        file.data = {'a'};
        decoded.files.push_back(file);
    }
    // Only the second file fails; its error lands in its own result, and the result's own err
    // stays unset.
    decoded.files[1].err.set(0x70004E30, "b.txt-0123", INS_ERR_DECOMPRESSOR, "dec.cpp", 3);
    ins_file_result result(decoded);
    for (const one_decoded_file& file : decoded.files)
        result.results.push_back({file.row, file.err});
    EXPECT_EQ(result.rows, (std::vector<int32_t>{10, 11, 12}));
    ASSERT_EQ(result.results.size(), 2u);
    EXPECT_EQ(result.results[0].row, 10);
    EXPECT_FALSE(result.results[0].err.failed());
    EXPECT_EQ(result.results[1].row, 12);
    EXPECT_EQ(result.results[1].err.subject, "b.txt-0123");
    EXPECT_FALSE(result.err.failed());
}

TEST(ins_records, ChecksumRecordsCarryRowAndError)
{
    // Row 7 and exists_only 1 pass into the data record, whose present flag starts at 0.
    const ins_checksum_req request{7, 1};
    ins_checksum_data data(request);
    EXPECT_EQ(data.row, 7);
    EXPECT_EQ(data.exists_only, 1);
    EXPECT_EQ(data.present, 0);
    INS_ERR_SET(data.err, 0x4000000D, "/inst/a.txt", INS_ERR_WRITER);
    const ins_checksum_result result(data);
    EXPECT_EQ(result.row, 7);
    EXPECT_EQ(result.err.code, 0x4000000D);
    EXPECT_EQ(result.err.subject, "/inst/a.txt");
}

TEST(log_raw_zip_err, LogsTheSizeAndTheChecksumOfWhatArrived)
{
    // The empty blob logs only its size, 0; the 15-byte payload (four bytes before the blank,
    // eleven after) logs its size and then its MD5 as md5_it computes it.
    log_raw_zip_err("http://h/empty.zip", {});
    const std::string payload = "PK\x03\x04 not really";
    log_raw_zip_err("http://h/bad.zip", std::vector<char>(payload.begin(), payload.end()));

    const std::vector<std::string> lines = test_log_lines();
    // Only the last three lines are checked, since earlier tests in the binary may have logged
    // before these calls.
    ASSERT_GE(lines.size(), 3u);
    const size_t n = lines.size();
    EXPECT_NE(lines[n - 3].find("E/INS: http://h/empty.zip: Original DL blob size: 0"), std::string::npos)
        << lines[n - 3];
    EXPECT_NE(lines[n - 2].find("E/INS: http://h/bad.zip: Original DL blob size: 15"), std::string::npos)
        << lines[n - 2];
    EXPECT_NE(lines[n - 1].find("E/INS: Raw file checksum: " + md5_it(payload)), std::string::npos)
        << lines[n - 1];
}

} // namespace
