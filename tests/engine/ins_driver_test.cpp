// labels: unit tsan
// The install driver over the disc reader: tickets per file and per folder archive, discs, retries of bad
// downloads, failures, cancel, and runs that have no reader.
#include "core/engine/ins_driver.h"

#include "core/engine/ins_stage_common.h"
#include "core/files/UTL_error.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "tests/engine/driver_fixture.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>

namespace
{

const err_code_t CORRUPT = 0x70004E30;
const err_code_t NO_SUCH_FILE = 0x40000002;
const err_code_t NO_SERVER = 0x70004E2B;

class InstallDriver : public testing::Test
{
protected:
    void SetUp() override
    {
        nimbrel_log_start();
        std::string ignored;
        install_files_get_error(ignored, true);
        server_list = UTL_server_info_list();
    }
    void TearDown() override
    {
        install_files_kill();
        sim_info.clear();
        nimbrel_log_stop();
    }

    static mode_t mode_of(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};

TEST_F(InstallDriver, WithNothingToFetchTheFirstCallEndsTheRun)
{
    drv_release release("nothing");
    release.add({"a.txt", "A"});
    ASSERT_TRUE(release.publish());
    const std::string dest = drv_make_dest(release);
    sim_info.files[0].row().fetch = 0;
    int feed = 0, done = 0;
    EXPECT_EQ(install_files(dest, feed, 0, done), INS_RUN_DONE);
    EXPECT_EQ(feed, 1);
    EXPECT_EQ(done, 1);
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_EQ(stats.file_chunk_count, 0);
    EXPECT_EQ(stats.file_count, 0);
}

TEST_F(InstallDriver, InstallsEveryPayloadKindWithOneTicketPerFolderArchive)
{
    drv_release release("kinds");
    release.add({"a.txt", "first file", 0x40});
    release.add({"bin/tool", "#!/bin/sh\n", 0x40, 0, 0755});
    release.add({"plain.dat", "plain bytes", 0x00});
    release.add({"M/x", "x in M", 0xC0});
    release.add({"M/y", "y in M", 0xC0});
    release.add({"M/z", "z in M", 0xC0});
    ASSERT_TRUE(release.publish());
    const std::string dest = drv_make_dest(release);
    int feed = 0, done = 0;
    ASSERT_EQ(drv_run(dest, feed, 0, done), INS_RUN_DONE);
    EXPECT_EQ(done, 6);
    for (const test_release_file& file : release.files())
        EXPECT_EQ(test_read_file(dest + file.path), file.contents) << file.path;
    for (const file_history_struct& file : sim_info.files)
    {
        EXPECT_EQ(file.row().installed, 1) << file.row().path;
        EXPECT_EQ(file.row().sig_have, file.row().sig_want) << file.row().path;
    }
    EXPECT_EQ(mode_of(dest + "bin/tool"), 0755u);
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_EQ(stats.file_count, 6);
    EXPECT_EQ(stats.file_chunk_count, 4);
    EXPECT_EQ(stats.retry_count, 0);
    EXPECT_NEAR(stats.total_download_size_kb, (10 + 10 + 11 + 6 + 6 + 6) / 1000.0f, 1e-6);
    // A disc run has no network reader: its rates are 0, never a division by zero.
    EXPECT_EQ(stats.download_rate_kbps, 0.0f);
    EXPECT_EQ(stats.download_rate_deviation_kbps, 0.0f);
}

TEST_F(InstallDriver, AsksForTheNextDiscOnlyOnceTheFirstIsAnswered)
{
    drv_release release("discs");
    release.add({"one/a", "disc one a", 0x40, 0});
    release.add({"one/b", "disc one b", 0x40, 0});
    release.add({"two/c", "disc two c", 0x40, 1});
    release.add({"two/d", "disc two d", 0x00, 1});
    ASSERT_TRUE(release.publish());
    const std::string dest = drv_make_dest(release);
    int feed = 0, done = 0;
    ASSERT_EQ(drv_run(dest, feed, 0, done), INS_RUN_NEXT_DISC);
    EXPECT_EQ(feed, 2);
    EXPECT_EQ(sim_info.files[1].row().installed, 1);
    EXPECT_EQ(sim_info.files[2].row().installed, 0);
    sim_info.disc_path = release.disc_root(1);
    ASSERT_EQ(drv_run(dest, feed, 1, done), INS_RUN_DONE);
    EXPECT_EQ(test_read_file(dest + "two/c"), "disc two c");
    EXPECT_EQ(test_read_file(dest + "two/d"), "disc two d");
}

// Without a network reader every requeue reports that no reader is fetching (4); a file entry that failed
// its signature leaves the payload's own error at 0.
TEST_F(InstallDriver, RetriesFiveBadDownloadsThenStopsWithTheCorruptFile)
{
    drv_release release("corrupt");
    release.add({"bad.dat", "the real bytes", 0x00});
    ASSERT_TRUE(release.publish());
    ASSERT_TRUE(test_write_file(release.payload_path(0), "other bytes"));
    const std::string dest = drv_make_dest(release);
    int feed = 0, done = 0, parked = 0;
    int answer = INS_RUN_ALL_PARKED;
    std::string message;
    while ((answer = drv_run(dest, feed, 0, done, true)) == INS_RUN_ALL_PARKED)
    {
        ++parked;
        EXPECT_EQ(install_files_get_error(message, false), 0);
    }
    EXPECT_EQ(parked, 5);
    ASSERT_EQ(answer, INS_RUN_FAILED);
    std::string subject;
    int32_t kind = -1;
    EXPECT_EQ(install_files_get_error_subject(subject, kind), CORRUPT);
    EXPECT_EQ(subject.rfind("bad.dat-", 0), 0u) << subject; // the file and the signature it had
    EXPECT_EQ(kind, INS_ERR_DECOMPRESSOR);
    EXPECT_EQ(install_files_get_error(message, true), CORRUPT);
    EXPECT_EQ(message, error_str(CORRUPT));
    EXPECT_EQ(install_files_get_error(message, true), 0);
    EXPECT_EQ(message, "");
    EXPECT_EQ(install_files_get_error_subject(subject, kind), 0);
    EXPECT_EQ(subject, "");
    EXPECT_EQ(kind, -1);
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_EQ(stats.retry_count, 5);
    EXPECT_EQ(stats.file_chunk_count, 6);
    EXPECT_EQ(sim_info.files[0].row().installed, 0);
}

TEST_F(InstallDriver, AFailedFileStopsTheCallAndTheRunCanGoOn)
{
    drv_release release("missing");
    release.add({"a", "present", 0x40});
    release.add({"b", "absent from the disc", 0x40});
    release.add({"c", "present too", 0x40});
    ASSERT_TRUE(release.publish());
    ASSERT_EQ(unlink(release.payload_path(1).c_str()), 0);
    const std::string dest = drv_make_dest(release);
    int feed = 0, done = 0;
    ASSERT_EQ(drv_run(dest, feed, 0, done), INS_RUN_FAILED);
    std::string message, subject;
    int32_t kind = -1;
    EXPECT_EQ(install_files_get_error_subject(subject, kind), NO_SUCH_FILE);
    EXPECT_EQ(subject, release.payload_path(1)); // the disc path that could not be read
    EXPECT_EQ(kind, INS_ERR_DISC_READER);
    EXPECT_EQ(install_files_get_error(message, true), NO_SUCH_FILE);
    ASSERT_EQ(drv_run(dest, feed, 0, done), INS_RUN_DONE);
    EXPECT_EQ(test_read_file(dest + "c"), "present too");
    EXPECT_EQ(sim_info.files[1].row().installed, 0);
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_EQ(stats.file_count, 2);
    EXPECT_EQ(stats.file_chunk_count, 3);
}

// The run's engine counts results between calls, but a failure is the caller's to judge: once one is told,
// nothing more is counted, sent or retried until the next call says the run goes on; a kill then still
// accounts for every ticket.
TEST_F(InstallDriver, AfterAFailureTheEngineWaitsForTheCallersNextCall)
{
    drv_release release("held");
    release.add({"a", "present", 0x40});
    release.add({"b", "absent from the disc", 0x40});
    for (int i = 0; i < 600; ++i)
        release.add({"f/" + std::to_string(i), "contents " + std::to_string(i), 0x40});
    ASSERT_TRUE(release.publish());
    ASSERT_EQ(unlink(release.payload_path(1).c_str()), 0);
    const std::string dest = drv_make_dest(release);
    const int rows = static_cast<int>(sim_info.files.size());

    for (const bool go_on : {true, false})
    {
        for (int row = 0; row < rows; ++row)
            ins_row_set_state(row, "", 0);
        int feed = 0, done = 0;
        ASSERT_EQ(drv_run(dest, feed, 0, done), INS_RUN_FAILED) << go_on;
        dl_stats told;
        install_get_download_stats(told);
        const int fed = feed;
        UTL_sleep(300);
        dl_stats later;
        install_get_download_stats(later);
        EXPECT_EQ(later.file_chunk_count, told.file_chunk_count) << go_on;
        EXPECT_EQ(later.file_count, told.file_count) << go_on;
        const auto before_wait = std::chrono::steady_clock::now();
        install_files_wait(5000); // an answer is held: returns at once
        EXPECT_LT(std::chrono::steady_clock::now() - before_wait, std::chrono::milliseconds(2500));
        if (go_on)
        {
            ASSERT_EQ(drv_run(dest, feed, 0, done), INS_RUN_DONE);
            install_get_download_stats(later);
            EXPECT_EQ(later.file_count, rows - 1);
            EXPECT_EQ(later.file_chunk_count, rows);
            continue;
        }
        std::string message;
        install_files_get_error(message, true);
        EXPECT_EQ(install_files_kill(), 1);
        install_get_download_stats(later);
        EXPECT_EQ(later.file_chunk_count, fed) << "every ticket sent is accounted for";
    }
}

// An archive that lacks a file its ticket asked for must not end the run as complete without that file.
TEST_F(InstallDriver, AFolderArchiveWithoutARequestedFileIsABadDownload)
{
    drv_release only_x("member-x");
    only_x.add({"M/x", "x", 0xC0});
    ASSERT_TRUE(only_x.publish());
    drv_release release("member");
    release.add({"M/x", "x", 0xC0});
    release.add({"M/y", "y", 0xC0});
    ASSERT_TRUE(release.publish());
    ASSERT_TRUE(test_write_file(release.payload_path(0), test_read_file(only_x.payload_path(0))));
    const std::string dest = drv_make_dest(release);
    int feed = 0, done = 0, answer = 0, parked = 0;
    while ((answer = drv_run(dest, feed, 0, done, true)) == INS_RUN_ALL_PARKED)
        ++parked;
    EXPECT_EQ(parked, 5);
    ASSERT_EQ(answer, INS_RUN_FAILED);
    std::string message;
    EXPECT_EQ(install_files_get_error(message, true), CORRUPT);
    EXPECT_EQ(sim_info.files[0].row().installed, 1);
    EXPECT_EQ(sim_info.files[1].row().installed, 0);
}

// An intact archive packed in a way the engine does not unpack cannot become good by fetching it again:
// the run fails at its first result with what the archive is, nothing retried.
TEST_F(InstallDriver, AnArchivePackedAnotherWayFailsAtOnce)
{
    const struct
    {
        const char* file;
        err_code_t expected;
    } cases[] = {
        {"bzip2_member.zip", 0x70004E31},
        {"lzma_member.zip", 0x70004E31},
        {"encrypted_member.zip", 0x70004E32},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.file);
        drv_release release("packed");
        release.add({"a.txt", "the release's own bytes", 0x40});
        ASSERT_TRUE(release.publish());
        ASSERT_TRUE(
            test_write_file(release.payload_path(0),
                            test_read_file(test_source_dir() + "/tests/files/fixtures/zip/" + one.file)));
        const std::string dest = drv_make_dest(release);
        int feed = 0, done = 0;
        ASSERT_EQ(drv_run(dest, feed, 0, done, true), INS_RUN_FAILED);
        std::string subject;
        int32_t kind = -1;
        EXPECT_EQ(install_files_get_error_subject(subject, kind), one.expected);
        EXPECT_EQ(subject, release.payload_path(0));
        EXPECT_EQ(kind, INS_ERR_DECOMPRESSOR);
        std::string message;
        EXPECT_EQ(install_files_get_error(message, true), one.expected);
        EXPECT_EQ(message, error_str(one.expected));
        install_files_kill();
        dl_stats stats;
        install_get_download_stats(stats);
        EXPECT_EQ(stats.retry_count, 0);
        EXPECT_EQ(stats.file_chunk_count, 1);
        EXPECT_EQ(sim_info.files[0].row().installed, 0);
    }
}

TEST_F(InstallDriver, KillWithoutARunDoesNothing)
{
    dl_stats before;
    install_get_download_stats(before);
    EXPECT_EQ(install_files_kill(), 1);
    EXPECT_EQ(install_files_kill(), 1);
    dl_stats after;
    install_get_download_stats(after);
    EXPECT_EQ(after.file_chunk_count, before.file_chunk_count);
}

TEST_F(InstallDriver, KillCollectsEveryOutstandingTicketAndALaterRunStartsAfresh)
{
    drv_release release("kill");
    for (int i = 0; i < 60; ++i)
        release.add({"f/" + std::to_string(i), std::string(2000, static_cast<char>('a' + i % 26)), 0x40});
    ASSERT_TRUE(release.publish());
    const std::string dest = drv_make_dest(release);
    int feed = 0, done = 0;
    ASSERT_EQ(install_files(dest, feed, 0, done), INS_RUN_BUSY);
    EXPECT_EQ(feed, 60);
    EXPECT_EQ(install_files_kill(), 1);
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_EQ(stats.file_chunk_count, 60);

    feed = done = 0;
    ASSERT_EQ(drv_run(dest, feed, 0, done), INS_RUN_DONE);
    install_get_download_stats(stats);
    EXPECT_EQ(stats.file_chunk_count, 60);
    EXPECT_EQ(stats.file_count, 60);
    EXPECT_EQ(test_read_file(dest + "f/59"), std::string(2000, static_cast<char>('a' + 59 % 26)));
}

// A run whose source makes no reader would never get an answer to its tickets.
TEST_F(InstallDriver, ARunWithoutAReaderFailsInsteadOfWaiting)
{
    const ins_data_src sources[] = {INS_SRC_NONE, INS_SRC_NET};
    for (ins_data_src source : sources)
    {
        drv_release release("noreader");
        release.add({"a", "a", 0x40});
        ASSERT_TRUE(release.publish());
        const std::string dest = drv_make_dest(release);
        sim_info.data_src = source;
        sim_info.files[0].row().disc = -1;
        int feed = 0, done = 0;
        EXPECT_EQ(install_files(dest, feed, -1, done), INS_RUN_FAILED) << source;
        std::string message;
        EXPECT_EQ(install_files_get_error(message, true), NO_SERVER) << source;
        EXPECT_EQ(install_files_kill(), 1);
        sim_info.files[0].row().fetch = 0;
        EXPECT_EQ(install_files(dest, feed, -1, done), INS_RUN_DONE) << source;
    }
}

TEST_F(InstallDriver, ALoopThatWaitsForResultsLosesNoneAndKillTakesTheWaitedOne)
{
    drv_release release("waits");
    for (int i = 0; i < 40; ++i)
        release.add({"f" + std::to_string(i), "contents " + std::to_string(i), 0x40});
    ASSERT_TRUE(release.publish());
    const std::string dest = drv_make_dest(release);

    // A run polled only when a result is there completes with every file.
    int feed = 0, done = 0, answer = INS_RUN_BUSY, calls = 0;
    while ((answer = install_files(dest, feed, 0, done)) == INS_RUN_BUSY && ++calls < 10000)
        install_files_wait(1000);
    ASSERT_EQ(answer, INS_RUN_DONE);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(test_read_file(dest + "f" + std::to_string(i)), "contents " + std::to_string(i));
    install_files_wait(-1); // no pipeline: returns at once

    // A result taken by a wait and not yet drained is still one the kill must account for.
    for (auto& file : sim_info.files)
        file.row().installed = 0;
    feed = done = 0;
    ASSERT_EQ(install_files(dest, feed, 0, done), INS_RUN_BUSY);
    install_files_wait(-1);
    EXPECT_EQ(install_files_kill(), 1);
}

TEST_F(InstallDriver, ALoopThatSleepsBetweenCallsKeepsTheWriterGoingWhileItIdles)
{
    // More files than the readers' queue and the output queue hold: the run's own engine feeds the readers
    // and takes the writer's results while the loop sleeps.
    const int count = 1000;
    drv_release release("idles");
    for (int i = 0; i < count; ++i)
        release.add({"f" + std::to_string(i), "contents " + std::to_string(i), 0x40});
    ASSERT_TRUE(release.publish());
    const std::string dest = drv_make_dest(release);

    int feed = 0, done = 0;
    ASSERT_EQ(install_files(dest, feed, 0, done), INS_RUN_BUSY);
    ASSERT_LT(feed, count) << "one call fills the readers' queue";
    const auto all_written = [&]
    {
        UTL_sleep(20);
        for (int i = 0; i < count; ++i)
            if (test_read_file(dest + "f" + std::to_string(i)) != "contents " + std::to_string(i))
                return false;
        return true;
    };
    EXPECT_TRUE(test_eventually(all_written, 10000)) << "every file written without another call";
    int answer = INS_RUN_BUSY, calls = 0;
    const int fed_by_the_call = feed;
    while ((answer = install_files(dest, feed, 0, done)) == INS_RUN_BUSY && ++calls < 1000)
        UTL_sleep(10);
    EXPECT_EQ(answer, INS_RUN_DONE);
    EXPECT_GT(feed, fed_by_the_call) << "the call took the cursor on past what the engine fed";
    EXPECT_EQ(feed, count);
    EXPECT_EQ(done, count);
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_EQ(stats.file_count, count);

    // Results taken while idling and not yet drained are still ones the kill must account for.
    for (auto& file : sim_info.files)
        file.row().installed = 0;
    feed = done = 0;
    ASSERT_EQ(install_files(dest, feed, 0, done), INS_RUN_BUSY);
    UTL_sleep(50);
    EXPECT_EQ(install_files_kill(), 1);
}

// The writer hands its results on without waiting for the caller: a run whose caller stays away (a long
// frame, a dialog) writes every file, however many more results that makes than a bounded queue and a
// writer's batch hold; the next calls then end the run, and a kill counts every result due.
TEST_F(InstallDriver, TheWriterWritesEverythingFedWhileTheCallerDoesNotCall)
{
    const int count = 600;
    drv_release release("unpolled");
    for (int i = 0; i < count; ++i)
        release.add({"f/" + std::to_string(i), "contents " + std::to_string(i), 0x40});
    ASSERT_TRUE(release.publish());
    const std::string dest = drv_make_dest(release);
    const auto written = [&](int rows)
    {
        for (int row = 0; row < rows; ++row)
        {
            std::string sig;
            int32_t installed = 0;
            ins_row_get_state(row, sig, installed);
            if (installed != 1)
                return false;
        }
        return true;
    };

    int feed = 0, done = 0;
    ASSERT_EQ(install_files(dest, feed, 0, done), INS_RUN_BUSY);
    const int fed = feed;
    ASSERT_GT(fed, 2 * 32) << "one call sends more tickets than the results a bounded queue and a batch hold";
    EXPECT_TRUE(test_eventually([&] { return written(fed); }, 20000))
        << "every fed file written without a call";
    int answer = INS_RUN_BUSY, calls = 0;
    while ((answer = install_files(dest, feed, 0, done)) == INS_RUN_BUSY && ++calls < 100000)
        install_files_wait(1000);
    ASSERT_EQ(answer, INS_RUN_DONE);
    EXPECT_EQ(done, count);
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_EQ(stats.file_count, count);
    EXPECT_EQ(stats.file_chunk_count, count);
    EXPECT_EQ(test_read_file(dest + "f/" + std::to_string(count - 1)),
              "contents " + std::to_string(count - 1));

    // The engine feeds the rest of the rows by itself; a kill once all are written counts every result.
    for (int row = 0; row < count; ++row)
        ins_row_set_state(row, "", 0);
    feed = done = 0;
    ASSERT_EQ(install_files(dest, feed, 0, done), INS_RUN_BUSY);
    EXPECT_TRUE(test_eventually([&] { return written(count); }, 20000)) << "every row written without a call";
    EXPECT_EQ(install_files_kill(), 1);
    install_get_download_stats(stats);
    EXPECT_EQ(stats.file_chunk_count, count) << "the kill took every result due";
    // The results the engine had not taken yet when the kill came are answered, not counted as installed.
    EXPECT_LE(stats.file_count, count);
}

} // namespace
