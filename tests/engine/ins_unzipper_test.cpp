// labels: unit tsan
// The decompressor stage on its own, between two queues: zip and 7z payloads, folder archives, plain files,
// signature checks and every way an archive can be bad; files above the stream threshold unpacked straight
// into their temporary files, from payloads in memory and in files.

#include "core/engine/ins_run.h"
#include "core/engine/ins_unzipper.h"
#include "tests/engine/stage_test_support.h"
#include "tests/support/server_process.h"
#include "tests/support/test_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace
{

// Tests the decompressor stage by feeding it one encoded payload at a time through an input queue
// and reading the decoded result from an output queue. Each result is checked at two levels: the
// error on the whole payload and the error, data, mode, date or written temporary on each row's
// entry. unpack_in is the shared path: it builds the stage on a given run, sends the payload in
// memory or as an open file, takes one result and records how much of the run's unpacked budget
// was held. decompressor_to_disk reuses that path with a 1000-byte stream threshold and a
// destination folder, so larger files are written into temporaries there instead of memory.
testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new stage_environment);

// Expected error codes, compared as raw values; each test checks the one whose name matches the
// outcome it provokes.
const err_code_t k_corrupt = 0x70004E30;
const err_code_t k_cannot_open = 0x50004E21;
const err_code_t k_zip_crc = 0x5FFFFF97;
const err_code_t k_short_read = 0x50004E22;
const err_code_t k_refused_size = 0x5FFFFF99;
// Given to each payload as its url; payload-level failures report it as their subject, which
// several tests check.
const char* const k_url = "http://127.0.0.1/demo/payload";

class decompressor : public testing::Test
{
protected:
    // sim_info is emptied on both sides of every test, and looping tests empty it again before
    // each case's add_row calls.
    void SetUp() override { sim_info.clear(); }
    void TearDown() override { sim_info.clear(); }

    // Sends one payload for `rows` through a fresh stage and returns what it made of it.
    std::unique_ptr<ins_decoded_file> unpack(const std::vector<int32_t>& rows, const std::string& payload,
                                             err_code_t earlier = 0)
    {
        // A fresh run per call, so the budget sampled in unpack_in reflects this one payload only.
        ins_run run(ins_run_settings_from_globals(std::string()));
        return unpack_in(run, rows, payload, false, earlier);
    }

    // The same in `run`; with `in_file` the payload comes in a file, as a reader passes on a large one.
    std::unique_ptr<ins_decoded_file> unpack_in(ins_run& run, const std::vector<int32_t>& rows,
                                                const std::string& payload, bool in_file,
                                                err_code_t earlier = 0)
    {
        // Capacity 4 is ample: exactly one payload goes in and one result comes out.
        UTL_atomic_fifo<ins_encoded_file*> in(4);
        UTL_atomic_fifo<ins_decoded_file*> out(4);
        // The stage is a local and is destroyed on return, after its single result has been taken.
        ins_decompressor stage(run, &in, &out);
        stage.start();
        ins_encoded_file* encoded = new ins_encoded_file();
        encoded->rows = rows;
        // file_size is set alongside the descriptor, the way a reader passes on a large payload,
        // so both payload shapes reach the stage with the same bytes.
        if (in_file)
        {
            const test_temp_dir folder("payload");
            EXPECT_TRUE(test_write_file(folder + "payload", payload));
            encoded->file.reset(open((folder + "payload").c_str(), O_RDONLY | O_CLOEXEC));
            encoded->file_size = payload.size();
        }
        else
            encoded->data = bytes_of(payload);
        // With an earlier failure the url is left empty and k_url goes in as the error's subject
        // instead, with the reader's kind; EarlierFailurePassesOnUnchanged expects both back.
        if (earlier != 0)
            INS_ERR_SET(encoded->err, earlier, k_url, INS_ERR_NET_READER);
        else
            encoded->url = k_url;
        EXPECT_TRUE(in.write(encoded, -1));
        // Exactly one result is taken, matching the one payload written.
        std::unique_ptr<ins_decoded_file> decoded(take(out));
        // Sampled while decoded is still alive, so any file data it keeps in memory is still
        // counted: 5000 for the 5000-byte member in ZipAnd7zMembersCarryContentsModeAndDate, 0
        // when the entry failed.
        unpacked_held = run.unpacked_budget.held();
        return decoded;
    }

