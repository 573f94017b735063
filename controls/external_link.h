#pragma once

#include <QString>

#include <functional>

namespace torvel {

// Hands a web address to the browser without waiting for the answer: the promotion screens never
// report a page that could not be opened (openExternalUrl already refuses anything but http and
// https). Replaceable so tests can see what would have been opened.
using ExternalLinkOpener = std::function<void(const QString &url)>;

void followExternalLink(const QString &url);
// Installs `opener` in place of the browser; an empty function restores the browser.
void setExternalLinkOpener(ExternalLinkOpener opener);

} // namespace torvel
