/*
 * Gives each test process one scratch root, made before main under TMPDIR, /dev/shm or /tmp, with
 * its own home, configuration, runtime folder and registry set in the environment, and removed at
 * exit by the process that made it; processes it starts find the same root through
 * MARVENTO_TEST_SCRATCH. ScratchFolder makes a fresh folder under the root, reads and writes files
 * in it, and removes it with all it holds when it goes.
 */
#include "tests/support/scratch_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/text/utf8.h"

namespace test_support {

namespace {

namespace fs = std::filesystem;

constexpr const char* root_variable = "MARVENTO_TEST_SCRATCH";

[[noreturn]] void give_up(const std::string& what)
{
    std::fprintf(stderr, "test scratch: %s: %s\n", what.c_str(), std::strerror(errno));
    std::abort();
}

fs::path make_folder(const fs::path& pattern_path)
{
    std::string pattern = pattern_path.string();
    // mkdtemp replaces the trailing XXXXXX of the copy in place and makes the folder owner-only.
    if (mkdtemp(pattern.data()) == nullptr)
        give_up("cannot make " + pattern);
    return pattern;
}

fs::path base_folder()
{
    // A relative or empty TMPDIR falls through to /dev/shm, then /tmp.
    if (const char* chosen = std::getenv("TMPDIR"); chosen != nullptr && chosen[0] == '/')
        return chosen;
    const fs::path memory = "/dev/shm";
    std::error_code error;
    if (fs::is_directory(memory, error) && access(memory.c_str(), W_OK) == 0)
        return memory;
    return "/tmp";
}

// The program's own home, configuration, runtime folder (private, as the runtime folder's
// users insist) and registry.
void settle_in(const fs::path& root)
{
    fs::create_directories(root / "home" / "Documents");
    fs::create_directories(root / "home" / ".config");
    fs::create_directory(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "home" / ".config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("MARVENTO_REGISTRY", (root / "registry").c_str(), 1);
}

pid_t owner = 0;

void remove_root()
{
    // A forked child that exits normally runs this too; the root is its parent's.
    if (getpid() != owner)
        return;
    std::error_code ignored;
    fs::remove_all(scratch_root(), ignored);
}

const fs::path& make_root()
{
    // Never destroyed, so that the removal at exit still finds it.
    static const fs::path* const root = [] {
        // A root inherited through the environment is used as it is: not settled again, and not
        // removed at this process's exit.
        if (const char* inherited = std::getenv(root_variable);
            inherited != nullptr && inherited[0] == '/')
            return new fs::path(inherited);
        // program_invocation_short_name is the GNU name of the running binary, so each test
        // binary's root carries it.
        const std::string name = std::string("marvento-") + program_invocation_short_name;
        auto* made = new fs::path(make_folder(base_folder() / (name + "-XXXXXX")));
        settle_in(*made);
        // Exported so that the processes started from here share this root.
        setenv(root_variable, made->c_str(), 1);
        owner = getpid();
        std::atexit(remove_root);
        return made;
    }();
    return *root;
}

// Made before main, so that every test, and every static the tests set up, already sees it.
const fs::path& made_at_start = make_root();

} // namespace

const fs::path& scratch_root()
{
    return make_root();
}

fs::path home_folder()
{
    return scratch_root() / "home";
}

fs::path runtime_folder()
{
    return scratch_root() / "runtime";
}

ScratchFolder::ScratchFolder() : path_(make_folder(scratch_root() / "scratch-XXXXXX"))
{}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::u16string ScratchFolder::wide(const std::string& name) const
{
    // An empty name gives the folder itself.
    return platform::utf8_to_utf16((name.empty() ? path_ : path_ / name).string());
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const
{
    // Folders in the name are made first, so "a/b/c" can be written into an empty folder.
    fs::create_directories(file(name).parent_path());
    write_file(file(name), bytes);
}

void ScratchFolder::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    write(name, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> ScratchFolder::read_bytes(const std::string& name) const
{
    const std::string bytes = read(name);
    return {bytes.begin(), bytes.end()};
}

std::uintmax_t ScratchFolder::size(const std::string& name) const
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file(name), error);
    // A missing file reads as size 0, as an empty one does.
    return error ? 0 : size;
}

std::string ScratchFolder::read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as "".
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ScratchFolder::write_file(const fs::path& path, const std::string& bytes)
{
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace test_support
