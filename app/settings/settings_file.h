#pragma once

// The user's settings in "%app_path%/Settings.xml":
//   <Marvento><Settings language="English" unit_system="0"/>
//             <View view_icons="false" view_mode="0"/></Marvento>
// Reading keeps the value passed in for every element or attribute that is missing or does not
// parse; a file that is not XML (one cut short), or whose root is not "Marvento", changes nothing
// and is logged. So is a file larger than settings_file_bound: what the program writes is a few
// hundred bytes. Such a refused file stays as it is until the next save, which first keeps it
// aside as "Settings.xml.refused" (or the first free "Settings.xml.refused_1" ..., see
// os::keep_aside: a file refused again with the same bytes is kept once), so the values it
// writes go over nothing of the user's.
//
// The language names a file "%app_path%/<language>.lng", so a language read from the file is
// taken only when it names a file of that folder: 1 to 64 characters, not beginning with "." or
// a blank, no "..", no separator ("/", "\\", ":"), no control character, no surrogate and
// neither U+FFFE nor U+FFFF. Any other is refused with a log line and the language stays as it
// was. The language menu offers only the files whose names pass the same test.
//
//   Settings settings;                 // the defaults
//   read_settings_file(settings_file_path, settings);
//   write_settings_file(settings_file_path, settings);

#include <cstdint>
#include <string>

struct Settings {
    std::u16string language = u"English";
    std::int32_t unit_system = 0; // UnitSystem, not range-checked
    bool view_icons = false;      // the track view shows mark icons
    std::int32_t view_mode = 0;   // the track view colours by speed (0) or height (1)
};

inline constexpr const char16_t* settings_file_path = u"%app_path%/Settings.xml";
inline constexpr std::int32_t settings_file_bound = 1024 * 1024;

// True when the name may become part of a language file's path (see above).
bool is_safe_language_name(const std::u16string& name);

// "%app_path%/<language>.lng".
std::u16string language_file_path(const std::u16string& language);

// Reads the file over the values in settings. False when there was no usable document (missing
// file, not XML, another root); settings then keeps every value.
bool read_settings_file(const std::u16string& path, Settings& settings);

// Writes the four values, replacing the file only once the new one is whole; a file there that
// reading refuses is kept aside first. False, with a log line, when it could not be written.
bool write_settings_file(const std::u16string& path, const Settings& settings);
