#pragma once

// The notes of pushpins set while there is no track to pin them on (after "New", or before the
// first fix of a day): the pushpin box promised them at the first fix, so they are kept in
// today's folder until a track takes them, and outlive an exit or a crash meanwhile:
//   <Pushpins><Pushpin note="the user's note"/> ...</Pushpins>
// in "%app_path%/tracks/today/pushpins.waiting", which is no track file (no archive takes it).
// The file is written whole at every new note, replacing the old one only once the new one is
// whole, and removed once a track took the notes. A file larger than TrackMarks::max_file_bytes
// or that is not such a list is not read, and is kept aside as "pushpins.waiting.refused"
// (os::keep_aside).
//
//   WaitingPushpins waiting(waiting_pushpins_path);
//   waiting.load();                                    // what an earlier run left
//   waiting.add(note);                                 // no track yet
//   for (const std::u16string& note : waiting.notes()) ... pin it ...
//   waiting.clear();                                   // once the track's marks are saved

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
    // Keeps the note after the others; false, with a log line, when the file could not be
    // written (the note then waits in memory only).
    bool add(const std::u16string& note);
    // Forgets the notes and removes the file.
    void clear();

private:
    bool save() const;

    std::u16string path_;
    std::vector<std::u16string> notes_;
};
