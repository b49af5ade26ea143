/*
 * Turns UTF-8 skin source text into a SkinSource. The text is split on newlines and lines are
 * numbered from 1. A LineReader breaks each line into bare or quoted tokens, decoding them to
 * UTF-16 and handling escapes and comments. Parser dispatches on the first word of a line. Header
 * keywords fill the header values, section keywords open a form, control, kind or style, and
 * property lines go into the section that is open. Every fault is recorded with its line and
 * parsing continues with the next line. Checks that need the whole source run at the end.
 */
#include "tools/skin-compiler/source_parser.h"

#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace skin_compiler {
namespace {

namespace sf = vestro::skin_format;

// quoted lets a line whose first token is "skin" in quotes be rejected instead of being read as a
// keyword.
struct Token {
    std::u16string text;
    bool quoted = false;
};

// '\r' counts as blank so lines ending in CRLF parse alike. '\n' never reaches here because parse
// splits on it.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Code points above the BMP become a surrogate pair, e.g. U+1F600 becomes 0xF600 after the
// subtraction, which gives D83D and DE00.
void append_code_point(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

// One UTF-8 sequence at text[at]; nothing when it is not valid UTF-8.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& at)
{
    // On failure at is left unchanged. The caller reports the fault and abandons the line.
    const auto lead = static_cast<unsigned char>(text[at]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // The last continuation byte, at at+extra, must lie inside the text.
    if (at + extra >= text.size())
        return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = c << 6 | (next & 0x3F);
    }
    // Smallest code point for each sequence length. It rejects overlong forms such as C0 80, as
    // well as surrogates and values above U+10FFFF.
    static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    at += extra + 1;
    return c;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a non-hex character. Callers test for a negative value.
    return -1;
}

// Reads the tokens of one line with a cursor at_. Each fault is reported under the line's number.
class LineReader {
public:
    LineReader(std::string_view line, int number, Diagnostics& diagnostics)
        : line_(line), number_(number), diagnostics_(diagnostics)
    {}

    // The tokens of the line, comments left out; nothing after reporting a fault.
    std::optional<std::vector<Token>> tokens()
    {
        std::vector<Token> result;
        while (true) {
            while (at_ < line_.size() && is_blank(line_[at_]))
                ++at_;
            if (at_ == line_.size())
                return result;
            // '#' starts a comment only when it stands alone at the start of a token. "#FF0000" is
            // still a token, which hex colours need, and a '#' inside a word or quotes is text.
            if (line_[at_] == '#' && (at_ + 1 == line_.size() || is_blank(line_[at_ + 1])))
                return result;
            auto token = line_[at_] == '"' ? quoted() : bare();
            if (!token)
                return std::nullopt;
            result.push_back(std::move(*token));
        }
    }

private:
    // A bare word runs to the next blank. Input like ab"c is rejected rather than split.
    std::optional<Token> bare()
    {
        Token token;
        while (at_ < line_.size() && !is_blank(line_[at_])) {
            if (line_[at_] == '"')
                return fail("a quote inside a word; put the whole text in quotes");
            if (!decode_into(token.text))
                return std::nullopt;
        }
        return token;
    }

    // A quoted token may be empty, e.g. "". Callers that need a name reject the empty text later.
    std::optional<Token> quoted()
    {
        Token token{u"", true};
        ++at_;
        while (at_ < line_.size() && line_[at_] != '"') {
            if (line_[at_] != '\\') {
                if (!decode_into(token.text))
                    return std::nullopt;
                continue;
            }
            if (!escape_into(token.text))
                return std::nullopt;
        }
        if (at_ == line_.size())
            return fail("text without its closing quote");
        ++at_;
        // Input like "a"b is rejected so that a token never ends halfway through a word.
        if (at_ < line_.size() && !is_blank(line_[at_]))
            return fail("a closing quote must be followed by a blank");
        return token;
    }

    bool decode_into(std::u16string& out)
    {
        const auto c = decode_utf8(line_, at_);
        if (!c) {
            fail("the source is not valid UTF-8");
            return false;
        }
        append_code_point(out, *c);
        return true;
    }

    bool escape_into(std::u16string& out)
    {
        if (at_ + 1 >= line_.size())
            return static_cast<bool>(fail("a backslash at the end of the line"));
        const char kind = line_[at_ + 1];
        at_ += 2;
        switch (kind) {
        case '\\':
            out.push_back(u'\\');
            return true;
        case '"':
            out.push_back(u'"');
            return true;
        case 'n':
            out.push_back(u'\n');
            return true;
        case 't':
            out.push_back(u'\t');
            return true;
        case 'u':
            return unicode_escape_into(out);
        default:
            return static_cast<bool>(fail(std::string("unknown escape \\") + kind));
        }
    }

    bool unicode_escape_into(std::u16string& out)
    {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = at_ < line_.size() ? hex_digit(line_[at_]) : -1;
            if (digit < 0)
                return static_cast<bool>(fail("\\u takes exactly four hexadecimal digits"));
            value = value << 4 | static_cast<unsigned>(digit);
            ++at_;
        }
        out.push_back(static_cast<char16_t>(value));
        return true;
    }

    // Returns an empty optional so token readers can return it directly. Bool callers cast it to
    // false.
    std::optional<Token> fail(const std::string& message)
    {
        diagnostics_.error(number_, message);
        return std::nullopt;
    }

    std::string_view line_;
    std::size_t at_ = 0;
    int number_;
    Diagnostics& diagnostics_;
};

// Only ASCII digits qualify. The leading '+' is stripped because from_chars does not accept it.
// Empty text, trailing characters such as "12px", and values beyond long long all give nothing.
std::optional<long long> parse_integer(const std::u16string& text)
{
    std::string narrow;
    for (char16_t c : text) {
        if (c > 0x7F)
            return std::nullopt;
        narrow.push_back(static_cast<char>(c));
    }
    if (!narrow.empty() && narrow.front() == '+')
        narrow.erase(0, 1);
    long long value = 0;
    const auto [end, status] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (narrow.empty() || status != std::errc() || end != narrow.data() + narrow.size())
        return std::nullopt;
    return value;
}

const std::map<std::u16string, PropertyType>& property_types()
{
    static const std::map<std::u16string, PropertyType> types = {
        {u"int", PropertyType::integer},   {u"point", PropertyType::point},
        {u"string", PropertyType::string}, {u"picture", PropertyType::picture},
        {u"color", PropertyType::color},   {u"font", PropertyType::font}};
    return types;
}

// Indexed by the numeric value of PropertyType, so the list follows the enum's order.
const char* type_name(PropertyType type)
{
    static const char* const names[] = {"int", "point", "string", "picture", "color", "font"};
    return names[static_cast<int>(type)];
}

class Parser {
public:
    explicit Parser(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

    SkinSource parse(std::string_view text)
    {
        // The condition start <= size lets a last line without '\n' be read. Text ending in '\n'
        // yields one final empty line that produces no tokens.
        int number = 0;
        for (std::size_t start = 0; start <= text.size();) {
            // find returns npos on the last line, and min turns that into the end of the text.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            ++number;
            // line_ is the line that error() reports until the next line begins.
            line_ = number;
            LineReader reader(text.substr(start, end - start), number, diagnostics_);
            // Blank lines, comment lines and lines that failed to tokenize produce no statement.
            if (auto tokens = reader.tokens(); tokens && !tokens->empty())
                statement(*tokens);
            start = end + 1;
        }
        finish();
        return std::move(source_);
    }

private:
    // The section that receives properties. A section line that fails leaves none, so the
    // properties after it are reported instead of landing in the previous section.
    enum class Current { none, form, control, kind, style };

    void statement(const std::vector<Token>& tokens)
    {
        const std::u16string& word = tokens[0].text;
        const std::vector<Token> args(tokens.begin() + 1, tokens.end());
        // Tested before any keyword, so a quoted keyword is never taken as one.
        if (tokens[0].quoted)
            return error("a line must begin with a keyword, not a quoted text");
        if (word == u"skin")
            return skin_name(args);
        if (word == u"devices")
            return devices(args);
        if (word == u"resolution")
            return resolution(args);
        if (word == u"form")
            return form(args);
        if (word == u"control")
            return control(args);
        if (word == u"kind")
            return kind(args);
        if (word == u"auto")
            return auto_control(args);
        if (word == u"style")
            return style(args);
        if (word == u"use")
            return use(args);
        const auto type = property_types().find(word);
        if (type == property_types().end())
            return error("unknown property type '" + to_utf8(word) +
                         "' (int, point, string, color, picture, font) or keyword");
        property(type->second, args);
    }

    void error(const std::string& message) { diagnostics_.error(line_, message); }

    // The count must match exactly, so both missing and extra values are faults.
    bool expect(const std::vector<Token>& args, std::size_t count, const char* usage)
    {
        if (args.size() == count)
            return true;
        error(std::string("expected: ") + usage);
        return false;
    }

    bool valid_name(const std::u16string& name, const char* what)
    {
        if (name.empty()) {
            error(std::string(what) + " must not be empty");
            return false;
        }
        if (name.find(u'\0') != std::u16string::npos) {
            error(std::string(what) + " must not contain a zero character");
            return false;
        }
        return true;
    }

    // The two text fields of the header hold 31 characters and their terminator.
    bool header_text(const std::u16string& text, const char* what)
    {
        if (text.find(u'\0') != std::u16string::npos) {
            error(std::string(what) + " must not contain a zero character");
            return false;
        }
        if (text.size() >= sf::header_text_units) {
            error(std::string(what) + " has " + std::to_string(text.size()) +
                  " characters; at most " + std::to_string(sf::header_text_units - 1) + " fit");
            return false;
        }
        return true;
    }

    void skin_name(const std::vector<Token>& args)
    {
        if (!expect(args, 1, "skin NAME"))
            return;
        // The line is recorded before the name is checked, so a second skin line is reported as a
        // duplicate even when the first one failed.
        if (skin_line_)
            return error("the skin name was given already on line " + std::to_string(skin_line_));
        skin_line_ = line_;
        if (header_text(args[0].text, "the skin name"))
            source_.name = args[0].text;
    }

    void devices(const std::vector<Token>& args)
    {
        if (!expect(args, 1, "devices LETTERS (P for Pocket PC, S for Smartphone)"))
            return;
        if (devices_line_)
            return error("the devices were given already on line " + std::to_string(devices_line_));
        devices_line_ = line_;
        if (!header_text(args[0].text, "the device letters"))
            return;
        // Only the letters P and S are allowed, repeats included. An empty text passes.
        if (args[0].text.find_first_not_of(u"PS") != std::u16string::npos)
            return error("the device letters may only be P (Pocket PC) and S (Smartphone)");
        source_.devices = args[0].text;
    }

    void resolution(const std::vector<Token>& args)
    {
        if (!expect(args, 2, "resolution WIDTH HEIGHT"))
            return;
        const auto width = parse_integer(args[0].text);
        const auto height = parse_integer(args[1].text);
        // The upper bound keeps the later cast to int32 exact.
        if (!width || !height || *width < 1 || *height < 1 || *width > 0x7FFFFFFF ||
            *height > 0x7FFFFFFF)
            return error("a resolution is two positive whole numbers of pixels");
        if (source_.resolutions.size() == sf::resolution_count)
            return error("a skin holds at most " + std::to_string(sf::resolution_count) +
                         " resolutions");
        source_.resolutions.push_back(
            {static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height)});
    }

