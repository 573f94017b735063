#pragma once

// Win32 pieces of the host, in Qt-free *_win.cpp files (compiled on Windows only and
// syntax-checked with mingw-w64 by scripts/test).

#include <string>
#include <vector>

namespace torvel::shell::win {

// Attaches to the parent's console when started from one; with a debugger and no parent
// console, opens a new one. Standard output and error then reach it.
void attachConsole();

// The process command line split by the shell rules, without the program name; empty when
// splitting fails.
std::vector<std::u16string> commandLineArguments();

// "AppsUseLightTheme": sets the window's dark-mode attribute (0 → dark); leaves it alone when the
// value cannot be read.
void applyDarkTitleBar(void *hwnd);

// "SystemUsesLightTheme" read anew; false when it cannot be read.
bool systemUsesLightTheme();

// The hit test of the frameless window: the top 40 pixels are caption except the last 80 pixels
// on the right (the window buttons). Answers the hit-test code, or 0 to let the view decide.
long captionHitTest(void *hwnd, long screenX, long screenY);

// Handles WM_NCHITTEST for the host window; true with `*result` set when handled.
bool handleNativeMessage(void *msg, long long *result);

// Restores, raises and activates the window even when another thread owns the foreground.
void bringToForeground(void *hwnd);

} // namespace torvel::shell::win
