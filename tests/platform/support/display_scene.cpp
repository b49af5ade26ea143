/*
 * Builds a fixed scene of two overlapping popups for the display tests. Each window keeps its fill
 * color as user data and paints a fill, a white line and a row of pixels. Key and mouse messages
 * and WM_CLOSE go into a shared static log instead of being handled. build clears the screen,
 * creates the windows and dispatches until both have painted; destroy removes them and empties the
 * log.
 */
#include "tests/platform/support/display_scene.h"

#include "platform/gdi/gdi.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

using namespace platform;

namespace {

const char16_t* const scene_class = u"DisplayScene";

void paint(WindowHandle window)
{
    PaintInfo info;
    const DcHandle dc = begin_paint_dc(window, &info);
    const Rect client = get_client_rect(window);
    // Reads back the color that make_window stored before the first paint was requested.
    const ColorRef fill = ColorRef(get_window_user_data(window));
    const GdiObject brush = create_solid_brush(fill);
    fill_rect(dc, client, brush);
    const GdiObject pen = create_pen(rgb(255, 255, 255));
    // The old pen is put back before the paint ends, so the DC no longer holds the pen deleted
    // below.
    const GdiObject old_pen = select_object(dc, pen);
    const Point line[] = {{2, 2}, {client.right - 3, client.bottom - 3}, {2, client.bottom - 3}};
    polyline(dc, line, 3);
    select_object(dc, old_pen);
    // Each channel wraps modulo 256 when converted to uint8: x = 40 gives rgb(80, 175, 24),
    // because 280 wraps to 24.
    for (int x = 0; x < client.right; ++x)
        set_pixel(dc, x, 0,
                  rgb(std::uint8_t(x * 2), std::uint8_t(255 - x * 2), std::uint8_t(x * 7)));
    end_paint_dc(window, info, dc);
    delete_object(pen);
    delete_object(brush);
}

bool is_input(std::uint32_t message)
{
    // WM_CLOSE is logged like input and not passed on to the default procedure.
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_CLOSE;
}

LResult scene_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    if (is_input(message)) {
        DisplayScene::input().push_back(Message{window, message, wparam, lparam, 0, {}, 0, {}});
        return 0;
    }
    if (message == WM_PAINT) {
        paint(window);
        return 0;
    }
    return default_window_proc(window, message, wparam, lparam);
}

WindowHandle make_window(int x, int y, int width, int height, ColorRef color)
{
    CreateInfo info;
    info.class_name = scene_class;
    info.style = WS_POPUP | WS_VISIBLE;
    info.x = x;
    info.y = y;
    info.width = width;
    info.height = height;
    const WindowHandle window = create_window(info);
    // The color is set before invalidating, and erase is true, so the queued WM_PAINT finds it in
    // place.
    set_window_user_data(window, std::intptr_t(color));
    invalidate_rect(window, nullptr, true);
    return window;
}

// Black, through the screen's own DC, so that every run starts from the same screen.
void clear_screen()
{
    // Window handle 0 gives the screen's DC, and it is released with the same handle.
    const DcHandle dc = get_dc(0);
    const GdiObject brush = create_solid_brush(rgb(0, 0, 0));
    const Point size = get_screen_size();
    fill_rect(dc, Rect{0, 0, size.x, size.y}, brush);
    release_dc(0, dc);
    delete_object(brush);
}

} // namespace

DisplayScene DisplayScene::build()
{
    register_class(WindowClass{scene_class, scene_proc, 0, 0});
    clear_screen();
    DisplayScene scene;
    scene.back = make_window(20, 30, 120, 90, rgb(200, 40, 30));
    // front is created second, so it stacks above back.
    scene.front = make_window(90, 80, 100, 140, rgb(20, 90, 210));
    dispatch_waiting_messages();
    return scene;
}

void DisplayScene::destroy() const
{
    destroy_window(front);
    destroy_window(back);
    dispatch_waiting_messages();
    // Cleared after dispatching, so any input delivered while the windows are being destroyed is
    // dropped as well, and the next scene starts with an empty log.
    input().clear();
}

std::vector<Message>& DisplayScene::input()
{
    static std::vector<Message> messages;
    return messages;
}

// Keeps going until the queue is empty. WM_QUIT is still translated and dispatched, and it only
// sets the flag, which stays true once set.
bool dispatch_waiting_messages()
{
    bool quit = false;
    Message m;
    while (peek_message(m)) {
        quit = quit || m.message == WM_QUIT;
        translate_message(m);
        dispatch_message(m);
    }
    return quit;
}
