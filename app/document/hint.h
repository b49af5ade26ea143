#pragma once

#include <cstdint>

// What the Document tells its views (the main form) after a change, as one code.
struct Hint {
    // A Pass mark was added: the track came back to the pushpin.
    static constexpr std::int32_t pass = 1;
    // The receiver's state or satellites changed and it has no position, or there is no
    // receiver at all (also after the pause timer switched it off).
    static constexpr std::int32_t no_position = 2;
    // The receiver's state or satellites changed and it reports a position.
    static constexpr std::int32_t position = 3;
    // A stop began (Break mark added) or the stop's point moved to a slower fix.
    static constexpr std::int32_t stop = 4;
    static constexpr std::int32_t speed_up = 5;
    static constexpr std::int32_t slow_down = 6;
    static constexpr std::int32_t climb = 7;
    static constexpr std::int32_t descent = 8;
    // A fix passed the fix tests; sent before anything is recorded, also while paused.
    static constexpr std::int32_t fix = 9;
    // The track or its marks changed (a recorded fix, a mark of kind 3 or higher, pause and
    // resume, the track closed, the unit system changed).
    static constexpr std::int32_t track_changed = 10;

    std::int32_t code = 0;
};
