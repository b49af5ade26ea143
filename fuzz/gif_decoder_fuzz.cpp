// Decodes arbitrary bytes as a GIF picture (see decoder_fuzz.h).

#include "fuzz/decoder_fuzz.h"
#include "platform/image/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return decoder_fuzz::run(data, size, [](auto& input) { return platform::decode_gif(input); });
}
