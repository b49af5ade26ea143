#pragma once

// One mark of a recorded track: it tags a level-0 point (a stop, a disconnection, a pass by the
// pushpin, a pushpin with the user's note, the track's beginning) and carries a number whose
// meaning depends on its kind. Marks are plain values, copied whole.
//
// Marks are read from marks files that may come from an imported archive, so mark_read_xml
// trusts nothing: an index outside 0..max_mark_index or an unknown kind refuses the mark, a value
// that is not a finite number keeps 0, and a value beyond max_mark_value is clamped; each is
// logged.

#include <cstdint>
#include <string>
#include <vector>

#include "base/fundo/translator.h"
#include "base/fundo/xml_node.h"

// The kinds of marks; the number is what the marks file stores.
enum MarkKind : std::int32_t {
    mark_kind_none = 0,
    mark_kind_paused = 1,      // a point recorded while paused, for a pushpin: no step leads
                               // to it, and the recording did not resume there; value 0
    mark_kind_break = 2,       // a stop began; value: its duration in seconds
    mark_kind_disconnect = 3,  // fixes stopped or the track was reopened; value 0
    mark_kind_pass = 4,        // back near the pushpin; value: closest approach in metres
    mark_kind_pushpin = 5,     // set by the user, the note as name; value 0
    mark_kind_track_begin = 6, // first point of a track; value: the track's distance in metres
};

// The highest point index a mark may carry (room is left so that index + 1 never overflows).
inline constexpr std::int32_t max_mark_index = 0x3FFFFFFF;
// The largest magnitude of a mark's value (seconds or metres) kept from a file.
inline constexpr double max_mark_value = 1.0e12;

struct Mark {
    std::u16string name;    // the user's note; empty for marks set by the recorder
    std::int32_t index = 0; // the marked level-0 point
    std::int32_t kind = mark_kind_none;
    double value = 0.0;
    bool checked = true; // selected in the track view

    Mark() = default;
    Mark(std::u16string name, std::int32_t index, std::int32_t kind, double value, bool checked);
};

using MarkList = std::vector<Mark>;

// Same index and kind, and for pushpins the same note: each pushpin is a mark of its own, also
// beside another on its point.
bool marks_equal(const Mark& a, const Mark& b);
// a's index below b's.
bool mark_less(const Mark& a, const Mark& b);
// Same length and, pair by pair, equal index, kind, value (exactly) and checked; names ignored.
bool marks_lists_equal(const MarkList& a, const MarkList& b);

// True for the kinds 0 to 6.
bool is_known_mark_kind(std::int32_t kind);
// A mark of this kind lies between its point and the one before: no step joins them.
bool is_gap_mark_kind(std::int32_t kind);
// The language key of a kind's display name ("Paused_point", "Break" ... "Track_begin"); "" for
// other kinds.
std::u16string mark_kind_key(std::int32_t kind);

// Reads the attributes "name", "index", "type", "value" and "checked" of element over the
// defaults of a default mark (each attribute that is missing or does not parse keeps its
// default). False, with a log line, when the index or the kind is refused (see above).
bool mark_read_xml(const fundo::XmlNode& element, Mark& mark);
// Writes the five attributes in that order ("value" with six decimals, "checked" as "true" or
// "false").
void mark_write_xml(const Mark& mark, const fundo::XmlNode& element);

// The most bytes the mark's element takes in a saved marks file, its line's indent and end
// included: every character of the name counted as its escape or its UTF-8 bytes.
std::int64_t mark_file_bytes(const Mark& mark);

// The mark's name when it has one; else the translated key word of kinds 2 to 6; else "".
std::u16string mark_display_name(const Mark& mark, const fundo::Translator& translate);
