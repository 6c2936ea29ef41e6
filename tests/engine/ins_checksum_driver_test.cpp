// labels: unit tsan
// The checksum driver: what it records for every row of an installed copy, the filter, a missing
// installation folder and a file that cannot be read.
#include "core/engine/ins_checksum_driver.h"

#include "core/engine/ins_filter.h"
#include "core/files/UTL_md5.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_timing.h"
#include "core/thread/UTL_log.h"
#include "core/ui/hl_init.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>

namespace
{

class ChecksumDriver : public testing::Test
{
protected:
    void SetUp() override
    {
        nimbrel_log_start();
        sim_info.clear();
        stg[0] = 3;
        set_install_filter(1, 1, 1);
    }
    void TearDown() override
    {
        checksum_directory_kill();
        ins_timing_reset();
        sim_info.clear();
        set_install_filter(1, 1, 0);
        nimbrel_log_stop();
    }

    static file_version_struct& add_row(const std::string& path, const std::string& sig_want)
    {
        file_history_struct file;
        file.versions.emplace_back();
        file.versions.back().path = path;
        file.versions.back().sig_want = sig_want;
        sim_info.files.push_back(file);
        return sim_info.files.back().row();
    }

    // Polls until the pass ends, waiting for results between calls as a headless loop does; the last
    // answer.
    int run_pass(int exists_only, int& next_row) const
    {
        float progress = 0;
        for (int calls = 0; calls < 20000; ++calls)
        {
            const int answer = checksum_directory(m_dest, next_row, exists_only, progress);
            if (answer != INS_CHECKSUM_BUSY)
                return answer;
            checksum_directory_wait(1000);
        }
        return -1;
    }

    // Rows for `count` files that are on disk as the release wants them.
    void add_matching_files(int count) const
    {
        for (int i = 0; i < count; ++i)
        {
            const std::string path = "ok" + std::to_string(i);
            ASSERT_TRUE(test_write_file(m_dest + path, path));
            add_row(path, md5_it(path));
        }
    }

    // After a pass is gone: a wait has nothing to wait for, and the next pass starts afresh and judges
    // every row installed.
    void expect_no_pass_then_a_fresh_one() const
    {
        const auto before = std::chrono::steady_clock::now();
        checksum_directory_wait(5000);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2500));
        int next_row = 0;
        ASSERT_EQ(run_pass(0, next_row), INS_CHECKSUM_DONE);
        for (const file_history_struct& file : sim_info.files)
            EXPECT_EQ(file.row().installed, 1) << file.row().path;
    }

    const test_temp_dir m_copy{"copy"};
    std::string m_dest = m_copy; // the installation folder of the pass
};

TEST_F(ChecksumDriver, AMissingInstallationFolderMarksEveryRowAbsentAtOnce)
{
    m_dest += "not-there/";
    add_row("a", md5_it("a")).sig_have = "stale";
    add_row("gone", "NONE");
    int next_row = 0;
    float progress = 0.75f;
    EXPECT_EQ(checksum_directory(m_dest, next_row, 0, progress), INS_CHECKSUM_DONE);
    EXPECT_EQ(next_row, 0);
    EXPECT_EQ(progress, 0.75f);
    EXPECT_EQ(sim_info.files[0].row().sig_have, "NONE");
    EXPECT_EQ(sim_info.files[0].row().installed, 0);
    EXPECT_EQ(sim_info.files[1].row().sig_have, "NONE");
    EXPECT_EQ(sim_info.files[1].row().installed, 1);
}

TEST_F(ChecksumDriver, AnEmptyFileTableEndsOnTheFirstCall)
{
    int next_row = 0;
    float progress = 0.5f;
    EXPECT_EQ(checksum_directory(m_dest, next_row, 0, progress), INS_CHECKSUM_DONE);
    EXPECT_EQ(progress, 0.0f);
}

TEST_F(ChecksumDriver, RowsOutsideTheFilterAreSteppedOverWithoutARequest)
{
    set_install_filter(0, 0, 0);
    for (int i = 0; i < 300; ++i)
        add_row("f" + std::to_string(i), md5_it("x"));
    int next_row = 0;
    float progress = 0;
    EXPECT_EQ(checksum_directory(m_dest, next_row, 0, progress), INS_CHECKSUM_DONE);
    EXPECT_EQ(next_row, 300);
    EXPECT_EQ(progress, 1.0f);
    EXPECT_EQ(sim_info.files[0].row().sig_have, "");
}

