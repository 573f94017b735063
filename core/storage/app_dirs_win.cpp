#include "core/storage/app_dirs_win.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

namespace torvel {

namespace {

// A string of the version resource's first translation, e.g. "CompanyName".
std::optional<std::wstring> versionString(const std::vector<BYTE> &info, const wchar_t *name)
{
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation *translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations), &size)
        || size < sizeof(Translation)) {
        return std::nullopt;
    }
    wchar_t key[128];
    swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage, name);
    wchar_t *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), key, reinterpret_cast<void **>(&value), &length) || length == 0 || !value)
        return std::nullopt;
    std::wstring text(value);
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<std::wstring> windowsRoamingAppFolder()
{
    PWSTR roaming = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming)))
        return std::nullopt;
    std::wstring folder(roaming);
    CoTaskMemFree(roaming);

    wchar_t exe[MAX_PATH * 4];
    const DWORD exeLength = GetModuleFileNameW(nullptr, exe, DWORD(std::size(exe)));
    if (exeLength == 0 || exeLength >= std::size(exe))
        return std::nullopt;
    DWORD handle = 0;
    const DWORD infoSize = GetFileVersionInfoSizeW(exe, &handle);
    if (infoSize == 0)
        return std::nullopt;
    std::vector<BYTE> info(infoSize);
    if (!GetFileVersionInfoW(exe, 0, infoSize, info.data()))
        return std::nullopt;
    const auto company = versionString(info, L"CompanyName");
    const auto product = versionString(info, L"ProductName");
    if (!company || !product)
        return std::nullopt;

    folder += L"\\" + *company + L"\\" + *product;
    const int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS && created != ERROR_FILE_EXISTS)
        return std::nullopt;
    return folder;
}

} // namespace torvel
