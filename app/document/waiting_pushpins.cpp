/*
 * Keeps the pushpin notes that wait for a position, both in memory and in an XML file at path_,
 * within the count and size bound of a track's marks. bytes_ holds the running marks-file size of
 * the notes, so has_room_for needs no recount. add, drop_first and clear keep notes_, bytes_ and
 * the file in step, and load rebuilds them from the file, setting aside a file it cannot take.
 */
#include "app/document/waiting_pushpins.h"

#include "app/track/mark.h"
#include "app/track/track_marks.h"
#include "base/fundo/xml.h"
#include "base/os/file_info.h"
#include "base/os/file_system.h"
#include "base/os/kept_aside.h"
#include "base/os/log.h"
#include "base/os/path.h"

namespace {

// What a marks file takes besides its marks: its Track and Marks elements and the date.
constexpr std::int64_t marks_file_frame_bytes = 96;

} // namespace

WaitingPushpins::WaitingPushpins(std::u16string path) : path_(std::move(path))
{}

// As a pushpin on a track's first point; one on a later point takes a few bytes more, which the
// track's own bound then holds (the notes it has no room for go on waiting).
std::int64_t WaitingPushpins::note_bytes(const std::u16string& note)
{
    // bytes_ is the sum of these per-note sizes, and add and drop_first add and subtract the same
    // value, so it stays exact.
    return mark_file_bytes(Mark(note, 0, mark_kind_pushpin, 0.0, true));
}

bool WaitingPushpins::has_room_for(const std::u16string& note) const
{
    // The frame is counted once for the whole file: with bytes_ at 1000 and a note of 60 bytes,
    // the sum 96 + 1000 + 60 is checked against max_file_bytes.
    return notes_.size() < TrackMarks::max_marks &&
           marks_file_frame_bytes + bytes_ + note_bytes(note) <= TrackMarks::max_file_bytes;
}

bool WaitingPushpins::add(const std::u16string& note)
{
    if (!has_room_for(note)) {
        os::log() << u"WaitingPushpins: " << static_cast<std::int32_t>(notes_.size())
                  << u" pushpins wait, as many as the marks of a track keep; no more is taken\n";
        return false;
    }
    notes_.push_back(note);
    // The note is kept even if the save below fails.
    bytes_ += note_bytes(note);
    if (save())
        return true;
    os::log() << u"WaitingPushpins: could not write " << os::expand_path(path_)
              << u"; the pushpin waits for the first fix in memory only\n";
    return false;
}

void WaitingPushpins::drop_first(std::size_t count)
{
    // Dropping as many notes as wait, or more, goes through clear, which removes the file instead
    // of writing an empty list.
    if (count >= notes_.size()) {
        clear();
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        bytes_ -= note_bytes(notes_[i]);
    notes_.erase(notes_.begin(), notes_.begin() + static_cast<std::ptrdiff_t>(count));
    if (!save())
        os::log() << u"WaitingPushpins: could not write " << os::expand_path(path_) << u"\n";
}

void WaitingPushpins::clear()
{
    notes_.clear();
    bytes_ = 0;
    if (FileInfo(path_).exists() && !os::delete_file(path_))
        os::log() << u"WaitingPushpins: could not delete " << os::expand_path(path_) << u"\n";
}

void WaitingPushpins::rewrite()
{
    if (!notes_.empty() && !save())
        os::log() << u"WaitingPushpins: could not write " << os::expand_path(path_)
                  << u"; the pushpins wait for the first fix in memory only\n";
}

void WaitingPushpins::load()
{
    notes_.clear();
    bytes_ = 0;
    const FileInfo file(path_);
    if (!file.exists())
        return;
    // A file over the bound is not parsed, so the empty node finds no Pushpins list and the file
    // is set aside below as not a list.
    const fundo::XmlNode document = file.size() <= TrackMarks::max_file_bytes
                                        ? fundo::xml_load_document(path_)
                                        : fundo::XmlNode();
    const fundo::XmlNode list = fundo::xml_find_child(document, u"Pushpins");
    bool within_bound = true;
    for (fundo::XmlNode child = fundo::xml_child_at(list, 0); child && within_bound;
         child = fundo::xml_next_sibling(child)) {
        std::u16string note;
        if (!fundo::xml_get_attribute(child, u"note", note))
            continue;
        // Room is checked before the note is added, so an overflowing note is still pushed and
        // ends the loop, and the whole file is then refused rather than cut short.
        within_bound = has_room_for(note);
        notes_.push_back(std::move(note));
        bytes_ += note_bytes(notes_.back());
    }
    if (list && within_bound)
        return;
    notes_.clear();
    bytes_ = 0;
    os::keep_aside(path_, path_ + u".refused",
                   u"WaitingPushpins: " + os::expand_path(path_) +
                       (list ? u" holds more pushpins than the marks of a track keep"
                             : u" is not a list of pushpins"));
}

bool WaitingPushpins::save() const
{
    fundo::XmlNode document = fundo::xml_new_document();
    fundo::XmlNode list = fundo::xml_create_child(document, u"Pushpins");
    for (const std::u16string& note : notes_)
        fundo::xml_set_attribute(fundo::xml_create_child(list, u"Pushpin"), u"note", note);
    return os::create_folders(os::get_folder(path_)) && fundo::xml_save_document(document, path_);
}
