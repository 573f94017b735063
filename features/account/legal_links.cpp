#include "features/account/legal_links.h"

#include "controls/external_link.h"
#include "core/config/config_repository.h"
#include "core/platform/open_url.h"
#include "core/ui/follow.h"
#include "services/screen_services.h"

namespace torvel {

namespace {

// The address when it may be opened; a malformed document only hides the link.
template<typename Read>
QString openable(const ConfigRepository *repository, Read read)
{
    if (!repository || !repository->state())
        return {};
    try {
        return launchableUrl(read(repository->state()->config));
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

LegalLinks::LegalLinks(QObject *parent) : QObject(parent)
{
    setRepository(ScreenServices::instance()->config());
}

void LegalLinks::setRepository(ConfigRepository *repository)
{
    if (follow(_repository, repository, _repositoryChanged, this, &LegalLinks::changed))
        emit changed();
}

QString LegalLinks::termsUrl() const
{
    return openable(_repository, [](const AppConfig &config) { return config.termsUrl(); });
}

QString LegalLinks::privacyUrl() const
{
    return openable(_repository, [](const AppConfig &config) { return config.privacyUrl(); });
}

void LegalLinks::openTerms() const
{
    if (hasTerms())
        followExternalLink(termsUrl());
}

void LegalLinks::openPrivacy() const
{
    if (hasPrivacy())
        followExternalLink(privacyUrl());
}

} // namespace torvel
