#pragma once

// The marks part of a stored track: its base path, its date and its marks, with the marks
// file "<base path>.xml" they are loaded from and saved to.
//
//   TrackMarks marks(u"%app_path%/tracks/today/track");   // loads track.xml if it is there
//   if (marks.has_date()) ...
//   marks.put_mark(Mark(u"", 42, mark_kind_break, 0.0, true));
//   marks.sort_marks();
//   marks.save();
//
// The marks file:
//   <Track date="20081215T093012"><Marks>
//     <Mark name="" index="0" type="6" value="1234.500000" checked="true"/> ...
//   </Marks></Track>
// A missing or malformed file gives a track without date and without marks. Only elements
// under "Marks" are read as marks (comments and texts are not); see app/mark.h for what a mark
// read from a file must satisfy. The file is read in bounded memory (MarksFileReader), and at
// most max_marks marks of it are kept. A file that was read only in part (cut at max_marks, or
// there but refused) is never written back: saving the list would lose what was not read.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "app/track/mark.h"
#include "base/time/date_time.h"

class TrackMarks {
public:
    // The most marks a track keeps from its file. A month of recording, the longest a track
    // plausibly runs, with a mark at every fix (a Disconnect after every gap of just over a
    // minute) holds 44,640; stops and pushpins come between such marks, not on top of them, so
    // twice that is out of the recorder's reach. A mark costs about 60 bytes here and about
    // 400 in the track view.
    static constexpr std::size_t max_marks = 100000;
    // The most bytes of a marks file, the same for today's track and an imported archive, so
    // that an archive the recorder wrote always opens again: TrackMarks::max_marks marks as the
    // recorder writes them take about 7.3 MB, and pushpin notes fit beside them. A larger file
    // is not read; a mark that would carry the saved file past it is not taken.
    static constexpr std::int64_t max_file_bytes = 8 * 1024 * 1024;

    // Stores the path, then loads the marks file (default date and no marks when it is missing
    // or malformed).
    explicit TrackMarks(std::u16string base_path);
    virtual ~TrackMarks() = default;
    TrackMarks(const TrackMarks&) = default;
    TrackMarks& operator=(const TrackMarks&) = default;

    // "<base path>.xml".
    std::u16string marks_path() const;

    // Writes the marks file from the list, replacing the old file only once the new one is
    // whole. False, with a log line, when it could not be written (the list stays as it is).
    // A file read only in part stays as it is, and that counts as saved.
    bool save() const;
    // Writes the list as a marks file at path (macro expanded) the same way, whatever was read;
    // false, with a log line, when it could not be written.
    bool save_to(const std::u16string& path) const;
    // The marks file that save_to writes, as its bytes.
    std::string file_text() const;

    // The base path is not empty and the date is not the default value.
    bool has_date() const;

    // Overwrites the first mark with the same index and kind, else appends; the list is not
    // re-sorted. False, with the list unchanged, when it has no room for the mark.
    bool put_mark(const Mark& mark);
    // Puts the marks in turn as put_mark does, in time that grows with the list's length alone
    // (a batch of many marks, the waiting pushpins); the list is sorted afterwards. Stops at the
    // first mark that finds no room; returns how many were put.
    std::size_t put_marks(const MarkList& added);
    // The list can take the mark: it replaces an equal one, or the list holds fewer than
    // max_marks; and the saved file stays within max_file_bytes. So what is saved always reads
    // back whole.
    bool has_room_for(const Mark& mark) const;
    // The most bytes the marks file takes when saved from the list.
    std::int64_t file_bytes() const;

    // Sorts the list by index, keeping the order of marks with equal indices.
    void sort_marks();

    // The point range [first, end) covered by the checked marks of a track of count points.
    void selection_range(std::int32_t count, std::int32_t& first, std::int32_t& end) const;

    std::u16string base_path;
    // Local date and time of the track's first fix; the default value: no date (no recording).
    DateTime date;
    // Ascending by index once sorted.
    MarkList marks;
    // The file held more than max_marks marks; those past them were left out.
    bool marks_cut = false;
    // The file is there but was not read whole (cut, or refused); save() leaves it as it is.
    // Cleared by whoever gives the list a file of its own (a new recording, a file moved aside).
    bool read_in_part = false;

private:
    // A mark's place in the list by what makes two marks equal (marks_equal).
    using MarkKey = std::tuple<std::int32_t, std::int32_t, std::u16string>;
    using MarkPositions = std::map<MarkKey, std::size_t>;

    static MarkKey key_of(const Mark& mark);

    fundo::XmlNode file_document() const;
    void load();
    bool take_mark(const fundo::XmlNode& element, MarkPositions& positions);
    void mark_read_in_part(const char16_t* why);
};

// "2008-12-15": the year unpadded, two-digit month and day; "0-00-00" for the default date.
std::u16string date_text(const DateTime& date);

// The UTC time of a fix in local time: the zone's offset at that moment, daylight saving
// included, added. The default value (no date) stays the default value.
DateTime to_local_time(const DateTime& utc);

// Year, month or day differ (the time of day is ignored).
bool dates_differ(const DateTime& a, const DateTime& b);

// The name of one of a stored track's own files: an extension of one digit "0" to "9", or
// "xml" in any case. "Doc.kml", "track.10" and "track" are refused.
bool is_track_file(const std::u16string& path);

// The name a marks file that could not be read is kept under beside its track:
// "track.xml.unreadable", "track.xml.unreadable_1" ... (any case), and the name of the marks
// kept aside because their points are gone: "track.xml.beyond", "track.xml.beyond_1" ... Not a
// track file; archives carry it as an entry of its own.
bool is_kept_marks_file(const std::u16string& path);
// The kept name of a marks file: its path followed by ".unreadable".
std::u16string kept_marks_name(const std::u16string& marks_path);
// The kept name of the marks beyond the points of a track: its marks path followed by ".beyond".
std::u16string kept_beyond_marks_name(const std::u16string& marks_path);
