#pragma once

// The reader of skin archives: a zip archive whose members are stored uncompressed and read in
// place. It walks the local file headers from the start of the archive and serves one member at
// a time through the reader interface. The walk ends at the end of the archive, at the first
// member that is not plainly stored (compressed, encrypted, or with its sizes left to a trailing
// descriptor) and at any header whose sizes do not fit in the file.
//
// The first access to a member's data checks the member's CRC-32 over its whole data; a member
// that fails the check fails the reader (its error list holds "ZipFile - CRC error in '<name>'",
// or "ZipFile - can't read member '<name>'" for data cut short), so damaged bytes never reach
// the caller. The archive is read-only: the writer side writes
// nothing.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/fundo/nocopy.h"
#include "base/fundo/resource_reader_writer_base.h"
#include "base/os/file.h"

namespace fundo {

class ZipFile : public ResourceReaderWriterBase, Nocopy {
public:
    // Opens the archive at path (its leading path macro expanded) for reading. An archive that
    // cannot be opened leaves every walk empty.
    explicit ZipFile(const std::u16string& path);
    ~ZipFile() override;

    // Reads the local header at the next-entry offset: the member's name when it is a stored
    // member (it becomes the current member and the walk moves past its data), or an empty name
    // at the end of the walk (nothing changes then). Names flagged as UTF-8 are read as UTF-8,
    // others through the ANSI code page; a name ends at its first NUL byte.
    std::u16string read_next_entry();

    // Finds the first stored member of the walk whose name equals name as os::paths_equal
    // compares paths (case-insensitive, "/" and "\" alike); true when found (it is then the
    // current member). When none matches there is no current member. The first call walks the
    // headers once into an index of the members; later calls look the name up there and read
    // the member's header again, with every check of the walk.
    bool open_entry(const std::u16string& name);

    // Reads min(count, size - position) bytes of the current member; 0 without a member.
    std::int32_t read(void* buffer, std::int32_t count) override;

    // Passes over min(count, size - position) bytes of the current member.
    std::int32_t skip(std::int32_t count) override;

    // The current member's size (0 without a member).
    std::int32_t size() override;

    // Moves within the current member; false for an offset outside [0, size].
    bool set_position(std::int32_t offset) override;

    // The read position within the current member.
    std::int32_t position() override;

    // The offset of the current member's data in the archive file.
    std::int32_t data_offset() const { return data_offset_; }

    // The archive is read-only: always 0.
    std::int32_t write(const void* bytes, std::int32_t count) override;

private:
    struct LocalHeader;

    void index_members();
    bool read_local_header(LocalHeader& header);
    bool is_servable(const LocalHeader& header) const;
    void make_current(const LocalHeader& header);
    bool verify_member();

    os::File archive_;
    std::int32_t archive_size_;
    std::int32_t next_entry_ = 0;
    std::int32_t position_ = 0;
    std::int32_t data_offset_ = 0;
    std::int32_t member_size_ = 0;
    std::uint32_t member_crc_ = 0;
    std::u16string member_name_;
    bool has_member_ = false;
    bool verified_ = false;
    // Normalised member name -> offset of its local header, the first member of a name only;
    // empty until the first open_entry.
    std::optional<std::map<std::u16string, std::int32_t>> index_;
    std::int32_t walk_end_ = 0;
};

} // namespace fundo