TEST_F(ChecksumDriver, RecordsWhatTheCopyHoldsForEveryRow)
{
    struct row_case
    {
        const char* path;
        const char* on_disk; // null: absent
        const char* release; // contents the release wants
        int exists_only;
        bool installed;
    };
    const row_case cases[] = {
        {"same.txt", "same", "same", 0, true},
        {"changed.txt", "local edit", "release text", 0, false},
        {"absent.txt", nullptr, "release text", 0, false},
        {"empty.txt", "", "", 0, true},
        {"exists.txt", "anything", "release text", 1, true},
        {"exists-absent.txt", nullptr, "release text", 1, false},
    };
    for (const row_case& c : cases)
    {
        SCOPED_TRACE(c.path);
        sim_info.clear();
        add_row(c.path, md5_it(c.release));
        if (c.on_disk)
        {
            ASSERT_TRUE(test_write_file(m_dest + c.path, c.on_disk));
        }
        int next_row = 0;
        ASSERT_EQ(run_pass(c.exists_only, next_row), INS_CHECKSUM_DONE);
        const file_version_struct& row = sim_info.files[0].row();
        EXPECT_EQ(row.installed, c.installed ? 1 : 0);
        const std::string expected = !c.on_disk ? "NONE" : c.exists_only ? row.sig_want : md5_it(c.on_disk);
        EXPECT_EQ(row.sig_have, expected);
    }
}

TEST_F(ChecksumDriver, ALinkIsJudgedByItsTargetText)
{
    ASSERT_TRUE(test_write_file(m_dest + "libfoo.so.1", "library"));
    ASSERT_EQ(symlink("libfoo.so.1", (m_dest + "libfoo.so").c_str()), 0);
    add_row("libfoo.so", md5_it("libfoo.so.1"));
    add_row("libfoo.so.1", md5_it("library"));
    int next_row = 0;
    ASSERT_EQ(run_pass(0, next_row), INS_CHECKSUM_DONE);
    EXPECT_EQ(sim_info.files[0].row().installed, 1);
    EXPECT_EQ(sim_info.files[1].row().installed, 1);
}

TEST_F(ChecksumDriver, AFileThatCannotBeReadIsReportedByItsPath)
{
    add_matching_files(50);
    ASSERT_EQ(mkdir((m_dest + "folder").c_str(), 0755), 0);
    add_row("folder", md5_it("a file, not a folder"));
    int next_row = 0;
    ASSERT_EQ(run_pass(0, next_row), INS_CHECKSUM_FAILED);
    std::string message;
    const err_code_t code = checksum_get_error(message);
    EXPECT_NE(code, 0);
    EXPECT_EQ(message, m_dest + "folder");
    EXPECT_EQ(checksum_directory_kill(), 1);
    EXPECT_EQ(checksum_get_error(message), code);
    EXPECT_EQ(message, m_dest + "folder");
    EXPECT_EQ(sim_info.files[49].row().installed, 1);
}

TEST_F(ChecksumDriver, AResultTakenByAWaitIsNeitherLostNorWaitedForTwice)
{
    // Far more rows than the two queues and the workers hold: one call feeds until the request queue is
    // full and drains what has come back, so it can never end the pass (with 400 rows a slow caller under
    // ThreadSanitizer saw every result come back within its first call).
    add_matching_files(3000);
    int next_row = 0;
    float progress = 0;
    ASSERT_EQ(checksum_directory(m_dest, next_row, 0, progress), INS_CHECKSUM_BUSY);
    checksum_directory_wait(-1); // until the pass's engine holds its end
    EXPECT_EQ(checksum_directory_kill(), 1);

    expect_no_pass_then_a_fresh_one();
}

