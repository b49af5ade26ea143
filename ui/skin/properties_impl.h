#pragma once

// One loaded skin: the file in memory, its scale, its pictures and fonts, and the searches of
// the skin holder (vestro::Properties) with the sections it found last.
//
// Loading never stops the program: a missing or bad file, or a picture that does not load,
// leaves an invalid skin, which check_version reports. A lookup on an invalid skin, or for a
// form, control or kind the skin lacks, ends the process through the fatal reporter.
//
// The skin's archive is opened once per load: the skin file and every picture, mask and scale
// variant are read through that one archive and its index of members.
//
// The skin's offsets are not trusted (see ui/skin_file.h); a picture or font index beyond the
// skin's lists makes that property absent.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fundo/string_translator.h"
#include "ui/draw/color.h"
#include "ui/draw/geometry.h"
#include "ui/draw/picture.h"
#include "ui/font/font.h"
#include "ui/skin/skin_file.h"

namespace fundo {
class ZipFile;
}

namespace vestro {

class ImageLoader;

class PropertiesImpl : public fundo::StringTranslator {
public:
    using Section = SkinFile::Section;

    // The empty, invalid skin of a new holder.
    PropertiesImpl();
    // Loads the skin at path for that screen; a work area of 0 by 0 takes the current one.
    PropertiesImpl(const std::u16string& path, Size screen_size, Size work_area);
    ~PropertiesImpl() override;
    PropertiesImpl(const PropertiesImpl&) = delete;
    PropertiesImpl& operator=(const PropertiesImpl&) = delete;

    bool is_valid() const { return valid_; }
    bool is_whole() const { return valid_ && skin_.is_whole(); }
    int scale() const { return scale_; }
    const std::u16string& path() const { return path_; }
    Size screen_size() const { return screen_size_; }
    Size work_area() const { return work_area_; }
    // One line per form section seen by the last form search: "-" and the name for a section
    // whose name does not begin with the wanted one, "+", the name, its size and devices (and
    // " good_for_device") for one that does.
    const std::u16string& searched_forms() const { return searched_forms_; }

    // Whether the skin is valid, has this name (an empty name is not compared), admits the
    // running edition and offers a resolution for the screen.
    bool check_version(const std::u16string& skin_name, Size screen) const;

    // The section of a control property: the control of the form section chosen for form, or,
    // with an empty form name, the kind section named control; no section when both are empty.
    Section control_section(const std::u16string& form, const std::u16string& control) const;
    // The form section chosen for the name: among the sections whose names begin with it and
    // that are meant for this device, the widest that fits (the screen for full-screen forms,
    // else the work area), then the tallest; on equal size the later one in pre-order. No
    // section when none fits. The answer for a name stays until the skin is replaced.
    Section choose_form(const std::u16string& form) const;
    // Whether control_section (with an empty control name: choose_form) finds a section, where
    // it would end the process; false on an invalid skin.
    bool finds_section(const std::u16string& form, const std::u16string& control) const;
    // The same, ending the process when no section fits.
    Section form_section(const std::u16string& form) const;

    // Property values of a section, as the getters give them: points and picture regions
    // scaled, pictures sharing the skin's bitmaps.
    std::optional<Color> find_color(Section section, const std::u16string& name) const;
    std::optional<std::u16string> find_string(Section section, const std::u16string& name) const;
    std::optional<int> find_int(Section section, const std::u16string& name) const;
    std::optional<int> find_scaled_int(Section section, const std::u16string& name) const;
    std::optional<Point> find_point(Section section, const std::u16string& name) const;
    std::optional<Picture> find_picture(Section section, const std::u16string& name) const;
    std::optional<Font> find_font(Section section, const std::u16string& name) const;

    int auto_control_count(const std::u16string& form) const;
    std::pair<std::u16string, std::u16string> auto_control(const std::u16string& form,
                                                           int index) const;

private:
    void log_entry_sizes() const;
    static std::vector<std::uint8_t> read_skin_bytes(fundo::ZipFile& archive,
                                                     const std::u16string& path);
    static std::optional<std::vector<std::uint8_t>> read_from_archive(fundo::ZipFile& archive,
                                                                      const std::u16string& path);
    static std::vector<std::uint8_t> read_plain_file(const std::u16string& path);
    bool load_pictures(ImageLoader& images);
    void load_fonts();

    bool admits_edition(const std::u16string& devices) const;
    std::optional<int> choose_scale(const std::u16string& skin_name, Size screen) const;

    void require_valid() const;
    Section kind_section(const std::u16string& kind) const;
    void note_form(const std::u16string& name, Size size, const std::u16string& devices,
                   bool good_for_device) const;
    [[noreturn]] void report_no_form(const std::u16string& form) const;

    int scaled(int value) const;

    Size work_area_{};
    Size screen_size_{};
    SkinFile skin_;
    bool valid_ = false;
    std::vector<Picture> pictures_;
    std::vector<Font> fonts_;
    mutable Section form_cache_{};
    mutable std::u16string form_cache_name_;
    mutable Section control_cache_{};
    mutable std::u16string control_cache_name_;
    mutable Section kind_cache_{};
    mutable std::u16string kind_cache_name_;
    std::u16string path_;
    int scale_ = 1;
    mutable std::u16string searched_forms_;
};

} // namespace vestro
