// torvel-win-session: plays the part of Windows towards a running TorvelVPN, for
// scripts/check-windows-program. It finds the window titled "TorvelVPN" and sends it what the
// system sends at the end of a session or around sleep.
//
//   torvel-win-session query-end      WM_QUERYENDSESSION; prints the answer (1: the session may end)
//   torvel-win-session end-session    WM_ENDSESSION, ending; prints how long the program took to
//                                     answer (it ends in order before answering)
//   torvel-win-session cancel-end     WM_ENDSESSION, not ending (another program refused)
//   torvel-win-session suspend        WM_POWERBROADCAST, PBT_APMSUSPEND
//   torvel-win-session resume         WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC
//
// Exit status 0 when the message was answered, 1 otherwise.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr DWORD kAnswerLimitMs = 15000;

HWND programWindow()
{
    return FindWindowW(nullptr, L"TorvelVPN");
}

int send(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = programWindow();
    if (!window) {
        std::fprintf(stderr, "no window titled TorvelVPN\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kAnswerLimitMs, &answer)) {
        std::fprintf(stderr, "no answer within %lu ms (error %lu)\n", kAnswerLimitMs, GetLastError());
        return 1;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("answer=%llu ms=%lld\n", static_cast<unsigned long long>(answer), static_cast<long long>(took.count()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "query-end")
        return send(WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
    if (verb == "end-session")
        return send(WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
    if (verb == "cancel-end")
        return send(WM_ENDSESSION, FALSE, 0);
    if (verb == "suspend")
        return send(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    if (verb == "resume")
        return send(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    std::fprintf(stderr, "usage: torvel-win-session query-end|end-session|cancel-end|suspend|resume\n");
    return 2;
}
