#pragma once
// Key codes as a movie sees them (the Windows virtual-key numbering that Flash uses).

class QKeyEvent;

namespace yx::platform {

// The movie's key code for a Qt key event; 0 for keys a movie cannot see.
int flashKeyCode(const QKeyEvent& event);
// The character the key produced (0 when none).
char32_t flashKeyChar(const QKeyEvent& event);

} // namespace yx::platform