    // Bytes the run's unpacked budget held when the last result came back; tests read it right
    // after unpack.
    uint64_t unpacked_held = 0;
};

// month0 is zero-based and year is the full year; each field is cast to uInt to match the unsigned
// fields of tm_unz.
void expect_date(const tm_unz& date, int year, int month0, int day, int hour, int minute, int second)
{
    EXPECT_EQ(date.tm_year, static_cast<uInt>(year));
    EXPECT_EQ(date.tm_mon, static_cast<uInt>(month0));
    EXPECT_EQ(date.tm_mday, static_cast<uInt>(day));
    EXPECT_EQ(date.tm_hour, static_cast<uInt>(hour));
    EXPECT_EQ(date.tm_min, static_cast<uInt>(minute));
    EXPECT_EQ(date.tm_sec, static_cast<uInt>(second));
}

TEST_F(decompressor, ZipAnd7zMembersCarryContentsModeAndDate)
{
    struct format
    {
        const char* label;
        int32_t kind;
        std::string (*make)(const std::vector<test_archive_member>&);
    };
    // The same member goes through both archive makers, so zip and 7z must agree on contents, mode
    // and date.
    const format formats[] = {{"zip", INS_PAYLOAD_ZIP, test_make_zip}, {"7z", INS_PAYLOAD_7Z, test_make_7z}};
    for (const format& one : formats)
    {
        sim_info.clear();
        const std::string contents = sample_text(5000);
        const int32_t row = add_row("Resources/plugins/c.txt", one.kind, contents);
        test_archive_member member;
        member.name = "c.txt";
        member.data = contents;
        // A regular file with 0755 permissions in st_mode form; the entry must carry this full
        // value back.
        member.mode = 0100755;
        member.mtime = local_instant(2014, 2, 5, 10, 20, 30);
        const std::unique_ptr<ins_decoded_file> decoded = unpack({row}, one.make({member}));
        ASSERT_NE(decoded, nullptr) << one.label;
        EXPECT_EQ(decoded->err.code, 0) << one.label;
        EXPECT_EQ(decoded->rows, std::vector<int32_t>{row});
        ASSERT_EQ(decoded->files.size(), 1u) << one.label;
        const one_decoded_file& entry = decoded->files[0];
        EXPECT_EQ(entry.row, row);
        EXPECT_EQ(entry.err.code, 0) << one.label;
        EXPECT_EQ(text_of(entry.data), contents) << one.label;
        EXPECT_EQ(entry.mode, 0100755) << one.label;
        expect_date(entry.date, 2014, 2, 5, 10, 20, 30);
        EXPECT_EQ(unpacked_held, contents.size()) << one.label;
    }
}

// A member with mode 0120777 is a symbolic link; its data is the link's target text, which the
// entry must pass on as-is.
TEST_F(decompressor, LinkMemberCarriesItsTarget)
{
    for (int32_t kind : {INS_PAYLOAD_ZIP, INS_PAYLOAD_7Z})
    {
        sim_info.clear();
        const int32_t row = add_row("lib/libfoo.so", kind, "libfoo.so.1");
        test_archive_member link;
        link.name = "libfoo.so";
        link.data = "libfoo.so.1";
        link.mode = 0120777;
        const std::string payload = kind == INS_PAYLOAD_7Z ? test_make_7z({link}) : test_make_zip({link});
        const std::unique_ptr<ins_decoded_file> decoded = unpack({row}, payload);
        ASSERT_EQ(decoded->files.size(), 1u);
        EXPECT_EQ(decoded->files[0].err.code, 0);
        EXPECT_EQ(text_of(decoded->files[0].data), "libfoo.so.1");
        EXPECT_EQ(decoded->files[0].mode, 0120777);
    }
}

TEST_F(decompressor, FolderArchiveDeliversItsRowsAndSkipsOtherMembers)
{
    const int32_t a = add_row("Aircraft/Demo/a.acf", INS_PAYLOAD_FOLDER_ZIP, "alpha");
    const int32_t b = add_row("Aircraft/Demo/b.acf", INS_PAYLOAD_FOLDER_ZIP, "bravo");
    const int32_t c = add_row("Aircraft/Demo/c.acf", INS_PAYLOAD_FOLDER_ZIP, "charlie");
    // stray.txt matches no row and yields no entry, so four members give three files, in the
    // archive's order rather than the rows' order.
    const std::string payload = test_make_zip(
        {{"c.acf", "charlie"}, {"stray.txt", "nobody asked"}, {"a.acf", "alpha"}, {"b.acf", "bravo"}});
    const std::unique_ptr<ins_decoded_file> decoded = unpack({a, b, c}, payload);
    EXPECT_EQ(decoded->err.code, 0);
    ASSERT_EQ(decoded->files.size(), 3u);
    EXPECT_EQ(decoded->files[0].row, c); // archive order
    EXPECT_EQ(decoded->files[1].row, a);
    EXPECT_EQ(decoded->files[2].row, b);
    EXPECT_EQ(text_of(decoded->files[2].data), "bravo");
}