TEST_F(ChecksumDriver, SeveralReadersJudgeEveryRowWhateverOrderTheFilesFinishIn)
{
    // Rows of every kind in turn, files of very different sizes so that reads end out of order, and a few
    // files that cannot be read (a folder where the file should be): each of those is reported once, the
    // pass goes on when called again, and every other row gets its own answer.
    g_ins_timing.checksum_readers = 8;
    std::vector<std::string> want_sig_have;
    std::set<std::string> unreadable;
    for (int i = 0; i < 240; ++i)
    {
        const std::string path = "r" + std::to_string(i);
        const std::string contents(i % 40 == 0 ? 3000000 : static_cast<size_t>(i * 7919 % 200000),
                                   static_cast<char>('a' + i % 26));
        const std::string on_disk = m_dest + path;
        switch (i % 6)
        {
        case 0: // as the release has it
            ASSERT_TRUE(test_write_file(on_disk, contents));
            add_row(path, md5_it(contents));
            want_sig_have.push_back(md5_it(contents));
            break;
        case 1: // changed
            ASSERT_TRUE(test_write_file(on_disk, contents + "local"));
            add_row(path, md5_it(contents));
            want_sig_have.push_back(md5_it(contents + "local"));
            break;
        case 2: // absent
            add_row(path, md5_it(contents));
            want_sig_have.push_back("NONE");
            break;
        case 3: // empty
            ASSERT_TRUE(test_write_file(on_disk, ""));
            add_row(path, md5_it(""));
            want_sig_have.push_back(md5_it(""));
            break;
        case 4: // a link, judged by its target text
            ASSERT_EQ(symlink(("target" + path).c_str(), on_disk.c_str()), 0);
            add_row(path, md5_it("target" + path));
            want_sig_have.push_back(md5_it("target" + path));
            break;
        default: // cannot be read: the row keeps what it had
            ASSERT_EQ(mkdir(on_disk.c_str(), 0755), 0);
            file_version_struct& row = add_row(path, md5_it(contents));
            row.sig_have = "before";
            row.installed = 1;
            want_sig_have.push_back("before");
            unreadable.insert(on_disk);
            break;
        }
    }

    std::multiset<std::string> reported;
    int next_row = 0;
    int answer = INS_CHECKSUM_FAILED;
    for (size_t calls = 0; calls <= unreadable.size(); ++calls)
    {
        answer = run_pass(0, next_row);
        if (answer != INS_CHECKSUM_FAILED)
            break;
        std::string message;
        EXPECT_EQ(checksum_get_error(message), 0x40000015); // EISDIR
        reported.insert(message);
    }
    ASSERT_EQ(answer, INS_CHECKSUM_DONE);
    EXPECT_EQ(reported, std::multiset<std::string>(unreadable.begin(), unreadable.end()));
    for (size_t i = 0; i < sim_info.files.size(); ++i)
    {
        const file_version_struct& row = sim_info.files[i].row();
        EXPECT_EQ(row.sig_have, want_sig_have[i]) << row.path;
        const bool installed = row.sig_have == "before" || row.sig_have == row.sig_want;
        EXPECT_EQ(row.installed, installed ? 1 : 0) << row.path;
    }
}

TEST_F(ChecksumDriver, AKillMidwayFinishesWhatWasSentAndEndsThePass)
{
    g_ins_timing.checksum_readers = 8;
    for (int i = 0; i < 400; ++i)
    {
        const std::string path = "k" + std::to_string(i);
        const std::string contents(30000 + static_cast<size_t>(i), 'k');
        ASSERT_TRUE(test_write_file(m_dest + path, contents));
        add_row(path, md5_it(contents));
    }
    int next_row = 0;
    float progress = 0;
    ASSERT_EQ(checksum_directory(m_dest, next_row, 0, progress), INS_CHECKSUM_BUSY);
    const int sent = next_row;
    ASSERT_LT(sent, 400);
    EXPECT_EQ(checksum_directory_kill(), 1); // with reads still under way

    // Every row sent has its answer; none after the last sent was touched. The pass's engine may have sent
    // more than the call before the kill, but requests go out in row order: the rows answered are the
    // first ones, at least as many as the call sent.
    int answered = 0;
    while (answered < 400 && sim_info.files[static_cast<size_t>(answered)].row().installed == 1)
        ++answered;
    EXPECT_GE(answered, sent);
    for (int i = 0; i < 400; ++i)
    {
        const file_version_struct& row = sim_info.files[static_cast<size_t>(i)].row();
        EXPECT_EQ(row.sig_have, i < answered ? row.sig_want : std::string()) << row.path;
        EXPECT_EQ(row.installed, i < answered ? 1 : 0) << row.path;
    }
    expect_no_pass_then_a_fresh_one();
}

} // namespace
