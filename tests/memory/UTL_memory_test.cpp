// labels: unit tsan
#include "core/memory/UTL_memory.h"

#include "core/files/UTL_cmdline.h"
#include "core/files/UTL_translate.h"
#include "core/types/UTL_settings.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_init.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace
{
// Allocations made through the seam fail while this count is above zero.
std::atomic<int> s_failures_left{0};
// Counts every call through the seam, failed or not, so a test can see that a retry happened.
std::atomic<int> s_calls{0};

// fetch_sub returns the count before the decrement. With s_failures_left at 2, the first two calls
// see 2 and 1 and fail, and the third sees 0 and reaches malloc. After that the count goes
// negative, which still means succeed, until SetUp sets it to 0.
void* failing_malloc(size_t size)
{
    s_calls.fetch_add(1);
    if (s_failures_left.fetch_sub(1) > 0)
        return nullptr;
    return malloc(size);
}

class MemoryReserve : public testing::Test
{
protected:
    // Resets the command line and settings and re-creates the reserve before each test, so a test
    // that used up the reserve does not affect the next one.
    void SetUp() override
    {
        cmdline = UTL_cmdline();
        UTL_settings_reset();
        s_failures_left = 0;
        s_calls = 0;
        UTL_memory_set_malloc_for_test(failing_malloc);
        // The recorder may be called from several threads at once, hence the lock around the
        // shared vector.
        MACIBM_alert_set_recorder(
            [this](const alert_record& r)
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_alerts.push_back(r);
            });
        // Also installs mem_retry_cpp as the new handler, as InstallsTheNewHandler checks.
        UTL_init_reserve_fund();
        ASSERT_TRUE(UTL_reserve_fund_held());
    }

    void TearDown() override
    {
        MACIBM_alert_set_recorder(nullptr);
        UTL_memory_set_malloc_for_test(nullptr);
        // Without this, the handler installed by UTL_init_reserve_fund would stay in place after
        // the fixture.
        std::set_new_handler(nullptr);
    }

    std::mutex m_lock;
    std::vector<alert_record> m_alerts;
};

// In a death-test child: the fatal alert's lines go to standard error, where the parent matches them.
void record_alerts_to_stderr()
{
    MACIBM_alert_set_recorder(
        [](const alert_record& r)
        {
            fprintf(stderr, "alert mode %d: %s / %s / %s / %s at %s\n", static_cast<int>(r.mode),
                    r.line1.c_str(), r.line2.c_str(), r.line3.c_str(), r.line4.c_str(), r.source.c_str());
            fflush(stderr);
        });
}

TEST_F(MemoryReserve, InstallsTheNewHandler)
{
    EXPECT_EQ(std::get_new_handler(), &mem_retry_cpp);
}

TEST_F(MemoryReserve, FirstFailureReleasesTheReserveAndRetriesWithoutAlert)
{
    s_failures_left = 1;
    // The first failure releases the reserve and retries once, so s_calls counts the failed call
    // plus the retry, giving 2.
    void* block = malloc_retry(64);
    ASSERT_NE(block, nullptr);
    memset(block, 0xAB, 64);
    free(block);

    EXPECT_EQ(s_calls.load(), 2);
    EXPECT_FALSE(UTL_reserve_fund_held());
    EXPECT_EQ(UTL_are_we_mem_panicked(), 1);
    EXPECT_TRUE(m_alerts.empty());
}

TEST_F(MemoryReserve, SucceedingAllocationKeepsTheReserve)
{
    void* block = malloc_retry(16);
    ASSERT_NE(block, nullptr);
    free(block);
    EXPECT_EQ(s_calls.load(), 1);
    EXPECT_TRUE(UTL_reserve_fund_held());
}

TEST_F(MemoryReserve, FailureAfterTheReserveIsGoneIsFatalAtOnce)
{
    // The child releases the reserve first, so a single failure is fatal at once. The address line
    // takes its host from the _lookup_host setting made just before. exit(3) is reached only if
    // malloc_retry returned, which the exit-status match rejects.
    EXPECT_EXIT(
        {
            record_alerts_to_stderr();
            UTL_set_setting_text("_lookup_host", "127.0.0.1:18080");
            mem_retry_cpp(); // the reserve is gone from here on
            s_failures_left = 1;
            malloc_retry(32);
            fprintf(stderr, "malloc_retry returned\n");
            exit(3);
        },
        testing::ExitedWithCode(ALERT_FATAL_EXIT_STATUS),
        "alert mode 2: Nimbrel is totally out of memory\\. / Next time, turn down your rendering settings or "
        "remove add-ons to avoid this problem\\. / If you cannot restart Nimbrel you may have to delete your "
        "preferences, in the Output folder\\. / http://127\\.0\\.0\\.1:18080/_lookup_10_/no_mem\\.html at "
        "source_code/core/memory/UTL_memory");
}