TEST_F(decompressor, ArchiveWithoutARequestedMemberIsABadDownload)
{
    const int32_t a = add_row("Aircraft/Demo/a.acf", INS_PAYLOAD_FOLDER_ZIP, "alpha");
    const int32_t b = add_row("Aircraft/Demo/b.acf", INS_PAYLOAD_FOLDER_ZIP, "bravo");
    // b.acf is missing: the payload fails with b's path as subject and the decompressor's kind,
    // yet a's entry still arrives.
    const std::unique_ptr<ins_decoded_file> decoded = unpack({a, b}, test_make_zip({{"a.acf", "alpha"}}));
    EXPECT_EQ(decoded->err.code, k_corrupt);
    EXPECT_EQ(decoded->err.subject, "Aircraft/Demo/b.acf");
    EXPECT_EQ(decoded->err.kind, INS_ERR_DECOMPRESSOR);
    ASSERT_EQ(decoded->files.size(), 1u); // what did come is still delivered
    EXPECT_EQ(decoded->files[0].row, a);

    // The same rule for 7z: a member under another name does not count as the requested one.
    sim_info.clear();
    const int32_t seven = add_row("Resources/big.dat", INS_PAYLOAD_7Z, "data");
    EXPECT_EQ(unpack({seven}, test_make_7z({{"other.dat", "data"}}))->err.code, k_corrupt);
}

TEST_F(decompressor, PlainPayloadIsTheFileItself)
{
    const int32_t row = add_row("Resources/default.txt", INS_PAYLOAD_FILE, "plain bytes");
    // A plain file has no stored date, so its date is compared with the time taken just before the
    // unpack.
    const time_t before = time(nullptr);
    const std::unique_ptr<ins_decoded_file> decoded = unpack({row}, "plain bytes");
    ASSERT_EQ(decoded->files.size(), 1u);
    const one_decoded_file& entry = decoded->files[0];
    EXPECT_EQ(entry.err.code, 0);
    EXPECT_EQ(text_of(entry.data), "plain bytes");
    // A plain payload gets mode 0644, since there is no archive entry to give one.
    EXPECT_EQ(entry.mode, 0644);
    tm now{};
    localtime_r(&before, &now);
    EXPECT_GE(entry.date.tm_year, static_cast<uInt>(now.tm_year + 1900)); // the full year
    EXPECT_EQ(entry.date.tm_mon, static_cast<uInt>(now.tm_mon));
}

TEST_F(decompressor, SignatureMismatchFailsTheEntry)
{
    const int32_t row = add_row("Resources/default.txt", INS_PAYLOAD_FILE, "the right bytes");
    // The row expects the signature of other bytes: the payload itself succeeds and only the entry
    // fails.
    const std::unique_ptr<ins_decoded_file> decoded = unpack({row}, "the wrong bytes");
    EXPECT_EQ(decoded->err.code, 0);
    ASSERT_EQ(decoded->files.size(), 1u);
    EXPECT_EQ(decoded->files[0].err.code, k_corrupt);
    // The subject is the row's path joined by "-" to the MD5 of the bytes that actually came.
    EXPECT_EQ(decoded->files[0].err.subject, "Resources/default.txt-" + md5_it("the wrong bytes"));
    EXPECT_TRUE(decoded->files[0].data.empty());
    // A failed entry keeps no data, so the budget holds nothing.
    EXPECT_EQ(unpacked_held, 0u);
}

