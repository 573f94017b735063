#pragma once

// Win32 pieces of the host, in Qt-free *_win.cpp files (compiled for Windows only: scripts/build-windows).

#include <string>
#include <vector>

namespace torvel::runner::win {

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

// What a window message says about the program's end.
enum class EndMessage {
    None,
    Requested,      // a console control event, posted by the handler below: end as "退出" does
    QueryEnd,       // WM_QUERYENDSESSION: the session asks whether it may end (it may)
    SessionEnding,  // WM_ENDSESSION, ending: the system ends the process once this message returns
};
EndMessage endMessageKind(const void *msg);

// Ctrl+C, Ctrl+Break and the console's close (log-off, shut-down) become EndMessage::Requested
// posted to `hwnd`; the handler runs on a thread of the system's and touches nothing else. For a
// close the system ends the process as soon as the handler returns, so it waits (at most 4.5 s)
// for consoleEndFinished().
void installConsoleEndHandler(void *hwnd);
// The orderly end is done: a waiting console handler may return.
void consoleEndFinished();

} // namespace torvel::runner::win
