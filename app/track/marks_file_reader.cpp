#include "app/track/marks_file_reader.h"

#include <cstdint>
#include <utility>

#include "base/fundo/xml.h"
#include "base/os/log.h"

namespace {

constexpr std::size_t none = std::string_view::npos;
constexpr unsigned batch_options = pugi::parse_default | pugi::parse_fragment;

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One past the '>' that closes the markup opened at open; quoted values may hold '>', and so
// may the bracketed internal subset of a document type.
std::size_t past_closing_bracket(std::string_view text, std::size_t open, bool subset)
{
    int depth = 0;
    for (std::size_t at = open + 1; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"' || c == '\'') {
            at = text.find(c, at + 1);
            if (at == none)
                return none;
        } else if (subset && (c == '[' || c == ']')) {
            depth += c == '[' ? 1 : -1;
        } else if (c == '>' && depth <= 0) {
            return at + 1;
        }
    }
    return none;
}

std::string_view tag_name(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && !is_space(text[end]) && text[end] != '/' && text[end] != '>')
        ++end;
    return text.substr(from, end - from);
}

} // namespace

MarksFileReader::MarksFileReader(ElementSink on_mark) : on_mark_(std::move(on_mark))
{}

bool MarksFileReader::read(std::string_view text)
{
    text_ = text;
    at_ = text_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    date_.clear();
    Markup root;
    if (!read_prolog(root) || root.name != "Track" || !read_date(root))
        return false;
    if (root.kind == Kind::start && !read_track_content())
        return false;
    return read_epilog();
}

// The next markup from at_ on, with at_ past it; false when the text ends inside it.
bool MarksFileReader::next_markup(Markup& markup)
{
    const std::size_t open = text_.find('<', at_);
    const std::size_t stop = open == none ? text_.size() : open;
    markup = Markup{};
    for (std::size_t at = at_; at < stop && !markup.text_before; ++at)
        markup.text_before = !is_space(text_[at]);
    at_ = stop;
    if (open == none)
        return true;
    markup.begin = open;
    return find_close(markup, open);
}

bool MarksFileReader::find_close(Markup& markup, std::size_t open)
{
    const std::string_view rest = text_.substr(open);
    const auto past = [&](std::string_view terminator, std::size_t skip) {
        const std::size_t found = text_.find(terminator, open + skip);
        return found == none ? none : found + terminator.size();
    };
    std::size_t end = none;
    markup.kind = Kind::other;
    if (rest.starts_with("<!--")) {
        end = past("-->", 4);
    } else if (rest.starts_with("<![CDATA[")) {
        markup.kind = Kind::character_data;
        end = past("]]>", 9);
    } else if (rest.starts_with("<?")) {
        end = past("?>", 2);
    } else if (rest.starts_with("<!")) {
        markup.kind = Kind::document_type;
        end = past_closing_bracket(text_, open, true);
    } else {
        const bool closing = rest.starts_with("</");
        markup.name = tag_name(text_, open + (closing ? 2 : 1));
        end = past_closing_bracket(text_, open, false);
        markup.kind = closing                                ? Kind::end
                      : end != none && text_[end - 2] == '/' ? Kind::empty
                                                             : Kind::start;
        if (markup.name.empty())
            return false;
    }
    if (end == none)
        return false;
    at_ = end;
    return true;
}

bool MarksFileReader::read_prolog(Markup& root)
{
    for (;;) {
        if (!next_markup(root) || root.text_before)
            return false;
        if (root.kind == Kind::start || root.kind == Kind::empty)
            return true;
        if (root.kind != Kind::other && root.kind != Kind::document_type)
            return false;
    }
}

bool MarksFileReader::read_date(const Markup& root)
{
    const std::size_t size = at_ - root.begin;
    if (size > max_element_bytes)
        return false;
    std::string tag(text_.substr(root.begin, size));
    if (root.kind == Kind::start)
        tag += "</Track>";
    const fundo::XmlNode document = fundo::XmlNode::new_document();
    if (!document.document()->load_buffer(tag.data(), tag.size(), pugi::parse_default,
                                          pugi::encoding_utf8))
        return false;
    fundo::xml_get_attribute(document.handle_to(document.node().first_child()), u"date", date_);
    return true;
}

// Up to and with the Track's end tag; the first Marks child is read, other elements passed over.
bool MarksFileReader::read_track_content()
{
    bool marks_found = false;
    for (Markup markup;;) {
        if (!next_markup(markup))
            return false;
        switch (markup.kind) {
        case Kind::end:
            return markup.name == "Track";
        case Kind::start:
            if (!marks_found && markup.name == "Marks") {
                marks_found = true;
                if (!read_marks())
                    return false;
            } else if (!skip_element()) {
                return false;
            }
            break;
        case Kind::empty:
            marks_found = marks_found || markup.name == "Marks";
            break;
        case Kind::other:
        case Kind::character_data:
            break;
        default:
            return false;
        }
    }
}

// Up to and with the Marks end tag. A batch ends at the first markup of this level that takes
// it past batch_bytes, so that many small pieces of text or comments cannot grow it either.
bool MarksFileReader::read_marks()
{
    std::size_t batch = at_;
    for (Markup markup;;) {
        if (!next_markup(markup))
            return false;
        switch (markup.kind) {
        case Kind::end:
            return markup.name == "Marks" && parse_batch(batch, markup.begin);
        case Kind::start:
            if (!skip_element())
                return false;
            [[fallthrough]];
        case Kind::empty:
            if (at_ - markup.begin > max_element_bytes && !pass_over(batch, markup.begin))
                return false;
            break;
        case Kind::other:
        case Kind::character_data:
            break;
        default:
            return false;
        }
        if (at_ - batch >= batch_bytes) {
            if (!parse_batch(batch, at_))
                return false;
            batch = at_;
        }
    }
}

// The batch before the oversized element at begin is parsed and the element left out of the
// next.
bool MarksFileReader::pass_over(std::size_t& batch, std::size_t begin)
{
    os::log() << u"Mark skipped: its element takes " << static_cast<std::int32_t>(at_ - begin)
              << u" bytes\n";
    if (!parse_batch(batch, begin))
        return false;
    batch = at_;
    return true;
}

bool MarksFileReader::skip_element()
{
    for (int depth = 1; depth > 0;) {
        Markup markup;
        if (!next_markup(markup))
            return false;
        if (markup.kind == Kind::start)
            ++depth;
        else if (markup.kind == Kind::end)
            --depth;
        else if (markup.kind == Kind::end_of_text || markup.kind == Kind::document_type)
            return false;
    }
    return true;
}

bool MarksFileReader::parse_batch(std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return true;
    const fundo::XmlNode batch = fundo::XmlNode::new_document();
    if (!batch.document()->load_buffer(text_.data() + begin, end - begin, batch_options,
                                       pugi::encoding_utf8))
        return false;
    for (pugi::xml_node child = batch.node().first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            on_mark_(batch.handle_to(child));
    }
    return true;
}

bool MarksFileReader::read_epilog()
{
    for (Markup markup;;) {
        if (!next_markup(markup) || markup.text_before)
            return false;
        if (markup.kind == Kind::end_of_text)
            return true;
        if (markup.kind != Kind::other)
            return false;
    }
}
