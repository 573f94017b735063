#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "core/config/json_fields.h"

#include <optional>
#include <vector>

namespace torvel {

// One promotion tile of the welfare page.
struct WelfareItem {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString image MEMBER image)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString badge MEMBER badge)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool usable READ usable)
    QML_VALUE_TYPE(welfareItem)
public:
    QString title;
    QString subtitle;
    QString image;
    QString url;
    QString badge;
    QString icon = QStringLiteral("gift");

    // An item without a title and without an image has nothing to show.
    bool usable() const { return !title.isEmpty() || !image.isEmpty(); }

    static WelfareItem fromJson(const Json &object);
    QVariantMap toVariantMap() const;
    bool operator==(const WelfareItem &) const = default;
};

struct WelfareConfig {
    bool enabled = false;
    QString title = QStringLiteral("福利");
    QString subtitle;
    QList<WelfareItem> banners;
    QList<WelfareItem> icons;
    QList<WelfareItem> links;

    // {enabled, title, subtitle, banners, icons, links}; the lists hold item maps.
    QVariantMap toVariantMap() const;
};

struct PayChannel {
    Q_GADGET
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(QString name MEMBER name)
    QML_VALUE_TYPE(payChannel)
public:
    QString code;
    QString name;

    QVariantMap toVariantMap() const;
    bool operator==(const PayChannel &) const = default;
};

struct PayConfig {
    QList<PayChannel> channels;

    // The channels offered when the document names none.
    static QList<PayChannel> defaultChannels();
    QVariantList toVariantList() const;
};

struct ReferralConfig {
    Q_GADGET
    Q_PROPERTY(qint64 firstOrderRate MEMBER firstOrderRate)
    Q_PROPERTY(qint64 renewRate MEMBER renewRate)
    Q_PROPERTY(qint64 settleDay MEMBER settleDay)
    Q_PROPERTY(qint64 minWithdrawCents MEMBER minWithdrawCents)
    Q_PROPERTY(qint64 rewardHours MEMBER rewardHours)
    QML_VALUE_TYPE(referralConfig)
public:
    qint64 firstOrderRate = 0;
    qint64 renewRate = 0;
    qint64 settleDay = 1;
    qint64 minWithdrawCents = 0;
    qint64 rewardHours = 2;

    QVariantMap toVariantMap() const;
    bool operator==(const ReferralConfig &) const = default;
};

struct AdItem {
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> bgColor;
    QString url;  // landing.url

    // {title, subtitle, bgColor, url}; absent texts are left out of the map.
    QVariantMap toVariantMap() const;
};

struct AdSlot {
    bool enabled = false;
    QString renderer = QStringLiteral("banner");
    QList<AdItem> items;

    bool visible() const { return enabled && !items.isEmpty(); }
    // {enabled, renderer, visible, items}.
    QVariantMap toVariantMap() const;
};

// The remote configuration document: a small header and a free-form map of sections. The typed
// views are rebuilt from the sections on every read; they throw JsonFormatError when a member
// they read has the wrong type (absent members take their defaults).
class AppConfig {
    Q_GADGET
    Q_PROPERTY(qint64 version READ version)
    Q_PROPERTY(QString updatedAt READ updatedAt)
    Q_PROPERTY(qint64 ttlSeconds READ ttlSeconds)
    Q_PROPERTY(QVariantMap welfare READ welfareMap)
    Q_PROPERTY(QVariantList payChannels READ payChannelsList)
    Q_PROPERTY(QVariantMap referral READ referralMap)
    Q_PROPERTY(QVariantMap texts READ textsMap)
    Q_PROPERTY(QString adDisclosureLabel READ adDisclosureLabelText)
    Q_PROPERTY(QString announcement READ announcementText)
    Q_PROPERTY(QVariantMap adSlot READ adSlotMap)
    Q_PROPERTY(QVariantList plans READ plansList)
    QML_VALUE_TYPE(appConfig)
public:
    AppConfig() = default;

    // Throw JsonFormatError when the text is not JSON, the value is not an object or a
    // header member has the wrong type.
    static AppConfig fromJson(const Json &object);
    static AppConfig fromJsonString(const QString &text);
    Json toJson() const;

    qint64 version() const { return _version; }
    QString updatedAt() const { return _updatedAt; }
    qint64 ttlSeconds() const { return _ttlSeconds; }
    const Json &sections() const { return _sections; }

    WelfareConfig welfare() const;
    PayConfig pay() const;
    ReferralConfig referral() const;
    QVariantMap texts() const;
    QString adDisclosureLabel() const;
    QString announcement() const;
    // texts.terms_url and texts.privacy_url: the user agreement and the privacy policy pages, as
    // the document gives them (empty when absent; the opener decides what may be opened).
    QString termsUrl() const;
    QString privacyUrl() const;
    AdSlot adSlot() const;
    // sections.plans: the plan objects in order; anything that is not an array gives none.
    std::vector<Json> plans() const;

    // The same views for QML bindings. A view that cannot be built yields its empty form (an
    // empty map or list), so a malformed section blanks only the screen that reads it.
    QVariantMap welfareMap() const;
    QVariantList payChannelsList() const;
    QVariantMap referralMap() const;
    QVariantMap textsMap() const;
    QString adDisclosureLabelText() const;
    QString announcementText() const;
    QVariantMap adSlotMap() const;
    QVariantList plansList() const;

private:
    Json section(const char *name) const;

    qint64 _version = 0;
    QString _updatedAt;
    qint64 _ttlSeconds = 300;
    Json _sections = Json::object();
};

// The document used when neither the cache nor the service has supplied one.
AppConfig builtinConfig();

} // namespace torvel

Q_DECLARE_METATYPE(torvel::AppConfig)