TEST_F(decompressor, DamagedMemberFailsTheArchiveAndTheEntry)
{
    const std::string contents = sample_text(3000);
    const int32_t row = add_row("Resources/x.txt", INS_PAYLOAD_ZIP, contents);
    test_archive_member member{"x.txt", contents};
    // Stored without compression, so the contents appear verbatim in the payload and find can
    // locate the byte to damage.
    member.stored = true;
    std::string payload = test_make_zip({member});
    const size_t at = payload.find(contents.substr(1000, 40));
    ASSERT_NE(at, std::string::npos);
    payload[at] ^= 0x55; // the stored CRC no longer matches
    const std::unique_ptr<ins_decoded_file> decoded = unpack({row}, payload);
    // The archive error names the url; the entry carries k_corrupt and no data.
    EXPECT_EQ(decoded->err.code, k_zip_crc);
    EXPECT_EQ(decoded->err.subject, k_url);
    ASSERT_EQ(decoded->files.size(), 1u);
    EXPECT_EQ(decoded->files[0].err.code, k_corrupt);
    EXPECT_TRUE(decoded->files[0].data.empty());

    sim_info.clear();
    const int32_t seven = add_row("Resources/x.txt", INS_PAYLOAD_7Z, contents);
    std::string packed = test_make_7z({{"x.txt", contents}});
    packed[40] ^= 0x55; // inside the packed stream, behind the 32-byte signature header
    const std::unique_ptr<ins_decoded_file> bad = unpack({seven}, packed);
    // In the 7z case the same kind of damage surfaces as k_short_read on the payload, while the
    // entry is still k_corrupt.
    EXPECT_EQ(bad->err.code, k_short_read);
    ASSERT_EQ(bad->files.size(), 1u);
    EXPECT_EQ(bad->files[0].err.code, k_corrupt);
}

TEST_F(decompressor, PayloadsThatAreNoArchive)
{
    struct bad_payload
    {
        const char* label;
        int32_t kind;
        std::string payload;
    };
    // One intact zip serves two cases: cut in half it is a broken zip, and whole it is the wrong
    // kind for a 7z row.
    const std::string good_zip = test_make_zip({{"x.txt", sample_text(2000)}});
    const bad_payload cases[] = {
        {"empty zip payload", INS_PAYLOAD_ZIP, ""},
        {"HTML page instead of a zip", INS_PAYLOAD_ZIP, "<html><body>Not here</body></html>"},
        {"zip cut in half", INS_PAYLOAD_ZIP, good_zip.substr(0, good_zip.size() / 2)},
        {"empty 7z payload", INS_PAYLOAD_7Z, ""},
        {"zip instead of a 7z", INS_PAYLOAD_7Z, good_zip},
    };
    for (const bad_payload& one : cases)
    {
        sim_info.clear();
        const int32_t row = add_row("Resources/x.txt", one.kind, sample_text(2000));
        const std::unique_ptr<ins_decoded_file> decoded = unpack({row}, one.payload);
        // Every case fails to open at the payload level with the url as subject, and produces no
        // entries at all.
        EXPECT_EQ(decoded->err.code, k_cannot_open) << one.label;
        EXPECT_EQ(decoded->err.subject, k_url) << one.label;
        EXPECT_TRUE(decoded->files.empty()) << one.label;
    }
    // The empty payloads leave a log line that names the url and a size of 0.
    EXPECT_NE(test_log_text().find(std::string(k_url) + ": Original DL blob size: 0"), std::string::npos);
}

TEST_F(decompressor, AnEmptiedPayloadIsNamedByTheAddressItsReaderTried)
{
    // A transfer cut short reaches this stage without a url and without an error code; only the reader's
    // subject still says what was asked for.
    const int32_t row = add_row("Resources/x.txt", INS_PAYLOAD_ZIP, sample_text(100));
    UTL_atomic_fifo<ins_encoded_file*> in(4);
    UTL_atomic_fifo<ins_decoded_file*> out(4);
    ins_run run(ins_run_settings_from_globals(std::string()));
    ins_decompressor stage(run, &in, &out);
    stage.start();
    ins_encoded_file* encoded = new ins_encoded_file();
    encoded->rows = {row};
    // Only subject and kind are set: the code stays 0 and url stays empty, which is what a
    // transfer cut short leaves behind.
    encoded->err.subject = k_url;
    encoded->err.kind = INS_ERR_NET_READER;
    ASSERT_TRUE(in.write(encoded, -1));
    const std::unique_ptr<ins_decoded_file> decoded(take(out));
    // The stage reports the failure as its own kind while keeping the reader's subject.
    EXPECT_EQ(decoded->err.code, k_cannot_open);
    EXPECT_EQ(decoded->err.subject, k_url);
    EXPECT_EQ(decoded->err.kind, INS_ERR_DECOMPRESSOR);
}

