/*
 * Writes a stored track to a GPX file whose name GpxExport derives from an archive path, then
 * tells the user the outcome. save_as_gpx first asks before replacing an existing file. It then
 * writes either today's track, held for the whole write, or the track opened from the archive.
 * write_in_box runs the exporter inside a progress box and reports cancelled whenever the box was
 * cancelled. tell_result turns each result into a message. tell_gpx_kept only warns that a GPX
 * file for the archive exists.
 */
#include "app/forms/gpx_save.h"

#include "app/forms/archive_box.h"
#include "app/forms/form_message.h"
#include "app/forms/form_progress.h"
#include "app/track/track_import.h"
#include "base/os/file_info.h"
#include "base/os/path.h"
#include "ui/draw/wait_cursor.h"

namespace {

std::u16string quoted_name(const std::u16string& path)
{
    return u"\"" + os::get_file_name(path) + u"\"";
}

void tell(vestro::Form& owner, Document& document, const char16_t* caption,
          const std::u16string& text)
{
    FormMessage box(&owner, document.dialogs_skin, owner.properties().translate(caption), text,
                    u"MessageOk");
    box.do_modal();
}

// A Yes here loses the file there: No is ready.
bool ask_replace(vestro::Form& owner, Document& document, const std::u16string& gpx)
{
    // Only the Yes button's id counts as consent; any other answer returns false.
    FormMessage question(&owner, document.dialogs_skin, owner.properties().translate(u"Warning"),
                         owner.properties().translate(u"Replace_file") + u"\n" + quoted_name(gpx) +
                             u"?",
                         u"MessageYesNo", u"btnNo");
    return question.do_modal() == u"btnYes";
}

GpxExport::Result write_in_box(vestro::Form& owner, Document& document, const StoredTrack& track,
                               const std::u16string& archive, const std::u16string& gpx)
{
    GpxExport exporter(track, os::get_file_title(archive), [&owner](const std::u16string& key) {
        return owner.properties().translate(key);
    });
    FormProgress box(&owner, document.dialogs_skin, owner.properties().translate(u"Save_gpx"),
                     owner.properties().translate(u"Saving_gpx") + u"\n" + quoted_name(gpx));
    // Starts as cancelled, so this value is returned if the box ends without running the step.
    GpxExport::Result result = GpxExport::Result::cancelled;
    box.run([&](const FormProgress::Step& step) { result = exporter.write(gpx, step); });
    // A cancel in the box outranks whatever the exporter returned.
    return box.cancelled() ? GpxExport::Result::cancelled : result;
}

void tell_result(vestro::Form& owner, Document& document, GpxExport::Result result,
                 const StoredTrack& track, const std::u16string& gpx)
{
    switch (result) {
    case GpxExport::Result::written:
        tell(owner, document, u"Save_gpx",
             owner.properties().translate(u"Gpx_saved") + u"\n" + wrappable_path(gpx));
        break;
    case GpxExport::Result::empty:
        tell(owner, document, u"Warning", owner.properties().translate(u"Gpx_empty"));
        break;
    case GpxExport::Result::failed: {
        // The folder is checked against the estimated size, bytes_per_point times the point count.
        // With no refusal the generic reason is shown, otherwise the folder's own reason.
        const platform::FolderRefusal refusal =
            archive_refusal(os::get_folder(gpx), GpxExport::bytes_per_point * track.point_count());
        const char16_t* why =
            refusal == platform::FolderRefusal::none ? u"Gpx_failed" : folder_refusal_key(refusal);
        tell(owner, document, u"Warning",
             owner.properties().translate(u"Gpx_not_saved") + u"\n" + wrappable_path(gpx) + u"\n" +
                 owner.properties().translate(why));
        break;
    }
    case GpxExport::Result::cancelled:
        // The user chose this, so no message follows.
        break;
    }
}

} // namespace

GpxExport::Result save_as_gpx(vestro::Form& owner, Document& document,
                              const std::u16string& archive, StoredTrack* today)
{
    const std::u16string gpx = GpxExport::file_name(archive);
    // An existing file is replaced only after a Yes; declining returns cancelled before anything
    // is written.
    if (FileInfo(gpx).exists() && !ask_replace(owner, document, gpx))
        return GpxExport::Result::cancelled;
    GpxExport::Result result = GpxExport::Result::cancelled;
    if (today) {
        // Keeps today's track the Document's same object through writing and the message.
        const Document::TrackHold hold(today);
        result = write_in_box(owner, document, *today, archive, gpx);
        tell_result(owner, document, result, *today, gpx);
        return result;
    }
    TrackImport import(archive);
    TrackImport::Opened opened;
    {
        // The wait cursor covers only the opening, so it is gone before any message or progress
        // box appears.
        vestro::WaitCursor wait;
        opened = import.open();
    }
    // Any outcome other than a track is reported as a bad track and returns failed.
    if (opened != TrackImport::Opened::track) {
        tell(owner, document, u"Warning",
             owner.properties().translate(u"Bad_track") + u"\n" + archive);
        return GpxExport::Result::failed;
    }
    result = write_in_box(owner, document, *import.track(), archive, gpx);
    tell_result(owner, document, result, *import.track(), gpx);
    return result;
}

void tell_gpx_kept(vestro::Form* owner, Document& document, const std::u16string& archive)
{
    const std::u16string gpx = GpxExport::file_name(archive);
    // With no owner or no GPX file, nothing is shown.
    if (!owner || !FileInfo(gpx).exists())
        return;
    tell(*owner, document, u"Warning",
         owner->properties().translate(u"Gpx_kept") + u"\n" + wrappable_path(gpx));
}
