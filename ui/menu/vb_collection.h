#pragma once

// A list whose indexed access checks the index: an index outside the list is misuse of the
// framework and ends the process through the fatal reporter.

#include "base/fatal/gluck.h"

#include <cstddef>
#include <vector>

namespace vestro {

template <typename T>
class VBCollection {
public:
    int count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    void add(T item) { items_.push_back(std::move(item)); }
    void clear() { items_.clear(); }

    T& operator[](int pos) { return items_[checked(pos)]; }
    const T& operator[](int pos) const { return items_[checked(pos)]; }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::size_t checked(int pos) const
    {
        if (pos < 0 || pos >= count())
            Gluck(u"VBCollection::operator[]", u"pos is invalid");
        return static_cast<std::size_t>(pos);
    }

    std::vector<T> items_;
};

} // namespace vestro
