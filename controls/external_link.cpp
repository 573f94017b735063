#include "controls/external_link.h"

#include "core/platform/open_url.h"

namespace torvel {

namespace {

ExternalLinkOpener &installedOpener()
{
    static ExternalLinkOpener opener;
    return opener;
}

} // namespace

void followExternalLink(const QString &url)
{
    if (const auto &opener = installedOpener()) {
        opener(url);
        return;
    }
    // Not awaited: the result is not looked at, and openExternalUrl never throws.
    openExternalUrl(url).then([](bool) {});
}

void setExternalLinkOpener(ExternalLinkOpener opener)
{
    installedOpener() = std::move(opener);
}

} // namespace torvel