    // Maps each name to its first line so a duplicate can point back to it.
    bool new_section(std::map<std::u16string, int>& seen, const std::u16string& name,
                     const char* what)
    {
        if (!valid_name(name, what))
            return false;
        const auto [it, added] = seen.emplace(name, line_);
        if (!added) {
            error(std::string("duplicate ") + what + " '" + to_utf8(name) + "' (first on line " +
                  std::to_string(it->second) + ")");
            return false;
        }
        return true;
    }

    void form(const std::vector<Token>& args)
    {
        // Cleared first so that a failed form line leaves no section open.
        current_ = Current::none;
        if (!expect(args, 1, "form NAME"))
            return;
        if (!new_section(form_names_, args[0].text, "form name"))
            return;
        source_.forms.push_back(Section{args[0].text, line_, {}, {}, {}});
        // Control and auto names need only be unique within one form, so these sets start over
        // with each form.
        control_names_.clear();
        auto_names_.clear();
        current_ = Current::form;
    }

    void control(const std::vector<Token>& args)
    {
        // A control needs an earlier form and cannot follow a kind or a failed section line. It
        // joins the last form.
        if (source_.forms.empty() || current_ == Current::kind || current_ == Current::none) {
            current_ = Current::none;
            return error("a control belongs to a form: put it after a 'form' line");
        }
        current_ = Current::none;
        if (!expect(args, 1, "control NAME"))
            return;
        if (!new_section(control_names_, args[0].text, "control name"))
            return;
        source_.forms.back().controls.push_back(Section{args[0].text, line_, {}, {}, {}});
        current_ = Current::control;
    }

