#pragma once

// Opening a track archive from the track list: the archive's track files are unpacked into
// the import folder, read as a StoredTrack whose levels are checked (and rebuilt when they do
// not fit level 0), shown by the caller, and the archive is written again afterwards only when
// its levels were rebuilt or its marks were changed meanwhile.
//
//   TrackImport import(entry.path);
//   if (import.open() != TrackImport::Opened::track) {
//       ... the "Bad_track" message box with entry.path ...
//       return;
//   }
//   ... the track view on *import.track() ...
//   if (import.finish(Document::instance()) == TrackImport::Finished::failed) ...
//
// The archive is outside input and nothing in it is trusted:
// - the import folder is emptied first, so files of an earlier import never mix in, and it is
//   emptied again when the archive is refused, so a refused archive leaves nothing behind;
// - only entries that is_track_file or is_kept_marks_file accepts are unpacked, each under the last
// component of its
//   name (after "/" or "\"), so nothing lands outside the import folder;
// - before anything is unpacked, the sizes the archive states are held to ImportLimits (a zip
//   bomb is refused unread, and so is a marks file larger than any the recorder writes); once the
//   import folder is emptied they are held to the free space of its volume, which is the volume
//   today's track is recorded on; the data of every entry is checked against those sizes and its
//   CRC as it is unpacked;
// - marks files are read by TrackMarks, which refuses garbage indices and kinds; a track whose
//   file holds more marks than TrackMarks::max_marks is refused, since the view keeps a record
//   per mark. Marks beyond the end of level 0 (a level file that lost its tail) are kept as
//   read, so that a write-back loses none of the user's notes; the view and the export pass
//   them by.
// The archive itself is only ever replaced by a complete new archive written beside it, so it
// stays as it was whatever fails; opening without changes leaves it untouched.
//
// UI thread only, like the forms that use it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/track/mark.h"
#include "app/track/stored_track.h"
#include "base/zip/zip_entry_info.h"

class Document;

namespace gps {
class GoogleEarthKMZ;
}

// How much an imported archive may unpack.
struct ImportLimits {
    // All unpacked entries together (a level-0 file of about 8 million points).
    std::uint64_t max_bytes = 256u * 1024u * 1024u;
    // Entries in the archive; one written by the export holds twelve.
    std::size_t max_entries = 1024;
    // An entry other than a marks file above ratio_floor bytes may expand to at most max_ratio
    // times the bytes it takes in the archive; the level files of a real track compress far
    // less.
    std::uint64_t ratio_floor = 1024u * 1024u;
    std::uint64_t max_ratio = 100;
    // Each marks file ("*.xml"): the bound today's track keeps to (TrackMarks::max_file_bytes).
    // The file is read in bounded memory, so this bounds what its bytes and the marks' names
    // take.
    std::uint64_t max_marks_bytes = static_cast<std::uint64_t>(TrackMarks::max_file_bytes);
};

class TrackImport {
public:
    // The folder archives are unpacked into, and the base path of the imported track in it.
    static constexpr const char16_t* default_folder = u"%app_path%/tracks/imported";
    static constexpr const char16_t* track_name = u"track";

    enum class Opened {
        track,          // track() is the imported track
        not_an_archive, // the file could not be opened as a zip archive
        damaged,        // its directory or a track file's data is damaged
        too_large,      // it states more entries or bytes than the limits or the free space,
                        // or its track has more marks than TrackMarks::max_marks
        no_track,       // it holds no dated marks file: no recorded track
        not_unpacked,   // the import folder could not be emptied or written
    };

    enum class Finished {
        unchanged, // nothing had to be written, or the track has no points to export
        written,   // the archive was written anew and is in place
        failed,    // logged; the archive is as it was and the track stays open
    };

    explicit TrackImport(std::u16string archive_path, std::u16string folder = default_folder,
                         ImportLimits limits = {});
    // Closes a track that is still open (its marks file in the import folder is saved).
    ~TrackImport();
    TrackImport(const TrackImport&) = delete;
    TrackImport& operator=(const TrackImport&) = delete;

    // Empties the import folder, unpacks the archive's track files into it and opens the track,
    // rebuilding its levels when they are inconsistent; keeps a copy of its marks. Anything but
    // Opened::track is logged with its reason and leaves no track and an empty import folder.
    Opened open();

    // The imported track while it is open: between a successful open and finish.
    StoredTrack* track() const { return track_.get(); }
    // The marks as they were opened.
    const MarkList& opened_marks() const { return opened_marks_; }
    // The levels had to be rebuilt, so finish writes the archive whatever the marks.
    bool levels_rebuilt() const { return levels_rebuilt_; }
    const std::u16string& archive_path() const { return archive_path_; }
    // Why the last open or finish did not succeed, for the log ("" when it did).
    const std::u16string& problem() const { return problem_; }

    // After the view: when the levels were rebuilt or the marks differ from the opened ones
    // (marks_lists_equal), the track is exported anew into the archive through the document
    // (lines and placemarks for the marks as they are now, and the track's files); otherwise
    // nothing is written. The track is closed unless the export failed.
    Finished finish(Document& document);

private:
    Opened unpack();
    Opened unpack_from(gps::GoogleEarthKMZ& archive);
    Opened select_entries(const std::vector<ZipEntryInfo>& entries,
                          std::vector<std::u16string>& names, std::uint64_t& total);
    Opened check_entry(const ZipEntryInfo& entry);
    Opened check_free_space(std::uint64_t total);
    bool empty_folder();
    Opened open_track();
    Opened check_marks();
    Opened refuse(Opened reason, const std::u16string& why);

    std::u16string archive_path_;
    std::u16string folder_;
    ImportLimits limits_;
    std::unique_ptr<StoredTrack> track_;
    MarkList opened_marks_;
    bool levels_rebuilt_ = false;
    std::u16string problem_;
};