TEST_F(decompressor, MemberLargerThanTheManifestAllowsIsRefused)
{
    const std::string contents = sample_text(200000);
    for (int32_t kind : {INS_PAYLOAD_ZIP, INS_PAYLOAD_7Z})
    {
        sim_info.clear();
        // The manifest says 1 KB; 200 KB is far beyond any rounding.
        const int32_t row = add_row("Resources/x.txt", kind, contents, 0, 1.0f);
        const std::string payload = kind == INS_PAYLOAD_7Z ? test_make_7z({{"x.txt", contents}})
                                                           : test_make_zip({{"x.txt", contents}});
        const std::unique_ptr<ins_decoded_file> decoded = unpack({row}, payload);
        // The refusal is on the payload; the entry is still delivered, with no data.
        EXPECT_EQ(decoded->err.code, k_refused_size) << kind;
        ASSERT_EQ(decoded->files.size(), 1u);
        EXPECT_TRUE(decoded->files[0].data.empty());
    }
}

TEST_F(decompressor, EarlierFailurePassesOnUnchanged)
{
    const int32_t row = add_row("Resources/x.txt", INS_PAYLOAD_ZIP, "x");
    // An empty payload with an earlier code: the stage must not try to unpack and must hand back
    // code, kind, subject and rows as they came.
    const std::unique_ptr<ins_decoded_file> decoded = unpack({row}, "", 0x20000194);
    EXPECT_EQ(decoded->err.code, 0x20000194);
    EXPECT_EQ(decoded->err.kind, INS_ERR_NET_READER);
    EXPECT_EQ(decoded->err.subject, k_url);
    EXPECT_EQ(decoded->rows, std::vector<int32_t>{row});
    EXPECT_TRUE(decoded->files.empty());
}

TEST_F(decompressor, ManyPayloadsOnAllWorkersComeBackOnce)
{
    // Capacity 64 lets all 40 payloads be queued before any result is read.
    UTL_atomic_fifo<ins_encoded_file*> in(64);
    UTL_atomic_fifo<ins_decoded_file*> out(64);
    std::vector<int32_t> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(add_row("f/" + std::to_string(i) + ".txt", INS_PAYLOAD_ZIP, sample_text(1000 + i)));
    ins_run run(ins_run_settings_from_globals(std::string()));
    {
        // The stage lives in an inner block so it is destroyed before run, which it was built on.
        ins_decompressor stage(run, &in, &out);
        stage.start();
        for (int i = 0; i < 40; ++i)
        {
            ins_encoded_file* encoded = new ins_encoded_file();
            encoded->rows = {rows[i]};
            encoded->url = k_url;
            encoded->data = bytes_of(test_make_zip({{std::to_string(i) + ".txt", sample_text(1000 + i)}}));
            ASSERT_TRUE(in.write(encoded, -1));
        }
        std::vector<int> seen(40, 0);
        for (int i = 0; i < 40; ++i)
        {
            std::unique_ptr<ins_decoded_file> decoded(take(out));
            ASSERT_NE(decoded, nullptr);
            EXPECT_EQ(decoded->err.code, 0);
            ASSERT_EQ(decoded->files.size(), 1u);
            // seen is indexed by row, so the rows added here must be numbered within 0 to 39.
            ++seen[decoded->files[0].row];
        }
        // Each row exactly once: no payload was lost or delivered twice across the workers.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 40);
    }
}

// ---- Files straight to disk ------------------------------------------------------------------------------

const err_code_t k_enoent = 0x40000002;
const err_code_t k_linked_folder = 0x70004E33; // ERR_OWN_LINKED_FOLDER
// Stream threshold in bytes used by decompressor_to_disk; files above it are unpacked to disk.
const uint64_t k_threshold = 1000;

// The temporary files in `folder` (hidden names with ".tmp-").
std::vector<std::string> temporaries(const std::string& folder)
{
    // Keeps only names that start with '.' and contain ".tmp-"; the final files are left out.
    std::vector<std::string> names;
    test_folder_names(folder, names, true);
    std::vector<std::string> found;
    for (const std::string& name : names)
        if (name[0] == '.' && name.find(".tmp-") != std::string::npos)
            found.push_back(name);
    return found;
}

