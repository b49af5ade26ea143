#include "platform/display/sdl_display.h"

#include "platform/device/clock.h"
#include "platform/display/detail/host_event_time.h"
#include "platform/gdi/gdi.h"
#include "platform/text/utf8.h"
#include "platform/window/input_method.h"
#include "platform/window/message.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

namespace platform {
namespace {

// How often a waiting UI thread looks at the host's events.
constexpr std::uint32_t poll_interval_ms = 10;
// The program resets the idle timer every second; after this long without a reset the host's
// screen saver may start again.
constexpr std::uint64_t screen_saver_hold_ms = 5000;
// How often the host is asked for its time, so that a reading soon after the answer keeps the
// host's event times bound closely to ours.
constexpr std::uint64_t host_time_interval_ms = 1000;

struct KeyStroke {
    std::uint32_t virtual_key = 0;
    char16_t character = 0;
};

struct KeyRow {
    SDL_Keycode key;
    KeyStroke stroke;
};

// Keys that are the same whatever the modifiers; the characters are those the device's
// keyboard gives with them.
constexpr KeyRow fixed_keys[] = {
    {SDLK_LEFT, {VK_LEFT, 0}},
    {SDLK_RIGHT, {VK_RIGHT, 0}},
    {SDLK_UP, {VK_UP, 0}},
    {SDLK_DOWN, {VK_DOWN, 0}},
    {SDLK_RETURN, {VK_RETURN, u'\r'}},
    {SDLK_KP_ENTER, {VK_RETURN, u'\r'}},
    {SDLK_ESCAPE, {VK_ESCAPE, 27}},
    {SDLK_BACKSPACE, {VK_BACK, 8}},
    {SDLK_TAB, {VK_TAB, u'\t'}},
    {SDLK_SPACE, {VK_SPACE, u' '}},
    {SDLK_PAGEUP, {VK_PAGE_UP, 0}},
    {SDLK_PAGEDOWN, {VK_PAGE_DOWN, 0}},
    {SDLK_HOME, {VK_HOME, 0}},
    {SDLK_END, {VK_END, 0}},
    {SDLK_INSERT, {VK_INSERT, 0}},
    {SDLK_DELETE, {VK_DELETE, 0}},
    {SDLK_APPLICATION, {VK_APPS, 0}},
    {SDLK_F1, {VK_F1, 0}},
    {SDLK_F2, {VK_F2, 0}},
    {SDLK_F3, {VK_F3, 0}},
    {SDLK_F4, {VK_F4, 0}},
    {SDLK_LSHIFT, {VK_SHIFT, 0}},
    {SDLK_RSHIFT, {VK_SHIFT, 0}},
    {SDLK_LCTRL, {VK_CONTROL, 0}},
    {SDLK_RCTRL, {VK_CONTROL, 0}},
    {SDLK_LALT, {VK_ALT, 0}},
    {SDLK_RALT, {VK_ALT, 0}},
};

constexpr SDL_Keycode keypad_digits[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                         SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};

// A letter key: its capital's virtual key; the character by Shift and Caps Lock, or the
// control character with Ctrl held.
KeyStroke letter_key(SDL_Keycode key, Uint16 modifiers)
{
    const int index = key - SDLK_a;
    const std::uint32_t vk = std::uint32_t('A' + index);
    if (modifiers & KMOD_CTRL)
        return {vk, char16_t(index + 1)};
    const bool capital = ((modifiers & KMOD_SHIFT) != 0) != ((modifiers & KMOD_CAPS) != 0);
    return {vk, char16_t((capital ? u'A' : u'a') + index)};
}

// A digit key: its digit, with the digit as character unless Shift turns it into another
// character (which then arrives as text).
KeyStroke digit_key(int digit, bool shifted)
{
    const std::uint32_t vk = std::uint32_t('0' + digit);
    return {vk, shifted ? char16_t(0) : char16_t(u'0' + digit)};
}

std::optional<KeyStroke> keypad_key(SDL_Keycode key, Uint16 modifiers)
{
    for (const KeyRow& row : fixed_keys)
        if (row.key == key)
            return row.stroke;
    if (key >= SDLK_a && key <= SDLK_z)
        return letter_key(key, modifiers);
    if (key >= SDLK_0 && key <= SDLK_9)
        return digit_key(key - SDLK_0, (modifiers & KMOD_SHIFT) != 0);
    const auto* pad = std::find(std::begin(keypad_digits), std::end(keypad_digits), key);
    if (pad != std::end(keypad_digits))
        return digit_key(int(pad - keypad_digits), false);
    return std::nullopt;
}

Rect unite(const Rect& a, const Rect& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

bool sdl_failed(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason + ": " + SDL_GetError();
    return false;
}

} // namespace

std::unique_ptr<SdlDisplay> SdlDisplay::start(Point size, std::string* error)
{
    std::unique_ptr<SdlDisplay> display(new SdlDisplay(size));
    if (!display->open(error))
        return nullptr;
    set_input_poll([d = display.get()] { d->pump(); }, poll_interval_ms);
    return display;
}

SdlDisplay::SdlDisplay(Point size) : Display(size), owner_(std::this_thread::get_id())
{}

SdlDisplay::~SdlDisplay()
{
    if (video_)
        set_input_poll({}, poll_interval_ms);
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    if (video_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlDisplay::open(std::string* error)
{
    // The program keeps its own signal handling; and the screen saver runs unless the program
    // holds it off, as on the device.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A window on the desktop or nothing: SDL would otherwise settle for an invisible
    // off-screen driver. SDL_VIDEODRIVER in the environment still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    // A handheld's screen copied 1:1 needs no graphics driver, and so none can sdl_failed or stall:
    // the software renderer on the window system's own framebuffer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return sdl_failed(error, "SDL2 video did not start");
    video_ = true;
    window_ = SDL_CreateWindow("Marvento", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size().x,
                               size().y, SDL_WINDOW_SHOWN);
    if (!window_)
        return sdl_failed(error, "no SDL2 window");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_)
        return sdl_failed(error, "no SDL2 renderer");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 size().x, size().y);
    if (!texture_)
        return sdl_failed(error, "no SDL2 texture");
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    detail::watch_host_events();
    ask_host_time();
    return true;
}

void SdlDisplay::ask_host_time()
{
    host_asked_at_ = monotonic_ms();
    detail::ask_host_time(window_);
}

void SdlDisplay::damaged(const Rect& area)
{
    std::lock_guard<std::mutex> hold(damage_mutex_);
    damage_ = unite(damage_, area);
}

void SdlDisplay::present(const Rect& area)
{
    if (std::this_thread::get_id() != owner_) {
        damaged(area);
        return;
    }
    const Rect shown_area = clip_to_screen(area);
    if (shown_area.empty())
        return;
    const Surface part = copy_screen(&shown_area);
    if (part.empty())
        return;
    const SDL_Rect target{shown_area.left, shown_area.top,
                          std::min(part.width(), shown_area.width()),
                          std::min(part.height(), shown_area.height())};
    SDL_UpdateTexture(texture_, &target, part.data(), part.stride());
    show_texture();
    SDL_RenderPresent(renderer_);
}

void SdlDisplay::show_texture() const
{
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
}

void SdlDisplay::present_pending()
{
    Rect pending;
    {
        std::lock_guard<std::mutex> hold(damage_mutex_);
        std::swap(pending, damage_);
    }
    if (!pending.empty())
        present(pending);
}

void SdlDisplay::pump()
{
    if (std::this_thread::get_id() != owner_)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle(event);
    if (monotonic_ms() - host_asked_at_ >= host_time_interval_ms)
        ask_host_time();
    if (SDL_IsScreenSaverEnabled() == SDL_FALSE &&
        monotonic_ms() - held_off_at_ > screen_saver_hold_ms)
        SDL_EnableScreenSaver();
    present_pending();
}

void SdlDisplay::hold_off_screen_saver()
{
    held_off_at_ = monotonic_ms();
    SDL_DisableScreenSaver();
}

Surface SdlDisplay::shown() const
{
    Surface pixels(size().x, size().y);
    if (pixels.empty())
        return pixels;
    show_texture();
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                         pixels.stride());
    std::uint32_t* p = pixels.data();
    std::transform(p, p + std::size_t(pixels.width()) * std::size_t(pixels.height()), p,
                   [](std::uint32_t value) { return value | 0xFF000000u; });
    return pixels;
}

Point SdlDisplay::window_position() const
{
    Point position;
    SDL_GetWindowPosition(window_, &position.x, &position.y);
    return position;
}

// The window system's event comes before the events SDL2 makes of it: its stamp, when it has
// one, is the time of those.
void SdlDisplay::note_host_event(const SDL_Event& event)
{
    const std::optional<std::uint32_t> stamp = detail::host_event_time(event);
    given_at_.reset();
    if (stamp)
        given_at_ = static_cast<std::uint32_t>(host_clock_.happened_at(*stamp, monotonic_ms()));
}

std::uint32_t SdlDisplay::given_at() const
{
    return given_at_ ? *given_at_ : tick_count();
}

void SdlDisplay::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_SYSWMEVENT:
        note_host_event(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        handle_pointer(event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handle_key(event);
        break;
    case SDL_TEXTINPUT:
        handle_text(event);
        break;
    case SDL_QUIT:
        request_close();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
            damaged(whole_screen());
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && stylus_down_)
            lift_stylus();
        break;
    default:
        break;
    }
}

