// The shipped skins against the tables of every lookup the forms make in them
// (tests/data/skins/*-lookups.txt), at every screen and scale the program supports: each form,
// control, template and kind the forms ask for must exist (a missing one ends the program), each
// property the table names must be set, no control may set a property it reports as
// "Unsupported", every control must lie inside its form and every picture inside its image.
//
// A missing section ends the process through the fatal reporter, so each screen is checked in a
// child process (a death test that must exit with 0); its findings come back on stderr.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device/device_profile.h"
#include "platform/font/font_engine.h"
#include "platform/text/utf8.h"
#include "tests/support/stage_folder.h"
#include "ui/draw/bitmap.h"
#include "ui/skin/properties.h"
#include "ui/skin/skin_file.h"

namespace {

using vestro::Point;
using vestro::Properties;
using vestro::Size;

std::u16string u16(const std::string& text)
{
    return platform::utf8_to_utf16(text);
}

std::string u8(const std::u16string& text)
{
    return platform::utf16_to_utf8(text);
}

// One line of a lookup table.
struct Entry {
    // named_kind: the kind section that the parent control's kind property `name` names.
    enum class Kind { form, control, auto_control, kind, named_kind } kind;
    int depth = 0;    // 0 for form and kind lines, 1 for controls, 2 for what a control names
    std::string name; // form, control or kind name
    std::string type; // the control's class, or the auto control's kind
    std::vector<std::pair<std::string, std::string>> properties; // (type, name)
};

std::vector<Entry> read_table(const std::string& file)
{
    std::ifstream in(std::filesystem::path(MARVENTO_TEST_DATA) / "skins" / file);
    std::vector<Entry> entries;
    for (std::string line; std::getline(in, line);) {
        const auto indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line[indent] == '#')
            continue;
        std::istringstream words(line.substr(indent));
        std::string keyword;
        Entry entry{};
        words >> keyword >> entry.name;
        entry.depth = int(indent) / 2;
        entry.kind = keyword == "form" ? Entry::Kind::form
                     : keyword == "kind"
                         ? (indent > 0 ? Entry::Kind::named_kind : Entry::Kind::kind)
                     : keyword == "auto" ? Entry::Kind::auto_control
                                         : Entry::Kind::control;
        if (entry.kind != Entry::Kind::form)
            words >> entry.type;
        for (std::string word; words >> word;) {
            const auto colon = word.find(':');
            entry.properties.emplace_back(word.substr(0, colon), word.substr(colon + 1));
        }
        entries.push_back(entry);
    }
    return entries;
}

// Checks one skin at the current device profile; every finding is one line of the result.
class SkinChecker {
public:
    SkinChecker(Properties& skin, std::vector<Entry> table) : skin_(skin), table_(std::move(table))
    {}

    std::string run()
    {
        std::u16string form, parent, template_name;
        for (const Entry& entry : table_) {
            switch (entry.kind) {
            case Entry::Kind::form:
                form = u16(entry.name);
                form_size_ = skin_.get_form_point(form, u"Size", unset_point);
                check_form(form, entry);
                break;
            case Entry::Kind::kind:
                check_section(u"", u16(entry.name), entry, {0, 0});
                break;
            case Entry::Kind::named_kind:
                check_named_kind(form, parent, entry);
                break;
            case Entry::Kind::control:
            case Entry::Kind::auto_control:
                if (entry.depth == 1) {
                    if (entry.kind == Entry::Kind::auto_control)
                        check_auto(form, entry);
                    parent = u16(entry.name);
                    template_name = check_section(form, parent, entry, form_size_);
                } else {
                    if (entry.kind == Entry::Kind::auto_control)
                        check_auto(template_name, entry);
                    check_section(template_name, u16(entry.name), entry, template_size_);
                }
                break;
            }
        }
        return findings_.str();
    }

private:
    static constexpr Point unset_point{-30001, -30001};
    static constexpr int unset_int = INT_MIN + 7;
    static constexpr int unsupported_default = 199901;

    void finding(const std::u16string& section, const std::u16string& control,
                 const std::string& what)
    {
        findings_ << u8(section) << "/" << u8(control) << ": " << what << "\n";
    }

