#pragma once

// The notes of pushpins set while no position is known to pin them on (after "New", before the
// first fix of a day or of a restart, while paused with the receiver off or silent): the pushpin
// box promised them at the first fix, so they are kept in today's folder until a track takes
// them, and outlive an exit or a crash meanwhile:
//   <Pushpins><Pushpin note="the user's note"/> ...</Pushpins>
// in "%app_path%/tracks/today/pushpins.waiting", which is no track file (no archive takes it).
// The file is written whole at every new note, replacing the old one only once the new one is
// whole, and removed once a track took the notes.
//
// The list shares the marks' bound (TrackMarks::max_marks notes, and TrackMarks::max_file_bytes
// as the marks they become take in a marks file), so that the first fix can pin every note that
// waits, each as a mark of its own, and reading it is no more work than reading today's marks. A
// file over that bound, or that is not such a list, is not read, and is kept aside as
// "pushpins.waiting.refused" (os::keep_aside).
//
//   WaitingPushpins waiting(waiting_pushpins_path);
//   waiting.load();                                    // what an earlier run left
//   if (waiting.has_room_for(note)) waiting.add(note); // no position yet
//   for (const std::u16string& note : waiting.notes()) ... pin it ...
//   waiting.clear();                                   // once the track's marks are saved

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char16_t* waiting_pushpins_path =
    u"%app_path%/tracks/today/pushpins.waiting";

class WaitingPushpins {
public:
    explicit WaitingPushpins(std::u16string path);

    // Reads the notes that an earlier run left in the file, in place of those in memory; called
    // once today's folder holds no link (open_today_track), so the file is the folder's own.
    void load();
    const std::vector<std::u16string>& notes() const { return notes_; }
    bool empty() const { return notes_.empty(); }
    // The list can take the note within the marks' bound.
    bool has_room_for(const std::u16string& note) const;
    // Keeps the note after the others; false, with a log line, when the file could not be
    // written (the note then waits in memory only). A note past the bound is not taken (false).
    bool add(const std::u16string& note);
    // Forgets the first count notes (a track took them) and writes the rest, or removes the file
    // when none is left.
    void drop_first(std::size_t count);
    // Forgets the notes and removes the file.
    void clear();
    // Writes the notes in memory to the file again, after today's files were removed around
    // them ("New", or a track set aside at a restart); nothing when none waits.
    void rewrite();

private:
    bool save() const;
    static std::int64_t note_bytes(const std::u16string& note);

    std::u16string path_;
    std::vector<std::u16string> notes_;
    // The bytes of the marks file the notes fill as marks.
    std::int64_t bytes_ = 0;
};
