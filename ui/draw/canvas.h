#pragma once

// What every paint operation draws on: a device context and a stack of clip rectangles. The
// canvas applies no translation: controls draw in their form's client coordinates. The top of
// the stack is always the clip applied to the DC; the bottom one, the canvas's whole area,
// is never popped.

#include "platform/gdi/gdi.h"
#include "ui/draw/color.h"
#include "ui/draw/geometry.h"

#include <memory>
#include <vector>

namespace vestro {

class CanvasImpl {
public:
    // The DC is not owned. The clip stack starts with (origin, origin + size), applied.
    CanvasImpl(platform::DcHandle dc, Point origin, Size size);
    virtual ~CanvasImpl() = default;
    CanvasImpl(const CanvasImpl&) = delete;
    CanvasImpl& operator=(const CanvasImpl&) = delete;

    // Pushes the intersection of (position, size) with the current clip and applies it.
    void push_clip(Point position, Size size);
    // Removes the current clip and applies the one below; the first one stays.
    void pop_clip();
    // The current clip.
    const Rect& clip() const { return clips_.back(); }
    // Fills (position, position + size) with the colour's red, green and blue.
    void fill_rect(Point position, Size size, const Color& color);

    platform::DcHandle dc() const { return dc_; }

protected:
    // For canvases whose DC exists only once their base parts are built.
    CanvasImpl() = default;
    void attach(platform::DcHandle dc, Point origin, Size size);

private:
    void apply_clip();

    platform::DcHandle dc_ = platform::DcHandle::none;
    std::vector<Rect> clips_{Rect{}};
};

// The handle handed to every paint operation; owns its implementation.
class Canvas {
public:
    explicit Canvas(std::unique_ptr<CanvasImpl> impl);
    Canvas(Canvas&&) noexcept = default;
    Canvas& operator=(Canvas&&) noexcept = default;

    void push_clip(Point position, Size size) { impl_->push_clip(position, size); }
    void pop_clip() { impl_->pop_clip(); }
    const Rect& clip() const { return impl_->clip(); }
    void fill_rect(Point position, Size size, const Color& color)
    {
        impl_->fill_rect(position, size, color);
    }
    platform::DcHandle dc() const { return impl_->dc(); }
    CanvasImpl& impl() { return *impl_; }

private:
    std::unique_ptr<CanvasImpl> impl_;
};

} // namespace vestro