class decompressor_to_disk : public decompressor
{
protected:
    // The base SetUp clears sim_info; Resources/ is created under the destination because most
    // rows below write there.
    void SetUp() override
    {
        decompressor::SetUp();
        m_settings.stream_threshold = k_threshold;
        ASSERT_EQ(mkdir((m_dest + "Resources").c_str(), 0755), 0);
    }

    // Builds the run from m_settings on each call, so a test that changes the settings between
    // calls affects only its later unpacks.
    std::unique_ptr<ins_decoded_file> unpack_to_disk(const std::vector<int32_t>& rows,
                                                     const std::string& payload, bool in_file)
    {
        ins_run run(m_settings);
        std::unique_ptr<ins_decoded_file> decoded = unpack_in(run, rows, payload, in_file);
        unpacked_held = run.unpacked_budget.held();
        return decoded;
    }

    const test_temp_dir m_dest{"dest"};
    // Declared after m_dest, so m_dest is constructed first and can be passed in here.
    ins_run_settings m_settings = ins_run_settings_from_globals(m_dest);
};

struct disk_case
{
    const char* label;
    int32_t kind;
    bool zip64;
    // With in_file the payload reaches the stage as an open file instead of memory.
    bool in_file;
};

// Lets gtest print a case by its label in failure messages.
void PrintTo(const disk_case& c, std::ostream* out)
{
    *out << c.label;
}

class decompressor_large_file : public decompressor_to_disk, public testing::WithParamInterface<disk_case>
{
};

// A file above the threshold reaches the disk writer already written to its temporary file in its target
// folder, with its mode and time, its signature checked; nothing is at its final path yet, nothing of it
// is in memory, and the temporary goes when the entry is freed unwritten.
TEST_P(decompressor_large_file, IsUnpackedIntoItsTemporaryFile)
{
    const disk_case& c = GetParam();
    const std::string contents = sample_text(300000);
    const int32_t row = add_row("Resources/big.dat", c.kind, contents);
    test_archive_member member{"big.dat", contents};
    member.mode = 0100750;
    member.mtime = local_instant(2014, 2, 5, 10, 20, 30);
    member.zip64 = c.zip64;
    // For INS_PAYLOAD_FILE the payload is the contents themselves.
    std::string payload = contents;
    if (c.kind == INS_PAYLOAD_ZIP)
        payload = test_make_zip({member});
    else if (c.kind == INS_PAYLOAD_7Z)
        payload = test_make_7z({member});
    std::unique_ptr<ins_decoded_file> decoded = unpack_to_disk({row}, payload, c.in_file);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->err.code, 0);
    ASSERT_EQ(decoded->files.size(), 1u);
    const one_decoded_file& entry = decoded->files[0];
    EXPECT_EQ(entry.err.code, 0);
    EXPECT_TRUE(entry.data.empty());
    // Nothing of the 300000 bytes is held in memory; they went to the temporary.
    EXPECT_EQ(unpacked_held, 0u);
    ASSERT_NE(entry.written, nullptr);
    // The signature is computed while writing, and it must equal the MD5 of the contents.
    EXPECT_EQ(entry.written->signature, md5_it(contents));

    const std::string folder = m_dest + "Resources/";
    const std::vector<std::string> made = temporaries(folder);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(test_read_file(folder + made[0]) == contents);
    // The final path must not yet hold the contents; the disk writer moves the file there later.
    EXPECT_FALSE(test_read_file(folder + "big.dat") == contents) << "nothing at the final path yet";
    struct stat info;
    ASSERT_EQ(stat((folder + made[0]).c_str(), &info), 0);
    // A plain file has no archive mode or time to check.
    if (c.kind != INS_PAYLOAD_FILE)
    {
        // umask can only be read by setting it; it is restored at once. The file is created under
        // it, so 0750 with umask 022 gives 0750.
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(info.st_mode & 0777, 0750u & ~mask);
        EXPECT_EQ(info.st_mtime, local_instant(2014, 2, 5, 10, 20, 30));
    }
    // Freeing the entry unwritten must remove its temporary.
    decoded.reset();
    EXPECT_TRUE(temporaries(folder).empty());
}