    void kind(const std::vector<Token>& args)
    {
        current_ = Current::none;
        if (!expect(args, 1, "kind NAME"))
            return;
        if (!new_section(kind_names_, args[0].text, "kind name"))
            return;
        source_.kinds.push_back(Section{args[0].text, line_, {}, {}, {}});
        current_ = Current::kind;
    }

    void auto_control(const std::vector<Token>& args)
    {
        // Auto lines go into the last form, whether they come after the form line or after one of
        // its controls. The matching control may come later, so finish checks it.
        if (current_ != Current::form && current_ != Current::control)
            return error("an auto control belongs to a form: put it after a 'form' line");
        if (!expect(args, 2, "auto CONTROL KIND"))
            return;
        if (!valid_name(args[0].text, "an auto control's name") ||
            !valid_name(args[1].text, "a kind name"))
            return;
        const auto [it, added] = auto_names_.emplace(args[0].text, line_);
        if (!added)
            return error("duplicate auto control '" + to_utf8(args[0].text) + "' (first on line " +
                         std::to_string(it->second) + ")");
        source_.forms.back().auto_controls.push_back({args[0].text, args[1].text, line_});
    }

    // A style is a named set of property lines that sections copy with 'use'; it is not
    // written to the skin file.
    void style(const std::vector<Token>& args)
    {
        current_ = Current::none;
        if (!expect(args, 1, "style NAME"))
            return;
        if (!new_section(style_names_, args[0].text, "style name"))
            return;
        styles_.push_back(Section{args[0].text, line_, {}, {}, {}});
        current_ = Current::style;
    }

