#pragma once

// Text in a rectangle of a device context, with the DC's font (the stock font when it has
// none), text colour and background mode.
//
// Lines: with DT_SINGLELINE the whole text is one line; otherwise "\r\n", "\r" and "\n" each
// end a line, a break at the very end starts none, and an empty text is one empty line.
// With DT_WORDBREAK (and without DT_SINGLELINE) a line wider than the rectangle is broken at
// the last space or tab that lets its first part fit; the blanks at the break are dropped. A
// word wider than the rectangle is cut where the rectangle ends (at least one character goes
// on every line), and a surrogate pair is never split.
// Lines are laid out from the rectangle's top; a single line may instead be centred
// (DT_VCENTER) or put at the bottom (DT_BOTTOM). Each line is aligned left (DT_LEFT), centred
// (DT_CENTER, the remainder halved toward zero) or right (DT_RIGHT).
//
// Prefixes: without DT_NOPREFIX an "&" is not shown and underlines the character after it,
// "&&" shows one "&", and a trailing "&" shows nothing.
//
// Drawing is clipped to the rectangle and to the DC's clip. In the OPAQUE background mode each
// line's cell is first filled with the background colour. With DT_CALCRECT nothing is drawn:
// the rectangle's right and bottom are set to hold the text (left and top stay); lines are
// broken for DT_WORDBREAK at the rectangle's width as given.
//
// A line that the rectangle cuts (wider than it, or one of several lines reaching below it) is
// told to a listening recorder of cut texts (text_cuts.h).
//
// Returns the height of the text; for a single line drawn with DT_VCENTER or DT_BOTTOM, the
// distance from the rectangle's top to the bottom of the line. 0 on a bad DC.

#include <cstdint>
#include <string_view>

#include "platform/gdi/gdi.h"
#include "platform/window/window_types.h"

namespace platform {

inline constexpr unsigned DT_TOP = 0x0000;
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_CALCRECT = 0x0400;
inline constexpr unsigned DT_NOPREFIX = 0x0800;

int draw_text(DcHandle dc, std::u16string_view text, Rect& rect, unsigned format);

} // namespace platform
