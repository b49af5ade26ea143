// The start-up check of the skins: the lookups it makes are those of the forms' contract
// (tests/data/skins/*-lookups.txt), the shipped skins pass it, and a skin cut short anywhere is
// refused by it (instead of ending the program at its first form), without ending the process.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/program/skin_check.h"
#include "platform/device/device_profile.h"
#include "platform/text/utf8.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stage_folder.h"
#include "ui/skin/properties.h"
#include "ui/skin/skin_file.h"
#include "ui/skin/skin_format.h"

namespace {

namespace fs = std::filesystem;
using T = SkinLookup::Type;

// A lookup as the contract file writes it: "type name detail".
std::string line_of(T type, const std::string& name, const std::string& detail)
{
    static const char* const names[] = {
        "form",         "control",          "auto_control",  "template_of", "kind_of",
        "kind_of_kind", "template_control", "template_auto", "kind"};
    return std::string(names[static_cast<int>(type)]) + " " + name +
           (detail.empty() ? "" : " " + detail);
}

// The sections the contract file names, in its order.
std::vector<std::string> contract(const std::string& file)
{
    std::ifstream in(fs::path(MARVENTO_TEST_DATA) / "skins" / file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        const auto indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line[indent] == '#')
            continue;
        std::istringstream words(line.substr(indent));
        std::string keyword, name, kind, word, detail;
        words >> keyword >> name;
        if (keyword != "form")
            words >> kind;
        if (keyword == "kind" && indent > 0) {
            for (std::string word; words >> word;)
                if (word.starts_with("kind:"))
                    lines.push_back(line_of(T::kind_of_kind, word.substr(5), ""));
            continue;
        }
        T type = keyword == "form" ? T::form : keyword == "kind" ? T::kind : T::control;
        if (keyword == "auto") {
            type = indent > 2 ? T::template_auto : T::auto_control;
            detail = kind;
        } else if (keyword == "control" && indent > 2) {
            type = T::template_control;
        }
        while (keyword == "control" && indent == 2 && words >> word) {
            if (word.starts_with("template:"))
                type = T::template_of;
            else if (word.starts_with("kind:"))
                type = T::kind_of;
            else
                continue;
            detail = word.substr(word.find(':') + 1);
        }
        lines.push_back(line_of(type, name, detail));
    }
    return lines;
}

std::vector<std::string> checked(std::span<const SkinLookup> lookups)
{
    std::vector<std::string> lines;
    for (const SkinLookup& lookup : lookups)
        lines.push_back(line_of(lookup.type, platform::utf16_to_utf8(lookup.name),
                                lookup.detail ? platform::utf16_to_utf8(lookup.detail) : ""));
    return lines;
}

TEST(SkinCheck, ChecksEverySectionTheFormsLookUp)
{
    EXPECT_EQ(checked(main_skin_lookups()), contract("default-lookups.txt"));
    EXPECT_EQ(checked(dialogs_skin_lookups()), contract("dialogs-lookups.txt"));
}

// The start-up check of the skin at path, at the screen of the running device.
bool check_passes(const std::u16string& path, std::span<const SkinLookup> lookups)
{
    const platform::DeviceProfile& profile = platform::device_profile();
    const vestro::Size screen{profile.screen_width, profile.screen_height};
    vestro::Properties skin;
    skin.load_skin(path, screen, form_work_area(profile));
    return skin.check_version(u"Marvento_1.0", screen) && skin_answers(skin, lookups);
}

struct ShippedSkin {
    const char* folder;
    const char* file;
    std::span<const SkinLookup> (*lookups)();
};

const ShippedSkin skins[] = {{"default", "default.skin", main_skin_lookups},
                             {"settings", "dialogs.skin", dialogs_skin_lookups}};

class SkinCheckOfACopy : public testing::TestWithParam<ShippedSkin> {
protected:
    // The shipped skin's folder copied, with the skin file cut to `size` bytes.
    std::u16string copy_cut_to(std::uintmax_t size)
    {
        const fs::path folder = scratch_.path() / GetParam().folder;
        fs::remove_all(folder);
        fs::copy(stage_folder() / "skins" / GetParam().folder, folder);
        const fs::path file = folder / GetParam().file;
        fs::resize_file(file, size);
        return platform::utf8_to_utf16(file.string());
    }
    std::uintmax_t full_size() const
    {
        return fs::file_size(stage_folder() / "skins" / GetParam().folder / GetParam().file);
    }
    bool passes(const std::u16string& path) const
    {
        return check_passes(path, GetParam().lookups());
    }

