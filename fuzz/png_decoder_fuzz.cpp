// Decodes arbitrary bytes as a PNG picture (see decoder_fuzz.h).

#include "fuzz/decoder_fuzz.h"
#include "platform/image/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return decoder_fuzz::run(data, size, [](auto& input) { return platform::decode_png(input); });
}
