#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Registry access. A key is one text path whose first component names the root:
// "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE", "HKEY_USERS" or "HKEY_CURRENT_USER" (case matters
// in the root name), then one separator and the sub-key path, e.g.
// "HKEY_CURRENT_USER\Software\Ostrel\GPS". A path with any other beginning is no key path and
// every operation on it fails without touching the store. Below the root, key and value names
// are case-insensitive. Values are strings or 32-bit numbers (DWORD); nothing else is read or
// written. No operation reports why it failed; callers keep their defaults.
//
// The store is the file-backed registry of the platform layer: safe across threads and
// processes. A change made through these functions, in this process or another, is seen by the
// next call; an edit of its file from outside (an editor) a moment after it is made.
namespace os {

// Reads a string value into `text`; an empty value gives true and an empty text. False, with
// `text` unchanged, when the value is missing or is a number. The key is created (empty) when
// it is missing.
bool registry_read_string(const std::u16string& key, const std::u16string& name,
                          std::u16string& text);

// Reads a DWORD value into `number`. True whenever the key exists or could be created, whether
// or not the value exists; `number` is unchanged when the value is missing or is a string, so
// set the default before the call. The key is created (empty) when it is missing.
bool registry_read_dword(const std::u16string& key, const std::u16string& name,
                         std::uint32_t& number);

// Creates the key (and the keys above it) when missing and sets a string / DWORD value. True on
// success.
bool registry_write_string(const std::u16string& key, const std::u16string& name,
                           const std::u16string& text);
bool registry_write_dword(const std::u16string& key, const std::u16string& name,
                          std::uint32_t number);

// The names of the key's direct sub-keys in enumeration order; empty when the key does not
// exist (it is not created).
std::vector<std::u16string> registry_enum_subkeys(const std::u16string& key);

} // namespace os
