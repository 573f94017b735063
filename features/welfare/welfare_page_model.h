#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "controls/config_input.h"

namespace torvel {

// One banner, icon or link of the welfare page as its card, cell or row shows it.
struct WelfareRow {
    Q_GADGET
    QML_VALUE_TYPE(welfareRow)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString image MEMBER image)
    Q_PROPERTY(QString iconName MEMBER iconName)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString badge MEMBER badge)
    Q_PROPERTY(bool tappable MEMBER tappable)

public:
    QString title;
    QString subtitle;
    // A loadable address, or empty: the tile shows its icon instead.
    QString image;
    QString iconName;
    QString url;
    QString badge;
    // Has a target to open.
    bool tappable = false;

    bool operator==(const WelfareRow &) const = default;
};

// What the welfare page shows, rebuilt from the configuration's welfare section on every change.
// Banners, icons and links reach QML as welfareRows.
class WelfarePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The configuration repository (followed) or one AppConfig value.
    Q_PROPERTY(QVariant config READ config WRITE setConfig NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QVariantList banners READ banners NOTIFY changed)
    Q_PROPERTY(QVariantList icons READ icons NOTIFY changed)
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY changed)
    Q_PROPERTY(QString iconCountText READ iconCountText NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(int currentBanner READ currentBanner WRITE setCurrentBanner NOTIFY changed)
    // One width per dot under the banners (none for a single banner): 14 for the current page, 5
    // for the others.
    Q_PROPERTY(QVariantList dotWidths READ dotWidths NOTIFY changed)

public:
    explicit WelfarePageModel(QObject *parent = nullptr);

    QVariant config() const { return _config.value(); }
    void setConfig(const QVariant &config);

    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }
    QVariantList banners() const { return _banners; }
    QVariantList icons() const { return _icons; }
    QVariantList links() const { return _links; }
    bool hasContent() const { return !_banners.isEmpty() || !_icons.isEmpty() || !_links.isEmpty(); }
    QString iconCountText() const;
    QString emptyTitle() const { return _title + QStringLiteral("正在准备中"); }
    int currentBanner() const { return _currentBanner; }
    // The page the pager settled on.
    void setCurrentBanner(int index);
    QVariantList dotWidths() const;

    // Follows an item's target (see openWelfareUrl).
    Q_INVOKABLE void open(const QString &target) const;

signals:
    void changed();

private:
    void _rebuild();

    ConfigInput _config;
    QString _title = QStringLiteral("福利");
    QString _subtitle;
    QVariantList _banners;
    QVariantList _icons;
    QVariantList _links;
    int _currentBanner = 0;
};

} // namespace torvel
