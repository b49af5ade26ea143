#include "app/track/marks_file_reader.h"

#include <utility>
#include <vector>

#include "base/fundo/xml.h"
#include "base/fundo/xml_encoding.h"

namespace {

constexpr std::size_t none = std::string_view::npos;
// The options the XML documents are loaded with, so that a batch refuses what they refuse.
constexpr unsigned parse_options =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_name_start(char c)
{
    return fundo::is_xml_name_start(static_cast<unsigned char>(c));
}

bool is_name_char(char c)
{
    return fundo::is_xml_name_char(static_cast<unsigned char>(c));
}

// The declaration "<?xml ...?>" in any case, which the parser passes over unread.
bool is_declaration(std::string_view target)
{
    return target.size() == 3 && (target[0] | ' ') == 'x' && (target[1] | ' ') == 'm' &&
           (target[2] | ' ') == 'l';
}

} // namespace

MarksFileReader::MarksFileReader(ElementSink on_mark) : on_mark_(std::move(on_mark))
{}

bool MarksFileReader::read(std::string_view file)
{
    date_.clear();
    take_text(file);
    Markup root;
    if (!read_prolog(root) || !read_date(root))
        return false;
    if (root.kind == Kind::start && !read_track_content())
        return false;
    return read_epilog();
}

// The text as the parser sees it: decoded to UTF-8, without its byte order mark, and ending at
// its first NUL byte, past which it reads nothing.
void MarksFileReader::take_text(std::string_view file)
{
    decoded_.clear();
    if (fundo::xml_decode_to_utf8(file, decoded_))
        file = decoded_;
    text_ = file.substr(0, file.find('\0'));
    at_ = text_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

char MarksFileReader::at(std::size_t index) const
{
    return index < text_.size() ? text_[index] : '\0';
}

// One past the first terminator from on.
std::size_t MarksFileReader::find_close(std::size_t from, std::string_view terminator) const
{
    const std::size_t found = text_.find(terminator, from);
    return found == none ? none : found + terminator.size();
}

std::string_view MarksFileReader::name_at(std::size_t from) const
{
    std::size_t end = from;
    while (end < text_.size() && is_name_char(text_[end]))
        ++end;
    return text_.substr(from, end - from);
}

// The next markup from at_ on, with at_ past it; false when it is not well formed.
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
    const char c = at(open + 1);
    std::size_t end = none;
    if (is_name_start(c)) {
        end = lex_start_tag(markup);
    } else if (c == '/') {
        end = lex_end_tag(markup);
    } else if (c == '?') {
        end = lex_instruction(markup);
    } else if (c == '!') {
        end = lex_exclamation(markup);
    }
    if (end == none)
        return false;
    at_ = end;
    return true;
}

// A start tag is the name, then attributes each after white space, each value quoted; quotes
// anywhere else, and a tag left open at the end, make it no tag.
std::size_t MarksFileReader::lex_start_tag(Markup& markup) const
{
    markup.name = name_at(markup.begin + 1);
    const std::size_t after = markup.begin + 1 + markup.name.size();
    markup.kind = Kind::start;
    if (at(after) == '>')
        return after + 1;
    if (is_space(at(after)))
        return lex_attributes(markup, after + 1);
    markup.kind = Kind::empty;
    return at(after) == '/' && at(after + 1) == '>' ? after + 2 : none;
}

std::size_t MarksFileReader::lex_attributes(Markup& markup, std::size_t at) const
{
    const auto skip_spaces = [this](std::size_t from) {
        while (is_space(this->at(from)))
            ++from;
        return from;
    };
    for (;;) {
        at = skip_spaces(at);
        const char c = this->at(at);
        if (c == '>')
            return at + 1;
        if (c == '/') {
            markup.kind = Kind::empty;
            return this->at(at + 1) == '>' ? at + 2 : none;
        }
        if (!is_name_start(c))
            return none;
        at = skip_spaces(at + name_at(at).size());
        if (this->at(at) != '=')
            return none;
        at = skip_spaces(at + 1);
        const char quote = this->at(at);
        if (quote != '"' && quote != '\'')
            return none;
        at = text_.find(quote, at + 1);
        if (at == none || is_name_start(this->at(at + 1)))
            return none;
        ++at;
    }
}

std::size_t MarksFileReader::lex_end_tag(Markup& markup) const
{
    markup.kind = Kind::end;
    markup.name = name_at(markup.begin + 2);
    std::size_t at = markup.begin + 2 + markup.name.size();
    while (is_space(this->at(at)))
        ++at;
    return this->at(at) == '>' ? at + 1 : none;
}

std::size_t MarksFileReader::lex_instruction(Markup& markup) const
{
    markup.kind = Kind::instruction;
    const std::size_t target = markup.begin + 2;
    if (!is_name_start(at(target)))
        return none;
    markup.name = name_at(target);
    const std::size_t after = target + markup.name.size();
    if (after >= text_.size())
        return none;
    if (is_declaration(markup.name))
        return find_close(after, "?>");
    if (at(after) == '?')
        return at(after + 1) == '>' ? after + 2 : none;
    return is_space(at(after)) ? find_close(after + 1, "?>") : none;
}