    void check_form(const std::u16string& form, const Entry& entry)
    {
        for (const auto& [type, name] : entry.properties) {
            const std::u16string property = u16(name);
            const bool set =
                type == "point" ? skin_.get_form_point(form, property, unset_point) != unset_point
                : type == "int"
                    ? skin_.get_form_int(form, property, unset_int) != unset_int
                    : skin_.get_form_picture(form, property, {}).get_bitmap() != nullptr;
            if (!set)
                finding(form, u"", "the form lacks " + type + " " + name);
        }
        check_region(form, u"", u"Background", skin_.get_form_picture(form, u"Background", {}));
    }

    void check_auto(const std::u16string& form, const Entry& entry)
    {
        const int count = skin_.get_auto_control_count(form);
        for (int i = 0; i < count; ++i)
            if (skin_.get_auto_control(form, i) == std::pair{u16(entry.name), u16(entry.type)})
                return;
        finding(form, u16(entry.name), "the form does not create it as " + entry.type);
    }

    // The properties of one control or kind; the template a panel names, when it names one.
    std::u16string check_section(const std::u16string& form, const std::u16string& control,
                                 const Entry& entry, Point container)
    {
        std::u16string template_name;
        for (const auto& [type, name] : entry.properties) {
            const std::u16string property = u16(name);
            if (type == "template" || type == "kind") {
                const std::u16string target = skin_.get_string(form, control, property, u"");
                if (target.empty()) {
                    finding(form, control, name + " names no " + type);
                    continue;
                }
                if (type == "template") {
                    template_name = target;
                    template_size_ = skin_.get_form_point(target, u"Size", {0, 0});
                } else {
                    check_unsupported(u"", target, "ControlScrollBar");
                }
            } else if (!is_set(form, control, type, property)) {
                finding(form, control, "lacks " + type + " " + name);
            }
        }
        check_unsupported(form, control, entry.type);
        check_inside(form, control, container);
        check_regions(form, control, entry);
        if (!template_name.empty())
            check_region(template_name, u"", u"Background",
                         skin_.get_form_picture(template_name, u"Background", {}));
        return template_name;
    }

    // The kind section that the control's kind property names, with the properties of its own.
    void check_named_kind(const std::u16string& form, const std::u16string& control,
                          const Entry& entry)
    {
        const std::u16string kind = skin_.get_string(form, control, u16(entry.name), u"");
        if (kind.empty())
            finding(form, control, entry.name + " names no kind");
        else
            check_section(u"", kind, entry, {0, 0});
    }

    bool is_set(const std::u16string& form, const std::u16string& control, const std::string& type,
                const std::u16string& property)
    {
        if (type == "point")
            return skin_.get_point(form, control, property, unset_point) != unset_point;
        if (type == "int")
            return skin_.get_int(form, control, property, unset_int) != unset_int;
        if (type == "string")
            return skin_.get_string(form, control, property, u"\u0001") != u"\u0001";
        if (type == "color") {
            const vestro::Color a{1, 2, 3, 4}, b{5, 6, 7, 8};
            return vestro::colors_equal(skin_.get_color(form, control, property, a),
                                        skin_.get_color(form, control, property, b));
        }
        if (type == "picture")
            return skin_.get_picture(form, control, property, {}).get_bitmap() != nullptr;
        if (type == "font")
            return !skin_.get_font(form, control, property, {}).empty();
        ADD_FAILURE() << "unknown property type " << type;
        return false;
    }

    void check_unsupported(const std::u16string& form, const std::u16string& control,
                           const std::string& control_class)
    {
        std::vector<const char16_t*> counts = {u"Visible", u"Enabled", u"Gestures", u"WantFocus"};
        std::vector<const char16_t*> strings;
        if (control_class == "ControlEdit") {
            counts.push_back(u"Readonly");
            strings = {u"InputMode", u"PasswordChar"};
        }
        if (control_class == "ControlScrollBar")
            counts.insert(counts.end(), {u"Min", u"Max", u"Page"});
        for (const char16_t* name : counts)
            if (skin_.get_int(form, control, name, unsupported_default) != unsupported_default)
                finding(form, control, "sets the unsupported " + u8(name));
        for (const char16_t* name : strings)
            if (skin_.get_string(form, control, name, u"199901") != u"199901")
                finding(form, control, "sets the unsupported " + u8(name));
    }