    // Copies the properties of an earlier style into the current section. A property the
    // section has from its own lines stays; one it has from another style is replaced.
    void use(const std::vector<Token>& args)
    {
        // Style names are unique and styles_ holds only styles already read, so the loop finds at
        // most one.
        Section* section = current_section();
        if (!section)
            return error("'use' belongs to a form, control, kind or style section");
        if (!expect(args, 1, "use STYLE"))
            return;
        const Section* style = nullptr;
        for (const Section& candidate : styles_)
            style = candidate.name == args[0].text ? &candidate : style;
        if (!style)
            return error("no style '" + to_utf8(args[0].text) + "' was defined above");
        if (style == section)
            return error("a style cannot use itself");
        // Example: a section with its own "int width" keeps it, while a width it copied from style
        // A is replaced by B's width when it uses B. The copy keeps the style's line.
        for (Property copy : style->properties) {
            copy.from_style = true;
            Property* existing = find_property(*section, copy.type, copy.name);
            if (!existing)
                section->properties.push_back(std::move(copy));
            else if (existing->from_style)
                *existing = std::move(copy);
        }
    }

    // Type and name match together, so "int x" and "point x" may both exist in one section.
    static Property* find_property(Section& section, PropertyType type, const std::u16string& name)
    {
        for (Property& property : section.properties)
            if (property.type == type && property.name == name)
                return &property;
        return nullptr;
    }

    // Each case points at the last element of its vector. This is valid because current_ is set
    // only after that element has been pushed.
    Section* current_section()
    {
        switch (current_) {
        case Current::form:
            return &source_.forms.back();
        case Current::control:
            return &source_.forms.back().controls.back();
        case Current::kind:
            return &source_.kinds.back();
        case Current::style:
            return &styles_.back();
        case Current::none:
            break;
        }
        return nullptr;
    }

