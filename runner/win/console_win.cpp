#include "runner/win/platform_win.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace torvel::runner::win {

void attachConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!IsDebuggerPresent() || !AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

std::vector<std::u16string> commandLineArguments()
{
    std::vector<std::u16string> out;
    int count = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return out;
    for (int i = 1; i < count; ++i)
        out.emplace_back(reinterpret_cast<const char16_t *>(argv[i]));
    LocalFree(argv);
    return out;
}

} // namespace torvel::runner::win
