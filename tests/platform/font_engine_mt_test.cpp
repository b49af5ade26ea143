#include "platform/font/font_engine.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Threads that create, measure, draw and delete fonts at once share the glyph caches and the
// handle table; each sees its own fonts whole and the same measures as a lone thread.
TEST(FontEngineThreads, ConcurrentFontsShareCachesSafely)
{
    platform::use_fixed_metric_fonts(false);
    platform::LogicalFont logical;
    logical.height = -14;
    platform::FontHandle reference = platform::create_font(logical);
    const int expected = platform::text_advance(reference, u"Altitude 1234 m");
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            platform::Surface surface(120, 20);
            for (int round = 0; round < 30; ++round) {
                platform::FontHandle font = platform::create_font(logical);
                mismatches[t] += platform::text_advance(font, u"Altitude 1234 m") != expected;
                platform::render_text(font, surface, platform::Rect{0, 0, 120, 20}, 0, 0,
                                      u"Altitude 1234 m", platform::rgb(0, 0, 0));
                platform::delete_font(font);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(mismatches[t], 0) << t;
    platform::delete_font(reference);
}

} // namespace
