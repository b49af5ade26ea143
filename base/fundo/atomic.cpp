#include "base/fundo/atomic.h"

#include <atomic>

namespace fundo {

std::int32_t atomic_increment(std::int32_t* count)
{
    return std::atomic_ref<std::int32_t>(*count).fetch_add(1) + 1;
}

std::int32_t atomic_decrement(std::int32_t* count)
{
    return std::atomic_ref<std::int32_t>(*count).fetch_sub(1) - 1;
}

std::int32_t atomic_read(const std::int32_t* count)
{
    // atomic_ref needs a non-const object; a load does not write to it.
    return std::atomic_ref<std::int32_t>(*const_cast<std::int32_t*>(count)).load();
}

} // namespace fundo