    // A control placed outside its form's designed size would be cut or unreachable.
    void check_inside(const std::u16string& form, const std::u16string& control, Point container)
    {
        if (form.empty())
            return;
        const Point at = skin_.get_point(form, control, u"Position", {0, 0});
        const Point size = skin_.get_point(form, control, u"Size", {0, 0});
        if (at.x < 0 || at.y < 0 || at.x + size.x > container.x || at.y + size.y > container.y)
            finding(form, control,
                    "lies outside its form of " + std::to_string(container.x) + " by " +
                        std::to_string(container.y));
    }

    // The pictures of the table and the state looks every control may carry: each region set
    // must lie inside its image, or drawing would read past the bitmap.
    void check_regions(const std::u16string& form, const std::u16string& control,
                       const Entry& entry)
    {
        std::vector<std::u16string> names = {u"Normal",        u"Pressed",
                                             u"Disabled",      u"Highlighted",
                                             u"NormalFocus",   u"HighlightedFocus",
                                             u"NormalFocused", u"HighlightedFocused",
                                             u"Selection",     u"Focus",
                                             u"Background",    u"Progress",
                                             u"Track",         u"TrackDisabled",
                                             u"Picture"};
        for (const auto& [type, name] : entry.properties)
            if (type == "picture")
                names.push_back(u16(name));
        for (const std::u16string& name : names)
            check_region(form, control, name, skin_.get_picture(form, control, name, {}));
    }

    void check_region(const std::u16string& form, const std::u16string& control,
                      const std::u16string& name, const vestro::Picture& picture)
    {
        const vestro::Bitmap* bitmap = picture.get_bitmap();
        if (!bitmap)
            return;
        const Point end = picture.outer_bottom_right();
        if (end.x > bitmap->width() || end.y > bitmap->height())
            finding(form, control,
                    "picture " + u8(name) + " reaches " + std::to_string(end.x) + "," +
                        std::to_string(end.y) + " beyond its image of " +
                        std::to_string(bitmap->width()) + " by " +
                        std::to_string(bitmap->height()));
    }

    Properties& skin_;
    std::vector<Entry> table_;
    Point form_size_{0, 0};
    Point template_size_{0, 0};
    std::ostringstream findings_;
};

struct Screen {
    const char* what;
    platform::Edition edition;
    int width, height;
    int scale;
    Size main_form; // the size of the main form's section chosen for the screen
};

void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen.what;
}

const Screen screens[] = {
    {"Pocket PC 240x320", platform::Edition::pocket_pc, 240, 320, 1, {240, 268}},
    {"Pocket PC 320x240", platform::Edition::pocket_pc, 320, 240, 1, {320, 188}},
    {"Pocket PC 480x640", platform::Edition::pocket_pc, 480, 640, 2, {480, 536}},
    {"Pocket PC 640x480", platform::Edition::pocket_pc, 640, 480, 2, {640, 376}},
    {"Smartphone 176x220", platform::Edition::smartphone, 176, 220, 1, {176, 180}},
    {"Smartphone 240x320", platform::Edition::smartphone, 240, 320, 1, {240, 266}},
    {"Smartphone 352x440", platform::Edition::smartphone, 352, 440, 2, {352, 360}},
    {"Smartphone 480x640", platform::Edition::smartphone, 480, 640, 2, {480, 532}},
};

class ShippedSkinsTest : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        platform::use_fixed_metric_fonts(true);
        profile_.edition = GetParam().edition;
        profile_.screen_width = GetParam().width;
        profile_.screen_height = GetParam().height;
        platform::set_device_profile(profile_);
    }
    void TearDown() override
    {
        platform::use_fixed_metric_fonts(false);
        platform::reset_device_profile();
    }

    // What is wrong with the stage folder's skin at this screen, one finding a line; a missing
    // section ends the process instead.
    std::string findings(const std::string& skin_file, const std::string& table, bool main_skin)
    {
        const Screen& screen = GetParam();
        const Size size{screen.width, screen.height};
        Properties skin;
        skin.load_skin(shipped_skin(skin_file), size, form_work_area(profile_));
        if (!skin.check_version(u"Marvento_1.0", size))
            return "the skin does not fit the screen\n";
        if (skin.get_scale() != screen.scale)
            return "scale " + std::to_string(skin.get_scale()) + "\n";
        if (main_skin && skin.get_form_point(u"FormMain", u"Size", {}) !=
                             Point{screen.main_form.x, screen.main_form.y})
            return "the main form's section is not the one for this screen\n";
        return SkinChecker(skin, read_table(table)).run();
    }

    // Runs the check in a child process, which must end with nothing to report.
    void check(const std::string& skin_file, const std::string& table, bool main_skin)
    {
        EXPECT_EXIT(report_and_exit(findings(skin_file, table, main_skin)),
                    ::testing::ExitedWithCode(0), "^$")
            << skin_file << " at " << GetParam().what;
    }

    static void report_and_exit(const std::string& findings)
    {
        std::fputs(findings.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(findings.empty() ? 0 : 1);
    }

    platform::DeviceProfile profile_;
};

