#include "runner/win/platform_win.h"

#include <windows.h>
#include <dwmapi.h>

namespace torvel::runner::win {

namespace {

const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

bool readThemeValue(const wchar_t *name, DWORD *value)
{
    DWORD size = sizeof(DWORD);
    return RegGetValueW(HKEY_CURRENT_USER, kPersonalize, name, RRF_RT_REG_DWORD, nullptr, value, &size)
           == ERROR_SUCCESS;
}

constexpr DWORD kImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

} // namespace

void applyDarkTitleBar(void *hwnd)
{
    DWORD light = 0;
    if (!readThemeValue(L"AppsUseLightTheme", &light))
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(static_cast<HWND>(hwnd), kImmersiveDarkMode, &dark, sizeof(dark));
}

bool systemUsesLightTheme()
{
    DWORD light = 0;
    return readThemeValue(L"SystemUsesLightTheme", &light) && light != 0;
}

long captionHitTest(void *hwnd, long screenX, long screenY)
{
    POINT p{screenX, screenY};
    ScreenToClient(static_cast<HWND>(hwnd), &p);
    RECT client{};
    GetClientRect(static_cast<HWND>(hwnd), &client);
    if (p.y >= 0 && p.y <= 39 && p.x < client.right - 80)
        return HTCAPTION;
    return 0;
}

bool handleNativeMessage(void *message, long long *result)
{
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_NCHITTEST) {
        const long hit = captionHitTest(msg->hwnd, short(LOWORD(msg->lParam)), short(HIWORD(msg->lParam)));
        if (hit) {
            *result = hit;
            return true;
        }
    } else if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED) {
        applyDarkTitleBar(msg->hwnd);
    }
    return false;
}

void bringToForeground(void *window)
{
    HWND hwnd = static_cast<HWND>(window);
    ShowWindow(hwnd, IsIconic(hwnd) || IsWindowVisible(hwnd) ? SW_RESTORE : SW_SHOW);
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND foreground = GetForegroundWindow();
    const DWORD foregroundThread = GetWindowThreadProcessId(foreground, nullptr);
    const DWORD thisThread = GetCurrentThreadId();
    if (foreground && foregroundThread != thisThread) {
        AttachThreadInput(thisThread, foregroundThread, TRUE);
        SetForegroundWindow(hwnd);
        SetActiveWindow(hwnd);
        AttachThreadInput(thisThread, foregroundThread, FALSE);
    } else {
        SetForegroundWindow(hwnd);
        SetActiveWindow(hwnd);
    }
}

} // namespace torvel::runner::win
