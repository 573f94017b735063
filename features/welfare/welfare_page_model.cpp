#include "features/welfare/welfare_page_model.h"

#include "features/welfare/welfare_targets.h"

namespace torvel {

namespace {

QVariantList itemRows(const QList<WelfareItem> &items)
{
    QVariantList rows;
    for (const WelfareItem &item : items) {
        rows.append(QVariant::fromValue(WelfareRow{
            .title = item.title,
            .subtitle = item.subtitle,
            .image = ConfigInput::imageSource(item.image),
            .iconName = welfareIcon(item.icon),
            .url = item.url,
            .badge = item.badge,
            .tappable = !item.url.isEmpty(),
        }));
    }
    return rows;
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
    _banners = itemRows(welfare.banners);
    _icons = itemRows(welfare.icons);
    _links = itemRows(welfare.links);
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
