#pragma once

#include <cstddef>

#include "base/fundo/nocopy.h"

namespace fundo {

// Owner of a buffer from array new: deletes it when the scope ends, on every path.
template <typename T>
class ScopedArray : Nocopy {
public:
    ScopedArray() = default;
    explicit ScopedArray(T* array) : array_(array) {}
    // A new value-initialised (zero-filled) buffer of count elements.
    explicit ScopedArray(std::size_t count) : array_(new T[count]()) {}
    ~ScopedArray() { delete[] array_; }

    T* get() const { return array_; }
    T& operator[](std::size_t index) const { return array_[index]; }

    // Gives up ownership.
    T* release()
    {
        T* array = array_;
        array_ = nullptr;
        return array;
    }

    // Deletes the owned buffer and takes array.
    void reset(T* array = nullptr)
    {
        if (array != array_) {
            delete[] array_;
            array_ = array;
        }
    }

private:
    T* array_ = nullptr;
};

} // namespace fundo