std::size_t MarksFileReader::lex_exclamation(Markup& markup) const
{
    const std::size_t at = markup.begin + 2;
    const std::string_view rest = text_.substr(at);
    if (rest.starts_with("--")) {
        markup.kind = Kind::comment;
        return find_close(at + 2, "-->");
    }
    if (rest.starts_with("[CDATA[")) {
        markup.kind = Kind::character_data;
        return find_close(at + 7, "]]>");
    }
    markup.kind = Kind::document_type;
    return rest.starts_with("DOCTYPE") ? lex_document_type(at) : none;
}

// A document type ends at the '>' that closes it: declarations "<!...>" nest within it, and
// quoted texts, comments, processing instructions and ignored sections "<![...]]>" are passed
// over whole, whatever they hold.
std::size_t MarksFileReader::lex_document_type(std::size_t at) const
{
    std::size_t depth = 0;
    while (at < text_.size()) {
        const char c = text_[at];
        if (c == '<' && this->at(at + 1) == '!' && this->at(at + 2) != '-') {
            if (this->at(at + 2) == '[') {
                at = lex_subset_ignore(at + 3);
            } else {
                at += 2;
                ++depth;
            }
        } else if (c == '<' || c == '"' || c == '\'') {
            at = lex_subset_primitive(at);
        } else if (c == '>' && depth == 0) {
            return at + 1;
        } else {
            depth -= c == '>' ? 1 : 0;
            ++at;
        }
        if (at == none)
            return none;
    }
    return none;
}

std::size_t MarksFileReader::lex_subset_primitive(std::size_t at) const
{
    const std::string_view rest = text_.substr(at);
    if (rest[0] != '<')
        return find_close(at + 1, rest.substr(0, 1));
    if (rest.starts_with("<?"))
        return find_close(at + 2, "?>");
    if (rest.starts_with("<!--"))
        return find_close(at + 4, "-->");
    return none;
}

std::size_t MarksFileReader::lex_subset_ignore(std::size_t at) const
{
    for (std::size_t depth = 0; at < text_.size();) {
        const std::string_view rest = text_.substr(at);
        if (rest.starts_with("<![")) {
            at += 3;
            ++depth;
        } else if (rest.starts_with("]]>")) {
            at += 3;
            if (depth == 0)
                return at;
            --depth;
        } else {
            ++at;
        }
    }
    return none;
}

// Up to the root element. A processing instruction named Track before it would be the whole
// reading's Track, which holds nothing: no marks file.
bool MarksFileReader::read_prolog(Markup& root)
{
    for (;;) {
        if (!next_markup(root) || root.text_before)
            return false;
        switch (root.kind) {
        case Kind::start:
        case Kind::empty:
            return root.name == "Track";
        case Kind::instruction:
            if (root.name == "Track")
                return false;
            break;
        case Kind::comment:
        case Kind::document_type:
            break;
        default:
            return false;
        }
    }
}

bool MarksFileReader::read_date(const Markup& root)
{
    std::string tag(text_.substr(root.begin, at_ - root.begin));
    if (root.kind == Kind::start)
        tag += "</Track>";
    const fundo::XmlNode document = fundo::XmlNode::new_document();
    if (!document.document()->load_buffer(tag.data(), tag.size(), parse_options,
                                          pugi::encoding_utf8))
        return false;
    fundo::xml_get_attribute(document.handle_to(document.node().first_child()), u"date", date_);
    return true;
}

// Up to and with the Track's end tag; the first Marks child is read, other elements passed
// over. A processing instruction named Marks before it stands for it, as in the whole reading.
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
            } else if (!skip_element(markup.name)) {
                return false;
            }
            break;
        case Kind::empty:
        case Kind::instruction:
            marks_found = marks_found || markup.name == "Marks";
            break;
        case Kind::comment:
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
            if (!skip_element(markup.name))
                return false;
            break;
        case Kind::empty:
        case Kind::comment:
        case Kind::instruction:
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

// Past the end tag of the element whose start tag was read, every end tag matching its start.
bool MarksFileReader::skip_element(std::string_view name)
{
    std::vector<std::string_view> open{name};
    while (!open.empty()) {
        Markup markup;
        if (!next_markup(markup))
            return false;
        if (markup.kind == Kind::start) {
            open.push_back(markup.name);
        } else if (markup.kind == Kind::end) {
            if (markup.name != open.back())
                return false;
            open.pop_back();
        } else if (markup.kind == Kind::end_of_text || markup.kind == Kind::document_type) {
            return false;
        }
    }
    return true;
}

bool MarksFileReader::parse_batch(std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return true;
    const fundo::XmlNode batch = fundo::XmlNode::new_document();
    if (!batch.document()->load_buffer(text_.data() + begin, end - begin, parse_options,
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
        switch (markup.kind) {
        case Kind::end_of_text:
            return true;
        case Kind::comment:
        case Kind::instruction:
        case Kind::document_type:
            break;
        default:
            return false;
        }
    }
}
