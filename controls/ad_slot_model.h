#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "controls/config_input.h"

namespace torvel {

// One advertised item as its tile or the banner card shows it.
struct AdSlotItem {
    Q_GADGET
    QML_VALUE_TYPE(adSlotItem)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(bool hasSubtitle MEMBER hasSubtitle)
    Q_PROPERTY(QString glyph MEMBER glyph)
    Q_PROPERTY(QColor tileColor MEMBER tileColor)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName)
    Q_PROPERTY(QString url MEMBER url)

public:
    QString title;
    QString subtitle;
    // The operator gave a subtitle, even an empty one.
    bool hasSubtitle = false;
    // The first whole character of the title.
    QString glyph;
    QColor tileColor = Qt::transparent;
    // "广告：" + title.
    QString accessibleName;
    // The landing address.
    QString url;

    bool operator==(const AdSlotItem &) const = default;
};

// One advertising slot of the configuration as the ad slot draws it; its items reach QML as
// adSlotItems.
class AdSlotModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The configuration repository (followed) or one AppConfig value.
    Q_PROPERTY(QVariant config READ config WRITE setConfig NOTIFY changed)
    Q_PROPERTY(QString slotId READ slotId WRITE setSlotId NOTIFY changed)
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    // true: the row of icon tiles; false: the banner card with the first item.
    Q_PROPERTY(bool iconGrid READ iconGrid NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    // The banner card's item; an empty one while the slot has none.
    Q_PROPERTY(torvel::AdSlotItem first READ first NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)

public:
    explicit AdSlotModel(QObject *parent = nullptr);

    QVariant config() const { return _config.value(); }
    void setConfig(const QVariant &config);
    QString slotId() const { return _slotId; }
    void setSlotId(const QString &slotId);

    bool isVisible() const { return _visible; }
    bool iconGrid() const { return _iconGrid; }
    QVariantList items() const;
    AdSlotItem first() const { return _items.value(0); }
    QString label() const { return _label; }

    // After the landing dialog: "继续访问" (true) opens the advertised page in the browser, since
    // the user has just asked for exactly that; "取消" or closing the dialog opens nothing.
    Q_INVOKABLE void landingAnswered(const QVariant &answer, const QString &url) const;

    // "#" and exactly six hexadecimal digits give an opaque colour; anything else none.
    static std::optional<QColor> _parseColor(const std::optional<QString> &text);
    // The first user-perceived character, so an emoji or a combined letter stays whole.
    static QString firstCharacter(const QString &text);

signals:
    void changed();

private:
    void _rebuild();

    ConfigInput _config;
    QString _slotId = QStringLiteral("home_banner");
    bool _visible = false;
    bool _iconGrid = false;
    QList<AdSlotItem> _items;
    QString _label = QStringLiteral("广告");
};

} // namespace torvel
