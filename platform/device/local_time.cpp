#include "platform/device/local_time.h"

#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>

#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

CivilTime civil_of(const std::tm& tm, std::int32_t nanoseconds)
{
    CivilTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.day_of_week = tm.tm_wday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec; // a leap second reads as :59
    t.milliseconds = nanoseconds / 1000000;
    return t;
}

// localtime_r keeps the zone it first loaded and need not look at TZ again, so a changed TZ is
// made to count by tzset. tzset is called only then: with TZ unset it would stat the system's
// zone file on every call.
void follow_tz_changes()
{
    static std::mutex guard;
    static std::string last_tz;
    static bool known = false;
    static bool last_set = false;
    std::lock_guard<std::mutex> hold(guard);
    const char* tz = std::getenv("TZ");
    const bool set = tz != nullptr;
    if (known && set == last_set && (!set || last_tz == tz))
        return;
    tzset();
    known = true;
    last_set = set;
    last_tz = set ? tz : "";
}

std::tm local_tm(std::int64_t seconds)
{
    follow_tz_changes();
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

timespec real_now()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

// The user's time locale; the C locale when it is not installed.
locale_t user_time_locale()
{
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The variables that name the user's time locale, as one text.
std::string time_locale_names()
{
    std::string names;
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        names += value != nullptr ? value : "";
        names += '\n';
    }
    return names;
}

// The user's time locale of this thread, made again only when the variables that name it
// change: making one maps the locale's files in and freeing it maps them out, which costs every
// processor a flush of its address cache, and a date is formatted for every fix.
class UserTimeLocale {
public:
    UserTimeLocale() = default;
    UserTimeLocale(const UserTimeLocale&) = delete;
    UserTimeLocale& operator=(const UserTimeLocale&) = delete;
    ~UserTimeLocale() { release(); }

    locale_t get()
    {
        std::string names = time_locale_names();
        if (locale_ == static_cast<locale_t>(nullptr) || names != names_) {
            release();
            locale_ = user_time_locale();
            names_ = std::move(names);
        }
        return locale_;
    }

private:
    void release()
    {
        if (locale_ != static_cast<locale_t>(nullptr))
            freelocale(locale_);
        locale_ = static_cast<locale_t>(nullptr);
    }

    locale_t locale_ = static_cast<locale_t>(nullptr);
    std::string names_;
};

bool is_conversion_flag(wchar_t c)
{
    return c == L'-' || c == L'_' || c == L'0' || c == L'^' || c == L'#' || c == L'E' || c == L'O';
}

bool names_time_of_day(const std::wstring& token)
{
    static const std::wstring_view time_conversions = L"HMSTrRXZzpPIlks";
    for (std::size_t i = 0; i + 1 < token.size(); ++i) {
        if (token[i] != L'%')
            continue;
        std::size_t k = i + 1;
        while (k < token.size() && is_conversion_flag(token[k]))
            ++k;
        if (k < token.size() && time_conversions.find(token[k]) != std::wstring_view::npos)
            return true;
        i = k;
    }
    return false;
}

// The locale's full date-and-time format without its time-of-day words, with full weekday and
// month names: "%a %b %e %H:%M:%S %Z %Y" becomes "%A %B %e %Y".
std::wstring long_date_format(locale_t locale)
{
    const auto* date_and_time =
        reinterpret_cast<const wchar_t*>(nl_langinfo_l(_NL_W_DATE_FMT, locale));
    std::wistringstream words(date_and_time);
    std::wstring format;
    std::wstring token;
    while (words >> token) {
        if (names_time_of_day(token))
            continue;
        for (std::size_t i = 0; i + 1 < token.size(); ++i) {
            if (token[i] != L'%')
                continue;
            if (token[i + 1] == L'a')
                token[i + 1] = L'A';
            if (token[i + 1] == L'b' || token[i + 1] == L'h')
                token[i + 1] = L'B';
            ++i;
        }
        if (!format.empty())
            format += L' ';
        format += token;
    }
    return format.empty() ? std::wstring(L"%x") : format;
}

std::u16string to_utf16(const wchar_t* text, std::size_t length)
{
    std::u16string out;
    for (std::size_t i = 0; i < length; ++i) {
        char32_t code = static_cast<char32_t>(text[i]);
        if (code < 0x10000) {
            out += static_cast<char16_t>(code);
        } else {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (code >> 10));
            out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
        }
    }
    return out;
}

} // namespace

CivilTime local_now()
{
    const timespec ts = real_now();
    return local_from_unix(ts.tv_sec, static_cast<std::int32_t>(ts.tv_nsec));
}

CivilTime utc_now()
{
    const timespec ts = real_now();
    std::tm tm{};
    gmtime_r(&ts.tv_sec, &tm);
    return civil_of(tm, static_cast<std::int32_t>(ts.tv_nsec));
}

CivilTime local_from_unix(std::int64_t seconds, std::int32_t nanoseconds)
{
    return civil_of(local_tm(seconds), nanoseconds);
}

std::int64_t utc_offset_seconds_at(std::int64_t seconds)
{
    return local_tm(seconds).tm_gmtoff;
}

std::u16string format_local_date(int year, int month, int day, int day_of_week, bool long_form)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_wday = day_of_week;
    tm.tm_isdst = -1;

    thread_local UserTimeLocale user_locale;
    const locale_t locale = user_locale.get();
    if (locale == static_cast<locale_t>(nullptr))
        return {};
    const std::wstring format = long_form ? long_date_format(locale) : std::wstring(L"%x");

    std::vector<wchar_t> buffer(128);
    std::size_t length = 0;
    while ((length = wcsftime_l(buffer.data(), buffer.size(), format.c_str(), &tm, locale)) == 0 &&
           buffer.size() < 4096)
        buffer.resize(buffer.size() * 2);
    return to_utf16(buffer.data(), length);
}

} // namespace platform
