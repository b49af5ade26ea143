#pragma once

// The layout of a binary skin file: the numbers shared by the skin reader (vestro::SkinFile) and
// the skin compiler (tools/skin-compiler), which writes what the reader reads. Header only, with
// no dependency, so that the compiler builds without the UI library.
//
// All numbers are little-endian; every offset counts from the first byte of the file. Strings
// are UTF-16LE ending in one zero code unit. Sections (forms, controls of a form, kinds) are
// binary search trees by name; the properties of a section are six sorted arrays, one per type.
// Names sort by their unsigned 16-bit code units, a prefix before the longer name.

#include <cstdint>

namespace vestro::skin_format {

// Header, at offset 0.
inline constexpr std::uint32_t header_size = 540;
inline constexpr char16_t magic[4] = {0x0421, 0x043A, 0x0438, 0x043D};
inline constexpr std::uint32_t magic_offset = 0;
inline constexpr std::uint32_t skin_name_offset = 8;
inline constexpr std::uint32_t forms_root_offset = 72;
inline constexpr std::uint32_t kinds_root_offset = 76;
inline constexpr std::uint32_t picture_count_offset = 80;
inline constexpr std::uint32_t font_count_offset = 84;
inline constexpr std::uint32_t names_offset_offset = 88;
inline constexpr std::uint32_t resolutions_offset = 92;
inline constexpr std::uint32_t devices_offset = 476;

// Code units of the two name fields of the header (skin_name and devices), the terminating
// zero included: a name holds at most 31 characters.
inline constexpr std::uint32_t header_text_units = 32;

// The resolution table: width and height in pixels at scale 1, and a spare word.
inline constexpr std::uint32_t resolution_count = 32;
inline constexpr std::uint32_t resolution_size = 12;

// Section nodes: two links, the name and six property ranges; a form section goes on with its
// control tree and its auto-created controls.
inline constexpr std::uint32_t section_left = 0;
inline constexpr std::uint32_t section_right = 4;
inline constexpr std::uint32_t section_name = 8;
inline constexpr std::uint32_t section_ranges = 12; // six pairs of u32 start and end
inline constexpr std::uint32_t section_size = 60;
inline constexpr std::uint32_t form_controls_root = 60;
inline constexpr std::uint32_t form_auto_control_count = 64;
inline constexpr std::uint32_t form_auto_controls = 68;
inline constexpr std::uint32_t auto_control_size = 4; // u16 control name, u16 kind name

// The property types, in the order of their ranges in a section node.
enum class PropertyType : int {
    integer = 0,
    point = 1,
    string = 2,
    picture = 3,
    color = 4,
    font = 5
};
inline constexpr int property_type_count = 6;

// Size of one entry of each property type, indexed by PropertyType.
inline constexpr std::uint32_t entry_size[property_type_count] = {8, 6, 4, 20, 6, 8};

// Property names and string values are reached through 16-bit offsets: they lie in the first
// 64 KiB of the file.
inline constexpr std::uint32_t short_offset_limit = 0x10000;

} // namespace vestro::skin_format