TEST_P(ShippedSkinsTest, MainSkinAnswersEveryLookupOfItsForms)
{
    check("default/default.skin", "default-lookups.txt", true);
}

TEST_P(ShippedSkinsTest, DialogsSkinAnswersEveryLookupOfItsDialogs)
{
    check("settings/dialogs.skin", "dialogs-lookups.txt", false);
}

// The compiled skin of that name in the stage folder, as the program reads it.
vestro::SkinFile shipped_skin(const char* name)
{
    std::ifstream in(stage_folder() / "skins" / name, std::ios::binary);
    return vestro::SkinFile(std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>()});
}

INSTANTIATE_TEST_SUITE_P(Screens, ShippedSkinsTest, ::testing::ValuesIn(screens),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace

// Every text a shipped skin gives a control is a key of the language table, so that each
// language file can translate it (tests/app/english_lng_test.cpp holds English.lng to the same
// table).
TEST(ShippedSkinTexts, AreKeysOfTheLanguageTable)
{
    std::ifstream keys_file(std::filesystem::path(MARVENTO_TEST_DATA) / "lang/keys.txt");
    std::set<std::u16string> keys;
    for (std::string line; std::getline(keys_file, line);)
        if (!line.empty() && line[0] != '#')
            keys.insert(u16(line));
    for (const char* name : {"default/default.skin", "settings/dialogs.skin"}) {
        const vestro::SkinFile file = shipped_skin(name);
        ASSERT_TRUE(file.is_accepted()) << name;
        int texts = 0;
        for (const auto form : file.sections_in_preorder(file.forms_root()))
            for (const auto control : file.sections_in_preorder(file.controls_root(form)))
                if (const auto text = file.find_string(control, u"Text")) {
                    ++texts;
                    EXPECT_TRUE(keys.count(*text))
                        << name << ": " << u8(file.section_name(form)) << "/"
                        << u8(file.section_name(control)) << " shows \"" << u8(*text) << "\"";
                }
        EXPECT_GT(texts, 0) << name;
    }
}

// Where a form draws both of its answers, they stand in the order of the soft keys: the left key
// is the answer that goes ahead (OK, Yes), the right key the one that holds back (Cancel, No).
TEST(ShippedSkinButtons, StandInTheOrderOfTheSoftKeys)
{
    const std::pair<const char16_t*, const char16_t*> answers[] = {{u"btnOk", u"btnCancel"},
                                                                   {u"btnYes", u"btnNo"}};
    for (const char* name : {"default/default.skin", "settings/dialogs.skin"}) {
        const vestro::SkinFile file = shipped_skin(name);
        ASSERT_TRUE(file.is_accepted()) << name;
        int pairs = 0;
        for (const auto form : file.sections_in_preorder(file.forms_root()))
            for (const auto& [ahead, back] : answers) {
                const auto controls = file.controls_root(form);
                const auto ahead_size =
                    file.find_point(file.find_section(controls, ahead), u"Size");
                const auto back_size = file.find_point(file.find_section(controls, back), u"Size");
                if (!ahead_size || !back_size || ahead_size->x <= 0 || back_size->x <= 0)
                    continue;
                ++pairs;
                const auto x = [&](const char16_t* id) {
                    return file.find_point(file.find_section(controls, id), u"Position")
                        .value_or(vestro::SkinFile::Point{})
                        .x;
                };
                EXPECT_LT(x(ahead), x(back)) << name << ": " << u8(file.section_name(form))
                                             << " draws " << u8(back) << " left of " << u8(ahead);
            }
        EXPECT_GT(pairs, 0) << name;
    }
}
