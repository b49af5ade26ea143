#pragma once

// Reads a marks file (see app/track/track_marks.h for its layout) in memory bounded by the file's
// bytes and a small batch, however many marks it holds: a walk over the markup finds the Track
// element and the children of its first Marks element, and the XML parser sees the Track's
// start tag alone and the children a batch at a time, each batch a document of its own that is
// gone before the next is parsed. A parsed document of the whole file would take about fifteen
// times the file's bytes for the smallest marks.
//
//   MarksFileReader reader([&](const fundo::XmlNode& element) { ... mark_read_xml ... });
//   if (!reader.read(text)) ... not a marks file: no date, no marks ...
//   reader.date();
//
// The file is outside input. It is read as UTF-8 (the recorder writes it so); it must be one
// Track element with only white space, comments, processing instructions and a document type
// beside it, and the Marks children must parse; anything else makes read() false, after which
// the marks already handed over must be forgotten. Elements outside Marks are passed over by
// their tags without being parsed. A child of Marks larger than max_element_bytes is passed
// over unparsed (logged): no mark the recorder writes comes near it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/fundo/xml_node.h"

class MarksFileReader {
public:
    // Text handed to the parser at once: whole children of Marks up to about this many bytes.
    static constexpr std::size_t batch_bytes = 64 * 1024;
    // The largest child of Marks, and Track start tag, that is parsed: a mark as the recorder
    // writes it takes about 73 bytes, and a pushpin note of thousands of characters fits.
    static constexpr std::size_t max_element_bytes = 64 * 1024;

    using ElementSink = std::function<void(const fundo::XmlNode& element)>;

    explicit MarksFileReader(ElementSink on_mark);

    // Walks text, handing every element child of the first Marks element of the Track root to
    // the sink in file order. False when text is not a marks file as described above.
    bool read(std::string_view text);

    // The Track element's "date" attribute ("" when it has none).
    const std::u16string& date() const { return date_; }

private:
    enum class Kind { end_of_text, start, empty, end, other, character_data, document_type };
    struct Markup {
        Kind kind = Kind::end_of_text;
        std::size_t begin = 0;
        std::string_view name;
        bool text_before = false; // characters other than white space before it
    };

    bool next_markup(Markup& markup);
    bool find_close(Markup& markup, std::size_t open);
    bool read_prolog(Markup& root);
    bool read_date(const Markup& root);
    bool read_track_content();
    bool read_marks();
    bool pass_over(std::size_t& batch, std::size_t begin);
    bool skip_element();
    bool parse_batch(std::size_t begin, std::size_t end);
    bool read_epilog();

    ElementSink on_mark_;
    std::string_view text_;
    std::size_t at_ = 0;
    std::u16string date_;
};
