#pragma once

// Finds the font file for a face name, weight and slant through fontconfig. A face that is not
// installed (the handheld's "Tahoma" among them) falls back to the system's sans face. When the
// file found lacks the weight or slant asked for, the answer says so, and the glyphs are then
// emboldened or slanted from its outlines. Answers are remembered per question. For a
// character a face lacks, it finds another installed face that has it.

#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace platform {

struct FaceFile {
    std::string path;
    int index = 0;                  // face within the file
    bool synthetic_bold = false;    // embolden the outlines
    bool synthetic_oblique = false; // slant the outlines

    friend auto operator<=>(const FaceFile&, const FaceFile&) = default;
};

class FontMatcher {
public:
    FontMatcher();
    ~FontMatcher();
    FontMatcher(const FontMatcher&) = delete;
    FontMatcher& operator=(const FontMatcher&) = delete;

    // Nothing when fontconfig is unusable or knows no font file at all.
    std::optional<FaceFile> match(const std::u16string& face, int weight, bool italic);

    // A face of that weight and slant that has a glyph for the code point; nothing when no
    // installed face has one.
    std::optional<FaceFile> match_covering(char32_t code_point, int weight, bool italic);

private:
    std::optional<FaceFile> ask_fontconfig(const std::u16string& face, int weight, bool italic);

    bool ready_ = false;
    std::map<std::tuple<std::u16string, bool, bool>, std::optional<FaceFile>> answers_;
};

} // namespace platform
