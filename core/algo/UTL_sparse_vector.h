#pragma once

#include "core/algo/UTL_rel_assert.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// A sequence of small values that repeat in stretches, stored as runs. A constant run keeps one value for
// all its elements; a literal run keeps one value per element. A stretch of equal values costs one stored
// value and one index entry whatever its length; two equal neighbours never share a literal run.
//
// `index_[k]` = (logical position of run k's first element, position in `data_` of its first stored
// value). A run whose stored count is 1 is constant; otherwise its stored count equals its length.
//
// Not thread-safe; the owner serialises every call. Element access and `pop_front_n` beyond `size()`
// are caller errors that are not detected.
template <class Index, class T> struct sparse_vector_test_access;

template <class Index, class T> class sparse_vector
{
public:
    // Appends one element: O(1) amortised.
    void push_back(const T& value);

    // Removes the first `n` elements (n <= size()); removing all releases both vectors.
    void pop_front_n(Index n);

    // The element at logical position `i` (< size()); logarithmic in the number of runs.
    const T& operator[](Index i) const { return data_[stored_position(i)]; }
    const T& at(Index i) const { return data_[stored_position(i)]; }

    Index size() const { return count_; }

    // For contents sorted in non-decreasing order: the position of the first element not less than
    // `value`, or size() when there is none. Reads run heads range-checked (std::out_of_range on a
    // broken index).
    Index lower_bound(const T& value) const;

    // Checks the invariants (and the sorted order when `check_sorted`); a broken one raises the
    // assertion alert of core/algo/UTL_rel_assert.h, which ends the program.
    void validate(bool check_sorted) const;

    // Releases both vectors; the container is empty.
    void clear();

    // Storage figures for the self-tests: runs and stored values in use and reserved.
    size_t run_count() const { return index_.size(); }
    size_t stored_count() const { return data_.size(); }
    size_t run_capacity() const { return index_.capacity(); }
    size_t stored_capacity() const { return data_.capacity(); }

    // Entry k of the run index; for tests and diagnostics.
    const std::pair<Index, Index>& run(size_t k) const { return index_[k]; }

private:
    // Tests reach the raw fields through a specialisation of their own to break the invariants on purpose.
    template <class, class> friend struct sparse_vector_test_access;

    using entry = std::pair<Index, Index>;

    Index run_length(size_t k) const;
    Index run_stored(size_t k) const;
    size_t run_of(Index i) const;
    size_t stored_position(Index i) const;
    void check(bool ok, const char* condition, int line) const;
    void validate_entries() const;
    void validate_sorted() const;

    std::vector<T> data_;
    std::vector<entry> index_;
    Index count_ = 0;
};

template <class Index, class T> Index sparse_vector<Index, T>::run_length(size_t k) const
{
    const Index end = k + 1 < index_.size() ? index_[k + 1].first : count_;
    return end - index_[k].first;
}

template <class Index, class T> Index sparse_vector<Index, T>::run_stored(size_t k) const
{
    const Index end = k + 1 < index_.size() ? index_[k + 1].second : static_cast<Index>(data_.size());
    return end - index_[k].second;
}

// The run holding logical position `i`: the first entry starting at or after `i` if it starts exactly
// there, else the one before it; that is, the last entry starting at or before `i` (the front entry
// starts at 0). The search halves without branches, so random reads do not stall on mispredictions.
template <class Index, class T> size_t sparse_vector<Index, T>::run_of(Index i) const
{
    const entry* base = index_.data();
    size_t n = index_.size();
    while (n > 1)
    {
        const size_t half = n / 2;
        base = base[half].first <= i ? base + half : base;
        n -= half;
    }
    return static_cast<size_t>(base - index_.data());
}

template <class Index, class T> size_t sparse_vector<Index, T>::stored_position(Index i) const
{
    const size_t k = run_of(i);
    const entry& e = index_[k];
    if (run_stored(k) == 1)
        return e.second;
    return e.second + (i - e.first);
}

