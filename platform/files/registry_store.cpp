/*
 * Keeps a text registry file as an in-memory tree of keys in file order, indexed by case-folded
 * path, and keeps that tree in step with the file across processes. Reads go through refresh,
 * which reloads only when the folder watch reports something, the shared save count has moved, or
 * the stat stamp differs. Changes go through change: create the folders, take the lock-file flock,
 * attach the save counter, refresh with a forced stat, apply the change to the tree, move a
 * refused file aside, then save through a temporary file and a rename, which adds one to the
 * shared count. Every public operation holds mutex_ throughout, so tree_, stamp_ and the counters
 * see one thread at a time.
 */
#include "platform/files/registry_store.h"

#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {

RegistryValue RegistryValue::of_dword(std::uint32_t number)
{
    RegistryValue v;
    v.type = Type::dword;
    v.dword = number;
    return v;
}

RegistryValue RegistryValue::of_string(std::u16string text)
{
    RegistryValue v;
    v.type = Type::string;
    v.text = std::move(text);
    return v;
}

namespace {

constexpr char16_t separator = u'\\';

// Lower-cases a copy in place; the caller's text keeps its spelling, and the copy serves as the
// index key.
std::u16string folded(std::u16string text)
{
    lower_case_buffer(text.data(), static_cast<std::int32_t>(text.size()));
    return text;
}

// Equal when compared case-insensitively, without building the folded forms.
bool same_folded(const std::u16string& a, const std::u16string& b)
{
    // Folding here goes unit for unit, so texts of different lengths can never match.
    if (a.size() != b.size())
        return false;
    // Raw units are compared first, so an exact match never calls lower_case.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && lower_case(a[i]) != lower_case(b[i]))
            return false;
    return true;
}

// is_valid_key rejects any surrogate in a key, paired or not; quoted escapes only the unpaired
// ones.
bool is_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// A key path is stored as its components joined by one separator; a component is neither empty
// nor holds a character that the file's line format could not carry.
bool is_valid_key(const std::u16string& key)
{
    // A leading or trailing separator would make an empty first or last component.
    if (key.empty() || key.front() == separator || key.back() == separator)
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char16_t c = key[i];
        // Key paths are written between brackets without escapes, so controls, DEL and surrogates
        // must be kept out of them here.
        if (c < 0x20 || c == 0x7F || is_surrogate(c))
            return false;
        // key[i + 1] is in range because the last unit was already checked not to be a separator;
        // `A\\B` (two separators) fails here because it would hold an empty component.
        if (c == separator && key[i + 1] == separator)
            return false;
    }
    return true;
}

std::u16string parent_of(const std::u16string& key)
{
    // For `HKCU\Software\X` the parent is `HKCU\Software`; a top-level key gets an empty parent,
    // which ends the recursion in create.
    const std::size_t cut = key.rfind(separator);
    return cut == std::u16string::npos ? std::u16string() : key.substr(0, cut);
}

std::u16string last_component(const std::u16string& key)
{
    const std::size_t cut = key.rfind(separator);
    // For `A\B\C` this gives `C`; a path without a separator is returned whole.
    return cut == std::u16string::npos ? key : key.substr(cut + 1);
}

void append_hex(std::string& out, std::uint32_t number, int digits)
{
    static const char hex[] = "0123456789abcdef";
    // Emits exactly `digits` lowercase digits, zero-padded, most significant first: with 42 and 8
    // digits the shift starts at 28 and the output is 0000002a.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += hex[(number >> shift) & 0xF];
}

