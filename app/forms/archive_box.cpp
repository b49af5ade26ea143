/*
 * Builds the warning boxes shown when today's files cannot be archived or written, and the helpers
 * they share. Each box joins translated language keys with paths made wrappable and runs a modal
 * FormMessage over the owner in the dialogs skin. tell_archive_not_written first sums today's
 * folder with a SizeCounter walk, so archive_refusal can report a full volume as well as what
 * folder_refusal finds.
 */
#include "app/forms/archive_box.h"

#include "app/forms/form_message.h"
#include "app/track/track_folders.h"
#include "base/os/file_info.h"
#include "base/os/file_system.h"
#include "base/os/folder_walk.h"
#include "base/os/log.h"
#include "base/os/path.h"

namespace {

constexpr char16_t zero_width_space = u'\u200B';

// Adds up the sizes of the files a walk meets.
class SizeCounter : public os::Finder {
public:
    bool on_file(const std::u16string& path) override
    {
        bytes += FileInfo(path).size();
        return true;
    }

    double bytes = 0.0;
};

// What the archive holds at most: today's files as they are, before compression.
double today_bytes()
{
    SizeCounter counter;
    walk_folder(counter, today_folder, u"*.*", u"*", false);
    return counter.bytes;
}

} // namespace

void tell_archive_not_written(Document& document, vestro::Form* owner)
{
    const std::u16string folder = document.best_track_folder();
    // today_bytes is an upper bound for the archive, so a volume with less free space than that
    // sum is reported as full even if the compressed archive might fit.
    const platform::FolderRefusal refusal = archive_refusal(folder, today_bytes());
    const std::u16string text =
        document.translate(u"Archive_not_written") + u"\n" + wrappable_path(folder) + u"\n" +
        document.translate(folder_refusal_key(refusal)) + u"\n" + document.translate(u"Track_kept");
    FormMessage box(owner, document.dialogs_skin, document.translate(u"Warning"), text,
                    u"MessageOk");
    box.do_modal();
}

void tell_track_set_aside(Document& document, vestro::Form* owner, const std::u16string& archive)
{
    const std::u16string text =
        document.translate(u"Track_set_aside") + u"\n" + wrappable_path(archive);
    FormMessage box(owner, document.dialogs_skin, document.translate(u"Warning"), text,
                    u"MessageOk");
    box.do_modal();
}

void tell_today_not_writable(Document& document, vestro::Form* owner,
                             platform::FolderRefusal refusal)
{
    const std::u16string folder = os::expand_path(today_folder);
    os::log() << u"Marvento: today's folder " << folder
              << u" cannot be written; the user is told\n";
    // Only a read-only refusal adds a reason line. Any other refusal goes straight on to the "not
    // recorded" text.
    const std::u16string reason = refusal == platform::FolderRefusal::read_only
                                      ? document.translate(u"Folder_read_only") + u"\n"
                                      : std::u16string();
    const std::u16string text = document.translate(u"Today_not_writable") + u"\n" +
                                wrappable_path(folder) + u"\n" + reason +
                                document.translate(u"Today_not_recorded");
    FormMessage box(owner, document.dialogs_skin, document.translate(u"Warning"), text,
                    u"MessageOk");
    box.do_modal();
}

void tell_levels_set_aside(Document& document, vestro::Form* owner,
                           const std::vector<std::u16string>& levels)
{
    std::u16string text = document.translate(u"Level_set_aside");
    for (const std::u16string& level : levels)
        text += u"\n" + wrappable_path(level);
    FormMessage box(owner, document.dialogs_skin, document.translate(u"Warning"), text,
                    u"MessageOk");
    box.do_modal();
}

const char16_t* folder_refusal_key(platform::FolderRefusal refusal)
{
    switch (refusal) {
    case platform::FolderRefusal::missing:
        return u"Folder_missing";
    case platform::FolderRefusal::read_only:
        return u"Folder_read_only";
    case platform::FolderRefusal::full:
        return u"Folder_full";
    // none, other and any further value all map to the generic key.
    default:
        return u"Archive_failed";
    }
}

platform::FolderRefusal archive_refusal(const std::u16string& folder, double needed_bytes)
{
    const platform::FolderRefusal refusal = platform::folder_refusal(os::expand_path(folder));
    // Free space is checked only when the folder itself takes a file. For example, 40 MB free
    // against 50 MB of today's files gives full, while a read-only folder is reported as read-only
    // whatever its space.
    if (refusal == platform::FolderRefusal::none && os::get_free_space(folder) < needed_bytes)
        return platform::FolderRefusal::full;
    return refusal;
}

std::u16string wrappable_path(const std::u16string& path)
{
    std::u16string text;
    for (const char16_t unit : path) {
        text += unit;
        // A zero-width space after each break character lets the box wrap there: "a/b.c" becomes
        // "a/", a zero-width space, "b.", a zero-width space, then "c".
        if (unit == u'/' || unit == u'\\' || unit == u'-' || unit == u'_' || unit == u'.')
            text += zero_width_space;
    }
    return text;
}
