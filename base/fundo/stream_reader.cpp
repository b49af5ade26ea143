/*
 * Gives every reader a default skip that reads into a stack buffer and throws the bytes away.
 */
#include "base/fundo/stream_reader.h"

namespace fundo {

std::int32_t StreamReader::skip(std::int32_t count)
{
    char scratch[4096];
    std::int32_t skipped = 0;
    // Reads chunks of at most 4096 bytes, so a count of 10000 takes 4096, 4096 and 1808; a read of
    // 0 or less ends early with the partial total.
    while (skipped < count) {
        std::int32_t wanted = count - skipped;
        if (wanted > static_cast<std::int32_t>(sizeof scratch))
            wanted = sizeof scratch;
        std::int32_t got = read(scratch, wanted);
        if (got <= 0)
            break;
        skipped += got;
    }
    return skipped;
}

} // namespace fundo
