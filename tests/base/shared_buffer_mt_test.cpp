#include "base/fundo/shared_buffer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Buffers that share one block are copied, written and dropped on several threads at once; the
// count must neither free the block early nor leak it, and every private copy must hold the
// original bytes.
TEST(SharedBufferThreads, CopiesOnManyThreads)
{
    const fundo::SharedBuffer original = fundo::SharedBuffer::with_data(4, "abcd");
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&original, &mismatches, t] {
            for (int i = 0; i < 2000; ++i) {
                fundo::SharedBuffer copy = original;
                fundo::SharedBuffer other;
                other.assign(copy);
                std::uint8_t* bytes = other.data();
                if (bytes[0] != 'a' || bytes[3] != 'd')
                    ++mismatches[t];
                bytes[0] = static_cast<std::uint8_t>('A' + t);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int count : mismatches)
        EXPECT_EQ(count, 0);
    EXPECT_EQ(original.bytes()[0], 'a');
    EXPECT_FALSE(original.is_shared());
}

} // namespace
