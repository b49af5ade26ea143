#pragma once

// Reads a marks file (see app/track/track_marks.h for its layout) in memory bounded by the file's
// bytes and a small batch (or the largest mark), however many marks it holds: a walk over the
// markup finds the Track element and the children of its first Marks element, and the XML parser
// sees the Track's start tag alone and the children a batch at a time, each batch a document of its
// own that is gone before the next is parsed. A parsed document of the whole file would take about
// fifteen times the file's bytes for the smallest marks.
//
//   MarksFileReader reader([&](const fundo::XmlNode& element) { ... mark_read_xml ... });
//   if (!reader.read(text)) ... not a marks file: no date, no marks ...
//   reader.date();
//
// The file is outside input, and it reads exactly as the parser reads a whole XML document
// (fundo::xml_load_document, then the first Track and its first Marks): a file that reading
// takes gives the same date and the same marks here, and a file it refuses is refused. So the
// walk follows the parser's own rules: the encoding it finds (a UTF-16 file with its byte order
// mark, say), the end of the text at its first NUL byte (a torn tail), one Track element with
// only white space, comments, processing instructions and document types beside it, and every
// element well formed, those outside Marks included, which are walked by their tags unparsed. A
// child of Marks of any size is parsed: one larger than a batch ends the batch it lies in, which
// then takes about its size, and the file's own bound (ImportLimits::max_marks_bytes) bounds
// that. When read() is false the marks already handed over must be forgotten.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/fundo/xml_node.h"

class MarksFileReader {
public:
    // Text handed to the parser at once: whole children of Marks up to about this many bytes,
    // or one child larger than that.
    static constexpr std::size_t batch_bytes = 64 * 1024;

    using ElementSink = std::function<void(const fundo::XmlNode& element)>;

    explicit MarksFileReader(ElementSink on_mark);

    // Walks the file's bytes, handing every element child of the first Marks element of the
    // Track root to the sink in file order. False when they are not a marks file as described
    // above.
    bool read(std::string_view file);

    // The Track element's "date" attribute ("" when it has none).
    const std::u16string& date() const { return date_; }

private:
    enum class Kind {
        end_of_text,
        start,
        empty,
        end,
        comment,
        instruction,
        character_data,
        document_type
    };
    struct Markup {
        Kind kind = Kind::end_of_text;
        std::size_t begin = 0;
        std::string_view name;    // of an element or an instruction's target
        bool text_before = false; // characters other than white space before it
    };

    void take_text(std::string_view file);
    char at(std::size_t index) const;
    std::size_t find_close(std::size_t from, std::string_view terminator) const;
    std::string_view name_at(std::size_t from) const;

    bool next_markup(Markup& markup);
    std::size_t lex_start_tag(Markup& markup) const;
    std::size_t lex_attributes(Markup& markup, std::size_t at) const;
    std::size_t lex_end_tag(Markup& markup) const;
    std::size_t lex_instruction(Markup& markup) const;
    std::size_t lex_exclamation(Markup& markup) const;
    std::size_t lex_document_type(std::size_t at) const;
    std::size_t lex_subset_primitive(std::size_t at) const;
    std::size_t lex_subset_ignore(std::size_t at) const;

    bool read_prolog(Markup& root);
    bool read_date(const Markup& root);
    bool read_track_content();
    bool read_marks();
    bool skip_element(std::string_view name);
    bool parse_batch(std::size_t begin, std::size_t end);
    bool read_epilog();

    ElementSink on_mark_;
    std::string decoded_;
    std::string_view text_;
    std::size_t at_ = 0;
    std::u16string date_;
};