template <class Index, class T> void sparse_vector<Index, T>::push_back(const T& value)
{
    if (count_ == 0)
    {
        data_.push_back(value);
        index_.push_back(entry(0, 0));
        count_ = 1;
        return;
    }
    const size_t last = index_.size() - 1;
    const Index length = run_length(last);
    const bool equal = value == data_.back();
    if (length == 1)
    {
        if (!equal)
            data_.push_back(value);
    }
    else if (run_stored(last) < length)
    {
        if (!equal)
        {
            index_.push_back(entry(count_, static_cast<Index>(data_.size())));
            data_.push_back(value);
        }
    }
    else if (!equal)
        data_.push_back(value);
    else
        // The literal run's last element becomes the first of a constant run that shares its value.
        index_.push_back(entry(count_ - 1, static_cast<Index>(data_.size() - 1)));
    ++count_;
}

template <class Index, class T> void sparse_vector<Index, T>::pop_front_n(Index n)
{
    if (n == 0)
        return;
    if (n == count_)
    {
        clear();
        return;
    }
    const size_t k = run_of(n);
    const Index first = index_[k].first;
    const Index second = index_[k].second;
    const bool literal = run_stored(k) >= 2;
    index_.erase(index_.begin(), index_.begin() + k);
    const Index dropped = literal ? second + (n - first) : second;
    data_.erase(data_.begin(), data_.begin() + dropped);
    index_.front().first += n - first;
    if (literal)
        index_.front().second += n - first;
    for (entry& e : index_)
    {
        e.first -= n;
        e.second -= dropped;
    }
    count_ -= n;
}

template <class Index, class T> Index sparse_vector<Index, T>::lower_bound(const T& value) const
{
    if (index_.empty())
        return 0;
    auto it = std::lower_bound(index_.begin(), index_.end(), value,
                               [this](const entry& e, const T& v) { return data_.at(e.second) < v; });
    size_t k;
    if (it == index_.end())
        k = index_.size() - 1;
    else
    {
        k = static_cast<size_t>(it - index_.begin());
        if (data_.at(it->second) != value)
        {
            if (k == 0)
                return 0;
            --k;
        }
    }
    const Index first = index_[k].first;
    const Index length = run_length(k);
    if (run_stored(k) == 1)
        return data_[index_[k].second] == value ? first : first + length;
    auto begin = data_.begin() + index_[k].second;
    return first + static_cast<Index>(std::lower_bound(begin, begin + length, value) - begin);
}

template <class Index, class T>
void sparse_vector<Index, T>::check(bool ok, const char* condition, int line) const
{
    rel_assert_check(ok, condition, "validate", "core/algo/UTL_sparse_vector", line);
}

template <class Index, class T> void sparse_vector<Index, T>::validate_entries() const
{
    for (size_t n = 0; n < index_.size(); ++n)
    {
        check(index_[n].first >= index_[n].second, "index_[n].first >= index_[n].second", __LINE__);
        if (n == 0)
            continue;
        check(index_[n - 1].first < index_[n].first, "index_[n-1].first < index_[n].first", __LINE__);
        check(index_[n - 1].second < index_[n].second, "index_[n-1].second < index_[n].second", __LINE__);
    }
}

template <class Index, class T> void sparse_vector<Index, T>::validate_sorted() const
{
    for (size_t n = 1; n < data_.size(); ++n)
        check(data_[n - 1] <= data_[n], "data_[n-1] <= data_[n]", __LINE__);
}

template <class Index, class T> void sparse_vector<Index, T>::validate(bool check_sorted) const
{
    validate_entries();
    if (count_ == 0)
        check(index_.empty(), "index_.empty()", __LINE__);
    else
    {
        check(!index_.empty(), "!index_.empty()", __LINE__);
        if (!index_.empty())
        {
            check(index_.front().first == 0, "index_.front().first==0", __LINE__);
            check(index_.front().second == 0, "index_.front().second==0", __LINE__);
            check(count_ > index_.back().first, "count_ > index_.back().first", __LINE__);
        }
    }
    if (check_sorted)
        validate_sorted();
}

template <class Index, class T> void sparse_vector<Index, T>::clear()
{
    std::vector<T>().swap(data_);
    std::vector<entry>().swap(index_);
    count_ = 0;
}

// The self-test of sparse_vector<unsigned long, int> against a plain std::vector under long random
// sequences of appends and front removals, and of lower_bound over sorted contents; prints the storage
// line "Mem used: ...". A failed check raises the assertion alert (the program ends). Uses rand().
void UTL_test_sparse_vector();
