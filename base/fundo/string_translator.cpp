/*
 * Builds the key-to-text table from language files: load opens a file or takes a reader, decodes
 * its whole text, and add_entries parses it entry by entry into the map that translate searches.
 */
#include "base/fundo/string_translator.h"

#include "base/fundo/read_text.h"
#include "base/fundo/text.h"
#include "base/os/file.h"

namespace fundo {
namespace {

bool is_line_end(char16_t character)
{
    return character == u'\r' || character == u'\n';
}

const char16_t* find_line_end(const char16_t* p, const char16_t* end)
{
    while (p != end && !is_line_end(*p))
        ++p;
    return p;
}

bool is_comment(const std::u16string& key)
{
    return key.size() >= 2 && key[0] == u'/' && key[1] == u'/';
}

} // namespace

// A file that fails to open yields an empty table, since the result of load is not passed on.
StringTranslator StringTranslator::from_file(const std::u16string& path)
{
    StringTranslator translator;
    translator.load(path);
    return translator;
}

bool StringTranslator::load(const std::u16string& path)
{
    os::File file(path, os::File::open_read);
    if (file.failed())
        return false;
    return load(file, path);
}

bool StringTranslator::load(ResourceReader& reader, const std::u16string& name)
{
    if (reader.failed())
        return false;
    add_entries(read_text_wide(reader, max_file_bytes));
    file_name_ = name;
    return true;
}

void StringTranslator::add_entries(const std::u16string& text)
{
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    std::u16string key;
    // Each pass reads one key and its text; the line end left at p is white space that the next
    // pass skips.
    while (p != end) {
        p = skip_spaces(p, end);
        p = read_word(key, p, end);
        // A comment key is cleared, so the rest of its line is passed over and no entry is made.
        if (is_comment(key)) {
            key.clear();
        } else if (!key.empty() && key.back() == u'=') {
            key.pop_back();
        } else {
            p = skip_spaces(p, end);
        }
        const char16_t* text_start = p;
        p = find_line_end(p, end);
        // Assigning through operator[] replaces any earlier text of the same key.
        if (!key.empty())
            table_[key].assign(text_start, p);
    }
}

std::u16string StringTranslator::translate(const std::u16string& key,
                                           const std::u16string& fallback) const
{
    auto entry = table_.find(key);
    return entry == table_.end() ? fallback : entry->second;
}

} // namespace fundo
