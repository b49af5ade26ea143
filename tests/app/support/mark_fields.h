#pragma once

// One field of every mark of a list, in the list's order: what a test compares against the
// marks it expects.

#include <vector>

#include "app/track/mark.h"

namespace app_test {

inline std::vector<int> mark_kinds(const MarkList& marks)
{
    std::vector<int> kinds;
    for (const Mark& mark : marks)
        kinds.push_back(mark.kind);
    return kinds;
}

inline std::vector<int> mark_indices(const MarkList& marks)
{
    std::vector<int> indices;
    for (const Mark& mark : marks)
        indices.push_back(mark.index);
    return indices;
}

} // namespace app_test
