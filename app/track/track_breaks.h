#pragma once

// Where the lines of a stored track break, as TrackSteps tells it: the level-0 indices whose
// point no line reaches from the point before (a Disconnect, a pause, a gap in time). The
// drawings of a track ask for them at every render; a track grows at its end, so each question
// walks only the points added since the last, and the walk starts afresh when the points or
// the Disconnect marks before its end changed.
//
//   const std::vector<std::int32_t>& breaks = stored.line_breaks();   // kept by StoredTrack

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/track/mark.h"
#include "gps/track/track.h"

class TrackBreaks {
public:
    // The breaks of track's level 0 with its marks, ascending.
    const std::vector<std::int32_t>& of(const gps::Track& track, const MarkList& marks);
    // Forgets what was walked.
    void clear();

private:
    std::vector<std::int32_t> breaks_;
    std::int32_t walked_ = 0;     // the points walked
    std::size_t disconnects_ = 0; // the Disconnect marks before walked_ then
};
