#pragma once

// A double-ended queue of at most N values held in place: pushing onto a full ring drops the
// oldest value. Copies by value; never allocates, so a sliding window of recent points costs
// no heap traffic per point.

#include <array>
#include <cstddef>

template <typename T, std::size_t N>
class FixedRing {
public:
    static constexpr std::size_t capacity = N;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Position 0 is the oldest value.
    const T& operator[](std::size_t position) const { return items_[slot(position)]; }
    T& operator[](std::size_t position) { return items_[slot(position)]; }
    const T& front() const { return items_[first_]; }
    const T& back() const { return items_[slot(size_ - 1)]; }
    T& back() { return items_[slot(size_ - 1)]; }

    // Appends value as the newest, dropping the oldest when the ring is full.
    void push_back(const T& value)
    {
        if (size_ == N) {
            items_[first_] = value;
            first_ = slot(1);
            return;
        }
        items_[slot(size_)] = value;
        ++size_;
    }

    void pop_front()
    {
        first_ = slot(1);
        --size_;
    }

    // Removes the value at position; the newer values move one position down.
    void erase(std::size_t position)
    {
        if (position == 0) {
            pop_front();
            return;
        }
        for (std::size_t i = position; i + 1 < size_; ++i) {
            items_[slot(i)] = items_[slot(i + 1)];
        }
        --size_;
    }

    void clear()
    {
        first_ = 0;
        size_ = 0;
    }

private:
    std::size_t slot(std::size_t position) const
    {
        const std::size_t index = first_ + position;
        return index >= N ? index - N : index;
    }

    std::array<T, N> items_{};
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};
