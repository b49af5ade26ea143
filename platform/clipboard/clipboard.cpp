/*
 * Holds one process-wide clipboard in a Store behind a mutex. The held flag lets only one
 * Clipboard object be open at a time, and blocks maps each format number to its bytes. Every
 * member call does nothing unless its object is the one that opened. When the host clipboard is
 * available, CF_UNICODETEXT bypasses the store for reading and is written to the host first. Other
 * formats always stay in the store.
 */
#include "platform/clipboard/clipboard.h"

#include "platform/clipboard/detail/host_clipboard.h"

#include <cstring>
#include <map>
#include <mutex>

namespace platform {
namespace {

struct Store {
    std::mutex mutex;
    bool held = false;
    std::map<std::uint32_t, ClipboardBlock> blocks;
};

Store& store()
{
    static Store s;
    return s;
}

std::u16string units_to_first_zero(const ClipboardBlock& block)
{
    // Uses whole 16-bit units only. For example, a 7-byte block gives 3 units and its last byte is
    // dropped. A block without a zero unit is kept whole, because find returns npos and substr
    // then takes everything.
    std::u16string text(block.size() / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), block.data(), text.size() * 2);
    return text.substr(0, text.find(u'\0'));
}

ClipboardBlock block_of(std::u16string_view text)
{
    // For example, "hi" gives 6 bytes: 'h' 0, 'i' 0, 0 0.
    ClipboardBlock block((text.size() + 1) * 2, 0);
    if (!text.empty())
        std::memcpy(block.data(), text.data(), text.size() * 2);
    return block;
}

} // namespace

Clipboard::Clipboard(WindowHandle)
{
    Store& s = store();
    std::lock_guard<std::mutex> hold(s.mutex);
    // The owner handle is ignored. Only the first object to find held false gets open_, and a
    // later one stays closed until the first one is destroyed.
    if (!s.held)
        open_ = s.held = true;
}

Clipboard::~Clipboard()
{
    if (!open_)
        return;
    Store& s = store();
    std::lock_guard<std::mutex> hold(s.mutex);
    // Only the object that opened clears held, so a closed object's destructor leaves another
    // holder alone.
    s.held = false;
}

bool Clipboard::empty()
{
    if (!open_)
        return false;
    {
        Store& s = store();
        std::lock_guard<std::mutex> hold(s.mutex);
        s.blocks.clear();
    }
    if (detail::host_clipboard_available())
        detail::set_host_clipboard_text(u"");
    return true;
}

bool Clipboard::set_data(std::uint32_t format, ClipboardBlock block)
{
    if (!open_)
        return false;
    // A host refusal returns false before the store changes. On success, the block is also kept in
    // the store.
    if (format == CF_UNICODETEXT && detail::host_clipboard_available() &&
        !detail::set_host_clipboard_text(units_to_first_zero(block)))
        return false;
    Store& s = store();
    std::lock_guard<std::mutex> hold(s.mutex);
    s.blocks[format] = std::move(block);
    return true;
}

std::optional<ClipboardBlock> Clipboard::data(std::uint32_t format) const
{
    if (!open_)
        return std::nullopt;
    // While the host is available, its text is the only source for CF_UNICODETEXT. An empty or
    // missing host text gives nothing, even if the store holds a block.
    if (format == CF_UNICODETEXT && detail::host_clipboard_available()) {
        const std::optional<std::u16string> host = detail::host_clipboard_text();
        if (!host)
            return std::nullopt;
        return block_of(*host);
    }
    Store& s = store();
    std::lock_guard<std::mutex> hold(s.mutex);
    const auto found = s.blocks.find(format);
    if (found == s.blocks.end())
        return std::nullopt;
    return found->second;
}

bool Clipboard::set_text(std::u16string_view text)
{
    return set_data(CF_UNICODETEXT, block_of(text));
}

std::optional<std::u16string> Clipboard::text() const
{
    const std::optional<ClipboardBlock> block = data(CF_UNICODETEXT);
    if (!block)
        return std::nullopt;
    return units_to_first_zero(*block);
}

} // namespace platform
