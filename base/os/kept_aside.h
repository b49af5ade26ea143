#pragma once

// A file that the program refused to read, kept as it was beside it under a name of its own,
// so that what the program writes in its place goes over nothing of the user's:
//
//   os::keep_aside(u"%app_path%/Settings.xml", u"%app_path%/Settings.xml.refused",
//                  u"Settings: the file was refused");
//
// The kept name is the first of "<name>", "<name>_1" ... "<name>_9999" that is free: neither a
// file, nor a folder, nor a link (a dangling one included), so nothing kept earlier is ever
// written over. A file is kept once however often it is refused: when one of those names already
// holds the same bytes, the file itself is deleted instead. A link is only ever moved, never
// read or compared: its target stays as it was.
//
// What happened is logged here, in one line that begins with what the caller says of the file:
//   "<what>; it is kept as <kept>"
//   "<what>; it is already kept as <kept>"
//   "<what>; it could not be kept as <kept> (error <n>), it stays where it is"

#include <string>

namespace os {

enum class KeptAside {
    kept,         // moved to the kept name
    already_kept, // the kept name held the same bytes; the file is gone
    failed,       // the file stays where it was
};

// Keeps the file (or link) at path under the first free name from name on, and logs the outcome
// after what: whose file it is and why it goes ("open_today_track: /x/track.xml gave no date").
KeptAside keep_aside(const std::u16string& path, const std::u16string& name,
                     const std::u16string& what);

} // namespace os
