#include "features/welfare/welfare_page_model.h"

#include "features/welfare/welfare_targets.h"

namespace torvel {

namespace {

QVariantList itemMaps(const QList<WelfareItem> &items)
{
    QVariantList maps;
    for (const WelfareItem &item : items) {
        maps.append(QVariantMap{
            {QStringLiteral("title"), item.title},
            {QStringLiteral("subtitle"), item.subtitle},
            {QStringLiteral("image"), ConfigInput::imageSource(item.image)},
            {QStringLiteral("iconName"), welfareIcon(item.icon)},
            {QStringLiteral("url"), item.url},
            {QStringLiteral("badge"), item.badge},
            {QStringLiteral("tappable"), !item.url.isEmpty()},
        });
    }
    return maps;
}

} // namespace

WelfarePageModel::WelfarePageModel(QObject *parent)
    : QObject(parent)
{
}

void WelfarePageModel::setConfig(const QVariant &config)
{
    _config.set(config, this, [this] { _rebuild(); });
}

void WelfarePageModel::_rebuild()
{
    WelfareConfig welfare;
    try {
        welfare = _config.current().welfare();
    } catch (const std::exception &) {
        // A malformed section shows the empty page rather than a broken one.
        welfare = WelfareConfig();
    }
    _title = welfare.title;
    _subtitle = welfare.subtitle;
    _banners = itemMaps(welfare.banners);
    _icons = itemMaps(welfare.icons);
    _links = itemMaps(welfare.links);
    if (_currentBanner >= _banners.size())
        _currentBanner = 0;
    emit changed();
}

QString WelfarePageModel::iconCountText() const
{
    return QStringLiteral("共 %1 个").arg(_icons.size());
}

void WelfarePageModel::setCurrentBanner(int index)
{
    if (index == _currentBanner || index < 0 || index >= _banners.size())
        return;
    _currentBanner = index;
    emit changed();
}

QVariantList WelfarePageModel::dotWidths() const
{
    QVariantList widths;
    if (_banners.size() < 2)
        return widths;
    for (int i = 0; i < _banners.size(); ++i)
        widths.append(i == _currentBanner ? 14 : 5);
    return widths;
}

void WelfarePageModel::open(const QString &target) const
{
    openWelfareUrl(target);
}

} // namespace torvel
