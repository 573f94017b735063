#pragma once

// Qt-free Win32 part of the data-folder lookup (compiled on Windows only).

#include <optional>
#include <string>

namespace torvel {

// The roaming application-data known folder joined with the company name and the product name of
// the running executable's version resource, created with its parents; none on any failure.
std::optional<std::wstring> windowsRoamingAppFolder();

} // namespace torvel
