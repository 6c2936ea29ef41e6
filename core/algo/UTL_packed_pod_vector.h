#pragma once

#include "core/algo/UTL_sparse_vector.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// A sequence of small plain records stored column by column: word 0 of every record (a float sort key)
// in a plain vector that can be binary-searched, every further 32-bit word in its own run-length column,
// so that fields which repeat from record to record cost almost nothing. All columns always hold the
// same number of elements. Not thread-safe; the owner serialises every call.
template <class Record> class packed_pod_vector
{
    static_assert(std::is_trivially_copyable<Record>::value, "records are copied byte for byte");
    static_assert(sizeof(Record) % 4 == 0 && sizeof(Record) >= 8, "records are two or more 32-bit words");

public:
    static constexpr size_t word_count = sizeof(Record) / 4;
    using column = sparse_vector<unsigned long, int>;

    void push_back(const Record& record);

    // The record at position i, byte for byte as appended; the key column is read range-checked
    // (std::out_of_range beyond size()).
    Record operator[](size_t i) const { return at(i); }
    Record at(size_t i) const;

    // Removes the first n records (n <= size()).
    void pop_front_n(size_t n);

    size_t size() const { return keys_.size(); }

    // The position of the first record whose key is not less than `key`; valid when the records were
    // appended in key order.
    size_t lower_bound(float key) const
    {
        return static_cast<size_t>(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
    }

    // validate(false) on each run-length column (an assertion alert ends the program on a broken one).
    void validate() const;

    // Empties the key column and releases every run-length column.
    void clear();

    const std::vector<float>& keys() const { return keys_; }
    const column& words(size_t k) const { return columns_[k]; }

private:
    std::vector<float> keys_;
    std::array<column, word_count - 1> columns_;
};

template <class Record> void packed_pod_vector<Record>::push_back(const Record& record)
{
    uint32_t words[word_count];
    std::memcpy(words, &record, sizeof(Record));
    float key;
    std::memcpy(&key, &words[0], sizeof key);
    keys_.push_back(key);
    for (size_t k = 1; k < word_count; ++k)
        columns_[k - 1].push_back(static_cast<int>(words[k]));
}

template <class Record> Record packed_pod_vector<Record>::at(size_t i) const
{
    uint32_t words[word_count];
    const float key = keys_.at(i);
    std::memcpy(&words[0], &key, sizeof key);
    for (size_t k = 1; k < word_count; ++k)
        words[k] = static_cast<uint32_t>(columns_[k - 1].at(i));
    Record record;
    std::memcpy(&record, words, sizeof(Record));
    return record;
}

template <class Record> void packed_pod_vector<Record>::pop_front_n(size_t n)
{
    keys_.erase(keys_.begin(), keys_.begin() + n);
    for (column& c : columns_)
        c.pop_front_n(n);
}

template <class Record> void packed_pod_vector<Record>::validate() const
{
    for (const column& c : columns_)
        c.validate(false);
}

template <class Record> void packed_pod_vector<Record>::clear()
{
    keys_.clear();
    for (column& c : columns_)
        c.clear();
}

// The record of the self-test: a float key and three further words, ordered by the key alone.
struct test_struct
{
    float key;
    int a;
    char letters[4];
    int b;

    bool operator<(const test_struct& other) const { return key < other.key; }
};

// The self-test of packed_pod_vector<test_struct> against a plain std::vector under long random
// sequences of appends and front removals, and of lower_bound over records appended in key order; prints
// the storage line "Alloc: ...". A failed check raises the assertion alert (the program ends). Uses
// rand().
void UTL_test_packed_pod_vector();
