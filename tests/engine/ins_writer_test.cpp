// labels: unit tsan
// The disk writer stage on its own, between two queues: files and their modes and times, symbolic links
// inside and outside the installation, linked parent folders, and writing through a temporary file; and
// with several workers fed through the lanes of their folders.

#include "core/engine/ins_run.h"
#include "core/engine/ins_stage_common.h"
#include "core/engine/ins_writer.h"

#include "core/ui/hl_init.h"
#include "tests/engine/stage_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

namespace
{

testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new stage_environment);

const err_code_t k_corrupt = 0x70004E30;

one_decoded_file entry_for(int32_t row, const std::string& data, uint16_t mode,
                           tm_unz date = unz_date_of(2014, 2, 5, 10, 20, 30))
{
    one_decoded_file entry;
    entry.row = row;
    entry.data = bytes_of(data);
    entry.mode = mode;
    entry.date = date;
    return entry;
}

// Every name in the folder, hidden ones (a temporary file) included.
std::vector<std::string> folder_names(const std::string& folder)
{
    std::vector<std::string> names;
    test_folder_names(folder, names, true);
    return names;
}

class writer : public testing::Test
{
protected:
    void SetUp() override
    {
        sim_info.clear();
        m_old_umask = umask(022);
    }
    void TearDown() override
    {
        umask(m_old_umask);
        sim_info.clear();
        dest_dir_path.clear();
        ins_timing_reset();
    }

    // Writes one decoded file through a fresh stage of a run that starts now, and returns the stage's result.
    std::unique_ptr<ins_file_result> write(std::vector<one_decoded_file> entries,
                                           err_code_t archive_error = 0)
    {
        UTL_atomic_fifo<ins_decoded_file*> in(4);
        UTL_atomic_fifo<ins_file_result*> out(4);
        ins_run run(ins_run_settings_from_globals(m_dest));
        ins_hd_writer stage(run, &in, &out);
        stage.start();
        EXPECT_TRUE(in.write(decoded_of(std::move(entries), archive_error), -1));
        return std::unique_ptr<ins_file_result>(take(out));
    }

    static ins_decoded_file* decoded_of(std::vector<one_decoded_file> entries, err_code_t archive_error = 0)
    {
        ins_decoded_file* decoded = new ins_decoded_file();
        for (const one_decoded_file& entry : entries)
            decoded->rows.push_back(entry.row);
        decoded->files = std::move(entries);
        if (archive_error != 0)
            INS_ERR_SET(decoded->err, archive_error, "http://127.0.0.1/x.zip", INS_ERR_DECOMPRESSOR);
        return decoded;
    }

    static int32_t installed(int32_t row)
    {
        std::string have;
        int32_t flag = 0;
        ins_row_get_state(row, have, flag);
        EXPECT_EQ(have == sim_info.files[row].row().sig_want, flag == 1);
        return flag;
    }

    const test_temp_dir dest{"install"};
    std::string m_dest = dest; // the installation folder that the runs are given

private:
    mode_t m_old_umask = 0;
};

