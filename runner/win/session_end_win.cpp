#include "runner/win/platform_win.h"

#include <windows.h>

#include <atomic>

namespace torvel::runner::win {

namespace {

constexpr UINT kEndRequested = WM_APP + 1;

std::atomic<HWND> g_window{nullptr};
HANDLE g_finished = nullptr;  // manual-reset event, set once the orderly end is done

BOOL WINAPI onConsoleEvent(DWORD event)
{
    const HWND window = g_window.load();
    if (!window)
        return FALSE;
    PostMessageW(window, kEndRequested, 0, 0);
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return TRUE;  // the program ends on its own, in order
    default:
        // Closing the console, log-off, shut-down: returning ends the process.
        if (g_finished)
            WaitForSingleObject(g_finished, 4500);
        return TRUE;
    }
}

} // namespace

EndMessage endMessageKind(const void *message)
{
    const MSG *msg = static_cast<const MSG *>(message);
    if (!msg)
        return EndMessage::None;
    switch (msg->message) {
    case kEndRequested:
        return EndMessage::Requested;
    case WM_QUERYENDSESSION:
        return EndMessage::QueryEnd;
    case WM_ENDSESSION:
        return msg->wParam ? EndMessage::SessionEnding : EndMessage::None;
    default:
        return EndMessage::None;
    }
}

void installConsoleEndHandler(void *hwnd)
{
    if (!g_finished)
        g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_window.store(static_cast<HWND>(hwnd));
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void consoleEndFinished()
{
    if (g_finished)
        SetEvent(g_finished);
}

} // namespace torvel::runner::win