    test_support::ScratchFolder scratch_;
};

// At every screen of the edition the process runs (the Smartphone's in a run of its own): the
// check must never refuse the shipped skins.
TEST_P(SkinCheckOfACopy, TheWholeSkinPassesAtEveryScreen)
{
    const platform::DeviceProfile running = platform::device_profile();
    const std::u16string whole = copy_cut_to(full_size());
    const std::pair<int, int> screens[2][4] = {{{240, 320}, {320, 240}, {480, 640}, {640, 480}},
                                               {{176, 220}, {240, 320}, {352, 440}, {480, 640}}};
    for (const auto& [width, height] : screens[running.is_smartphone() ? 1 : 0]) {
        platform::DeviceProfile profile = running;
        profile.screen_width = width;
        profile.screen_height = height;
        platform::set_device_profile(profile);
        EXPECT_TRUE(passes(whole)) << width << "x" << height;
    }
    platform::set_device_profile(running);
}

// Wherever the cut falls, a form, control, template or kind the program builds from is gone,
// or the skin is no skin at all.
TEST_P(SkinCheckOfACopy, ASkinCutShortIsRefused)
{
    const std::uintmax_t size = full_size();
    for (const std::uintmax_t cut : {std::uintmax_t(100), size / 3, size / 2, size * 2 / 3,
                                     size * 9 / 10, size - 16, size - 1})
        EXPECT_FALSE(passes(copy_cut_to(cut))) << cut << " of " << size << " bytes";
}

// The shipped main skin's folder copied, with its skin file rewritten by `change`.
class MainSkinOfACopy : public testing::Test {
protected:
    fs::path copy() const
    {
        const fs::path folder = scratch_.path() / "default";
        fs::remove_all(folder);
        fs::copy(stage_folder() / "skins" / "default", folder);
        return folder / "default.skin";
    }
    bool passes(const fs::path& file) const
    {
        return check_passes(platform::utf8_to_utf16(file.string()), main_skin_lookups());
    }

    test_support::ScratchFolder scratch_;
};

// A form section that creates a control without a section of its own (our compiler refuses such
// a source, but a skin is outside input): the form would end the program as it builds.
TEST_F(MainSkinOfACopy, AControlAFormCreatesWithoutItsSectionIsRefused)
{
    const fs::path file = copy();
    ASSERT_TRUE(passes(file));
    std::vector<std::uint8_t> bytes = scratch_.read_bytes("default/default.skin");
    const vestro::SkinFile skin(bytes);
    int changed = 0;
    for (const vestro::SkinFile::Section form : skin.sections_in_preorder(skin.forms_root()))
        for (std::uint32_t i = 0; i < skin.auto_control_count(form); ++i)
            if (skin.auto_control(form, i).first == u"lblHeight") {
                // The entry names its kind ("Auto.Frame") as the control, which has no section.
                const std::size_t at = form.offset + vestro::skin_format::form_auto_controls +
                                       i * vestro::skin_format::auto_control_size;
                bytes[at] = bytes[at + 2];
                bytes[at + 1] = bytes[at + 3];
                ++changed;
            }
    ASSERT_GT(changed, 0);
    scratch_.write("default/default.skin", bytes);
    EXPECT_FALSE(passes(file));
}

// The scroll bar kind of the lists names the kinds of its parts: a part's kind that is gone
// would end the program at the first list built.
TEST_F(MainSkinOfACopy, AKindThatAListsScrollBarNamesIsRefusedWhenGone)
{
    const fs::path file = copy();
    const std::string source = test_support::ScratchFolder::read_file(
        fs::path(MARVENTO_SOURCE_DIR) / "skins" / "default" / "default.skinsrc");
    const std::string kind = "\nkind ScrollSpace";
    ASSERT_NE(source.find(kind + "\n"), std::string::npos);
    const fs::path edited = scratch_.file("gone.skinsrc");
    scratch_.write("gone.skinsrc",
                   std::string(source).replace(source.find(kind), kind.size(), kind + "Gone"));
    const std::string command = std::string("'") + MARVENTO_BINARY_DIR + "/tools/skin-compiler' '" +
                                edited.string() + "' '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_FALSE(passes(file));
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinCheckOfACopy, testing::ValuesIn(skins),
                         [](const auto& info) { return std::string(info.param.folder); });

} // namespace