TEST_F(writer, FilesGetTheirModeThroughTheUmask)
{
    struct mode_case
    {
        uint16_t mode;
        mode_t expected;
    };
    const mode_case cases[] = {
        {0100755, 0755}, {0100777, 0755}, {0100640, 0640}, {0104755, 0755}, {0, 0644},
    };
    for (const mode_case& one : cases)
    {
        const std::string path = "bin/tool-" + std::to_string(one.mode);
        const int32_t row = add_row(path, INS_PAYLOAD_ZIP, "#!/bin/sh\n");
        mkdir((dest + "bin").c_str(), 0755);
        const std::unique_ptr<ins_file_result> result = write({entry_for(row, "#!/bin/sh\n", one.mode)});
        ASSERT_EQ(result->results.size(), 1u);
        EXPECT_EQ(result->results[0].err.code, 0) << error_str(result->results[0].err.code);
        struct stat info;
        ASSERT_EQ(stat((dest + path).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, one.expected) << std::oct << one.mode;
        EXPECT_EQ(test_read_file(dest + path), "#!/bin/sh\n");
        EXPECT_EQ(installed(row), 1);
    }
}

TEST_F(writer, ModeZeroKeepsThePermissionsOfTheFileItReplaces)
{
    const int32_t row = add_row("prefs.txt", INS_PAYLOAD_ZIP, "new");
    ASSERT_TRUE(test_write_file(dest + "prefs.txt", "old"));
    chmod((dest + "prefs.txt").c_str(), 0600);
    EXPECT_EQ(write({entry_for(row, "new", 0)})->results[0].err.code, 0);
    struct stat info;
    ASSERT_EQ(stat((dest + "prefs.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(test_read_file(dest + "prefs.txt"), "new");
}

TEST_F(writer, TimesComeFromTheArchiveInLocalTime)
{
    const int32_t row = add_row("Resources/dated.txt", INS_PAYLOAD_ZIP, "dated");
    mkdir((dest + "Resources").c_str(), 0755);
    EXPECT_EQ(
        write({entry_for(row, "dated", 0100644, unz_date_of(2014, 2, 5, 10, 20, 30))})->results[0].err.code,
        0);
    struct stat info;
    ASSERT_EQ(stat((dest + "Resources/dated.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, local_instant(2014, 2, 5, 10, 20, 30));
    EXPECT_EQ(info.st_atime, local_instant(2014, 2, 5, 10, 20, 30));
}

TEST_F(writer, LinkReplacesAFileAndLeavesItsTargetAlone)
{
    const int32_t row = add_row("lib/libfoo.so", INS_PAYLOAD_ZIP, "libfoo.so.1");
    mkdir((dest + "lib").c_str(), 0755);
    ASSERT_TRUE(test_write_file(dest + "lib/libfoo.so", "an old plain file"));
    ASSERT_TRUE(test_write_file(dest + "lib/libfoo.so.1", "the library"));
    chmod((dest + "lib/libfoo.so.1").c_str(), 0600);
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, (dest + "lib/libfoo.so.1").c_str(), old_times, 0);

    EXPECT_EQ(write({entry_for(row, "libfoo.so.1", 0120777)})->results[0].err.code, 0);
    char target[64] = {};
    ASSERT_GT(readlink((dest + "lib/libfoo.so").c_str(), target, sizeof(target) - 1), 0);
    EXPECT_STREQ(target, "libfoo.so.1");
    struct stat info;
    ASSERT_EQ(stat((dest + "lib/libfoo.so.1").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_mtime, 1000000000);
    EXPECT_EQ(installed(row), 1);
}

TEST_F(writer, LinkTargetsMustStayInsideTheInstallation)
{
    struct link_case
    {
        const char* link;
        const char* target;
        bool inside;
    };
    const link_case cases[] = {
        {"lib/libfoo.so", "libfoo.so.1", true},
        {"lib/libfoo.so", "../Resources/x", true},
        {"lib/sub/l", "../../x", true},
        {"lib/l", "./x/./y", true},
        {"lib/l", "x//y", true},
        {"lib/l", "/etc/passwd", false},
        {"lib/l", "../../etc/passwd", false},
        {"l", "../x", false},
        {"lib/l", "sub/../../x", false}, // "sub" may itself be a link
        {"lib/l", "sub/../x", false},
        {"lib/l", "", false},
    };
    for (const link_case& one : cases)
        EXPECT_EQ(ins_link_target_is_inside(one.link, one.target), one.inside)
            << one.link << " -> " << one.target;
    EXPECT_FALSE(ins_link_target_is_inside("lib/l", std::string("a\0b", 3)));

    mkdir((dest + "lib").c_str(), 0755);
    const char* const outside[] = {"/etc/passwd", "../../escape", "a/../../escape"};
    for (const char* target : outside)
    {
        const int32_t row = add_row("lib/evil", INS_PAYLOAD_ZIP, target);
        const std::unique_ptr<ins_file_result> result = write({entry_for(row, target, 0120777)});
        EXPECT_EQ(result->results[0].err.code, k_corrupt) << target;
        EXPECT_EQ(result->results[0].err.subject, dest + "lib/evil");
        EXPECT_EQ(result->results[0].err.kind, INS_ERR_WRITER);
        struct stat info;
        EXPECT_NE(lstat((dest + "lib/evil").c_str(), &info), 0) << target;
        EXPECT_EQ(installed(row), 0);
    }
}

TEST_F(writer, LinkCannotReplaceAFolder)
{
    const int32_t row = add_row("lib/libfoo.so", INS_PAYLOAD_ZIP, "libfoo.so.1");
    mkdir((dest + "lib").c_str(), 0755);
    mkdir((dest + "lib/libfoo.so").c_str(), 0755);
    ASSERT_TRUE(test_write_file(dest + "lib/libfoo.so/inside", "x"));
    const std::unique_ptr<ins_file_result> result = write({entry_for(row, "libfoo.so.1", 0120777)});
    EXPECT_EQ(result->results[0].err.code, 0x40000011);
    EXPECT_EQ(test_read_file(dest + "lib/libfoo.so/inside"), "x");
    EXPECT_EQ(installed(row), 0);
}

TEST_F(writer, NoWriteFollowsALinkedFolderOrALinkAtThePath)
{
    const test_temp_dir outside("outside");
    ASSERT_EQ(symlink(outside.path().c_str(), (dest + "linked").c_str()), 0);
    const int32_t through_folder = add_row("linked/file.txt", INS_PAYLOAD_ZIP, "payload");
    const std::unique_ptr<ins_file_result> refused = write({entry_for(through_folder, "payload", 0100644)});
    EXPECT_EQ(refused->results[0].err.code, 0x70004E33); // ERR_OWN_LINKED_FOLDER
    EXPECT_TRUE(folder_names(outside).empty());
    EXPECT_EQ(installed(through_folder), 0);

    // A link standing where the file goes is replaced, never written through.
    ASSERT_EQ(symlink((outside + "victim.txt").c_str(), (dest + "file.txt").c_str()), 0);
    const int32_t at_path = add_row("file.txt", INS_PAYLOAD_ZIP, "payload");
    EXPECT_EQ(write({entry_for(at_path, "payload", 0100644)})->results[0].err.code, 0);
    struct stat info;
    ASSERT_EQ(lstat((dest + "file.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_TRUE(folder_names(outside).empty());
}

TEST_F(writer, NothingIsWrittenWithoutAnInstallationFolder)
{
    const int32_t row = add_row("stray.txt", INS_PAYLOAD_ZIP, "x");
    m_dest.clear();
    EXPECT_EQ(write({entry_for(row, "x", 0100644)})->results[0].err.code, 0x40000016); // EINVAL
    EXPECT_EQ(installed(row), 0);
}

// A run writes into the installation folder it was made with: two runs up at once keep to their own
// folders, and neither follows the wizard's global folder, set to a third one. (The files go through one
// after the other: the C library's time-zone code, which each write calls, is opaque to the thread checker.)
TEST_F(writer, EachRunWritesIntoTheFolderItStartedWith)
{
    const int32_t row = add_row("Resources/file.txt", INS_PAYLOAD_ZIP, "first");
    const test_temp_dir second_folder{"second"};
    const std::string second = second_folder;
    const test_temp_dir later_folder{"later"};
    const std::string later = later_folder;
    for (const std::string& folder : {dest.path(), second, later})
        ASSERT_EQ(mkdir((folder + "Resources").c_str(), 0755), 0);
    dest_dir_path = later;
    ins_run first_run(ins_run_settings_from_globals(dest));
    ins_run second_run(ins_run_settings_from_globals(second));

    UTL_atomic_fifo<ins_decoded_file*> first_in(4), second_in(4);
    UTL_atomic_fifo<ins_file_result*> first_out(4), second_out(4);
    ins_hd_writer first_stage(first_run, &first_in, &first_out);
    ins_hd_writer second_stage(second_run, &second_in, &second_out);
    first_stage.start();
    second_stage.start();
    ASSERT_TRUE(first_in.write(decoded_of({entry_for(row, "first", 0100644)}), -1));
    const std::unique_ptr<ins_file_result> first_result(take(first_out));
    ASSERT_TRUE(second_in.write(decoded_of({entry_for(row, "second", 0100644)}), -1));
    const std::unique_ptr<ins_file_result> second_result(take(second_out));
    ASSERT_NE(first_result, nullptr);
    ASSERT_NE(second_result, nullptr);
    EXPECT_EQ(first_result->results[0].err.code, 0);
    EXPECT_EQ(second_result->results[0].err.code, 0);

    EXPECT_EQ(test_read_file(dest + "Resources/file.txt"), "first");
    EXPECT_EQ(test_read_file(second + "Resources/file.txt"), "second");
    EXPECT_TRUE(folder_names(later + "Resources").empty());
}

TEST_F(writer, MissingFolderFailsAndLeavesTheRow)
{
    const int32_t row = add_row("Missing/Folder/file.txt", INS_PAYLOAD_ZIP, "x");
    const std::unique_ptr<ins_file_result> result = write({entry_for(row, "x", 0100644)});
    EXPECT_EQ(result->results[0].err.code, 0x40000002);
    EXPECT_EQ(result->results[0].err.subject, dest + "Missing/Folder/file.txt");
    EXPECT_EQ(result->results[0].err.kind, INS_ERR_WRITER);
    EXPECT_EQ(installed(row), 0);
}

TEST_F(writer, FailedEntriesAreReportedAndTheOthersWritten)
{
    const int32_t a = add_row("a.txt", INS_PAYLOAD_FOLDER_ZIP, "alpha");
    const int32_t b = add_row("b.txt", INS_PAYLOAD_FOLDER_ZIP, "bravo");
    const int32_t c = add_row("c.txt", INS_PAYLOAD_FOLDER_ZIP, "charlie");
    one_decoded_file bad = entry_for(b, "", 0100644);
    INS_ERR_SET(bad.err, k_corrupt, "b.txt-d41d8cd98f00b204e9800998ecf8427e", INS_ERR_DECOMPRESSOR);
    // The archive error of the whole payload does not stop the entries that passed their check.
    const std::unique_ptr<ins_file_result> result =
        write({entry_for(a, "alpha", 0100644), bad, entry_for(c, "charlie", 0100644)}, 0x5FFFFF97);
    EXPECT_EQ(result->err.code, 0x5FFFFF97);
    EXPECT_EQ(result->rows, (std::vector<int32_t>{a, b, c}));
    ASSERT_EQ(result->results.size(), 3u);
    EXPECT_EQ(result->results[0].err.code, 0);
    EXPECT_EQ(result->results[1].err.code, k_corrupt);
    EXPECT_EQ(result->results[1].err.subject, "b.txt-d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(result->results[2].err.code, 0);
    EXPECT_EQ(test_read_file(dest + "a.txt"), "alpha");
    EXPECT_EQ(test_read_file(dest + "c.txt"), "charlie");
    EXPECT_FALSE(std::ifstream(dest + "b.txt").good());
    EXPECT_EQ(installed(a) + installed(b) + installed(c), 2);

    const std::unique_ptr<ins_file_result> empty = write({}, 0x50004E21);
    EXPECT_EQ(empty->err.code, 0x50004E21);
    EXPECT_TRUE(empty->results.empty());
}

TEST_F(writer, FileIsReplacedWholeOrNotAtAll)
{
    const int32_t row = add_row("data.bin", INS_PAYLOAD_ZIP, sample_text(100000));
    ASSERT_TRUE(test_write_file(dest + "data.bin", "the old copy"));
    struct stat before;
    ASSERT_EQ(stat((dest + "data.bin").c_str(), &before), 0);

    // A write that fails halfway (the file size limit) leaves the old copy and no temporary file.
    rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::unique_ptr<ins_file_result> failed = write({entry_for(row, sample_text(100000), 0100644)});
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(failed->results[0].err.code, 0x4000001B); // EFBIG
    EXPECT_EQ(test_read_file(dest + "data.bin"), "the old copy");
    EXPECT_EQ(folder_names(dest), std::vector<std::string>{"data.bin"});
    EXPECT_EQ(installed(row), 0);

    // A complete write puts a new file in place by renaming it there.
    EXPECT_EQ(write({entry_for(row, sample_text(100000), 0100644)})->results[0].err.code, 0);
    struct stat after;
    ASSERT_EQ(stat((dest + "data.bin").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(test_read_file(dest + "data.bin"), sample_text(100000));
    EXPECT_EQ(folder_names(dest), std::vector<std::string>{"data.bin"});
}

// A file that the decompressor wrote to its temporary (a large one) is renamed into place as it is: its
// contents, mode and time are not touched again. A rename that fails leaves the old state and no
// temporary; so does an entry freed without being written.
TEST_F(writer, AFileWrittenAheadIsRenamedIntoPlace)
{
    const std::string contents = sample_text(100000);
    const int32_t row = add_row("data/big.bin", INS_PAYLOAD_ZIP, contents);
    ASSERT_EQ(mkdir((dest + "data").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(dest + "data/big.bin", "the old copy"));
    auto written_ahead = [&](const std::string& leaf)
    {
        one_decoded_file entry = entry_for(row, "", 0100640);
        entry.written = std::make_shared<ins_written_file>();
        entry.written->folder.reset(open((dest + "data").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        entry.written->file.reset(new FILE_replacement(entry.written->folder.get(), leaf));
        EXPECT_EQ(entry.written->file->create_file(0600), 0);
        EXPECT_EQ(FILE_write_all(entry.written->file->fd(), contents.data(), contents.size()), 0);
        return entry;
    };

    ASSERT_EQ(mkdir((dest + "data/taken").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(dest + "data/taken/inside", "x"));
    const std::unique_ptr<ins_file_result> failed = write({written_ahead("taken")});
    EXPECT_EQ(failed->results[0].err.code, 0x40000015); // EISDIR: a folder holds the name
    EXPECT_EQ(installed(row), 0);
    EXPECT_EQ(folder_names(dest + "data"), (std::vector<std::string>{"big.bin", "taken"}));

    written_ahead("big.bin"); // made and dropped
    EXPECT_EQ(folder_names(dest + "data"), (std::vector<std::string>{"big.bin", "taken"}));

    const std::unique_ptr<ins_file_result> result = write({written_ahead("big.bin")});
    ASSERT_EQ(result->results.size(), 1u);
    EXPECT_EQ(result->results[0].err.code, 0);
    EXPECT_TRUE(test_read_file(dest + "data/big.bin") == contents);
    struct stat info;
    ASSERT_EQ(stat((dest + "data/big.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the mode was set when the file was written";
    EXPECT_EQ(folder_names(dest + "data"), (std::vector<std::string>{"big.bin", "taken"}));
    EXPECT_EQ(installed(row), 1);
}

TEST_F(writer, RowStateReadsCleanlyWhileTheWriterWorks)
{
    std::vector<one_decoded_file> entries;
    for (int i = 0; i < 200; ++i)
    {
        const std::string contents = "file " + std::to_string(i);
        entries.push_back(
            entry_for(add_row(std::to_string(i) + ".txt", INS_PAYLOAD_ZIP, contents), contents, 0100644));
    }
    std::atomic<bool> done{false};
    std::thread progress(
        [&]
        {
            // What the main thread does for its progress display while the writer runs.
            while (!done.load())
            {
                for (int32_t row = 0; row < 200; ++row)
                {
                    std::string have;
                    int32_t flag = 0;
                    ins_row_get_state(row, have, flag);
                    EXPECT_TRUE(flag == 0 || have == sim_info.files[row].row().sig_want);
                }
            }
        });
    const std::unique_ptr<ins_file_result> result = write(std::move(entries));
    done = true;
    progress.join();
    ASSERT_EQ(result->results.size(), 200u);
    for (int32_t row = 0; row < 200; ++row)
        EXPECT_EQ(installed(row), 1);
}

TEST_F(writer, PathsTakeTheLetterCaseOnDiskFolderAfterFolder)
{
    const int saved = case_sensitive;
    case_sensitive = 1;
    ASSERT_EQ(mkdir((dest + "Data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dest + "Other").c_str(), 0755), 0);
    struct row_case
    {
        const char* path;     // as the manifest spells it
        const char* lands_at; // where the bytes must end up; null: the entry fails with no such file
    };
    const row_case cases[] = {
        {"data/a", "Data/a"},    {"data/b", "Data/b"}, {"other/c", "Other/c"}, {"data/d", "Data/d"},
        {"data/new/x", nullptr}, {"data/e", "Data/e"}, {"DATA/B", "Data/b"}, // replaces the earlier b
    };
    std::vector<one_decoded_file> entries;
    for (const row_case& one : cases)
        entries.push_back(entry_for(add_row(one.path, INS_PAYLOAD_ZIP, one.path), one.path, 0100644));
    const std::unique_ptr<ins_file_result> result = write(entries);
    case_sensitive = saved;

    ASSERT_EQ(result->results.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const row_case& one = cases[i];
        if (one.lands_at == nullptr)
        {
            EXPECT_EQ(result->results[i].err.code, 0x40000002) << one.path;
            continue;
        }
        EXPECT_EQ(result->results[i].err.code, 0)
            << one.path << ": " << error_str(result->results[i].err.code);
        const bool overwritten = std::string(one.path) == "data/b"; // by "DATA/B" later in the run
        EXPECT_EQ(test_read_file(dest + one.lands_at), overwritten ? "DATA/B" : one.path) << one.path;
    }
    EXPECT_EQ(folder_names(dest + "Data"), (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_EQ(folder_names(dest), (std::vector<std::string>{"Data", "Other"}));
}

// The descriptors the process has open.
size_t open_descriptors()
{
    std::vector<std::string> names;
    test_folder_names("/proc/self/fd", names);
    return names.size();
}

// Takes `count` results on a thread of its own while the caller queues, since both queues are short.
class result_collector
{
public:
    result_collector(UTL_atomic_fifo<ins_file_result*>& out, size_t count)
        : m_thread(
              [this, &out, count]
              {
                  for (size_t i = 0; i < count; ++i)
                  {
                      ins_file_result* result = nullptr;
                      if (!out.read(result, 20000))
                          return;
                      m_results.emplace_back(result);
                  }
              })
    {
    }
    // Waits for them; each result, in the order it came.
    std::vector<std::unique_ptr<ins_file_result>>& results()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_results;
    }

private:
    std::vector<std::unique_ptr<ins_file_result>> m_results;
    std::thread m_thread;
};

// Many folders through four workers, each file queued in three versions one after the other, most as one
// decoded file per file and one folder as an archive: the last version of every file lands byte for byte
// with its mode and time, because all files of a folder go to one worker in queue order.
TEST_F(writer, SeveralWorkersWriteEveryFolderInTheOrderItWasQueued)
{
    g_ins_timing.writer_threads = 4;
    ins_run run(ins_run_settings_from_globals(m_dest));
    ASSERT_EQ(run.settings.writer_threads, 4);
    struct expected_file
    {
        int32_t row;
        std::string path;
        std::string contents;
        uint16_t mode;
        tm_unz date;
    };
    std::vector<expected_file> files;
    for (int folder = 0; folder < 24; ++folder)
    {
        const std::string name = "f" + std::to_string(folder) + "/";
        ASSERT_EQ(mkdir((dest + name).c_str(), 0755), 0);
        for (int i = 0; i < 5; ++i)
        {
            const int n = folder * 5 + i;
            const std::string path = name + "file" + std::to_string(i) + ".dat";
            const std::string contents =
                sample_text(static_cast<size_t>(100 + 997 * n), static_cast<char>('a' + i));
            const uint16_t mode = n % 3 == 0 ? 0100755 : 0100644;
            const tm_unz date = unz_date_of(2014 + n % 2, n % 12, 1 + n % 28, 10, 20, n % 60);
            files.push_back({add_row(path, INS_PAYLOAD_ZIP, contents), path, contents, mode, date});
        }
    }
    // Versions 0 and 1 of a file hold other bytes, more of them, so that they would take longer to write
    // than version 2, the last, the one of the row, if another worker had them. They are queued one after
    // the other.
    auto version = [](const expected_file& file, int v)
    {
        return entry_for(file.row, v == 2 ? file.contents : sample_text(100000, static_cast<char>('A' + v)),
                         file.mode, file.date);
    };
    std::vector<ins_decoded_file*> queued;
    for (size_t i = 0; i < files.size(); ++i)
        for (int v = 0; v < 3; ++v)
        {
            // The last folder comes as an archive of its five files, three times.
            if (i >= files.size() - 5)
            {
                if (i == files.size() - 5)
                {
                    std::vector<one_decoded_file> entries;
                    for (size_t j = i; j < files.size(); ++j)
                        entries.push_back(version(files[j], v));
                    queued.push_back(decoded_of(std::move(entries)));
                }
                continue;
            }
            queued.push_back(decoded_of({version(files[i], v)}));
        }

    ins_writer_lanes lanes(run.settings.writer_threads, 4);
    UTL_atomic_fifo<ins_file_result*> out(4);
    {
        ins_hd_writer stage(run, lanes, &out);
        stage.start();
        result_collector collector(out, queued.size());
        for (ins_decoded_file* decoded : queued)
            ASSERT_TRUE(lanes.write(decoded, -1));
        std::vector<std::unique_ptr<ins_file_result>>& results = collector.results();
        ASSERT_EQ(results.size(), queued.size());
        for (const std::unique_ptr<ins_file_result>& result : results)
            for (const one_file_result& one : result->results)
                EXPECT_EQ(one.err.code, 0) << error_str(one.err.code) << " " << one.err.subject;
    }

    for (const expected_file& file : files)
    {
        EXPECT_EQ(test_read_file(dest + file.path), file.contents) << file.path;
        struct stat info;
        ASSERT_EQ(stat((dest + file.path).c_str(), &info), 0) << file.path;
        EXPECT_EQ(info.st_mode & 0777, file.mode & 0755u) << file.path;
        EXPECT_EQ(info.st_mtime,
                  local_instant(static_cast<int>(file.date.tm_year), static_cast<int>(file.date.tm_mon),
                                static_cast<int>(file.date.tm_mday), 10, 20,
                                static_cast<int>(file.date.tm_sec)))
            << file.path;
        EXPECT_EQ(installed(file.row), 1) << file.path;
    }
    for (int folder = 0; folder < 24; ++folder)
        EXPECT_EQ(folder_names(dest + "f" + std::to_string(folder)),
                  (std::vector<std::string>{"file0.dat", "file1.dat", "file2.dat", "file3.dat", "file4.dat"}))
            << "no temporary file is left in folder " << folder;
}

// While the workers write, the file system is synced at every step of written bytes, and a run that writes
// less than one step never starts the syncing thread; every file arrives whole either way.
TEST_F(writer, SyncsTheFileSystemAtEveryStepOfWrittenBytes)
{
    const struct
    {
        int files;
        size_t bytes_each;
        uint64_t syncs_min;
        uint64_t syncs_max;
    } cases[] = {
        {24, 3 * 1000 * 1000, 1, 4}, // 72 MB: four steps, taken by one to four syncs
        {8, 100 * 1000, 0, 0},       // 0.8 MB: no step
    };
    for (const auto& c : cases)
    {
        sim_info.clear();
        std::vector<std::pair<int32_t, std::string>> rows;
        std::vector<ins_decoded_file*> queued;
        for (int i = 0; i < c.files; ++i)
        {
            const std::string path = "steps" + std::to_string(c.files) + "-" + std::to_string(i) + ".bin";
            const std::string contents = sample_text(c.bytes_each, static_cast<char>('a' + i % 26));
            rows.emplace_back(add_row(path, INS_PAYLOAD_ZIP, contents), path);
            queued.push_back(decoded_of({entry_for(rows.back().first, contents, 0100644)}));
        }
        ins_run run(ins_run_settings_from_globals(m_dest));
        ins_writer_lanes lanes(4, 4);
        UTL_atomic_fifo<ins_file_result*> out(4);
        uint64_t syncs = 0;
        {
            ins_hd_writer stage(run, lanes, &out);
            stage.start();
            result_collector collector(out, queued.size());
            for (ins_decoded_file* decoded : queued)
                ASSERT_TRUE(lanes.write(decoded, -1));
            ASSERT_EQ(collector.results().size(), queued.size());
            // A step's sync may still be on its way when the last file is written.
            if (c.syncs_min > 0)
            {
                EXPECT_TRUE(test_eventually([&] { return stage.step_syncs() >= c.syncs_min; }, 20000));
            }
            stage.send_halt();
            stage.join_workers();
            syncs = stage.step_syncs();
        }
        EXPECT_GE(syncs, c.syncs_min) << c.files;
        EXPECT_LE(syncs, c.syncs_max) << c.files;
        for (int i = 0; i < c.files; ++i)
        {
            EXPECT_EQ(test_read_file(dest + rows[static_cast<size_t>(i)].second),
                      sample_text(c.bytes_each, static_cast<char>('a' + i % 26)))
                << rows[static_cast<size_t>(i)].second;
            EXPECT_EQ(installed(rows[static_cast<size_t>(i)].first), 1);
        }
    }
}

// The lane of a decoded file is that of the folder of its first row, whatever the folder's letter case.
TEST_F(writer, EverySpellingOfAFolderGoesToOneLane)
{
    const char* const groups[][3] = {
        {"Data/a.txt", "data/b.txt", "DATA/c.txt"},
        {"Data/Sub/a", "data/sub/B", "DATA/SUB/c"},
        {"top.txt", "Other.txt", "readme"},
    };
    ins_writer_lanes lanes(7, 4);
    for (const auto& group : groups)
    {
        std::set<size_t> used;
        for (const char* path : group)
        {
            ins_decoded_file decoded;
            decoded.rows = {add_row(path, INS_PAYLOAD_ZIP, path),
                            add_row("elsewhere/x", INS_PAYLOAD_ZIP, "x")};
            used.insert(lanes.lane_of(decoded));
        }
        EXPECT_EQ(used.size(), 1u) << group[0];
    }
    EXPECT_EQ(lanes.lane_of(ins_decoded_file()), 0u) << "a request without rows";

    std::set<size_t> used;
    for (int folder = 0; folder < 40; ++folder)
    {
        ins_decoded_file decoded;
        decoded.rows = {add_row("folder" + std::to_string(folder) + "/x", INS_PAYLOAD_ZIP, "x")};
        used.insert(lanes.lane_of(decoded));
    }
    EXPECT_GT(used.size(), 3u) << "folders spread over the lanes";
}

// A worker lists each folder once in a run and then keeps its record of the folder up to date with the
// files it makes itself: later files of the folder, in any letter case, find the file of that name.
TEST_F(writer, EachFolderIsListedOnceAndKeptUpToDate)
{
    const int saved = case_sensitive;
    case_sensitive = 1;
    ASSERT_EQ(mkdir((dest + "Data").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(dest + "Data/Old.txt", "old"));
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i)
        paths.push_back("data/new" + std::to_string(i));
    paths.push_back("DATA/NEW3");    // made earlier in this run as "new3": replaces it
    paths.push_back("data/old.txt"); // there before the run as "Old.txt": replaces it
    paths.push_back("top.txt");

    ins_run run(ins_run_settings_from_globals(m_dest));
    UTL_atomic_fifo<ins_decoded_file*> in(64);
    UTL_atomic_fifo<ins_file_result*> out(64);
    uint64_t listings = 0;
    {
        ins_hd_writer stage(run, &in, &out);
        stage.start();
        for (const std::string& path : paths)
        {
            ASSERT_TRUE(
                in.write(decoded_of({entry_for(add_row(path, INS_PAYLOAD_ZIP, path), path, 0100644)}), -1));
            const std::unique_ptr<ins_file_result> result(take(out));
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->results[0].err.code, 0) << path;
        }
        listings = stage.folder_listings();
    }
    case_sensitive = saved;

    EXPECT_EQ(listings, 2u) << "the installation folder, to find Data, and Data itself";
    std::vector<std::string> expected = {"Old.txt"};
    for (int i = 0; i < 10; ++i)
        expected.push_back("new" + std::to_string(i));
    EXPECT_EQ(folder_names(dest + "Data"), expected);
    EXPECT_EQ(test_read_file(dest + "Data/new3"), "DATA/NEW3");
    EXPECT_EQ(test_read_file(dest + "Data/Old.txt"), "data/old.txt");
    EXPECT_EQ(folder_names(dest), (std::vector<std::string>{"Data", "top.txt"}));
}

// One worker going round more folders than it keeps open: each folder is opened again when its turn
// comes back, every file lands, and no descriptor outlives the stage.
TEST_F(writer, FoldersBeyondTheOpenLimitAreOpenedAgainAndNoneLeaks)
{
    const size_t folders = 2 * INS_WRITER_OPEN_FOLDERS + 3;
    std::vector<std::pair<int32_t, std::string>> rows;
    for (size_t round = 0; round < 2; ++round)
        for (size_t folder = 0; folder < folders; ++folder)
        {
            const std::string name = "d" + std::to_string(folder) + "/";
            if (round == 0)
            {
                ASSERT_EQ(mkdir((dest + name).c_str(), 0755), 0);
            }
            const std::string path = name + "r" + std::to_string(round);
            rows.emplace_back(add_row(path, INS_PAYLOAD_ZIP, path), path);
        }
    const size_t before = open_descriptors();
    {
        ins_run run(ins_run_settings_from_globals(m_dest));
        UTL_atomic_fifo<ins_decoded_file*> in(4);
        UTL_atomic_fifo<ins_file_result*> out(4);
        ins_hd_writer stage(run, &in, &out);
        stage.start();
        result_collector collector(out, rows.size());
        for (const auto& [row, path] : rows)
            ASSERT_TRUE(in.write(decoded_of({entry_for(row, path, 0100644)}), -1));
        for (const std::unique_ptr<ins_file_result>& result : collector.results())
            EXPECT_EQ(result->results[0].err.code, 0) << result->err.subject;
    }
    EXPECT_EQ(open_descriptors(), before);
    for (const auto& [row, path] : rows)
        EXPECT_EQ(test_read_file(dest + path), path);
}

// Halted while its lanes still hold files, the stage works off every decoded file queued before the halt:
// each is answered and written, and the unpacked bytes they held are all given back.
TEST_F(writer, HaltedMidwayItAnswersAndWritesEveryQueuedFile)
{
    g_ins_timing.writer_threads = 3;
    ins_run run(ins_run_settings_from_globals(m_dest));
    ins_writer_lanes lanes(run.settings.writer_threads, 64);
    UTL_atomic_fifo<ins_file_result*> out(128);
    std::vector<std::string> paths;
    for (int i = 0; i < 90; ++i)
    {
        const std::string folder = "g" + std::to_string(i % 9) + "/";
        if (i < 9)
        {
            ASSERT_EQ(mkdir((dest + folder).c_str(), 0755), 0);
        }
        paths.push_back(folder + "file" + std::to_string(i));
    }
    {
        ins_hd_writer stage(run, lanes, &out);
        for (const std::string& path : paths)
        {
            const std::string contents = sample_text(5000, path.back());
            run.unpacked_budget.acquire(contents.size(), nullptr); // as the decompressor does
            ASSERT_TRUE(lanes.write(
                decoded_of({entry_for(add_row(path, INS_PAYLOAD_ZIP, contents), contents, 0100644)}), 0));
        }
        stage.start();
        stage.send_halt();
        stage.join_workers();
    }
    size_t answered = 0;
    ins_file_result* result = nullptr;
    while (out.read(result, 0))
    {
        const std::unique_ptr<ins_file_result> owned(result);
        ++answered;
        EXPECT_EQ(result->results.size(), 1u);
        EXPECT_EQ(result->results[0].err.code, 0);
    }
    EXPECT_EQ(answered, paths.size());
    EXPECT_EQ(run.unpacked_budget.held(), 0u);
    for (const std::string& path : paths)
        EXPECT_EQ(test_read_file(dest + path), sample_text(5000, path.back())) << path;
}

} // namespace
