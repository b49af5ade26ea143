/*
 * Turns a face name, weight and slant into a FaceFile: it builds a fontconfig pattern, lets
 * fontconfig apply its configuration and pick its best match, then reads back the file, face index
 * and which styles the match lacks. fontconfig is started when a FontMatcher is made and finished
 * at process exit by an atexit handler, after which every question gives nothing. match caches
 * answers by name, boldness and slant; match_covering asks afresh each time and accepts only an
 * answer that has the character.
 */
#include "platform/font/detail/font_matcher.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/text/utf8.h"

namespace platform {

namespace {

// Owning handles, so every return path releases its fontconfig pattern or character set.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct CharSetDeleter {
    void operator()(FcCharSet* characters) const { FcCharSetDestroy(characters); }
};
using CharSet = std::unique_ptr<FcCharSet, CharSetDeleter>;

// Fontconfig keeps what FcInit loaded until FcFini; it is released at exit (nothing made here
// holds fontconfig objects beyond a call), and no question is asked after that.
std::atomic<bool> fontconfig_finished{false};

// The flag is raised before FcFini, so questions asked afterwards stop at the flag.
void finish_fontconfig()
{
    fontconfig_finished = true;
    FcFini();
}

bool start_fontconfig()
{
    if (FcInit() != FcTrue)
        return false;
    std::atexit(finish_fontconfig);
    return true;
}

bool is_bold_weight(int weight)
{
    // Only two weights are told apart: 600 and above is bold, anything lower regular.
    return weight >= 600;
}

const FcChar8* fc_text(const std::string& text)
{
    return reinterpret_cast<const FcChar8*>(text.c_str());
}

// The requested family first, then the generic sans family, so that fontconfig falls back to
// sans rather than to whatever its configuration prefers for unknown names. With `characters`,
// fontconfig ranks having them above the family.
Pattern question_pattern(const std::u16string& face, int weight, bool italic,
                         const FcCharSet* characters = nullptr)
{
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return pattern;
    std::string family = utf16_to_utf8(face);
    if (!family.empty())
        FcPatternAddString(pattern.get(), FC_FAMILY, fc_text(family));
    FcPatternAddString(pattern.get(), FC_FAMILY, fc_text("sans-serif"));
    if (characters)
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, characters);
    // The weight is reduced to fontconfig's bold or regular, matching the two-way split the cache
    // keys on.
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        is_bold_weight(weight) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Asks for outline fonts, which the FreeType source renders and can embolden or slant.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Configuration substitutions come first, then defaults fill whatever is still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

int pattern_int(FcPattern* pattern, const char* object, int fallback)
{
    int value = fallback;
    // A property the answer lacks leaves the fallback in place.
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

// The file, face and missing styles of fontconfig's answer.
std::optional<FaceFile> face_file_of(FcPattern* answer, int weight, bool italic)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(answer, FC_FILE, 0, &file) != FcResultMatch)
        return std::nullopt;
    FaceFile face_file;
    face_file.path = reinterpret_cast<const char*>(file);
    face_file.index = pattern_int(answer, FC_INDEX, 0);
    // Bold is synthesised only when bold was asked and the answer is lighter than demibold;
    // oblique only when italic was asked and the answer is upright, so an oblique answer counts as
    // slanted.
    face_file.synthetic_bold =
        is_bold_weight(weight) &&
        pattern_int(answer, FC_WEIGHT, FC_WEIGHT_REGULAR) < FC_WEIGHT_DEMIBOLD;
    face_file.synthetic_oblique =
        italic && pattern_int(answer, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN;
    return face_file;
}

} // namespace

// ready_ stays false when FcInit fails, and every question then gives nothing.
FontMatcher::FontMatcher() : ready_(start_fontconfig())
{}

FontMatcher::~FontMatcher() = default;

std::optional<FaceFile> FontMatcher::match(const std::u16string& face, int weight, bool italic)
{
    // Keyed by boldness rather than exact weight, so 600 and 700 share one answer; a failed answer
    // is cached too and not asked again.
    auto key = std::make_tuple(face, is_bold_weight(weight), italic);
    auto found = answers_.find(key);
    if (found != answers_.end())
        return found->second;
    std::optional<FaceFile> answer = ask_fontconfig(face, weight, italic);
    answers_.emplace(key, answer);
    return answer;
}

std::optional<FaceFile> FontMatcher::ask_fontconfig(const std::u16string& face, int weight,
                                                    bool italic)
{
    // Both flags are checked on each question, since exit may finish fontconfig after this matcher
    // was made.
    if (!ready_ || fontconfig_finished)
        return std::nullopt;
    Pattern question = question_pattern(face, weight, italic);
    if (!question)
        return std::nullopt;
    FcResult result = FcResultNoMatch;
    Pattern answer(FcFontMatch(nullptr, question.get(), &result));
    if (!answer)
        return std::nullopt;
    return face_file_of(answer.get(), weight, italic);
}

std::optional<FaceFile> FontMatcher::match_covering(char32_t code_point, int weight, bool italic)
{
    if (!ready_ || fontconfig_finished)
        return std::nullopt;
    CharSet wanted(FcCharSetCreate());
    if (!wanted || FcCharSetAddChar(wanted.get(), FcChar32(code_point)) != FcTrue)
        return std::nullopt;
    // No family name: only sans-serif and the character set steer the match.
    Pattern question = question_pattern(u"", weight, italic, wanted.get());
    if (!question)
        return std::nullopt;
    FcResult result = FcResultNoMatch;
    Pattern answer(FcFontMatch(nullptr, question.get(), &result));
    FcCharSet* has = nullptr;
    // The best match need not have the character: then no face has it.
    if (!answer || FcPatternGetCharSet(answer.get(), FC_CHARSET, 0, &has) != FcResultMatch ||
        FcCharSetHasChar(has, FcChar32(code_point)) != FcTrue)
        return std::nullopt;
    return face_file_of(answer.get(), weight, italic);
}

} // namespace platform
