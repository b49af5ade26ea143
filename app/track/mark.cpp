/*
 * Reads, writes, compares, names and sizes the marks of a track. mark_read_xml starts from a
 * default mark and lays over it each attribute that parses; only a bad index or kind refuses the
 * mark, through the helpers above it, which log what they refuse, while a bad value is kept at 0
 * or clamped. mark_file_bytes counts at most the bytes of the element mark_write_xml writes, and
 * mark_display_name falls back from the note to the translated key of the kind.
 */
#include "app/track/mark.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/fundo/text.h"
#include "base/fundo/xml.h"
#include "base/os/log.h"

namespace {

// The integer at the start of text (white space and a sign allowed, trailing text ignored),
// saturated far outside the 32-bit range so that an overlong number cannot wrap into range.
bool parse_saturated(const std::u16string& text, long long& value)
{
    const char16_t* at = fundo::skip_spaces(text.data(), text.data() + text.size());
    const char16_t* end = text.data() + text.size();
    bool negative = false;
    if (at != end && (*at == u'-' || *at == u'+')) {
        negative = *at == u'-';
        ++at;
    }
    // The ceiling lies far above the 32-bit range, so a long digit run stays out of range:
    // "99999999999999" saturates at 1099511627776 and is then refused, where wrapping could have
    // landed it inside 0..max_mark_index.
    constexpr long long ceiling = 1LL << 40;
    long long magnitude = 0;
    bool any_digit = false;
    for (; at != end && fundo::is_digit(*at); ++at) {
        // At most ceiling * 10 + 9 before the clamp, well inside long long.
        magnitude = std::min(ceiling, magnitude * 10 + (*at - u'0'));
        any_digit = true;
    }
    if (any_digit) {
        value = negative ? -magnitude : magnitude;
    }
    return any_digit;
}

void log_refused(const char16_t* attribute, const std::u16string& text, const char16_t* why)
{
    os::log() << u"Mark skipped: " << attribute << u"=\"" << text << u"\" " << why << u"\n";
}

bool read_index(const fundo::XmlNode& element, Mark& mark)
{
    std::u16string text;
    long long value = 0;
    // A missing or non-numeric index keeps the default 0 and the mark is still taken.
    if (!fundo::xml_get_attribute(element, u"index", text) || !parse_saturated(text, value)) {
        return true;
    }
    if (value < 0 || value > max_mark_index) {
        log_refused(u"index", text, u"is not a point index");
        return false;
    }
    mark.index = static_cast<std::int32_t>(value);
    return true;
}

bool read_kind(const fundo::XmlNode& element, Mark& mark)
{
    std::u16string text;
    long long value = 0;
    if (!fundo::xml_get_attribute(element, u"type", text) || !parse_saturated(text, value)) {
        return true;
    }
    // The range is checked before the cast, so a value past 32 bits cannot be truncated into a
    // known kind.
    if (value < mark_kind_none || value > mark_kind_track_begin ||
        !is_known_mark_kind(static_cast<std::int32_t>(value))) {
        log_refused(u"type", text, u"is not a mark kind");
        return false;
    }
    mark.kind = static_cast<std::int32_t>(value);
    return true;
}

void read_value(const fundo::XmlNode& element, Mark& mark)
{
    std::u16string text;
    double value = 0.0;
    if (!fundo::xml_get_attribute(element, u"value", text)) {
        return;
    }
    if (!fundo::parse_double(text, value)) {
        os::log() << u"Mark value=\"" << text << u"\" is not a finite number; 0 kept\n";
        return;
    }
    // For example -5e13 becomes -1e12: copysign keeps the sign of the value read.
    if (std::fabs(value) > max_mark_value) {
        os::log() << u"Mark value=\"" << text << u"\" is out of range; clamped\n";
        value = std::copysign(max_mark_value, value);
    }
    mark.value = value;
}

} // namespace

Mark::Mark(std::u16string name, std::int32_t index, std::int32_t kind, double value, bool checked)
    : name(std::move(name)), index(index), kind(kind), value(value), checked(checked)
{}

bool marks_equal(const Mark& a, const Mark& b)
{
    // Names count only for pushpins, so two recorder marks of one kind on one point are equal
    // whatever their names.
    return a.index == b.index && a.kind == b.kind &&
           (a.kind != mark_kind_pushpin || a.name == b.name);
}