// The stylus touches the screen only while the left button is down.
void SdlDisplay::handle_pointer(const SDL_Event& event)
{
    if (event.type == SDL_MOUSEMOTION) {
        stylus_at_ = Point{event.motion.x, event.motion.y};
        if (stylus_down_)
            inject_pointer(PointerAction::move, stylus_at_, given_at());
        return;
    }
    if (event.button.button != SDL_BUTTON_LEFT)
        return;
    stylus_at_ = Point{event.button.x, event.button.y};
    if (event.type == SDL_MOUSEBUTTONDOWN && !stylus_down_) {
        stylus_down_ = true;
        SDL_CaptureMouse(SDL_TRUE);
        inject_pointer(PointerAction::down, stylus_at_, given_at());
    } else if (event.type == SDL_MOUSEBUTTONUP && stylus_down_) {
        lift_stylus();
    }
}

void SdlDisplay::lift_stylus()
{
    stylus_down_ = false;
    SDL_CaptureMouse(SDL_FALSE);
    inject_pointer(PointerAction::up, stylus_at_, given_at());
}

// A key that gives a character carries it; the same character then also arrives as text
// input and is dropped there.
void SdlDisplay::handle_key(const SDL_Event& event)
{
    const std::optional<KeyStroke> stroke = keypad_key(event.key.keysym.sym, event.key.keysym.mod);
    const bool down = event.type == SDL_KEYDOWN;
    if (down)
        carried_ = stroke ? stroke->character : 0;
    if (!stroke)
        return;
    const bool system = (event.key.keysym.mod & KMOD_ALT) != 0 && stroke->virtual_key != VK_ALT;
    inject_key(stroke->virtual_key, down, down ? stroke->character : 0, system, given_at());
}

// Characters without a key of their own (punctuation, accented letters) come as text.
// One typed character is a character; more at once (an input method's composition, or a
// character beyond the 16-bit range) arrive whole as the input method's result.
void SdlDisplay::handle_text(const SDL_Event& event)
{
    std::u16string typed;
    for (char16_t c : utf8_to_utf16(event.text.text)) {
        if (c == carried_) {
            carried_ = 0;
            continue;
        }
        if (c >= 0x20)
            typed += c;
    }
    if (typed.size() == 1)
        inject_char(typed[0], given_at());
    else if (!typed.empty())
        inject_composition_result(std::move(typed));
}

} // namespace platform
