/*
 * A single global atomic pointer names the listening recorder. Each new recorder swaps itself in
 * and keeps the one it displaced, and its destructor puts that one back. note appends to whichever
 * recorder is listening, under that recorder's own mutex.
 */
#include "platform/gdi/text_cuts.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<TextCutRecorder*> listening{nullptr};

} // namespace

TextCutRecorder::TextCutRecorder() : previous_(listening.exchange(this))
{}

TextCutRecorder::~TextCutRecorder()
{
    listening.store(previous_);
}

std::vector<TextCut> TextCutRecorder::cuts() const
{
    const std::lock_guard<std::mutex> hold(mutex_);
    return cuts_;
}

void TextCutRecorder::clear()
{
    const std::lock_guard<std::mutex> hold(mutex_);
    cuts_.clear();
}

void TextCutRecorder::note(TextCutKind kind, std::u16string_view text, int width, int room,
                           std::u16string_view shown)
{
    // Without a listener the cut is dropped.
    TextCutRecorder* recorder = listening.load();
    if (!recorder)
        return;
    const std::lock_guard<std::mutex> hold(recorder->mutex_);
    // An empty `shown` is stored as the text itself.
    recorder->cuts_.push_back(TextCut{kind, std::u16string(text), width, room,
                                      std::u16string(shown.empty() ? text : shown)});
}

} // namespace platform
