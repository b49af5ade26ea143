/*
 * Parses "EDITION[:WIDTHxHEIGHT[:MAJOR.MINOR]]" text into a DeviceProfile and keeps one current
 * profile behind a mutex. device_profile fills that profile from MARVENTO_DEVICE the first time it
 * is asked. set_device_profile replaces it, and reset_device_profile clears it so the environment
 * is read again on the next call. Parse errors report a message through an optional error string.
 */
#include "platform/device/device_profile.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex profile_mutex;
std::optional<DeviceProfile> current_profile;

std::string lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Splits off the text up to the first `separator` (the whole text when there is none).
std::string_view take_field(std::string_view& text, char separator)
{
    const auto end = text.find(separator);
    const std::string_view field = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return field;
}

// A whole field of decimal digits, at most `limit`.
std::optional<int> parse_number(std::string_view field, int limit)
{
    int value = 0;
    // A leading sign is rejected here because from_chars accepts '-' for int. The end check below
    // rejects trailing text, so "32a" fails, while "0320" gives 320. Values too large for int fail
    // through the status.
    if (field.empty() || field.front() == '-' || field.front() == '+')
        return std::nullopt;
    const auto [end, status] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (status != std::errc() || end != field.data() + field.size() || value > limit)
        return std::nullopt;
    return value;
}

std::vector<std::string_view> split_fields(std::string_view text)
{
    std::vector<std::string_view> fields;
    // Always yields at least one field. Empty text gives one empty field, and "a::b" gives three
    // fields with an empty middle one.
    for (std::size_t start = 0;;) {
        const auto end = text.find(':', start);
        if (end == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool profile_failed(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool parse_edition(std::string_view field, DeviceProfile& profile, std::string* error)
{
    const std::string name = lower(field);
    if (name == "pocketpc") {
        // The edition replaces the whole profile. It is parsed before the size and version, so
        // those fields override its defaults instead of being wiped by them.
        profile = DeviceProfile{};
        return true;
    }
    if (name == "smartphone") {
        profile = DeviceProfile{Edition::smartphone, 5, 1, 176, 220};
        return true;
    }
    return profile_failed(error, "unknown edition \"" + std::string(field) +
                                     "\" (pocketpc or smartphone)");
}

bool parse_size(std::string_view field, DeviceProfile& profile, std::string* error)
{
    const std::string text = lower(field);
    std::string_view rest = text;
    // Lowercasing first lets "240X320" parse. Text without an 'x' becomes the width alone and
    // leaves an empty height, which fails.
    const auto width = parse_number(take_field(rest, 'x'), max_screen_side);
    const auto height = parse_number(rest, max_screen_side);
    // A zero side is rejected even though parse_number allows it.
    if (!width || !height || *width == 0 || *height == 0)
        return profile_failed(error, "bad screen size \"" + std::string(field) +
                                         "\" (WIDTHxHEIGHT, 1 to " +
                                         std::to_string(max_screen_side) + ")");
    profile.screen_width = *width;
    profile.screen_height = *height;
    return true;
}

bool parse_version(std::string_view field, DeviceProfile& profile, std::string* error)
{
    std::string_view rest = field;
    // Both parts are needed, so "5" fails and "5.1" gives 5 and 1. Each part may be at most 99.
    const auto major = parse_number(take_field(rest, '.'), 99);
    const auto minor = parse_number(rest, 99);
    if (!major || !minor)
        return profile_failed(error, "bad OS version \"" + std::string(field) + "\" (MAJOR.MINOR)");
    profile.os_major = *major;
    profile.os_minor = *minor;
    return true;
}

DeviceProfile profile_from_environment()
{
    const char* value = std::getenv("MARVENTO_DEVICE");
    // An unset or empty variable quietly gives the default profile. A malformed one gives the
    // default too, with a warning on stderr.
    if (!value || !*value)
        return DeviceProfile{};
    std::string error;
    if (auto profile = parse_device_profile(value, &error))
        return *profile;
    std::fprintf(stderr, "MARVENTO_DEVICE=\"%s\" ignored: %s; using pocketpc:240x320\n", value,
                 error.c_str());
    return DeviceProfile{};
}

} // namespace

std::optional<DeviceProfile> parse_device_profile(std::string_view text, std::string* error)
{
    const std::vector<std::string_view> fields = split_fields(text);
    DeviceProfile profile;
    if (fields.size() > 3) {
        profile_failed(error, "too many fields (EDITION[:WIDTHxHEIGHT[:MAJOR.MINOR]])");
        return std::nullopt;
    }
    // fields[0] always exists, because split_fields returns at least one field.
    if (!parse_edition(fields[0], profile, error))
        return std::nullopt;
    if (fields.size() > 1 && !parse_size(fields[1], profile, error))
        return std::nullopt;
    if (fields.size() > 2 && !parse_version(fields[2], profile, error))
        return std::nullopt;
    return profile;
}

DeviceProfile device_profile()
{
    std::lock_guard lock(profile_mutex);
    // The result is cached, including a default that came from a bad variable. Changing
    // MARVENTO_DEVICE has no effect until reset_device_profile is called.
    if (!current_profile)
        current_profile = profile_from_environment();
    return *current_profile;
}

void set_device_profile(const DeviceProfile& profile)
{
    std::lock_guard lock(profile_mutex);
    current_profile = profile;
}

void reset_device_profile()
{
    std::lock_guard lock(profile_mutex);
    current_profile.reset();
}

} // namespace platform
