#pragma once

// Where tests write. Every test program gets one scratch root of its own, made before the
// first test and removed with everything in it when the program ends; the program's home,
// documents folder, configuration, runtime folder and registry live in it, so no test reads or
// writes the user's. A test's `ScratchFolder` is a fresh folder in that root, removed when the
// test ends.
//
// A process the tests start (a death test's child, a re-run of the program as a peer) takes
// over its parent's root and leaves it to the parent, so what such a child cannot clean up on
// its way out is still removed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// The root: under $TMPDIR when set, else in memory (/dev/shm) where there is room, else /tmp.
// The recorder pushes every save to the device, which would make the tests crawl on a busy
// disk.
const std::filesystem::path& scratch_root();

// The program's home (with its "Documents" folder) and private runtime folder, in the root.
std::filesystem::path home_folder();
std::filesystem::path runtime_folder();

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of name inside the folder.
    std::filesystem::path file(const std::string& name) const { return path_ / name; }
    // The folder, or name inside it, as the program's wide text.
    std::u16string wide(const std::string& name = "") const;

    // Creates (or replaces) the file name inside the folder, and the folders on its way.
    void write(const std::string& name, const std::string& bytes) const;
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // The bytes of the file name inside the folder ("" when it is missing).
    std::string read(const std::string& name) const { return read_file(file(name)); }
    std::vector<std::uint8_t> read_bytes(const std::string& name) const;
    // The size of the file name inside the folder (0 when it is missing).
    std::uintmax_t size(const std::string& name) const;

    static std::string read_file(const std::filesystem::path& path);
    static void write_file(const std::filesystem::path& path, const std::string& bytes);

private:
    std::filesystem::path path_;
};

} // namespace test_support
