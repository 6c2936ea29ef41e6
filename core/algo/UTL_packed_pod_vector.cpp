/*
 * Checks packed_pod_vector<test_struct> against a plain std::vector that receives the same
 * operations, comparing records byte for byte. Both containers are shared by 1000 random rounds of
 * appends and front removals, and the run-length columns are validated after each change. The
 * sorted pass then clears both and compares lower_bound over key-ordered records. Finally the
 * storage of what remains is printed.
 */
#include "core/algo/UTL_packed_pod_vector.h"

#include "core/types/hl_math.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using packed = packed_pod_vector<test_struct>;

static void check(bool ok, const char* condition, int line)
{
    rel_assert_check(ok, condition, "UTL_test_packed_pod_vector", "core/algo/UTL_packed_pod_vector", line);
}

static float random_float(float scale)
{
    // rand() never exceeds INT_MAX, so the result lies in [0, scale).
    return static_cast<float>(rand() * (1.0 / 2147483648.0) * scale);
}

static test_struct random_record()
{
    test_struct t;
    t.key = random_float(10.0f);
    t.a = int_rand(0, 10);
    for (char& letter : t.letters)
        letter = static_cast<char>(int_rand(65, 90));
    t.b = int_rand(0, 10);
    return t;
}

static void check_records(const std::vector<test_struct>& dumb, const packed& smart)
{
    check(dumb.size() == smart.size(), "dumb.size() == smart.size()", __LINE__);
    for (size_t i = 0; i < dumb.size(); ++i)
    {
        const test_struct c1 = dumb[i];
        const test_struct c2 = smart[i];
        check(memcmp(&c1, &c2, sizeof(c1)) == 0, "memcmp(&c1,&c2,sizeof(c1)) == 0", __LINE__);
    }
}

static void random_pass(std::vector<test_struct>& dumb, packed& smart)
{
    const int count = int_rand(100, 200);
    for (int n = 0; n < count; ++n)
    {
        const test_struct t = random_record();
        dumb.push_back(t);
        smart.push_back(t);
        smart.validate();
    }
    check_records(dumb, smart);
    // Removal is capped at the current size. The containers persist across passes, so removals
    // also cut into records left by earlier rounds.
    const size_t k = std::min(static_cast<size_t>(int_rand(100, 200)), dumb.size());
    dumb.erase(dumb.begin(), dumb.begin() + k);
    smart.pop_front_n(k);
    smart.validate();
    check_records(dumb, smart);
}

static void sorted_pass(std::vector<test_struct>& dumb, packed& smart)
{
    dumb.clear();
    smart.clear();
    for (int n = 0; n < 50; ++n)
        dumb.push_back(random_record());
    std::sort(dumb.begin(), dumb.end());
    for (const test_struct& t : dumb)
    {
        smart.push_back(t);
        smart.validate();
    }
    for (size_t i = 0; i < dumb.size(); ++i)
    {
        const test_struct t1 = dumb[i];
        const test_struct t2 = smart[i];
        check(memcmp(&t1, &t2, sizeof(t1)) == 0, "memcmp(&t1,&t2, sizeof(t1)) == 0", __LINE__);
    }
    for (int n = 0; n < 200; ++n)
    {
        test_struct probe{};
        // Probe keys span [-1, 10) while record keys span [0, 10), so some probes fall below every
        // key and must yield position 0.
        probe.key = static_cast<float>(rand() * (1.0 / 2147483648.0) * 11.0 - 1.0);
        // test_struct orders by key alone, so this search over whole records answers the same
        // question as the search over the key column.
        const size_t i1 = std::lower_bound(dumb.begin(), dumb.end(), probe) - dumb.begin();
        const size_t i2 = smart.lower_bound(probe.key);
        check(i1 == i2, "i1 == i2", __LINE__);
    }
}

static void print_memory(const packed& smart)
{
    // Each run is costed as one pair of unsigned longs, and each column object by its own size.
    const size_t entry_size = sizeof(std::pair<unsigned long, unsigned long>);
    size_t used = smart.keys().size() * sizeof(float);
    size_t allocated = smart.keys().capacity() * sizeof(float);
    double ratios = 0;
    for (size_t k = 0; k + 1 < packed::word_count; ++k)
    {
        const packed::column& c = smart.words(k);
        used += c.run_count() * entry_size + c.stored_count() * sizeof(int) + sizeof(c);
        allocated += c.run_capacity() * entry_size + c.stored_capacity() * sizeof(int) + sizeof(c);
        // A column's ratio is its stored count over its element count, an empty column counting 1;
        // the loop covers all word_count - 1 columns.
        ratios += c.size() == 0 ? 1.0 : static_cast<double>(c.stored_count()) / static_cast<double>(c.size());
    }
    printf("Alloc: %zd Used %zd effic: %f\n", allocated, used, 0.25 * ratios);
}

void UTL_test_packed_pod_vector()
{
    std::vector<test_struct> dumb;
    packed smart;
    for (int pass = 0; pass < 1000; ++pass)
        random_pass(dumb, smart);
    sorted_pass(dumb, smart);
    print_memory(smart);
}
