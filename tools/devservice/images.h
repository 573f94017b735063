#pragma once

#include <optional>
#include <string>

namespace torvel::devservice {

struct StaticAsset {
    std::string contentType;
    std::string bytes;
};

// The small pictures the demo configuration document points at (banners, icons, logo),
// drawn at first use so the repository carries no binary files.
std::optional<StaticAsset> staticAsset(const std::string &name);

} // namespace torvel::devservice
