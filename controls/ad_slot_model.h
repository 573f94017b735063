#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "controls/config_input.h"

namespace torvel {

// One advertising slot of the configuration as the ad slot draws it. Items reach QML as maps:
// title, subtitle, hasSubtitle, glyph (first whole character of the title), tileColor,
// accessibleName ("广告：" + title), url.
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
    Q_PROPERTY(QVariantMap first READ first NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)

public:
    explicit AdSlotModel(QObject *parent = nullptr);

    QVariant config() const { return _config.value(); }
    void setConfig(const QVariant &config);
    QString slotId() const { return _slotId; }
    void setSlotId(const QString &slotId);

    bool isVisible() const { return _visible; }
    bool iconGrid() const { return _iconGrid; }
    QVariantList items() const { return _items; }
    QVariantMap first() const { return _items.isEmpty() ? QVariantMap() : _items.first().toMap(); }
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
    QVariantList _items;
    QString _label = QStringLiteral("广告");
};

} // namespace torvel
