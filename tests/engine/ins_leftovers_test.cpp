// labels: unit
// The sweep of what stopped runs leave in an installed copy: it removes a temporary only once no run holds
// it, whatever the process number in its name says, since a run in another process-number namespace (a
// container, another machine on the same file system) writes numbers that mean nothing here.
#include "core/engine/ins_leftovers.h"

#include "core/files/FILE_fd.h"
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> all_names(const std::string& folder)
{
    std::vector<std::string> names;
    test_folder_names(folder, names, true);
    return names;
}

// A copy with one folder of leftovers: the sweep is asked about "data/".
class LeftoverSweep : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::string(m_copy) + "data/";
        ASSERT_EQ(mkdir(m_folder.c_str(), 0755), 0);
        m_ended = std::to_string(test_ended_process_id());
    }

    size_t sweep() { return ins_remove_leftovers(m_copy, "data/"); }

    const test_temp_dir m_copy{"leftovers"};
    std::string m_folder;
    std::string m_ended; // the process number of a run that no process here has
};

} // namespace

// A run of another namespace writes big.bin through the real replacement; the name its temporary has there
// carries a number that no process here has (a second name of the same file stands for it here). The
// sweep keeps that file while the run holds it and removes it once the run has ended, beside the
// temporaries of runs that ended before.
TEST_F(LeftoverSweep, KeepsATemporaryWhileARunHoldsItWhateverItsNumber)
{
    const std::string foreign = ".big.bin.tmp-" + m_ended + "-0";
    const std::string ended_file = ".old.bin.tmp-" + m_ended + "-1";
    const std::string ended_link = ".link.tmp-" + m_ended + "-2";
    ASSERT_TRUE(test_write_file(m_folder + ended_file, "half"));
    ASSERT_EQ(symlink("old.bin", (m_folder + ended_link).c_str()), 0);
    {
        FILE_replacement run(AT_FDCWD, m_folder + "big.bin");
        ASSERT_EQ(run.create_file(0644), 0);
        ASSERT_EQ(FILE_write_all(run.fd(), "part", 4), 0);
        std::vector<std::string> names = all_names(m_folder);
        ASSERT_EQ(names.size(), 3u);
        const std::string own = names[0]; // ".big.bin.tmp-<this process>-<n>" sorts first
        ASSERT_EQ(own.rfind(".big.bin.tmp-", 0), 0u) << own;
        ASSERT_EQ(link((m_folder + own).c_str(), (m_folder + foreign).c_str()), 0);

        EXPECT_EQ(sweep(), 2u);
        std::vector<std::string> kept = {foreign, own};
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(all_names(m_folder), kept);
        EXPECT_EQ(test_read_file(m_folder + foreign), "part");
        EXPECT_EQ(run.commit(0), 0) << "the run goes on as if nothing happened";
    }
    EXPECT_EQ(sweep(), 1u) << "the run that held it has ended";
    EXPECT_EQ(all_names(m_folder), std::vector<std::string>{"big.bin"});
}

// What the sweep keeps without a holder's lock: a file whose number names a process that runs here (a run
// of an earlier build took no lock), and anything that is not a regular file or a link, which is never
// opened (a pipe's open could wait for ever). A lock of any process keeps a file too.
TEST_F(LeftoverSweep, KeepsWhatALockOrALiveNumberHoldsAndNeverOpensAPipe)
{
    const std::string own = ".mine.tmp-" + std::to_string(getpid()) + "-7";
    const std::string locked = ".locked.tmp-" + m_ended + "-3";
    const std::string pipe = ".pipe.tmp-" + m_ended + "-4";
    const std::string ended = ".ended.tmp-" + m_ended + "-5";
    for (const std::string& name : {own, locked, ended})
        ASSERT_TRUE(test_write_file(m_folder + name, "x"));
    ASSERT_EQ(mkfifo((m_folder + pipe).c_str(), 0600), 0);
    FILE_fd holder(open((m_folder + locked).c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(FILE_hold_temporary(AT_FDCWD, m_folder + locked, holder.get()));

    EXPECT_EQ(sweep(), 1u);
    EXPECT_EQ(all_names(m_folder), (std::vector<std::string>{locked, own, pipe}));
    holder.reset();
    EXPECT_EQ(sweep(), 1u);
    EXPECT_EQ(all_names(m_folder), (std::vector<std::string>{own, pipe}));
}
