#pragma once

// The language table: every word the program shows is looked up by an English key ("Max_speed",
// "Pushpin") in a table loaded from a language file of key and text lines.
//
// Language file: UTF-16LE after an FF FE mark, otherwise 8-bit ANSI text. Entries are separated
// by any white space. A key is a run of non-blank characters:
//   - a key beginning with "//" starts a comment that runs to the end of its line;
//   - "key=" takes the rest of its line as text, from the character right after "=" (so a
//     leading blank is kept, and "key=" at a line end gives an empty text);
//   - any other key skips white space, line ends included, and takes the rest of the next
//     non-empty line.
// The text keeps every character up to CR or LF, trailing blanks included. A later entry for a
// key replaces the earlier one; a key that is only "=" gives no entry.

#include <cstdint>
#include <map>
#include <string>

#include "base/fundo/resource_reader.h"

namespace fundo {

class StringTranslator {
public:
    // Language files are small; a larger resource is read only up to this many bytes.
    static constexpr std::int32_t max_file_bytes = 16 * 1024 * 1024;

    StringTranslator() = default;
    virtual ~StringTranslator() = default;

    // A table loaded from the file at path (see load).
    static StringTranslator from_file(const std::u16string& path);

    // Opens the file (its path macro expanded), adds its entries to the table (replacing texts of
    // keys already present; other keys stay), remembers path as the file name and returns true.
    // A file that cannot be opened changes nothing and returns false.
    bool load(const std::u16string& path);

    // Adds the entries of the rest of reader, as load does; name becomes the file name. False,
    // with nothing changed, when the reader has already failed.
    bool load(ResourceReader& reader, const std::u16string& name);

    // Adds the entries of an already decoded text.
    void add_entries(const std::u16string& text);

    // The stored text of key (case-sensitive), or fallback when the key is absent. Callers pass
    // the key itself as the fallback, so a missing translation shows the key.
    std::u16string translate(const std::u16string& key, const std::u16string& fallback) const;

    // The path of the last file loaded successfully; empty before.
    const std::u16string& file_name() const { return file_name_; }

    // Every entry, ordered by key.
    const std::map<std::u16string, std::u16string>& table() const { return table_; }

private:
    std::map<std::u16string, std::u16string> table_;
    std::u16string file_name_;
};

} // namespace fundo
