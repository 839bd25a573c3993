#pragma once

// Whether a compositing manager runs on the display. Without one, pixels a
// window leaves transparent show black and window opacity does nothing, so
// callers fall back to opaque windows without shadows.
namespace Compositor {
bool IsCompositingActive();
}
