// labels: net
// The disk-space check of the destination step over a real small file system, for a release whose one large
// file is downloaded from a server on 127.0.0.1 into a file in the installation folder and unpacked beside
// it: the check counts both, so that where it says enough the install completes, and where the file would
// fit only once it says short.
#include "app/Installer-f/ins_selection_sizes.h"

#include "core/engine/ins_driver.h"
#include "core/engine/ins_folders.h"
#include "core/files/FILE_ops.h"
#include "core/files/UTL_error.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_timing.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/hl_globals.h"
#include "tests/engine/driver_fixture.h"
#include "tests/engine/ins_fixture.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace
{

// Bytes that no archive makes smaller.
std::string incompressible(size_t count)
{
    std::mt19937 generator(61);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

class PickDiskSpaceStreamed : public ins_engine_test
{
protected:
    static void SetUpTestSuite()
    {
        curl_global_init(CURL_GLOBAL_ALL);
        UTL_runloop_init();
    }
    void SetUp() override
    {
        ins_engine_test::SetUp();
        nimbrel_log_start();
        ins_timing_reset();
        server_list = UTL_server_info_list();
    }
    void TearDown() override
    {
        install_files_kill();
        UTL_runloop_drain();
        sim_info.clear();
        stg = stg_class();
        server_list = UTL_server_info_list();
        ins_timing_reset();
        nimbrel_log_stop();
        ins_engine_test::TearDown();
    }
};

// One file of 10 MB above a stream threshold of 1 MiB: while it lands, its payload file (10 MB) and the
// temporary it is unpacked into (10 MB more) are both on the disk. On 16 MiB the file fits once but not
// twice: the check says short, and the install does run out of space. On 24 MiB the check says enough, and
// the install completes.
TEST_F(PickDiskSpaceStreamed, ThePayloadFileBesideItsTargetIsCounted)
{
    const std::string contents = incompressible(10000000);
    drv_release release("streamed");
    release.add({"Data/big.bin", contents, TEST_PAYLOAD_PLAIN, 0});
    ASSERT_TRUE(release.publish());
    NginxServer nginx(release.disc_root(0));
    ASSERT_TRUE(nginx.start()) << nginx.error();
    sim_info.data_src = INS_SRC_NET;
    for (file_history_struct& file : sim_info.files)
        file.row().disc = -1;
    server_list.servers.push_back({"127.0.0.1:" + std::to_string(nginx.port()), "/", "local"});
    g_ins_timing.stream_threshold_bytes = 1 << 20;
    wizard_recalc_disk_sizes();

    const struct
    {
        const char* size;
        disk_space_verdict verdict;
        int installs;
    } cases[] = {
        {"16m", DISK_SPACE_SHORT, INS_RUN_FAILED},
        {"24m", DISK_SPACE_ENOUGH, INS_RUN_DONE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        test_small_disk disk(c.size);
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here: " << strerror(disk.error());
        const std::string dest = disk.path() + "Copy/";
        file_system_space space;
        ASSERT_EQ(get_file_system_space(dest, &space), 0);
        EXPECT_EQ(decide_disk_space(wizard_disk_space_plan(dest), space).verdict, c.verdict);

        ASSERT_EQ(make_folder(dest), 0);
        ASSERT_EQ(make_dirs(dest), 0);
        int next_feed = 0, next_done = 0;
        const int result = drv_run(dest, next_feed, -1, next_done);
        EXPECT_EQ(result, c.installs);
        std::string message;
        const err_code_t code = install_files_get_error(message, true);
        if (result == INS_RUN_DONE)
            EXPECT_TRUE(test_read_file(dest + "Data/big.bin") == contents) << "the file arrived whole";
        else
        {
            EXPECT_EQ(code, err_make(ERR_CAT_ERRNO, ENOSPC)) << message;
            install_files_kill();
        }
    }
}

} // namespace
