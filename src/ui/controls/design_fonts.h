#pragma once

// The forms ask for Windows faces ("Arial", "Arial Narrow", "MS Sans Serif",
// "Comic Sans MS"). They are answered by metric-compatible free faces, so
// that texts take the room the design sizes assume on every machine. A face
// that is not installed falls back to Qt's default.
void useDesignFontSubstitutes();
