/*
 * Checks sparse_vector against a plain std::vector that receives the same appends and front
 * removals, comparing the size and every element after each step. Random passes reuse one
 * container across passes, so front removals cut runs of every shape. Sorted passes rebuild both
 * containers and compare lower_bound with std::lower_bound. Any mismatch raises the assertion
 * alert, and the final storage figures are printed.
 */
#include "core/algo/UTL_sparse_vector.h"

#include "core/types/hl_math.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using test_vector = sparse_vector<unsigned long, int>;

static void check(bool ok, const char* condition, int line)
{
    rel_assert_check(ok, condition, "UTL_test_sparse_vector", "core/algo/UTL_sparse_vector", line);
}

static void push_random(std::vector<int>& dumb, test_vector& smart)
{
    const int count = int_rand(100, 200);
    for (int n = 0; n < count; ++n)
    {
        const int value = int_rand(0, 10);
        dumb.push_back(value);
        smart.push_back(value);
        // Random values are unsorted, so only the run index invariants are checked, after every
        // single append.
        smart.validate(false);
    }
}

static void pop_random(std::vector<int>& dumb, test_vector& smart)
{
    // The count is capped at the current size because pop_front_n does not detect removals beyond
    // it.
    const size_t k = std::min(static_cast<size_t>(int_rand(100, 200)), dumb.size());
    dumb.erase(dumb.begin(), dumb.begin() + k);
    smart.pop_front_n(k);
    smart.validate(false);
}

static void random_pass(std::vector<int>& dumb, test_vector& smart)
{
    push_random(dumb, smart);
    check(dumb.size() == smart.size(), "dumb.size() == smart.size()", __LINE__);
    for (size_t i = 0; i < dumb.size(); ++i)
        check(dumb.at(i) == smart.at(i), "dumb.at(i) == smart.at(i)", __LINE__);
    pop_random(dumb, smart);
    check(dumb.size() == smart.size(), "dumb.size() == smart.size()", __LINE__);
    for (size_t i = 0; i < dumb.size(); ++i)
        check(dumb[i] == smart[i], "dumb[i] == smart[i]", __LINE__);
}

static void sorted_pass(std::vector<int>& dumb, test_vector& smart)
{
    dumb.clear();
    // Both start empty so that the appended values are sorted.
    smart.clear();
    const int count = int_rand(100, 200);
    for (int n = 0; n < count; ++n)
        dumb.push_back(int_rand(0, 1000));
    std::sort(dumb.begin(), dumb.end());
    for (int value : dumb)
    {
        smart.push_back(value);
        smart.validate(true);
    }
    check(dumb.size() == smart.size(), "dumb.size() == smart.size()", __LINE__);
    for (size_t i = 0; i < dumb.size(); ++i)
        check(dumb.at(i) == smart.at(i), "dumb.at(i) == smart.at(i)", __LINE__);
    for (int n = 0; n < 1000; ++n)
    {
        // Keys can fall below and above every stored value, reaching lower_bound's results of 0
        // and size().
        const int key = int_rand(-3, 1003);
        const size_t i1 = std::lower_bound(dumb.begin(), dumb.end(), key) - dumb.begin();
        const size_t i2 = smart.lower_bound(key);
        check(i1 == i2, "i1 == i2", __LINE__);
    }
}

static void print_memory(const test_vector& smart)
{
    const size_t entry_size = sizeof(std::pair<unsigned long, unsigned long>);
    const size_t used = smart.stored_count() * sizeof(int) + smart.run_count() * entry_size + sizeof(smart);
    const size_t allocated =
        smart.stored_capacity() * sizeof(int) + smart.run_capacity() * entry_size + sizeof(smart);
    // Stored values per element: 150 elements kept in 30 stored values give 0.2. An empty
    // container reports 1.0 instead of dividing by zero.
    const double efficiency =
        smart.size() == 0 ? 1.0
                          : static_cast<double>(smart.stored_count()) / static_cast<double>(smart.size());
    printf("Mem used: %zd.\nMem allocated:%zd.\nEfficiency:%f.\n", used, allocated, efficiency);
}

void UTL_test_sparse_vector()
{
    std::vector<int> dumb;
    test_vector smart;
    smart.validate(false);
    for (int pass = 0; pass < 10000; ++pass)
        random_pass(dumb, smart);
    for (int pass = 0; pass < 10; ++pass)
        sorted_pass(dumb, smart);
    print_memory(smart);
}
