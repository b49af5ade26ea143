#include "app/document/waiting_pushpins.h"

#include "app/track/track_marks.h"
#include "base/fundo/xml.h"
#include "base/os/file_info.h"
#include "base/os/file_system.h"
#include "base/os/kept_aside.h"
#include "base/os/log.h"
#include "base/os/path.h"

WaitingPushpins::WaitingPushpins(std::u16string path) : path_(std::move(path))
{}

bool WaitingPushpins::add(const std::u16string& note)
{
    notes_.push_back(note);
    if (save())
        return true;
    os::log() << u"WaitingPushpins: could not write " << os::expand_path(path_)
              << u"; the pushpin waits for the first fix in memory only\n";
    return false;
}

void WaitingPushpins::clear()
{
    notes_.clear();
    if (FileInfo(path_).exists() && !os::delete_file(path_))
        os::log() << u"WaitingPushpins: could not delete " << os::expand_path(path_) << u"\n";
}

void WaitingPushpins::load()
{
    notes_.clear();
    const FileInfo file(path_);
    if (!file.exists())
        return;
    const fundo::XmlNode document = file.size() <= TrackMarks::max_file_bytes
                                        ? fundo::xml_load_document(path_)
                                        : fundo::XmlNode();
    const fundo::XmlNode list = fundo::xml_find_child(document, u"Pushpins");
    if (!list) {
        os::keep_aside(path_, path_ + u".refused",
                       u"WaitingPushpins: " + os::expand_path(path_) +
                           u" is not a list of pushpins");
        return;
    }
    const std::int32_t count = fundo::xml_child_count(list);
    for (std::int32_t i = 0; i < count; ++i) {
        std::u16string note;
        if (fundo::xml_get_attribute(fundo::xml_child_at(list, i), u"note", note))
            notes_.push_back(note);
    }
}

bool WaitingPushpins::save() const
{
    fundo::XmlNode document = fundo::xml_new_document();
    fundo::XmlNode list = fundo::xml_create_child(document, u"Pushpins");
    for (const std::u16string& note : notes_)
        fundo::xml_set_attribute(fundo::xml_create_child(list, u"Pushpin"), u"note", note);
    return os::create_folders(os::get_folder(path_)) && fundo::xml_save_document(document, path_);
}
