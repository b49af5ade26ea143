/*
 * Builds one skin from a path and answers the holder's lookups on it. The constructor reads the
 * skin bytes, from the first stored .skin member of the archive at path or else from the whole
 * file. It lets SkinFile judge the header, picks the scale, decodes every picture and parses every
 * font; a failure at any step leaves valid_ false. Lookups go through choose_form, control_section
 * and kind_section, which keep the last section found in mutable caches, then through find_*
 * wrappers that scale coordinates by scale_ and map the skin's picture and font indexes onto the
 * decoded lists.
 */
#include "ui/skin/properties_impl.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/fatal/gluck.h"
#include "base/fundo/text.h"
#include "base/os/file.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/zip/zip_file.h"
#include "platform/device/device_profile.h"
#include "platform/window/window.h"
#include "ui/draw/image_loader.h"
#include "ui/font/font_description.h"
#include "ui/skin/skin_lookup_observer.h"

namespace vestro {

namespace {

// Formats through fundo's long long formatter and widens the text to UTF-16; used for the sizes in
// the form-search lines and in the no-form report.
std::u16string number(long long value)
{
    return fundo::format_long_long(value).wide();
}

// The work area forms are placed in when the caller leaves it to the holder.
Size current_work_area()
{
    const platform::Rect area = platform::get_work_area();
    return Size{area.width(), area.height()};
}

} // namespace

PropertiesImpl::PropertiesImpl() = default;

// Order matters here: the work area is settled before any form search, valid_ is set before
// choose_scale (which gives nothing while valid_ is false), and scale_ is settled before the
// pictures and fonts, which are built at that scale. The ImageLoader holds the one archive through
// which the skin bytes and then every picture are read.
PropertiesImpl::PropertiesImpl(const std::u16string& path, Size screen_size, Size work_area)
    : work_area_(work_area), screen_size_(screen_size), path_(path)
{
    log_entry_sizes();
    // Only 0 by 0 means the caller left the work area open; any other value, even 0 by 600, is
    // kept as given.
    if (work_area_.x == 0 && work_area_.y == 0)
        work_area_ = current_work_area();
    ImageLoader images(path_);
    skin_ = SkinFile(read_skin_bytes(images.archive(), path_));
    valid_ = skin_.is_accepted();
    if (!valid_)
        return;
    // With no skin name the name test is skipped. When no resolution entry fits the screen the
    // scale stays 1 and the skin stays valid, so check_version is what reports it. With a screen
    // of 0 by 0, choose_scale returns the current scale_, which is still 1 here.
    scale_ = choose_scale(u"", screen_size_).value_or(1);
    // Fonts are parsed only after every picture has loaded, so an invalid skin holds no fonts.
    if (!load_pictures(images)) {
        valid_ = false;
        return;
    }
    load_fonts();
}

PropertiesImpl::~PropertiesImpl() = default;

// The entry sizes this reader was built with, for whoever compares a log with the skin tool.
void PropertiesImpl::log_entry_sizes() const
{
    namespace sf = skin_format;
    using Type = sf::PropertyType;
    const struct {
        const char16_t* name;
        Type type;
    } entries[] = {{u"IntegerNode", Type::integer},
                   {u"PointNode", Type::point},
                   {u"ColorNode", Type::color},
                   {u"StringNode", Type::string},
                   {u"PictureNode", Type::picture}};
    fundo::TextOStream& log = os::log();
    // Each size is written twice, as sizeof(Name) and as Name::Size, both taken from the one
    // entry_size table, so the two lines always agree.
    for (const auto& entry : entries) {
        const auto size = static_cast<unsigned>(sf::entry_size[static_cast<int>(entry.type)]);
        log << u"sizeof(" << entry.name << u")=" << size << u"\n";
        log << entry.name << u"::Size=" << size << u"\n";
    }
}

std::vector<std::uint8_t> PropertiesImpl::read_skin_bytes(fundo::ZipFile& archive,
                                                          const std::u16string& path)
{
    // The archive is tried first; when it yields no stored .skin member, which includes the case
    // where path is no archive, the whole file at path is read as the skin.
    if (auto bytes = read_from_archive(archive, path))
        return std::move(*bytes);
    return read_plain_file(path);
}

// The first stored member named "*.skin"; nothing when the walk (which ends at the first
// compressed member) finds none, also when the file is no archive at all.
std::optional<std::vector<std::uint8_t>>
PropertiesImpl::read_from_archive(fundo::ZipFile& archive, const std::u16string& path)
{
    // An empty name ends the walk; the extension is compared through os::paths_equal, so it
    // follows whatever rule that applies to equal paths.
    for (std::u16string name = archive.read_next_entry(); !name.empty();
         name = archive.read_next_entry()) {
        if (!os::paths_equal(os::get_extension(name), u"skin"))
            continue;
        const std::int32_t size = archive.size();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        // Nothing is read for a zero size. A short or failed read keeps only the bytes it got
        // (none for a negative count), and that first .skin member is still returned, leaving
        // SkinFile to judge the cut data.
        const std::int32_t got = size > 0 ? archive.read(bytes.data(), size) : 0;
        if (got < size) {
            os::log() << u"Error: skin [" << path << u"] failed to load from archive\n";
            bytes.resize(static_cast<std::size_t>(std::max(got, 0)));
        }
        return bytes;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> PropertiesImpl::read_plain_file(const std::u16string& path)
{
    os::File file(path, os::File::open_read);
    const std::int32_t size = file.size();
    // A negative size counts as an empty file, and an empty vector fails SkinFile's header check.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
    const std::int32_t got = size > 0 ? file.read(bytes.data(), size) : 0;
    if (got < size) {
        os::log() << u"Error: skin [" << path << u"] failed to load\n";
        bytes.resize(static_cast<std::size_t>(std::max(got, 0)));
    }
    return bytes;
}

// Every picture is decoded now, so that drawing never waits for a decoder.
bool PropertiesImpl::load_pictures(ImageLoader& images)
{
    // Each picture's position in pictures_ equals its position in picture_names, which is what the
    // skin's picture indexes point at. The loop stops at the first picture that does not load,
    // leaving pictures_ partly filled on a skin that then becomes invalid.
    for (const std::u16string& name : skin_.picture_names()) {
        Picture picture(images, name, false, scale_);
        const Bitmap* bitmap = picture.get_bitmap();
        if (bitmap == nullptr || !bitmap->is_loaded()) {
            os::log() << u"PropertiesImpl::PropertiesImpl picture failed to load {" << name
                      << u"}\n";
            return false;
        }
        pictures_.push_back(std::move(picture));
    }
    return true;
}

void PropertiesImpl::load_fonts()
{
    for (const std::u16string& text : skin_.font_descriptions()) {
        // Each font starts from the default description at this scale, so whatever the text leaves
        // unset keeps that default; fonts_ follows font_descriptions in order, matching the
        // indexes that find_font gets.
        FontDescription description = default_font_description(scale_);
        parse_font_description(description, text);
        fonts_.push_back(Font::from_description(description));
    }
}

bool PropertiesImpl::admits_edition(const std::u16string& devices) const
{
    // An empty device list admits every edition. Otherwise the running edition's letter (S on a
    // smartphone, P elsewhere) must occur anywhere in the list, so "PS" admits both editions and
    // "P" admits only the non-smartphone one.
    if (devices.empty())
        return true;
    const char16_t letter = platform::device_profile().is_smartphone() ? u'S' : u'P';
    return devices.find(letter) != std::u16string::npos;
}

// The scale at which a resolution entry fits the screen with the least spare width, then the
// least spare height; the earlier candidate (scale 1 first, lower entry first) on a tie. A
// screen of 0 by 0 fits without choosing (the scale stays as it is).
std::optional<int> PropertiesImpl::choose_scale(const std::u16string& skin_name, Size screen) const
{
    if (!valid_ || !admits_edition(skin_.devices()))
        return std::nullopt;
    if (!skin_name.empty() && skin_name != skin_.skin_name())
        return std::nullopt;
    if (screen.x == 0 && screen.y == 0)
        return scale_;
    // Spare width is weighted by the screen height, so one pixel of it (worth h) counts at least
    // as much as any spare height (at most h). best starts at (w+1)*h, which a 0 by 0 entry
    // reaches exactly and so never beats. On a 480 by 800 screen, a 240 by 400 entry at scale 2
    // scores 0, a 480 by 640 entry at scale 1 scores 160, and 240 by 400 at scale 1 scores
    // 240*800+400 = 192400; scale 2 wins.
    const long long w = screen.x;
    const long long h = screen.y;
    long long best = (w + 1) * h;
    std::optional<int> chosen;
    for (int s = 1; s <= 2; ++s) {
        for (std::uint32_t i = 0; i < skin_format::resolution_count; ++i) {
            const SkinFile::Resolution entry = skin_.resolution(i);
            const long long dw = (w - s * static_cast<long long>(entry.width)) * h;
            const long long dh = h - s * static_cast<long long>(entry.height);
            if (dw >= 0 && dh >= 0 && dw + dh < best) {
                best = dw + dh;
                chosen = s;
            }
        }
    }
    return chosen;
}

bool PropertiesImpl::check_version(const std::u16string& skin_name, Size screen) const
{
    return choose_scale(skin_name, screen).has_value();
}

void PropertiesImpl::require_valid() const
{
    // Every form and control lookup passes here first, so an invalid skin is reported with its
    // path instead of yielding empty sections; kind_section is reached through control_section and
    // so is covered too.
    if (!valid_)
        Gluck(u"report_no_skin",
              u"Skin file {" + path_ + u"} was invalid, but no check_version performed");
}

PropertiesImpl::Section PropertiesImpl::control_section(const std::u16string& form,
                                                        const std::u16string& control) const
{
    require_valid();
    if (form.empty())
        return kind_section(control);
    const Section form_node = choose_form(form);
    // The cached control is reused only under the same form. choose_form clears it whenever the
    // form name changes, so a name match here belongs to the current form. SkinLookupObserver
    // hears only the lookups that miss this cache.
    if (form_node && control_cache_ && control == control_cache_name_)
        return control_cache_;
    SkinLookupObserver::tell(path_, form, control);
    const Section found =
        form_node ? skin_.find_section(skin_.controls_root(form_node), control) : Section{};
    if (!found)
        Gluck(u"report_no_control",
              u"Skin file {" + path_ + u"} form {" + form + u"} has no control {" + control + u"}");
    control_cache_ = found;
    control_cache_name_ = control;
    return found;
}

PropertiesImpl::Section PropertiesImpl::kind_section(const std::u16string& kind) const
{
    // Both names are empty: there is no section and no report, so every getter falls back to its
    // default.
    if (kind.empty())
        return Section{};
    // A hit on the last kind found skips the tree walk and the observer; this cache is kept apart
    // from the form and control caches.
    if (kind_cache_ && kind == kind_cache_name_)
        return kind_cache_;
    SkinLookupObserver::tell(path_, u"", kind);
    const Section found = skin_.find_section(skin_.kinds_root(), kind);
    if (!found)
        Gluck(u"report_no_form", u"Skin file {" + path_ + u"} has no kind {" + kind + u"}");
    kind_cache_ = found;
    kind_cache_name_ = kind;
    return found;
}

bool PropertiesImpl::finds_section(const std::u16string& form, const std::u16string& control) const
{
    if (!valid_)
        return false;
    // Searches the kind tree directly, bypassing the kind cache, and never reports; both names
    // empty gives false.
    if (form.empty())
        return !control.empty() && skin_.find_section(skin_.kinds_root(), control);
    // This still goes through choose_form, so asking may reset the form and control caches and
    // rewrite searched_forms_.
    const Section form_node = choose_form(form);
    return form_node &&
           (control.empty() || skin_.find_section(skin_.controls_root(form_node), control));
}

PropertiesImpl::Section PropertiesImpl::form_section(const std::u16string& form) const
{
    require_valid();
    // The observer hears every form lookup made here, cache hits included, unlike control and kind
    // lookups.
    SkinLookupObserver::tell(path_, form, u"");
    const Section found = choose_form(form);
    if (!found)
        report_no_form(form);
    return found;
}

PropertiesImpl::Section PropertiesImpl::choose_form(const std::u16string& form) const
{
    // Only a found section is cached. After a failed search the cached name is empty, so the same
    // name is searched again on the next call. A different name drops the control cache as well.
    if (form == form_cache_name_)
        return form_cache_;
    form_cache_ = Section{};
    form_cache_name_.clear();
    control_cache_ = Section{};
    control_cache_name_.clear();
    if (form.empty())
        return Section{};
    // The list is rebuilt only when a search actually runs, so report_no_form shows the search
    // that has just failed.
    searched_forms_.clear();
    Section best;
    Size best_size{0, 0};
    for (const Section section : skin_.sections_in_preorder(skin_.forms_root())) {
        const std::u16string name = skin_.section_name(section);
        // Matching is by prefix, so several sections such as FormMain_small and FormMain_large
        // compete for FormMain.
        if (!skin_.section_name_starts_with(section, form)) {
            searched_forms_ += u"-" + name + u"\n";
            continue;
        }
        // Size comes through find_point and so is already scaled; a section without Size counts as
        // 0 by 0, which fits any non-negative area.
        const Size size = find_point(section, u"Size").value_or(Size{0, 0});
        const std::u16string devices = skin_.find_string(section, u"Devices").value_or(u"");
        const bool good = admits_edition(devices);
        note_form(name, size, devices, good);
        if (!good)
            continue;
        const Size area =
            skin_.find_integer(section, u"Fullscreen").value_or(0) != 0 ? screen_size_ : work_area_;
        const bool fits = size.x <= area.x && size.y <= area.y;
        // A tie in width goes to the taller section, and a full tie goes to the later section in
        // pre-order. With a work area of 480 by 760 and sections of 480 by 800, 480 by 700 and 320
        // by 480, the first does not fit, and 480 by 700 beats 320 by 480 on width.
        const bool larger =
            size.x > best_size.x || (size.x == best_size.x && size.y >= best_size.y);
        if (fits && larger) {
            best = section;
            best_size = size;
        }
    }
    if (best) {
        form_cache_ = best;
        form_cache_name_ = form;
    }
    return best;
}

void PropertiesImpl::note_form(const std::u16string& name, Size size, const std::u16string& devices,
                               bool good_for_device) const
{
    searched_forms_ +=
        u"+" + name + u" Size=" + number(size.x) + u" " + number(size.y) + u" Devices=" + devices;
    if (good_for_device)
        searched_forms_ += u" good_for_device";
    searched_forms_ += u"\n";
}

void PropertiesImpl::report_no_form(const std::u16string& form) const
{
    Gluck(u"report_no_form", u"Skin file {" + path_ + u"} has no form {" + form +
                                 u"} for workarea_size=" + number(work_area_.x) + u" " +
                                 number(work_area_.y) + u". list of all forms:\n" +
                                 searched_forms_);
}

int PropertiesImpl::scaled(int value) const
{
    // Multiplies in 64 bits and clamps to the int range, so a huge value saturates instead of
    // wrapping: 2000000000 at scale 2 gives 2147483647.
    const long long product = static_cast<long long>(value) * scale_;
    return static_cast<int>(std::clamp<long long>(product, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

std::optional<Color> PropertiesImpl::find_color(Section section, const std::u16string& name) const
{
    const auto color = skin_.find_color(section, name);
    if (!color)
        return std::nullopt;
    // Copies the four channel bytes into a Color in the order red, green, blue, alpha.
    return Color{color->red, color->green, color->blue, color->alpha};
}

std::optional<std::u16string> PropertiesImpl::find_string(Section section,
                                                          const std::u16string& name) const
{
    return skin_.find_string(section, name);
}

std::optional<int> PropertiesImpl::find_int(Section section, const std::u16string& name) const
{
    return skin_.find_integer(section, name);
}

std::optional<int> PropertiesImpl::find_scaled_int(Section section,
                                                   const std::u16string& name) const
{
    const auto value = find_int(section, name);
    if (!value)
        return std::nullopt;
    return scaled(*value);
}

std::optional<Point> PropertiesImpl::find_point(Section section, const std::u16string& name) const
{
    const auto point = skin_.find_point(section, name);
    if (!point)
        return std::nullopt;
    // The stored 16-bit coordinates widen to int before scaling, so (-3, 10) at scale 2 becomes
    // (-6, 20) without being cut back to 16 bits.
    return Point{scaled(point->x), scaled(point->y)};
}

std::optional<Picture> PropertiesImpl::find_picture(Section section,
                                                    const std::u16string& name) const
{
    const auto region = skin_.find_picture(section, name);
    // An index outside the decoded list makes the property absent, so the getter falls back to its
    // default.
    if (!region || region->picture_index < 0 ||
        static_cast<std::size_t>(region->picture_index) >= pictures_.size())
        return std::nullopt;
    // The result is a copy of the decoded picture, given this entry's four points (each scaled)
    // and its stretch flag; the entry in pictures_ is left unchanged.
    Picture picture = pictures_[static_cast<std::size_t>(region->picture_index)];
    picture.set_points(Point{scaled(region->x1), scaled(region->y1)},
                       Point{scaled(region->x2), scaled(region->y2)},
                       Point{scaled(region->x3), scaled(region->y3)},
                       Point{scaled(region->x4), scaled(region->y4)});
    picture.set_stretch(region->stretch);
    return picture;
}

std::optional<Font> PropertiesImpl::find_font(Section section, const std::u16string& name) const
{
    const auto index = skin_.find_font(section, name);
    // An index at or past the end of the parsed fonts makes the property absent; this also covers
    // a skin whose font list was cut short.
    if (!index || *index >= fonts_.size())
        return std::nullopt;
    return fonts_[*index];
}

int PropertiesImpl::auto_control_count(const std::u16string& form) const
{
    const std::uint32_t count = skin_.auto_control_count(form_section(form));
    // form_section reports a missing form; the unsigned count is capped at INT_MAX so the int
    // result is never negative.
    return static_cast<int>(std::min<std::uint32_t>(count, std::numeric_limits<int>::max()));
}

std::pair<std::u16string, std::u16string> PropertiesImpl::auto_control(const std::u16string& form,
                                                                       int index) const
{
    // The form is looked up before the index is checked, so a missing form is reported even for a
    // negative index. A negative index gives two empty names, as SkinFile gives for an index past
    // the count.
    const Section section = form_section(form);
    if (index < 0)
        return {};
    return skin_.auto_control(section, static_cast<std::uint32_t>(index));
}

} // namespace vestro
