/*
 * Turns a font description into a logical font and creates the platform font from it when a
 * FontRep is built; the FontRep owns the handle and deletes it on destruction. Each creation logs
 * the screen's vertical dpi and the computed height. A failed creation is logged and leaves the
 * handle at none.
 */
#include "ui/font/font_rep.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/os/log.h"
#include "platform/gdi/window_dc.h"

namespace vestro {

namespace {

constexpr std::size_t face_name_capacity = 31;

// -(height x scale x 96) / 72, truncated toward zero, kept within an int whatever the skin says.
int em_height(const FontDescription& description)
{
    // The 64-bit arithmetic keeps large skin heights from overflowing before the clamp. Example:
    // 10 points at scale 1 gives -960 / 72 = -13.33, which truncates to -13.
    std::int64_t pixels = -(std::int64_t(description.height) * description.scale * 96) / 72;
    return int(std::clamp<std::int64_t>(pixels, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

// The face as a zero-terminated name of at most 31 characters holds it.
std::u16string face_name(const std::u16string& face)
{
    std::u16string name = face.substr(0, face_name_capacity);
    // A zero unit within the first 31 ends the name there; without one, find gives npos and the
    // whole cut stays.
    return name.substr(0, name.find(u'\0'));
}

int screen_dpi_y()
{
    const platform::WindowDc screen(0);
    return platform::get_device_caps(screen.get(), platform::LOGPIXELSY);
}

} // namespace

platform::LogicalFont FontRep::logical_font(const FontDescription& description)
{
    platform::LogicalFont font;
    font.height = em_height(description);
    // Any non-zero bold chooses the bold weight; italic and underline also treat any non-zero
    // value as on.
    font.weight = description.bold ? platform::FW_BOLD : platform::FW_NORMAL;
    font.italic = description.italic != 0;
    font.underline = description.underline != 0;
    font.face = face_name(description.face);
    return font;
}

FontRep::FontRep(const FontDescription& description)
{
    platform::LogicalFont font = logical_font(description);
    os::log() << u"dpiy=" << screen_dpi_y() << u" log_font.lfHeight=" << font.height << u"}\n";
    font_ = platform::create_font(font);
    if (font_ == platform::FontHandle::none)
        os::log() << u"ERROR: FontRep::FontRep() Failed to create font\n";
}

FontRep::~FontRep()
{
    platform::delete_font(font_);
}

} // namespace vestro
