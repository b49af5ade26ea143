/*
 * Reads and writes the settings document. load_root refuses an oversized or unreadable file before
 * parsing it, then a file that does not parse or lacks the Marvento root, logging each. The
 * element readers overwrite only what they find. write_settings_file builds a fresh document from
 * the four values and, once it is built, keeps aside a file that reading would refuse before
 * saving over it.
 */
#include "app/settings/settings_file.h"

#include <algorithm>

#include "base/fundo/xml.h"
#include "base/os/file.h"
#include "base/os/file_info.h"
#include "base/os/kept_aside.h"
#include "base/os/log.h"
#include "base/os/path.h"

namespace {

constexpr std::size_t max_language_length = 64;

// Separators, control characters, surrogates and the two non-characters of the plane.
bool is_unsafe_language_character(char16_t character)
{
    // 0x7F to 0x9F are DEL and the C1 controls; surrogates are refused even in pairs, so the name
    // stays in the basic plane.
    return character == u'/' || character == u'\\' || character == u':' || character < 0x20 ||
           (character >= 0x7F && character <= 0x9F) ||
           (character >= 0xD800 && character <= 0xDFFF) || character == 0xFFFE ||
           character == 0xFFFF;
}

// Refused before it is read, so that neither its size nor its nesting costs the device memory.
bool is_over_bound(const std::u16string& path)
{
    // A missing file is not over bound; xml_load_document then fails and load_root stays silent
    // about it.
    if (!FileInfo(path).exists())
        return false;
    os::File file(path, os::File::open_read);
    const std::int32_t size = file.size();
    // A file that cannot be opened or sized counts as over bound, so it is refused rather than
    // read.
    return file.failed() || size > settings_file_bound;
}

fundo::XmlNode load_root(const std::u16string& path)
{
    if (is_over_bound(path)) {
        os::log() << u"Settings: " << os::expand_path(path) << u" is larger than "
                  << settings_file_bound << u" bytes or cannot be read; the settings keep their "
                  << u"values\n";
        return {};
    }
    const fundo::XmlNode document = fundo::xml_load_document(path);
    if (!document) {
        // A missing file, as on a first start, is not logged; only one that exists and does not
        // parse is.
        if (FileInfo(path).exists()) {
            os::log() << u"Settings: " << os::expand_path(path)
                      << u" is not a well-formed XML document; the settings keep their values\n";
        }
        return {};
    }
    const fundo::XmlNode root = fundo::xml_find_child(document, u"Marvento");
    if (!root) {
        os::log() << u"Settings: " << os::expand_path(path)
                  << u" has no \"Marvento\" root; the settings keep their values\n";
    }
    return root;
}

void read_language(const fundo::XmlNode& element, Settings& settings)
{
    std::u16string language;
    // A missing or empty attribute keeps the current language without a log line, unlike a refused
    // name.
    if (!fundo::xml_get_attribute(element, u"language", language) || language.empty()) {
        return;
    }
    if (!is_safe_language_name(language)) {
        os::log() << u"Settings: language \"" << language << u"\" is not a plain file name; \""
                  << settings.language << u"\" kept\n";
        return;
    }
    settings.language = language;
}

void read_settings_element(const fundo::XmlNode& element, Settings& settings)
{
    read_language(element, settings);
    fundo::xml_get_attribute_int(element, u"unit_system", settings.unit_system);
}

void read_view_element(const fundo::XmlNode& element, Settings& settings)
{
    fundo::xml_get_attribute_bool(element, u"view_icons", settings.view_icons);
    fundo::xml_get_attribute_int(element, u"view_mode", settings.view_mode);
}

// What reading refuses, looked at again without a word: a file of the program's own is small.
bool is_refused(const std::u16string& path)
{
    const FileInfo file(path);
    // An empty file is not kept aside even though reading refuses it, since it holds nothing to
    // lose.
    if (!file.exists() || file.is_folder() || file.size() == 0)
        return false;
    if (is_over_bound(path))
        return true;
    // Parses the file a second time, bounded by the size check above; a file that does not parse
    // counts as refused, like one with another root.
    return !fundo::xml_find_child(fundo::xml_load_document(path), u"Marvento");
}

// The settings saved now would go over what the user's file holds.
void keep_refused_aside(const std::u16string& path)
{
    if (!is_refused(path))
        return;
    os::keep_aside(path, path + u".refused",
                   u"Settings: " + os::expand_path(path) + u" was refused");
}

} // namespace

bool is_safe_language_name(const std::u16string& name)
{
    // Lengths count UTF-16 code units, so a name of 65 units is refused. ".." is refused anywhere,
    // so "a..b" fails as well as "../x"; a "." or blank inside the name is kept.
    if (name.empty() || name.size() > max_language_length || name.front() == u'.' ||
        name.front() == u' ' || name.find(u"..") != std::u16string::npos) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), is_unsafe_language_character);
}

std::u16string language_file_path(const std::u16string& language)
{
    // The name goes in as it stands; only one that passed is_safe_language_name keeps the path
    // inside %app_path%.
    return u"%app_path%/" + language + u".lng";
}

bool read_settings_file(const std::u16string& path, Settings& settings)
{
    const fundo::XmlNode root = load_root(path);
    if (!root) {
        return false;
    }
    // Once the root is found the result is true, even when neither Settings nor View is there.
    read_settings_element(fundo::xml_find_child(root, u"Settings"), settings);
    read_view_element(fundo::xml_find_child(root, u"View"), settings);
    return true;
}

bool write_settings_file(const std::u16string& path, const Settings& settings)
{
    fundo::XmlNode document = fundo::xml_new_document();
    fundo::XmlNode root = fundo::xml_create_child(document, u"Marvento");
    fundo::XmlNode element = fundo::xml_create_child(root, u"Settings");
    fundo::xml_set_attribute(element, u"language", settings.language);
    fundo::xml_set_attribute_int(element, u"unit_system", settings.unit_system);
    fundo::xml_create_child(root, u"View");
    const fundo::XmlNode view = fundo::xml_find_child(root, u"View");
    fundo::xml_set_attribute_bool(view, u"view_icons", settings.view_icons);
    fundo::xml_set_attribute_int(view, u"view_mode", settings.view_mode);
    // Done after the document is built and just before saving, so a refused file moves only when a
    // write follows.
    keep_refused_aside(path);
    if (fundo::xml_save_document(document, path)) {
        return true;
    }
    os::log() << u"Settings: could not write " << os::expand_path(path) << u"\n";
    return false;
}