std::string quoted(const std::u16string& text)
{
    // Plain units are gathered and converted to UTF-8 in runs; only units the line format cannot
    // hold become escapes.
    std::string out = "\"";
    std::u16string plain;
    const auto flush_plain = [&] {
        out += utf16_to_utf8(plain);
        plain.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A valid high-low surrogate pair is handed to the conversion together, so the whole pair
        // is converted rather than escaped.
        const bool paired = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
                            text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (paired) {
            plain += c;
            plain += text[++i];
            continue;
        }
        const char* escape = c == u'\\'   ? "\\\\"
                             : c == u'"'  ? "\\\""
                             : c == u'\n' ? "\\n"
                             : c == u'\r' ? "\\r"
                             : c == u'\t' ? "\\t"
                                          : nullptr;
        if (escape == nullptr && c >= 0x20 && c != 0x7F && !is_surrogate(c)) {
            plain += c;
            continue;
        }
        // The pending run is flushed before the escape so that the output keeps the input's order.
        flush_plain();
        if (escape != nullptr) {
            out += escape;
        } else {
            out += "\\u";
            append_hex(out, c, 4);
        }
    }
    flush_plain();
    return out + "\"";
}

// Accepts both cases, so hand-edited uppercase digits parse even though the writer emits
// lowercase; -1 makes the caller reject the text.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool parse_quoted(std::string_view line, std::size_t& pos, std::u16string& out)
{
    // Byte runs between escapes are decoded as UTF-8; invalid UTF-8 in any run fails the whole
    // text.
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    out.clear();
    std::string plain;
    const auto flush_plain = [&] {
        std::u16string wide;
        const bool valid = utf8_to_utf16(plain, wide);
        out += wide;
        plain.clear();
        return valid;
    };
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return flush_plain();
        if (c != '\\') {
            plain += c;
            continue;
        }
        // The run before the backslash is flushed first to keep the order; a backslash as the last
        // byte of the line fails.
        if (!flush_plain() || pos >= line.size())
            return false;
        const char e = line[pos++];
        switch (e) {
        case '\\':
            out += u'\\';
            break;
        case '"':
            out += u'"';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'r':
            out += u'\r';
            break;
        case 't':
            out += u'\t';
            break;
        case 'u': {
            if (line.size() - pos < 4)
                return false;
            std::uint32_t unit = 0;
            for (int k = 0; k < 4; ++k) {
                const int d = hex_digit(line[pos++]);
                if (d < 0)
                    return false;
                unit = unit * 16 + static_cast<std::uint32_t>(d);
            }
            out += static_cast<char16_t>(unit);
            break;
        }
        default:
            return false;
        }
    }
    // Reached only when the line ends without a closing quote.
    return false;
}

std::size_t skip_blanks(std::string_view line, std::size_t pos)
{
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    return pos;
}

std::string_view trimmed(std::string_view line)
{
    const std::size_t begin = skip_blanks(line, 0);
    std::size_t end = line.size();
    // A trailing '\r' is dropped too, so files with CRLF line ends parse.
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r'))
        --end;
    return line.substr(begin, end - begin);
}

