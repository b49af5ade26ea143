#pragma once

// A skin holder: one loaded skin file together with one language table. Every form and control
// reads what it shows from a holder: which form section fits the screen, where each control
// sits, and every picture, colour, font, text and number, each looked up with a default.
//
//   vestro::Properties skin;
//   skin.load_skin(u"%app_path%/skins/default/default.skin", screen, vestro::Size{0, 0});
//   skin.load_language(u"%app_path%/English.lng");
//   if (!skin.check_version(u"Marvento_1.0", screen)) ...   // tell the user and stop
//   vestro::Point at = skin.get_point(u"FormMain", u"btnOK", u"Position", vestro::Point{0, 0});
//
// Which section a control property comes from: with a form name, the control of that name in
// the form section chosen for the screen; with an empty form name, the kind section named by the
// control name (controls that take their properties by kind pass the kind name this way); with
// both names empty, no section, so every getter gives its default. A missing property is never
// an error: the getter gives its default. Points and scaled integers are multiplied by the skin
// scale (1 or 2) when read from the skin; defaults are given as they are.
//
// A lookup on an invalid skin, a missing form, control or kind ends the process through the
// fatal reporter: the program checks the skin with check_version before it builds any form.
//
// Replacing the skin (load_skin) or the language (a successful load_language) makes every
// registered reload listener (the live forms that use this holder) reload, in registration
// order.
//
// UI thread only; not copyable.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/draw/color.h"
#include "ui/draw/cursor.h"
#include "ui/draw/geometry.h"
#include "ui/draw/picture.h"
#include "ui/font/font.h"

namespace fundo {
class StringTranslator;
}

namespace vestro {

class PropertiesImpl;

class Properties {
public:
    // What a form registers to hear that its holder's skin or language was replaced; it then
    // re-reads every property and rebuilds its controls.
    class ReloadListener {
    public:
        virtual void on_properties_reload() = 0;

    protected:
        ~ReloadListener() = default;
    };

    // An empty skin (every lookup reports the invalid skin) and an empty language table.
    Properties();
    ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    // Loads the skin at path (a plain skin file, or a zip archive whose first stored member with
    // the extension "skin" is the skin file) for that screen; a work area of 0 by 0 takes the
    // current one. The new skin replaces the old one even when it is invalid; then the listeners
    // reload.
    void load_skin(const std::u16string& path, Size screen_size, Size work_area);

    // True when the skin is valid, carries this name (an empty name is not compared), admits the
    // running edition and has a resolution entry that fits the screen at scale 1 or 2.
    bool check_version(const std::u16string& skin_name, Size screen_size) const;

    // Whether a lookup would find its section rather than end the process: with a form name,
    // the form section chosen for it and (with a control name) that control of it; with an
    // empty form name, the kind section named by the control name. False on an invalid skin.
    // The program asks this of every section it builds from before it builds any form.
    bool has_section(const std::u16string& form, const std::u16string& control) const;
    // Whether the skin is valid and its file whole: every section and property array it links
    // lies in it, as it does not in a file cut short.
    bool is_whole() const;

    // The path given to the last load_skin.
    const std::u16string& get_skin_path() const;

    // The scale of the loaded skin: 1 or 2.
    int get_scale() const;

    // Loads a language file into a new table. On success it replaces the old table and the
    // listeners reload; on failure the old table stays and the result is false.
    bool load_language(const std::u16string& path);

    // The language table's text for key; the key itself (translate) or the default
    // (translate_or) when the table lacks it.
    std::u16string translate(const std::u16string& key) const;
    std::u16string translate_or(const std::u16string& key,
                                const std::u16string& default_text) const;

    // Control (or kind) properties.
    Color get_color(const std::u16string& form, const std::u16string& control,
                    const std::u16string& property, const Color& default_color) const;
    // The value passed through the language table (the value is the key and its own default);
    // the default, untranslated, when the property is absent.
    std::u16string get_string(const std::u16string& form, const std::u16string& control,
                              const std::u16string& property,
                              const std::u16string& default_text) const;
    int get_int(const std::u16string& form, const std::u16string& control,
                const std::u16string& property, int default_value) const;
    int get_scaled_int(const std::u16string& form, const std::u16string& control,
                       const std::u16string& property, int default_value) const;
    Point get_point(const std::u16string& form, const std::u16string& control,
                    const std::u16string& property, const Point& default_point) const;
    // The named system cursor (see ui/cursor.h); the default when absent or when the text names
    // no cursor.
    Cursor get_cursor(const std::u16string& form, const std::u16string& control,
                      const std::u16string& property, Cursor default_cursor) const;
    // The skin picture sharing its bitmap, with the entry's region (scaled) and stretch flag;
    // else a copy of the default.
    Picture get_picture(const std::u16string& form, const std::u16string& control,
                        const std::u16string& property, const Picture& default_picture) const;
    Font get_font(const std::u16string& form, const std::u16string& control,
                  const std::u16string& property, const Font& default_font) const;

    // Properties of the form section itself.
    int get_form_int(const std::u16string& form, const std::u16string& property,
                     int default_value) const;
    Point get_form_point(const std::u16string& form, const std::u16string& property,
                         const Point& default_point) const;
    Picture get_form_picture(const std::u16string& form, const std::u16string& property,
                             const Picture& default_picture) const;

    // The controls a form section creates, in creation order: (control name, kind name).
    int get_auto_control_count(const std::u16string& form) const;
    std::pair<std::u16string, std::u16string> get_auto_control(const std::u16string& form,
                                                               int index) const;

    // Registration of the forms that use this holder. A listener removed during a reload is not
    // called afterwards.
    void add_reload_listener(ReloadListener& listener);
    void remove_reload_listener(ReloadListener& listener);

private:
    void reload_listeners();

    std::unique_ptr<PropertiesImpl> impl_;
    std::unique_ptr<fundo::StringTranslator> translator_;
    std::vector<ReloadListener*> listeners_;
};

} // namespace vestro