    // A property's own line replaces one copied by 'use', but a second own line with the same type
    // and name is a duplicate.
    void property(PropertyType type, const std::vector<Token>& args)
    {
        Section* section = current_section();
        if (!section)
            return error("a property belongs to a form, control or kind section");
        if (args.empty())
            return error(std::string("expected: ") + type_name(type) + " NAME VALUE...");
        Property result;
        result.type = type;
        result.name = args[0].text;
        result.line = line_;
        if (!valid_name(result.name, "a property name"))
            return;
        const std::vector<Token> values(args.begin() + 1, args.end());
        if (!read_value(result, values))
            return;
        if (Property* other = find_property(*section, type, result.name)) {
            if (!other->from_style)
                return error(std::string("duplicate ") + type_name(type) + " property '" +
                             to_utf8(result.name) + "' in section '" + to_utf8(section->name) +
                             "' (first on line " + std::to_string(other->line) + ")");
            *other = std::move(result);
            return;
        }
        section->properties.push_back(std::move(result));
    }

    bool read_value(Property& property, const std::vector<Token>& values)
    {
        switch (property.type) {
        case PropertyType::integer:
            return read_integer(property, values);
        case PropertyType::point:
            return read_point(property, values);
        case PropertyType::string:
            return read_text(property, values, "string NAME \"TEXT\"");
        case PropertyType::picture:
            return read_picture(property, values);
        case PropertyType::color:
            return read_color(property, values);
        case PropertyType::font:
            return read_text(property, values, "font NAME \"HEIGHT BOLD ITALIC UNDERLINE FACE\"");
        }
        return false;
    }

    // Both bounds are inclusive. The message names the range.
    std::optional<long long> number(const Token& token, long long low, long long high,
                                    const char* what)
    {
        const auto value = parse_integer(token.text);
        if (!value || *value < low || *value > high) {
            error(std::string(what) + " '" + to_utf8(token.text) + "' is not a whole number from " +
                  std::to_string(low) + " to " + std::to_string(high));
            return std::nullopt;
        }
        return value;
    }

    bool read_integer(Property& property, const std::vector<Token>& values)
    {
        if (!expect(values, 1, "int NAME VALUE"))
            return false;
        const auto value = number(values[0], INT32_MIN, INT32_MAX, "the value");
        if (value)
            property.integer = static_cast<std::int32_t>(*value);
        return value.has_value();
    }

    bool read_point(Property& property, const std::vector<Token>& values)
    {
        if (!expect(values, 2, "point NAME X Y"))
            return false;
        // Both coordinates are parsed before the test, so a line with two bad values reports both.
        const auto x = number(values[0], INT16_MIN, INT16_MAX, "the x coordinate");
        const auto y = number(values[1], INT16_MIN, INT16_MAX, "the y coordinate");
        if (!x || !y)
            return false;
        property.x = static_cast<std::int16_t>(*x);
        property.y = static_cast<std::int16_t>(*y);
        return true;
    }

    // Serves both string values and font descriptions. The text is kept as written, and the font
    // description is not checked here.
    bool read_text(Property& property, const std::vector<Token>& values, const char* usage)
    {
        if (!expect(values, 1, usage))
            return false;
        if (values[0].text.find(u'\0') != std::u16string::npos) {
            error("a text must not contain a zero character");
            return false;
        }
        property.text = values[0].text;
        return true;
    }

    // picture NAME IMAGE X1 Y1 X4 Y4 [tile|stretch]
    // picture NAME IMAGE X1 Y1 X2 Y2 X3 Y3 X4 Y4 [tile|stretch]
    bool read_picture(Property& property, std::vector<Token> values)
    {
        static const char* usage = "picture NAME IMAGE X1 Y1 [X2 Y2 X3 Y3] X4 Y4 [tile|stretch]";
        // values is a copy, so the optional trailing keyword can be removed. "tile" leaves stretch
        // false.
        if (!values.empty() &&
            (values.back().text == u"stretch" || values.back().text == u"tile")) {
            property.stretch = values.back().text == u"stretch";
            values.pop_back();
        }
        // After the keyword is removed, 5 values mean an image and two corners, and 9 values mean
        // an image and four corners.
        if (values.size() != 5 && values.size() != 9) {
            error(std::string("expected: ") + usage);
            return false;
        }
        if (!valid_name(values[0].text, "a picture's image name"))
            return false;
        property.text = values[0].text;
        std::array<long long, 8> c{};
        for (std::size_t i = 1; i < values.size(); ++i) {
            const auto value = number(values[i], 0, 0xFFFF, "a picture coordinate");
            if (!value)
                return false;
            c[i - 1] = *value;
        }
        if (values.size() == 5)
            c = {c[0], c[1], c[0], c[1], c[2], c[3], c[2], c[3]};
        // Per axis the four values must not decrease. For example, x values 0 4 12 16 pass and 0 8
        // 4 16 fail.
        for (int axis = 0; axis < 2; ++axis)
            if (c[axis] > c[2 + axis] || c[2 + axis] > c[4 + axis] || c[4 + axis] > c[6 + axis]) {
                error(std::string("the picture's ") + (axis ? "y" : "x") +
                      " coordinates must not decrease from outer to inner to outer corner");
                return false;
            }
        for (int i = 0; i < 8; ++i)
            property.corners[i] = static_cast<std::uint16_t>(c[i]);
        return true;
    }