// Plain payloads are covered only in a file, since an in-memory plain payload has no second source
// to compare.
INSTANTIATE_TEST_SUITE_P(Payloads, decompressor_large_file,
                         testing::Values(disk_case{"ZipInMemory", INS_PAYLOAD_ZIP, false, false},
                                         disk_case{"ZipInAFile", INS_PAYLOAD_ZIP, false, true},
                                         disk_case{"Zip64InMemory", INS_PAYLOAD_ZIP, true, false},
                                         disk_case{"Zip64InAFile", INS_PAYLOAD_ZIP, true, true},
                                         disk_case{"SevenZipInMemory", INS_PAYLOAD_7Z, false, false},
                                         disk_case{"SevenZipInAFile", INS_PAYLOAD_7Z, false, true},
                                         disk_case{"PlainInAFile", INS_PAYLOAD_FILE, false, true}),
                         [](const testing::TestParamInfo<disk_case>& p) { return p.param.label; });

TEST_F(decompressor_to_disk, SmallFilesStayInMemoryUntilThePayloadsShareIsFull)
{
    const std::string contents = sample_text(600);
    const int32_t a = add_row("Resources/a.txt", INS_PAYLOAD_FOLDER_ZIP, contents);
    const int32_t b = add_row("Resources/b.txt", INS_PAYLOAD_FOLDER_ZIP, contents);
    const int32_t link = add_row("Resources/c.txt", INS_PAYLOAD_FOLDER_ZIP, "a.txt");
    test_archive_member link_member{"c.txt", "a.txt"};
    link_member.mode = 0120777;
    const std::unique_ptr<ins_decoded_file> decoded = unpack_to_disk(
        {a, b, link}, test_make_zip({{"a.txt", contents}, {"b.txt", contents}, link_member}), false);
    EXPECT_EQ(decoded->err.code, 0);
    ASSERT_EQ(decoded->files.size(), 3u);
    EXPECT_EQ(text_of(decoded->files[0].data), contents);
    EXPECT_EQ(decoded->files[0].written, nullptr);
    // Numbers: a's 600 bytes fit under the 1000 threshold; b's 600 more would make 1200, so b is
    // written to disk.
    EXPECT_TRUE(decoded->files[1].data.empty()); // 600 + 600 bytes would pass the threshold of 1000
    EXPECT_NE(decoded->files[1].written, nullptr);
    EXPECT_EQ(text_of(decoded->files[2].data), "a.txt") << "a link never goes to disk here";
    // a's 600 bytes plus the link's 5 bytes ("a.txt") are all that stay held.
    EXPECT_EQ(unpacked_held, 600u + 5u);
}

// A large file whose bytes are bad is a bad download like any other, and leaves no temporary behind.
TEST_F(decompressor_to_disk, BadLargeFilesAreBadDownloads)
{
    const std::string contents = sample_text(300000);
    struct bad_case
    {
        const char* label;
        int64_t claimed_size;
        int64_t claimed_crc;
        std::string sig_of; // the contents the manifest expects
        err_code_t archive_error;
    };
    // claimed_size 300001 announces one byte more than the 300000 present; -1 keeps the real size
    // or CRC.
    const bad_case cases[] = {
        {"stored CRC differs", -1, 12345, contents, k_zip_crc},
        {"member shorter than announced", 300001, -1, contents, k_short_read},
        {"signature differs", -1, -1, "other contents", 0},
    };
    for (const bool zip64 : {false, true})
    {
        for (const bad_case& one : cases)
        {
            sim_info.clear();
            const int32_t row = add_row("Resources/big.dat", INS_PAYLOAD_ZIP, one.sig_of, 0, 300.0f);
            test_archive_member member{"big.dat", contents};
            member.claimed_size = one.claimed_size;
            member.claimed_crc = one.claimed_crc;
            member.zip64 = zip64;
            const std::unique_ptr<ins_decoded_file> decoded =
                unpack_to_disk({row}, test_make_zip({member}), zip64);
            // In the signature case the archive is intact, so the payload error is 0 and only the
            // entry fails.
            EXPECT_EQ(decoded->err.code, one.archive_error) << one.label;
            ASSERT_EQ(decoded->files.size(), 1u) << one.label;
            EXPECT_EQ(decoded->files[0].err.code, k_corrupt) << one.label;
            EXPECT_EQ(decoded->files[0].written, nullptr) << one.label;
            // Each failure must delete the temporary it started.
            EXPECT_TRUE(temporaries(m_dest + "Resources/").empty()) << one.label;
        }
    }
}