bool parse_dword(std::string_view text, std::uint32_t& number)
{
    // At most eight digits, so the number always fits 32 bits: ffffffff is the largest.
    if (text.empty() || text.size() > 8)
        return false;
    number = 0;
    for (const char c : text) {
        const int d = hex_digit(c);
        if (d < 0)
            return false;
        number = number * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

// `"name"=dword:0000002a` or `"name"="text"`.
bool parse_value_line(std::string_view line, std::u16string& name, RegistryValue& value)
{
    std::size_t pos = 0;
    // The name is the first quoted text; blanks are allowed on both sides of '='.
    if (!parse_quoted(line, pos, name))
        return false;
    pos = skip_blanks(line, pos);
    if (pos >= line.size() || line[pos] != '=')
        return false;
    pos = skip_blanks(line, pos + 1);
    const std::string_view rest = line.substr(pos);
    // The hex after `dword:` is trimmed of blanks on both sides, so `dword: 2a` gives 42.
    if (rest.starts_with("dword:")) {
        std::uint32_t number = 0;
        if (!parse_dword(trimmed(rest.substr(6)), number))
            return false;
        value = RegistryValue::of_dword(number);
        return true;
    }
    std::u16string text;
    // Anything but blanks after the closing quote rejects the line, and with it the value.
    if (!parse_quoted(line, pos, text) || skip_blanks(line, pos) != line.size())
        return false;
    value = RegistryValue::of_string(std::move(text));
    return true;
}

int open_cloexec(const std::string& path, int flags, mode_t mode = 0600)
{
    int fd;
    do {
        // Retries only on a signal interruption; `mode` matters only when O_CREAT creates the
        // file.
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool make_folders(const std::string& folder)
{
    // A path without a folder (empty text) needs nothing created.
    if (folder.empty())
        return true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::size_t cut = folder.rfind('/');
    // Ancestors are created first, recursively; a cut at 0 (`/x`) leaves the root alone.
    if (cut != std::string::npos && cut > 0 && !make_folders(folder.substr(0, cut)))
        return false;
    // EEXIST is accepted because another process may create the same folder between the stat and
    // the mkdir; an existing non-directory fails above.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string registry_folder_of(const std::string& path)
{
    const std::size_t cut = path.rfind('/');
    // For `/home/u/.config/x/registry` this gives `/home/u/.config/x`; a bare name gives an empty
    // text.
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool write_all(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as a failure, so the loop cannot spin.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads to the end of the file, or one byte past `most` (a file that grew since its size was
// taken).
bool read_all(int fd, std::string& data, std::size_t most)
{
    char buffer[8192];
    // Stops once more than `most` bytes are held, at most one buffer past it, so the caller sees
    // the growth in text.size().
    while (data.size() <= most) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// An exclusive flock on "<registry>.lock" for the scope: the writers of every process take it
// around the whole read-change-save of one operation.
class FileLock {
public:
    explicit FileLock(const std::string& path)
    {
        // Unlike FolderLock this waits for the holder in another process; the lock file is created
        // with mode 0600 when missing.
        fd_ = open_cloexec(path, O_RDWR | O_CREAT);
        if (fd_ < 0)
            return;
        int result;
        do {
            result = ::flock(fd_, LOCK_EX);
        } while (result < 0 && errno == EINTR);
        // On failure the descriptor is closed, so held() reports false and change gives up.
        if (result < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock()
    {
        // Closing the descriptor drops the flock.
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace

// Keys are kept flat by full path; ancestors are separate entries, and the hierarchy exists only
// through path prefixes.
struct RegistryStore::Tree {
    struct Value {
        std::u16string name;
        RegistryValue value;
    };
    struct Key {
        std::u16string path;
        std::vector<Value> values;
    };

    std::vector<Key> keys;                                 // in file order
    // Positions shift when keys are erased, which is why remove_key rebuilds this map.
    std::unordered_map<std::u16string, std::size_t> index; // folded path -> keys
    std::u16string lookup; // reused by find(), so that a lookup allocates nothing

    Key* find(const std::u16string& key)
    {
        // The returned pointer points into keys and is invalid after any push_back or erase.
        lookup.assign(key);
        lower_case_buffer(lookup.data(), static_cast<std::int32_t>(lookup.size()));
        const auto found = index.find(lookup);
        return found == index.end() ? nullptr : &keys[found->second];
    }

    // Creates the key and its missing ancestors; true when anything was added.
    bool create(const std::u16string& key)
    {
        if (find(key) != nullptr)
            return false;
        // Ancestors are added before the key itself: on an empty tree, `A\B\C` adds A, then A\B,
        // then A\B\C.
        const std::u16string parent = parent_of(key);
        if (!parent.empty())
            create(parent);
        // keys.size() is the position the push_back below gives the new key.
        index.emplace(folded(key), keys.size());
        keys.push_back(Key{key, {}});
        return true;
    }

    static Value* find_value(Key& key, const std::u16string& name)
    {
        for (Value& v : key.values)
            if (same_folded(v.name, name))
                return &v;
        return nullptr;
    }

    // Sets the value; true when the key's content changed.
    bool set(Key& key, const std::u16string& name, const RegistryValue& value)
    {
        // Names match case-insensitively; an existing value keeps the spelling it had at creation,
        // and only its content changes.
        if (Value* existing = find_value(key, name)) {
            if (existing->value == value)
                return false;
            existing->value = value;
            return true;
        }
        // New names are appended, so values keep their order of creation in the file.
        key.values.push_back(Value{name, value});
        return true;
    }

    bool remove_value(Key& key, const std::u16string& name)
    {
        for (auto it = key.values.begin(); it != key.values.end(); ++it) {
            if (!same_folded(it->name, name))
                continue;
            key.values.erase(it);
            return true;
        }
        return false;
    }

    bool remove_key(const std::u16string& key)
    {
        const std::u16string root = folded(key);
        // The trailing separator keeps `A\B` from removing `A\BC`.
        const std::u16string below = root + separator;
        const std::size_t before = keys.size();
        std::erase_if(keys, [&](const Key& k) {
            const std::u16string f = folded(k.path);
            return f == root || f.starts_with(below);
        });
        if (keys.size() == before)
            return false;
        // The erase shifted positions, so the whole index is rebuilt.
        reindex();
        return true;
    }

    void reindex()
    {
        index.clear();
        for (std::size_t i = 0; i < keys.size(); ++i)
            index.emplace(folded(keys[i].path), i);
    }

    std::vector<std::u16string> children(const std::u16string& key)
    {
        // Only direct children match; for A with keys A\B, A\B\C and A\D this gives B and D,
        // spelled as stored.
        const std::u16string below = folded(key) + separator;
        std::vector<std::u16string> names;
        for (const Key& k : keys) {
            const std::u16string f = folded(k.path);
            if (f.size() > below.size() && f.starts_with(below) &&
                f.find(separator, below.size()) == std::u16string::npos)
                names.push_back(last_component(k.path));
        }
        return names;
    }

    void parse(std::string_view text)
    {
        Key* current = nullptr;
        // Values before any section, or under an invalid one, are dropped because current is null;
        // a repeated name in one section keeps the later value through set.
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line = trimmed(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (line.empty() || line.front() == ';' || line.front() == '#')
                continue;
            if (line.front() == '[') {
                current = parse_section(line);
                continue;
            }
            std::u16string name;
            RegistryValue value;
            if (current != nullptr && parse_value_line(line, name, value))
                set(*current, name, value);
        }
    }

    // "[path]"; a section that is not a valid key drops the values under it.
    Key* parse_section(std::string_view line)
    {
        // A header line not ending in ']' also drops the values below it.
        if (line.size() < 2 || line.back() != ']')
            return nullptr;
        std::u16string path;
        if (!utf8_to_utf16(line.substr(1, line.size() - 2), path) || !is_valid_key(path))
            return nullptr;
        // A section met again, in any case, reuses the existing key, so its values merge;
        // ancestors the file lacks are created.
        create(path);
        return find(path);
    }

    std::string text() const
    {
        std::string out =
            "; Marvento registry. Sections are keys; values are \"name\"=dword:<hex> or "
            "\"name\"=\"text\".\n";
        // Every key is written, ancestors added by create included, in vector order, followed by
        // its values; dwords always take eight digits.
        for (const Key& k : keys) {
            out += '[';
            out += utf16_to_utf8(k.path);
            out += "]\n";
            for (const Value& v : k.values) {
                out += quoted(v.name);
                out += '=';
                if (v.value.type == RegistryValue::Type::dword) {
                    out += "dword:";
                    append_hex(out, v.value.dword, 8);
                } else {
                    out += quoted(v.value.text);
                }
                out += '\n';
            }
        }
        return out;
    }
};

namespace {

// The name, without its folder, of the lock file beside the registry file `path`.
std::string lock_name_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // `/x/registry` gives `registry.lock`.
    return (slash == std::string::npos ? path : path.substr(slash + 1)) + ".lock";
}

} // namespace

// Nothing is read here; loaded_ starts false, so the first refresh loads.
RegistryStore::RegistryStore(std::string path)
    : path_(std::move(path)), tree_(new Tree), watch_(path_, lock_name_of(path_))
{}

RegistryStore::~RegistryStore() = default;

namespace {

// Sets `path` to the store's path of the environment; reusing the text's room, it allocates
// nothing once the room suffices.
void find_default_path(std::string& path)
{
    if (const char* chosen = std::getenv("MARVENTO_REGISTRY"); chosen != nullptr && *chosen) {
        path.assign(chosen);
        return;
    }
    // XDG_CONFIG_HOME counts only when it begins with '/'.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        path.assign(config).append("/marvento/registry");
        return;
    }
    // An empty HOME falls back to the home folder in the password database.
    if (const char* h = std::getenv("HOME"); h != nullptr && *h) {
        path.assign(h);
    } else {
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        path.clear();
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
            path.assign(found->pw_dir);
    }
    path.append("/.config/marvento/registry");
}

} // namespace

std::string RegistryStore::default_path()
{
    std::string path;
    find_default_path(path);
    return path;
}

RegistryStore& RegistryStore::shared()
{
    // Stores replaced by a change of the environment are kept: a caller may still use one.
    // The last one chosen is found again without a search, as on every log line.
    static std::mutex* guard = new std::mutex;
    static auto* stores = new std::map<std::string, std::unique_ptr<RegistryStore>>;
    static auto* path = new std::string;
    static RegistryStore* last = nullptr;
    std::lock_guard<std::mutex> hold(*guard);
    find_default_path(*path);
    // The path of the previous call returns without a map lookup.
    if (last != nullptr && last->path() == *path)
        return *last;
    // operator[] inserts an empty pointer for a new path, and the next line fills it; stores are
    // never erased.
    std::unique_ptr<RegistryStore>& store = (*stores)[*path];
    if (!store)
        store = std::make_unique<RegistryStore>(*path);
    last = store.get();
    return *store;
}

RegistryStore::FileStamp RegistryStore::stamp_of_path() const
{
    struct stat st {};
    FileStamp stamp;
    // A missing file gives the default stamp, which equals the one load leaves when the file could
    // not be opened, so a file that stays missing is not reloaded again and again.
    if (::stat(path_.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // For 5 s and 7 ns this gives 5000000007.
    stamp.mtime_ns =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return stamp;
}

void RegistryStore::attach_save_counter()
{
    const std::string lock_path = path_ + ".lock";
    // The existing attachment is kept when still_at reports the same lock file.
    if (saves_.attached() && saves_.still_at(lock_path))
        return;
    saves_.detach();
    if (!saves_.attach(lock_path))
        return;
    // What was read before counted no saves: read again at the next access.
    saves_seen_ = saves_.value();
    loaded_ = false;
}

void RegistryStore::load()
{
    // Starting from an empty tree and stamp means that any failure below leaves no stale values.
    tree_ = std::make_unique<Tree>();
    stamp_ = FileStamp{};
    loaded_ = true;
    refused_ = false;
    watch_.arm();
    // Attaches only when not yet attached; the value read becomes the baseline, so earlier saves
    // do not count as new.
    if (!saves_.attached() && saves_.attach(path_ + ".lock"))
        saves_seen_ = saves_.value();
    const int fd = open_cloexec(path_, O_RDONLY);
    if (fd < 0)
        return;
    struct stat st {};
    std::string text;
    // A file over file_bound is not read at all; the capped read catches a file that grew after
    // the fstat.
    const bool read = ::fstat(fd, &st) == 0 &&
                      (st.st_size > file_bound || read_all(fd, text, std::size_t(file_bound)));
    if (read) {
        stamp_.exists = true;
        stamp_.device = st.st_dev;
        stamp_.inode = st.st_ino;
        stamp_.size = st.st_size;
        stamp_.mtime_ns =
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        refused_ = st.st_size > file_bound || text.size() > std::size_t(file_bound);
        if (refused_)
            report_refused();
        else
            tree_->parse(text);
    } else {
        // The tree stays empty for now; loaded_ false forces a load at the next refresh.
        loaded_ = false; // try again at the next access
    }
    ::close(fd);
}

// The log switch lives in this file, so a refused file leaves logging off: the refusal goes
// to the standard error, once for each file met.
void RegistryStore::report_refused() const
{
    std::fprintf(stderr,
                 "registry: %s is larger than %lld bytes; it is not read, every value keeps its "
                 "default, and the first change keeps it aside as %s.refused\n",
                 path_.c_str(), static_cast<long long>(file_bound), path_.c_str());
}

// A change would otherwise save the defaults over the refused file; what it held is kept.
bool RegistryStore::keep_refused_aside()
{
    if (!refused_)
        return true;
    // Only a refused file is renamed; a failed rename makes change abort, so the refused file is
    // never overwritten.
    if (::rename(path_.c_str(), (path_ + ".refused").c_str()) != 0)
        return false;
    refused_ = false;
    // No file is at path_ any more, so save need not give its result a later time than any earlier
    // stamp.
    stamp_ = FileStamp{};
    return true;
}

void RegistryStore::refresh(bool look_at_file)
{
    const FileWatch::Change reported = watch_.poll();
    const std::uint64_t saves = saves_.value();
    // Nothing reported, no new saves from any process, already loaded and no forced look: the tree
    // is used as it is.
    if (reported == FileWatch::Change::none && saves == saves_seen_ && loaded_ && !look_at_file)
        return;
    saves_seen_ = saves;
    if (reported == FileWatch::Change::unknown)
        watch_.arm();
    // A lock file removed or replaced is no longer where the other processes count; its
    // mapping would also keep the removed file, and with it its folder, from going.
    if (reported != FileWatch::Change::none && saves_.attached() &&
        !saves_.still_at(path_ + ".lock")) {
        saves_.detach();
        loaded_ = false;
    }
    // A file written in place can keep its stat, so a write report reloads unconditionally.
    if (reported == FileWatch::Change::written)
        loaded_ = false;
    // Otherwise a reload happens only when device, inode, size or modification time differ.
    if (!loaded_ || stamp_of_path() != stamp_)
        load();
}

// Writes the tree to "<file>.tmp" and renames it over the file. Every save gets a later
// modification time than the file it replaces: the inode of a replaced file is free for the
// next save, and a same-sized file on the same inode within one clock tick would otherwise look
// unchanged to the other processes' stat check.
bool RegistryStore::save()
{
    const std::string temporary = path_ + ".tmp";
    const int fd = open_cloexec(temporary, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    // fsync comes before the rename, so the renamed file holds its data.
    bool ok = write_all(fd, tree_->text()) && ::fsync(fd) == 0;
    struct stat st {};
    ok = ok && ::fstat(fd, &st) == 0;
    const std::int64_t mtime_ns =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    // For example, when the previous stamp and the new file both show 100 ns, the time is set to
    // 101 ns; UTIME_OMIT leaves the access time alone.
    if (ok && stamp_.exists && mtime_ns <= stamp_.mtime_ns) {
        const std::int64_t later = stamp_.mtime_ns + 1;
        const timespec times[2] = {
            {0, UTIME_OMIT},
            {static_cast<time_t>(later / 1'000'000'000), static_cast<long>(later % 1'000'000'000)}};
        ok = ::futimens(fd, times) == 0 && ::fstat(fd, &st) == 0;
    }
    // An error from close also fails the save.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path_.c_str()) == 0;
    watch_.arm();
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (saves_.attached())
        saves_seen_ = saves_.add_one();
    stamp_.exists = true;
    // Taken from the written descriptor, whose inode the rename puts at path_, so the next stat
    // matches and the file is not read again.
    stamp_.device = st.st_dev;
    stamp_.inode = st.st_ino;
    stamp_.size = st.st_size;
    stamp_.mtime_ns =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
}

// Runs `apply` (returning whether it changed the tree, or nothing when it failed) on the file's
// current content under the inter-process lock, and saves a change.
template <class Change>
bool RegistryStore::change(Change&& apply)
{
    // The folder comes first because the lock file lives beside the registry file.
    if (!make_folders(registry_folder_of(path_)))
        return false;
    FileLock lock(path_ + ".lock");
    if (!lock.held())
        return false;
    attach_save_counter();
    // The forced stat under the lock makes the change apply to what the last writer saved.
    refresh(true);
    // A failed load applies nothing rather than save an empty tree over the file.
    if (!loaded_)
        return false;
    const std::optional<bool> changed = apply(*tree_);
    // Only an actual change moves a refused file aside.
    if (changed && *changed && !keep_refused_aside())
        return false;
    if (!changed)
        return false;
    // No change: success without touching the file.
    if (!*changed)
        return true;
    if (save())
        return true;
    loaded_ = false; // the file did not take the change: forget it
    return false;
}

bool RegistryStore::create_key(const std::u16string& key)
{
    if (!is_valid_key(key))
        return false;
    std::lock_guard<std::mutex> hold(mutex_);
    refresh();
    // An existing key is answered from the cached tree without the file lock; under the lock,
    // create returns false when another process already added the key, and change reports success
    // without saving.
    if (tree_->find(key) != nullptr)
        return true;
    return change([&](Tree& tree) -> std::optional<bool> { return tree.create(key); });
}

bool RegistryStore::key_exists(const std::u16string& key)
{
    if (!is_valid_key(key))
        return false;
    std::lock_guard<std::mutex> hold(mutex_);
    refresh();
    return tree_->find(key) != nullptr;
}

std::optional<RegistryValue> RegistryStore::read_value(const std::u16string& key,
                                                       const std::u16string& name)
{
    bool key_ok = false;
    return read_value(key, name, false, key_ok);
}

std::optional<RegistryValue> RegistryStore::read_value(const std::u16string& key,
                                                       const std::u16string& name, bool create,
                                                       bool& key_ok)
{
    key_ok = false;
    if (!is_valid_key(key))
        return std::nullopt;
    std::lock_guard<std::mutex> hold(mutex_);
    refresh();
    if (tree_->find(key) == nullptr && create)
        change([&](Tree& tree) -> std::optional<bool> { return tree.create(key); });
    Tree::Key* found = tree_->find(key);
    if (found == nullptr)
        return std::nullopt;
    key_ok = true;
    const Tree::Value* value = Tree::find_value(*found, name);
    if (value == nullptr)
        return std::nullopt;
    return value->value;
}

bool RegistryStore::write_value(const std::u16string& key, const std::u16string& name,
                                const RegistryValue& value)
{
    if (!is_valid_key(key))
        return false;
    std::lock_guard<std::mutex> hold(mutex_);
    return change([&](Tree& tree) -> std::optional<bool> {
        const bool created = tree.create(key);
        // create runs first, so find cannot return null; a newly created key counts as a change
        // even if set would not.
        return tree.set(*tree.find(key), name, value) || created;
    });
}

bool RegistryStore::delete_value(const std::u16string& key, const std::u16string& name)
{
    if (!is_valid_key(key))
        return false;
    std::lock_guard<std::mutex> hold(mutex_);
    bool removed = false;
    const bool ok = change([&](Tree& tree) -> std::optional<bool> {
        Tree::Key* found = tree.find(key);
        // removed is captured because change also reports true when nothing changed.
        removed = found != nullptr && tree.remove_value(*found, name);
        return removed;
    });
    return ok && removed;
}

bool RegistryStore::delete_key(const std::u16string& key)
{
    if (!is_valid_key(key))
        return false;
    std::lock_guard<std::mutex> hold(mutex_);
    bool removed = false;
    const bool ok = change([&](Tree& tree) -> std::optional<bool> {
        removed = tree.remove_key(key);
        return removed;
    });
    return ok && removed;
}

std::vector<std::u16string> RegistryStore::subkeys(const std::u16string& key)
{
    if (!is_valid_key(key))
        return {};
    std::lock_guard<std::mutex> hold(mutex_);
    refresh();
    // A missing key and a key without children both give an empty list.
    if (tree_->find(key) == nullptr)
        return {};
    return tree_->children(key);
}

std::vector<std::u16string> RegistryStore::keys()
{
    std::lock_guard<std::mutex> hold(mutex_);
    refresh();
    std::vector<std::u16string> paths;
    // The list includes ancestors that create added without a section of their own in the file.
    for (const Tree::Key& k : tree_->keys)
        paths.push_back(k.path);
    return paths;
}

} // namespace platform