bool mark_less(const Mark& a, const Mark& b)
{
    return a.index < b.index;
}

bool marks_lists_equal(const MarkList& a, const MarkList& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Values are compared exactly, so a value that differs only in a low bit makes the lists
        // differ.
        if (a[i].index != b[i].index || a[i].kind != b[i].kind || a[i].value != b[i].value ||
            a[i].checked != b[i].checked) {
            return false;
        }
    }
    return true;
}

bool is_known_mark_kind(std::int32_t kind)
{
    return kind >= mark_kind_none && kind <= mark_kind_track_begin;
}

bool is_gap_mark_kind(std::int32_t kind)
{
    return kind == mark_kind_disconnect || kind == mark_kind_paused;
}

std::u16string mark_kind_key(std::int32_t kind)
{
    switch (kind) {
    case mark_kind_paused:
        return u"Paused_point";
    case mark_kind_break:
        return u"Break";
    case mark_kind_disconnect:
        return u"Disconnect";
    case mark_kind_pass:
        return u"Pass";
    case mark_kind_pushpin:
        return u"Pushpin";
    case mark_kind_track_begin:
        return u"Track_begin";
    default:
        return {};
    }
}

bool mark_read_xml(const fundo::XmlNode& element, Mark& mark)
{
    // Resetting first means a refused or partly read element leaves nothing of the mark passed in.
    mark = Mark();
    fundo::xml_get_attribute(element, u"name", mark.name);
    if (!read_index(element, mark) || !read_kind(element, mark)) {
        return false;
    }
    read_value(element, mark);
    fundo::xml_get_attribute_bool(element, u"checked", mark.checked);
    return true;
}

void mark_write_xml(const Mark& mark, const fundo::XmlNode& element)
{
    fundo::xml_set_attribute(element, u"name", mark.name);
    fundo::xml_set_attribute_int(element, u"index", mark.index);
    fundo::xml_set_attribute_int(element, u"type", mark.kind);
    fundo::xml_set_attribute(element, u"value", fundo::format_double(mark.value).wide());
    fundo::xml_set_attribute_bool(element, u"checked", mark.checked);
}

namespace {

// "\t\t<Mark name=\"\" index=\"\" type=\"\" value=\"\" checked=\"\" />\n" without the values.
constexpr std::int64_t mark_element_bytes = 56;
std::int64_t int_text_bytes(std::int32_t value)
{
    // One byte for the minus sign. For example -123: bytes starts at 2, rest goes 123, 12, 1,
    // giving 4. Negating in 64 bits keeps the lowest int32 from overflowing.
    std::int64_t bytes = value < 0 ? 2 : 1;
    for (std::int64_t rest = value < 0 ? -std::int64_t{value} : value; rest >= 10; rest /= 10)
        ++bytes;
    return bytes;
}

std::int64_t attribute_text_bytes(const std::u16string& text)
{
    std::int64_t bytes = 0;
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\'') {
            bytes += 6; // &quot; &apos;
        } else if (c == u'&' || c < 0x20) {
            bytes += 5; // &amp; &#NN;
        } else if (c == u'<' || c == u'>') {
            bytes += 4;
        } else {
            // Each surrogate counts 2, so a pair counts 4, the UTF-8 length of the character it
            // encodes; other characters up to 0xFFFF count 3.
            bytes += c < 0x80 ? 1 : c < 0x800 || (c >= 0xD800 && c < 0xE000) ? 2 : 3;
        }
    }
    return bytes;
}

} // namespace

std::int64_t mark_file_bytes(const Mark& mark)
{
    // The 4 or 5 bytes are "true" or "false" for checked.
    return mark_element_bytes + attribute_text_bytes(mark.name) + int_text_bytes(mark.index) +
           int_text_bytes(mark.kind) + fundo::format_double(mark.value).length() +
           (mark.checked ? 4 : 5);
}

std::u16string mark_display_name(const Mark& mark, const fundo::Translator& translate)
{
    if (!mark.name.empty()) {
        return mark.name;
    }
    const std::u16string key = mark_kind_key(mark.kind);
    // Kinds without a key, and a translator that is empty, give the key as it is, "" for the
    // former.
    if (key.empty() || !translate) {
        return key;
    }
    return translate(key);
}