// An intact archive packed in a way this stage does not unpack (a bzip2 or LZMA member, an encrypted one)
// is refused by what it is, on the payload and on the file's entry, read in memory or straight to disk:
// not as damage, which would make the driver fetch it again.
TEST_F(decompressor_to_disk, MembersPackedAnotherWayAreRefusedByName)
{
    const err_code_t k_method = 0x70004E31;
    const err_code_t k_encrypted = 0x70004E32;
    const struct
    {
        const char* file;
        err_code_t expected;
    } cases[] = {
        {"bzip2_member.zip", k_method},
        {"lzma_member.zip", k_method},
        {"encrypted_member.zip", k_encrypted},
    };
    // 40 lines of 45 bytes make 1800 bytes: above the 1000-byte threshold and below 1 << 20
    // (1048576), so the two settings choose the disk path and the memory path.
    std::string contents;
    for (int line = 0; line < 40; ++line)
        contents += "The quick brown fox jumps over the lazy dog.\n";
    for (const auto& one : cases)
    {
        // Fixture archives from the source tree; an empty read means the file was not found, so
        // the assert stops the case.
        const std::string payload =
            test_read_file(test_source_dir() + "/tests/files/fixtures/zip/" + one.file);
        ASSERT_FALSE(payload.empty()) << one.file;
        for (const bool to_disk : {false, true})
        {
            sim_info.clear();
            m_settings.stream_threshold = to_disk ? k_threshold : 1u << 20;
            const int32_t row = add_row("Resources/a.txt", INS_PAYLOAD_ZIP, contents);
            const std::unique_ptr<ins_decoded_file> decoded = unpack_to_disk({row}, payload, false);
            const std::string label = std::string(one.file) + (to_disk ? " to disk" : " in memory");
            EXPECT_EQ(decoded->err.code, one.expected) << label;
            EXPECT_EQ(decoded->err.subject, k_url) << label;
            ASSERT_EQ(decoded->files.size(), 1u) << label;
            EXPECT_EQ(decoded->files[0].err.code, one.expected) << label;
            EXPECT_TRUE(decoded->files[0].data.empty()) << label;
            EXPECT_EQ(decoded->files[0].written, nullptr) << label;
            EXPECT_TRUE(temporaries(m_dest + "Resources/").empty()) << label;
        }
    }
}

// A file that cannot be made fails as the disk writer would fail it; a cancelled run stops the file.
TEST_F(decompressor_to_disk, FailuresOfTheDiskAndCancellationAreTheEntrysOwn)
{
    const std::string contents = sample_text(300000);
    // Linked points back at the destination, so Linked/big.dat reaches a real folder through a
    // link.
    ASSERT_EQ(symlink(".", (m_dest + "Linked").c_str()), 0);
    struct disk_failure
    {
        const char* path;
        bool cancelled;
        err_code_t expected;
        int32_t kind;
    };
    // Missing/ was never created, so creating the temporary there fails; the cancelled case uses a
    // valid path.
    const disk_failure cases[] = {
        {"Missing/big.dat", false, k_enoent, INS_ERR_WRITER},
        {"Linked/big.dat", false, k_linked_folder, INS_ERR_WRITER},
        {"Resources/big.dat", true, INS_ERR_CANCELLED, INS_ERR_DECOMPRESSOR},
    };
    for (const disk_failure& one : cases)
    {
        sim_info.clear();
        const int32_t row = add_row(one.path, INS_PAYLOAD_ZIP, contents);
        ins_run run(m_settings);
        // Set before the payload is sent, so the stage sees the run cancelled from the start.
        run.cancelled = one.cancelled ? 1 : 0;
        const std::unique_ptr<ins_decoded_file> decoded =
            unpack_in(run, {row}, test_make_zip({{"big.dat", contents}}), false);
        // The payload succeeds: these failures belong to the file's entry alone.
        EXPECT_EQ(decoded->err.code, 0) << one.path;
        ASSERT_EQ(decoded->files.size(), 1u) << one.path;
        EXPECT_EQ(decoded->files[0].err.code, one.expected) << one.path;
        EXPECT_EQ(decoded->files[0].err.kind, one.kind) << one.path;
        if (one.kind == INS_ERR_WRITER)
        {
            // Writer failures name the full destination path, as the disk writer would.
            EXPECT_EQ(decoded->files[0].err.subject, m_dest + one.path);
        }
        EXPECT_EQ(decoded->files[0].written, nullptr) << one.path;
    }
    // No case leaves a temporary in Resources/, including the cancelled one.
    EXPECT_TRUE(temporaries(m_dest + "Resources/").empty());
}

} // namespace
