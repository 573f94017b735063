#include "controls/ad_slot_model.h"

#include <QTextBoundaryFinder>

#include "controls/external_link.h"

namespace torvel {

namespace {

// The tile colour of an item without a colour of its own: the surface tint.
const QColor kSurfaceTint(0xF6, 0xF3, 0xFF);

} // namespace

AdSlotModel::AdSlotModel(QObject *parent)
    : QObject(parent)
{
}

void AdSlotModel::setConfig(const QVariant &config)
{
    _config.set(config, this, [this] { _rebuild(); });
}

void AdSlotModel::setSlotId(const QString &slotId)
{
    if (slotId == _slotId)
        return;
    _slotId = slotId;
    _rebuild();
}

void AdSlotModel::_rebuild()
{
    const AppConfig config = _config.current();
    AdSlot slot;
    try {
        // The configuration carries one slot the application shows; other ids stay empty.
        if (_slotId == u"home_banner")
            slot = config.adSlot();
    } catch (const std::exception &) {
        slot = AdSlot();  // a malformed slot is not shown
    }
    _label = config.adDisclosureLabelText();
    _visible = slot.visible();
    _iconGrid = slot.renderer == u"icon_grid";
    _items.clear();
    for (const AdItem &item : slot.items) {
        _items.append(AdSlotItem{
            .title = item.title,
            .subtitle = item.subtitle.value_or(QString()),
            .hasSubtitle = item.subtitle.has_value(),
            .glyph = firstCharacter(item.title),
            .tileColor = _parseColor(item.bgColor).value_or(kSurfaceTint),
            .accessibleName = QStringLiteral("广告：") + item.title,
            .url = item.url,
        });
    }
    emit changed();
}

QVariantList AdSlotModel::items() const
{
    QVariantList list;
    for (const AdSlotItem &item : _items)
        list.append(QVariant::fromValue(item));
    return list;
}

void AdSlotModel::landingAnswered(const QVariant &answer, const QString &url) const
{
    if (answer.typeId() == QMetaType::Bool && answer.toBool() && !url.trimmed().isEmpty())
        followExternalLink(url.trimmed());
}

std::optional<QColor> AdSlotModel::_parseColor(const std::optional<QString> &text)
{
    if (!text || text->size() != 7 || !text->startsWith(u'#'))
        return std::nullopt;
    unsigned rgb = 0;
    for (int i = 1; i < 7; ++i) {
        const char16_t c = text->at(i).unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        rgb = rgb * 16 + digit;
    }
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

QString AdSlotModel::firstCharacter(const QString &text)
{
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text;
}

} // namespace torvel