TEST_F(MemoryReserve, FailureOfTheRetryIsFatal)
{
    // Two failures: the first frees the reserve, the retry fails as well, and the fatal alert
    // follows within the same call. With no _lookup_host set, the address uses the default host.
    EXPECT_EXIT(
        {
            record_alerts_to_stderr();
            s_failures_left = 2;
            malloc_retry(32);
            exit(3);
        },
        testing::ExitedWithCode(ALERT_FATAL_EXIT_STATUS),
        "alert mode 2: Nimbrel is totally out of memory\\..*lookup\\.nimbrel\\.example/");
}

TEST_F(MemoryReserve, NewHandlerReleasesOnceThenThrows)
{
    // With the reserve held, the handler releases it and returns so that operator new can retry;
    // with the reserve gone, it throws std::bad_alloc.
    EXPECT_NO_THROW(mem_retry_cpp());
    EXPECT_FALSE(UTL_reserve_fund_held());
    EXPECT_EQ(UTL_are_we_mem_panicked(), 1);
    EXPECT_THROW(mem_retry_cpp(), std::bad_alloc);
}

// Threads that fail at the same moment free the reserve exactly once; the others see it gone.
TEST_F(MemoryReserve, RacingFailuresFreeTheReserveOnce)
{
    // Each of the five rounds re-creates the reserve and lets eight threads call the handler at
    // once: one finds the reserve and survives, and the other seven throw.
    for (int round = 0; round < 5; ++round)
    {
        UTL_init_reserve_fund();
        std::atomic<int> survived{0};
        std::atomic<int> thrown{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back(
                [&]
                {
                    try
                    {
                        mem_retry_cpp();
                        survived.fetch_add(1);
                    }
                    catch (const std::bad_alloc&)
                    {
                        thrown.fetch_add(1);
                    }
                });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(survived.load(), 1);
        EXPECT_EQ(thrown.load(), 7);
    }
}

// The sanitizers' allocators refuse a huge request themselves instead of failing it: gcc says so with
// __SANITIZE_*__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NIM_TEST_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NIM_TEST_SANITIZED_ALLOCATOR 1
#endif
#endif

#if !defined(NIM_TEST_SANITIZED_ALLOCATOR)
// A real operator new failure goes through the handler: the reserve is given back, and an allocation
// that still cannot be served throws.
TEST_F(MemoryReserve, OperatorNewUsesTheReserveBeforeThrowing)
{
    // volatile keeps the size unknown at compile time. Half the address space cannot be served, so
    // operator new calls the handler, which gives the reserve back and throws once the retry still
    // fails.
    volatile size_t huge = SIZE_MAX / 2;
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
    EXPECT_FALSE(UTL_reserve_fund_held());
}
#endif

TEST_F(MemoryReserve, MallocCanFailReportsNullAndSetsTheFlag)
{
    s_failures_left = 1;
    // A failing malloc_can_fail returns null and sets the panic flag, without touching the reserve
    // or raising an alert. Once s_failures_left is used up, the next call succeeds.
    EXPECT_EQ(malloc_can_fail(8), nullptr);
    EXPECT_EQ(UTL_are_we_mem_panicked(), 1);
    EXPECT_TRUE(UTL_reserve_fund_held());
    EXPECT_TRUE(m_alerts.empty());
    void* block = malloc_can_fail(8);
    EXPECT_NE(block, nullptr);
    free(block);
}

TEST_F(MemoryReserve, LowMemoryWarningIsTranslatedExceptTheAddress)
{
    // Loads a single translation entry, so only line2 is translated and the other lines stay in
    // English. Clearing the table afterwards keeps later tests untranslated.
    UTL_translate_begin_load(1);
    UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, "Scenery loading is now disabled.",
                            "Das Laden der Szenerie ist jetzt abgeschaltet.", nullptr);
    UTL_translate_finish_load();
    UTL_partial_mem_fail_msg();
    UTL_translate_clear();

    ASSERT_EQ(m_alerts.size(), 1u);
    const alert_record& a = m_alerts[0];
    EXPECT_EQ(a.mode, alert_mode_warning);
    EXPECT_EQ(a.line1, "Nimbrel is running very low on memory.");
    EXPECT_EQ(a.line2, "Das Laden der Szenerie ist jetzt abgeschaltet.");
    EXPECT_EQ(a.line3, "Please turn down your settings and restart the sim as soon as possible.");
    EXPECT_EQ(a.line4, "http://lookup.nimbrel.example/_lookup_10_/lo_mem.html");
    EXPECT_EQ(a.source, "source_code/core/memory/UTL_memory");
}

