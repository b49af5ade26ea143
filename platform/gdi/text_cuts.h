#pragma once

// The texts that drawing had to cut: a line wider than its rectangle (clipped at its ends), a
// text shortened to fit and ended with U+2026, or lines left out below a rectangle that holds
// fewer. Nothing is kept unless a recorder listens; tests of layouts hold one while forms draw,
// to learn of every text that does not fit its place.
//
//   platform::TextCutRecorder cuts;
//   ... draw ...
//   for (const platform::TextCut& cut : cuts.cuts()) ...
//
// One recorder listens at a time (the one made last, until it goes). Drawing on any thread may
// note a cut.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class TextCutKind {
    clipped,  // drawn whole, but the rectangle cuts it off
    ellipsis, // the longest part that fits, followed by U+2026
};

struct TextCut {
    TextCutKind kind = TextCutKind::clipped;
    std::u16string text;  // the whole text that was to be shown
    int width = 0;        // the pixels it needs
    int room = 0;         // the pixels its place has
    std::u16string shown; // what was drawn in its place (the text itself when clipped)
};

class TextCutRecorder {
public:
    TextCutRecorder();
    ~TextCutRecorder();
    TextCutRecorder(const TextCutRecorder&) = delete;
    TextCutRecorder& operator=(const TextCutRecorder&) = delete;

    std::vector<TextCut> cuts() const;
    void clear();

    // Tells the listening recorder, if any, of a cut; shown is what was drawn (the text itself
    // when left empty).
    static void note(TextCutKind kind, std::u16string_view text, int width, int room,
                     std::u16string_view shown = {});

private:
    mutable std::mutex mutex_;
    std::vector<TextCut> cuts_;
    TextCutRecorder* previous_ = nullptr;
};

} // namespace platform
