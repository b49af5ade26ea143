#include "base/os/registry.h"

#include "platform/files/registry_store.h"

#include <optional>
#include <string_view>

namespace os {
namespace {

const std::u16string_view roots[] = {u"HKEY_CLASSES_ROOT", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS",
                                     u"HKEY_CURRENT_USER"};

// The length of the root name the key path begins with (case matters), or 0 for none.
std::size_t root_length(const std::u16string& key)
{
    for (const std::u16string_view root : roots)
        if (key.starts_with(root))
            return root.size();
    return 0;
}

// The store's path of a key path: its root name, "\" and the sub-key after the root name and
// its separator; nothing when the path names no root or no sub-key.
std::optional<std::u16string> store_key(const std::u16string& key)
{
    const std::size_t root = root_length(key);
    if (root == 0 || key.size() <= root + 1)
        return std::nullopt;
    return key.substr(0, root) + u'\\' + key.substr(root + 1);
}

// True when the key path is already the store's path (its root is followed by "\"), so that
// reading it, as on every log line, needs no copy.
bool is_store_key(const std::u16string& key)
{
    const std::size_t root = root_length(key);
    return root != 0 && key.size() > root + 1 && key[root] == u'\\';
}

// Reads a value, creating the key when it is missing; `key_ok` tells whether the key exists.
std::optional<platform::RegistryValue> read_creating(const std::u16string& key,
                                                     const std::u16string& name, bool& key_ok)
{
    key_ok = false;
    if (is_store_key(key))
        return platform::RegistryStore::shared().read_value(key, name, true, key_ok);
    const std::optional<std::u16string> path = store_key(key);
    if (!path)
        return std::nullopt;
    return platform::RegistryStore::shared().read_value(*path, name, true, key_ok);
}

} // namespace

bool registry_read_string(const std::u16string& key, const std::u16string& name,
                          std::u16string& text)
{
    bool key_ok = false;
    const std::optional<platform::RegistryValue> value = read_creating(key, name, key_ok);
    if (!value || value->type != platform::RegistryValue::Type::string)
        return false;
    text = value->text.substr(0, value->text.find(u'\0'));
    return true;
}

bool registry_read_dword(const std::u16string& key, const std::u16string& name,
                         std::uint32_t& number)
{
    bool key_ok = false;
    const std::optional<platform::RegistryValue> value = read_creating(key, name, key_ok);
    if (value && value->type == platform::RegistryValue::Type::dword)
        number = value->dword;
    return key_ok;
}

bool registry_write_string(const std::u16string& key, const std::u16string& name,
                           const std::u16string& text)
{
    const std::optional<std::u16string> path = store_key(key);
    return path && platform::RegistryStore::shared().write_value(
                       *path, name, platform::RegistryValue::of_string(text));
}

bool registry_write_dword(const std::u16string& key, const std::u16string& name,
                          std::uint32_t number)
{
    const std::optional<std::u16string> path = store_key(key);
    return path && platform::RegistryStore::shared().write_value(
                       *path, name, platform::RegistryValue::of_dword(number));
}

std::vector<std::u16string> registry_enum_subkeys(const std::u16string& key)
{
    const std::optional<std::u16string> path = store_key(key);
    if (!path)
        return {};
    return platform::RegistryStore::shared().subkeys(*path);
}

} // namespace os