TEST(MemoryUnits, PicksTheUnitAboveOnePointFour)
{
    // Each row brackets a unit change by one byte. 1433 bytes stay B, while 1434 becomes 1 K
    // because 1434 / 1024 rounds down to 1. 1468006 / 1024 = 1433.6, giving 1433 K. Between M and
    // G the change comes only after 15032385536, which is 14336 M, so 2147483648 still reads as
    // 2048 M.
    const struct
    {
        unsigned long long bytes;
        unsigned long long number;
        char suffix;
    } cases[] = {
        {0, 0, 'B'},
        {1433, 1433, 'B'},
        {1434, 1, 'K'},
        {1468006, 1433, 'K'},
        {1468007, 1, 'M'},
        {2147483648ULL, 2048, 'M'},
        {15032385536ULL, 14336, 'M'},
        {15032385537ULL, 14, 'G'},
        {1ULL << 40, 1024, 'G'},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(mem_to_suffix(c.bytes), c.suffix);
        EXPECT_EQ(mem_to_number(c.bytes), c.number);
    }
}

TEST(LazyMempool, HandsOutRoundedPiecesAndAbandonsTheRestOfABlock)
{
    UTL_lazy_mempool pool(64);
    char* first = static_cast<char*>(pool.allocate(5));
    // Requests are rounded up to multiples of 8, so 5 becomes 8 and the piece is 8-byte aligned.
    EXPECT_EQ(pool.used(), 8);
    EXPECT_EQ(pool.ready(), 48);
    EXPECT_EQ(pool.allocated(), 64);
    EXPECT_EQ(pool.wasted(), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 8, 0u);

    char* second = static_cast<char*>(pool.allocate(16));
    EXPECT_EQ(second, first + 8);
    EXPECT_EQ(pool.ready(), 32);

    // 49 rounds up to 56, more than the 32 still ready. Those 32 bytes count as wasted, and a
    // second 64-byte block raises allocated to 128.
    char* third = static_cast<char*>(pool.allocate(49));
    EXPECT_EQ(pool.used(), 8 + 16 + 56);
    EXPECT_EQ(pool.wasted(), 32);
    EXPECT_EQ(pool.allocated(), 128);
    EXPECT_EQ(pool.ready(), 0);
    // A fresh piece comes zero-filled.
    for (int i = 0; i < 56; ++i)
        EXPECT_EQ(third[i], 0) << i;
    memset(third, 0xFF, 56); // a piece is fully writable (ASan checks the bounds)
}

TEST(LazyMempool, DumpWritesItsFiguresIntoTheLog)
{
    const test_temp_dir folder("pooldump");
    const std::string path = folder + "log.txt";
    xer.open(path);
    UTL_lazy_mempool pool(64);
    pool.allocate(5);
    // Writes the four figures, in this order, to the log that xer has open.
    pool.dump();
    xer.close();
    EXPECT_EQ(test_read_file(path), "Total memory allocated: 64\nTotal used allocated: 8\n"
                                    "Total wasted memory: 0\nTotal ready memory: 48\n");
}

TEST(BlockAlloc, DetachHandsTheBlockOver)
{
    void* raw = malloc(32);
    void* detached = nullptr;
    {
        UTL_block_alloc holder(raw, 32);
        // detach hands the block out once and leaves the holder empty, so its destructor frees
        // nothing and a second detach returns null.
        detached = holder.detach();
        EXPECT_EQ(holder.detach(), nullptr);
    }
    EXPECT_EQ(detached, raw);
    free(detached); // still ours: a holder that freed it would make this a double free under ASan
    UTL_block_alloc owner(malloc(16), 16); // freed by the holder, or ASan reports a leak
}

// The only memory dumps of this program: the first of a run empties MemoryLog.txt, later ones append.
TEST(MemoryDump, FirstDumpEmptiesTheFileAndLaterDumpsKeepIt)
{
    const test_temp_dir folder("memdump");
    const std::string log_path = folder + "log.txt";
    // MemoryLog.txt is written in app_path, so pointing app_path at the temporary folder keeps the
    // dump there.
    app_path = folder;
    test_write_file(folder + "MemoryLog.txt", "from an earlier run");
    xer.open(log_path);

    // The file's previous contents stand for an earlier run, and this first dump of the run must
    // clear them.
    dump_mem_stats("the test");
    EXPECT_EQ(test_read_file(folder + "MemoryLog.txt"), "");
    test_write_file(folder + "MemoryLog.txt", "kept");
    DumpMemCmd();
    EXPECT_EQ(test_read_file(folder + "MemoryLog.txt"), "kept");
    dump_mem_stats(nullptr);

    xer.close();
    app_path.clear();
    // Each dump writes this notice to the log, followed by its cause. DumpMemCmd gives "Remote
    // command (from plugin)", and a null cause leaves nothing before the period.
    const std::string notice =
        "I am dumping information about memory to MemoryLog.txt.  This memory dump was generated by: ";
    EXPECT_EQ(test_read_file(log_path),
              notice + "the test.\n" + notice + "Remote command (from plugin).\n" + notice + ".\n");
}
} // namespace
