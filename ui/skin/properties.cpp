/*
 * Answers skin and language lookups for forms and controls by forwarding them to a PropertiesImpl
 * that holds the loaded skin and a StringTranslator that holds the language table. Both are
 * default-built at construction and replaced whole by load_skin and load_language, after which
 * each registered reload listener is told. The typed getters look up the control's or the form's
 * section and fall back to the caller's default when the lookup yields nothing. Strings found in
 * the skin pass through the translator first.
 */
#include "ui/skin/properties.h"

#include <algorithm>

#include "base/fundo/string_translator.h"
#include "ui/skin/properties_impl.h"

namespace vestro {

// Both members exist from construction on, so the getters can be called before any skin or
// language is loaded.
Properties::Properties()
    : impl_(std::make_unique<PropertiesImpl>()),
      translator_(std::make_unique<fundo::StringTranslator>())
{}

Properties::~Properties() = default;

void Properties::load_skin(const std::u16string& path, Size screen_size, Size work_area)
{
    // The new skin is built completely before it replaces the old one, so impl_ changes only once
    // construction has returned.
    auto loaded = std::make_unique<PropertiesImpl>(path, screen_size, work_area);
    impl_ = std::move(loaded);
    // Listeners are told after the swap, so they read the new skin.
    reload_listeners();
}

bool Properties::check_version(const std::u16string& skin_name, Size screen_size) const
{
    return impl_->check_version(skin_name, screen_size);
}

bool Properties::has_section(const std::u16string& form, const std::u16string& control) const
{
    return impl_->finds_section(form, control);
}

bool Properties::is_whole() const
{
    return impl_->is_whole();
}

const std::u16string& Properties::get_skin_path() const
{
    return impl_->path();
}

int Properties::get_scale() const
{
    return impl_->scale();
}

bool Properties::load_language(const std::u16string& path)
{
    auto table = std::make_unique<fundo::StringTranslator>();
    // A table that fails to load leaves the current language in place and tells no listener.
    if (!table->load(path))
        return false;
    translator_ = std::move(table);
    reload_listeners();
    return true;
}

std::u16string Properties::translate(const std::u16string& key) const
{
    // The key doubles as the fallback, so a missing translation shows the key itself.
    return translator_->translate(key, key);
}

std::u16string Properties::translate_or(const std::u16string& key,
                                        const std::u16string& default_text) const
{
    return translator_->translate(key, default_text);
}

Color Properties::get_color(const std::u16string& form, const std::u16string& control,
                            const std::u16string& property, const Color& default_color) const
{
    return impl_->find_color(impl_->control_section(form, control), property)
        .value_or(default_color);
}

std::u16string Properties::get_string(const std::u16string& form, const std::u16string& control,
                                      const std::u16string& property,
                                      const std::u16string& default_text) const
{
    const auto value = impl_->find_string(impl_->control_section(form, control), property);
    // Only values found in the skin are translated; the default text is returned as given.
    return value ? translate(*value) : default_text;
}

int Properties::get_int(const std::u16string& form, const std::u16string& control,
                        const std::u16string& property, int default_value) const
{
    return impl_->find_int(impl_->control_section(form, control), property).value_or(default_value);
}

int Properties::get_scaled_int(const std::u16string& form, const std::u16string& control,
                               const std::u16string& property, int default_value) const
{
    return impl_->find_scaled_int(impl_->control_section(form, control), property)
        .value_or(default_value);
}

Point Properties::get_point(const std::u16string& form, const std::u16string& control,
                            const std::u16string& property, const Point& default_point) const
{
    return impl_->find_point(impl_->control_section(form, control), property)
        .value_or(default_point);
}

Cursor Properties::get_cursor(const std::u16string& form, const std::u16string& control,
                              const std::u16string& property, Cursor default_cursor) const
{
    const auto name = impl_->find_string(impl_->control_section(form, control), property);
    // A name that parses to Cursor::none counts as missing, just as an absent property does, and
    // both give the default.
    const Cursor cursor = name ? parse_cursor(*name) : Cursor::none;
    return cursor != Cursor::none ? cursor : default_cursor;
}

Picture Properties::get_picture(const std::u16string& form, const std::u16string& control,
                                const std::u16string& property,
                                const Picture& default_picture) const
{
    return impl_->find_picture(impl_->control_section(form, control), property)
        .value_or(default_picture);
}

Font Properties::get_font(const std::u16string& form, const std::u16string& control,
                          const std::u16string& property, const Font& default_font) const
{
    return impl_->find_font(impl_->control_section(form, control), property).value_or(default_font);
}

int Properties::get_form_int(const std::u16string& form, const std::u16string& property,
                             int default_value) const
{
    // The form-level getters read the form's own section rather than a control's.
    return impl_->find_int(impl_->form_section(form), property).value_or(default_value);
}

Point Properties::get_form_point(const std::u16string& form, const std::u16string& property,
                                 const Point& default_point) const
{
    return impl_->find_point(impl_->form_section(form), property).value_or(default_point);
}

Picture Properties::get_form_picture(const std::u16string& form, const std::u16string& property,
                                     const Picture& default_picture) const
{
    return impl_->find_picture(impl_->form_section(form), property).value_or(default_picture);
}

int Properties::get_auto_control_count(const std::u16string& form) const
{
    return impl_->auto_control_count(form);
}

std::pair<std::u16string, std::u16string> Properties::get_auto_control(const std::u16string& form,
                                                                       int index) const
{
    return impl_->auto_control(form, index);
}

void Properties::add_reload_listener(ReloadListener& listener)
{
    // Adding a listener twice keeps one entry, so it is told once per reload.
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
        listeners_.push_back(&listener);
}

void Properties::remove_reload_listener(ReloadListener& listener)
{
    // Every occurrence is removed; removing a listener that is not registered changes nothing.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener),
                     listeners_.end());
}

// A form's reload may create or destroy other forms, so the list is walked over a copy and
// each listener is asked only while it is still registered.
void Properties::reload_listeners()
{
    const std::vector<ReloadListener*> snapshot = listeners_;
    // A listener added during the walk is not in the snapshot, so it is not told during this
    // reload.
    for (ReloadListener* listener : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->on_properties_reload();
}

} // namespace vestro