    // color NAME RED GREEN BLUE ALPHA, or color NAME #RRGGBB[AA] (alpha 255 when left out).
    bool read_color(Property& property, const std::vector<Token>& values)
    {
        // Only a single token starting with '#' takes the hex form. Anything else must be four
        // numbers.
        if (values.size() == 1 && !values[0].text.empty() && values[0].text[0] == u'#')
            return read_hex_color(property, values[0]);
        if (!expect(values, 4, "color NAME RED GREEN BLUE ALPHA, or color NAME #RRGGBB[AA]"))
            return false;
        for (int i = 0; i < 4; ++i) {
            const auto value = number(values[i], 0, 255, "a colour byte");
            if (!value)
                return false;
            property.rgba[i] = static_cast<std::uint8_t>(*value);
        }
        return true;
    }

    bool read_hex_color(Property& property, const Token& token)
    {
        const std::u16string digits = token.text.substr(1);
        // Alpha is set first so six digits keep 255, while eight digits overwrite it. "#11223380"
        // gives 0x11, 0x22, 0x33, 0x80.
        property.rgba[3] = 255;
        bool good = digits.size() == 6 || digits.size() == 8;
        for (std::size_t i = 0; good && i < digits.size(); i += 2) {
            // Units outside ASCII map to -1, like any other non-hex digit. Both sizes are even, so
            // digits[i + 1] is always in range.
            const int high = digits[i] < 0x80 ? hex_digit(static_cast<char>(digits[i])) : -1;
            const int low = digits[i + 1] < 0x80 ? hex_digit(static_cast<char>(digits[i + 1])) : -1;
            good = high >= 0 && low >= 0;
            if (good)
                property.rgba[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
        }
        if (!good)
            error("a colour is #RRGGBB or #RRGGBBAA in hexadecimal digits, or four numbers");
        return good;
    }

    // Checks that need the whole source.
    void finish()
    {
        if (!skin_line_)
            diagnostics_.error(1, "the source has no 'skin NAME' line");
        if (source_.resolutions.empty())
            diagnostics_.error(1, "the source has no 'resolution WIDTH HEIGHT' line");
        for (const Section& form : source_.forms)
            for (const AutoControl& entry : form.auto_controls) {
                bool found = false;
                for (const Section& control : form.controls)
                    found = found || control.name == entry.name;
                if (!found)
                    diagnostics_.error(entry.line, "auto control '" + to_utf8(entry.name) +
                                                       "' has no 'control' section in form '" +
                                                       to_utf8(form.name) + "'");
            }
    }

    Diagnostics& diagnostics_;
    SkinSource source_;
    int line_ = 0;
    int skin_line_ = 0;
    int devices_line_ = 0;
    Current current_ = Current::none;
    std::map<std::u16string, int> form_names_;
    std::map<std::u16string, int> kind_names_;
    // Reset for each form by form().
    std::map<std::u16string, int> control_names_;
    std::map<std::u16string, int> auto_names_;
    std::map<std::u16string, int> style_names_;
    // Styles live apart from source_, so they are never written to the skin file.
    std::vector<Section> styles_;
};

} // namespace

std::string to_utf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A well-formed surrogate pair is joined into one code point. A lone surrogate is encoded
        // on its own as three bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Two bytes for U+0080 to U+07FF, e.g. U+00E9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

SkinSource parse_skin_source(std::string_view text, Diagnostics& diagnostics)
{
    // A new Parser for each call, so no names, styles or line state carry over between sources.
    return Parser(diagnostics).parse(text);
}

} // namespace skin_compiler
