#pragma once

#include "features/home/home_facts.h"
#include "features/home/property_publisher.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// One of the common nodes under the wide layout's node card.
struct CommonNodeRow {
    Q_GADGET
    QML_VALUE_TYPE(commonNodeRow)
    Q_PROPERTY(QString badge MEMBER badge)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(bool inUse MEMBER inUse)

public:
    // The region, or "··" for a node without one.
    QString badge;
    QString name;
    QString description;
    // The tunnel's node.
    bool inUse = false;

    bool operator==(const CommonNodeRow &) const = default;
};

// Every text and flag of the wide home layout: header chip, connect panel, node card, plan and
// usage, rate chart and the common nodes (the node card's texts also serve the wide busy view).
class HomeWideTexts : public torvel::PropertyPublisher {  // qualified: the QML type registrar matches base classes by full name
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the home model")
    Q_PROPERTY(QString wideSubtitle READ wideSubtitle NOTIFY wideSubtitleChanged)
    Q_PROPERTY(QString chipText READ chipText NOTIFY chipTextChanged)
    Q_PROPERTY(QString nodeBadge READ nodeBadge NOTIFY nodeBadgeChanged)
    Q_PROPERTY(QString nodeTitle READ nodeTitle NOTIFY nodeTitleChanged)
    Q_PROPERTY(QString nodeSubtitle READ nodeSubtitle NOTIFY nodeSubtitleChanged)
    Q_PROPERTY(QString latencyText READ latencyText NOTIFY latencyTextChanged)
    Q_PROPERTY(QString protoLabel READ protoLabel NOTIFY protoLabelChanged)
    Q_PROPERTY(QString planText READ planText NOTIFY planTextChanged)
    Q_PROPERTY(QString wideButtonLabel READ wideButtonLabel NOTIFY wideButtonLabelChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY durationTextChanged)
    Q_PROPERTY(QString usedText READ usedText NOTIFY usedTextChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY remainingTextChanged)
    Q_PROPERTY(bool planExpired READ planExpired NOTIFY planExpiredChanged)
    Q_PROPERTY(QString memberLine READ memberLine NOTIFY memberLineChanged)
    Q_PROPERTY(QString upText READ upText NOTIFY upTextChanged)
    Q_PROPERTY(QString downText READ downText NOTIFY downTextChanged)
    Q_PROPERTY(QString rateStatus READ rateStatus NOTIFY rateStatusChanged)
    Q_PROPERTY(QVariantList rateSamples READ rateSamples NOTIFY rateSamplesChanged)
    Q_PROPERTY(QString commonCount READ commonCount NOTIFY commonCountChanged)
    Q_PROPERTY(QString commonEmptyText READ commonEmptyText NOTIFY commonEmptyTextChanged)
    // commonNodeRows: the first two of the service's nodes.
    Q_PROPERTY(QVariantList commonNodes READ commonNodes NOTIFY commonNodesChanged)

public:
    HomeWideTexts(const HomeFacts *facts, QObject *parent);

    // The facts changed: every property that changed with them notifies.
    void refresh() { publish(); }
    // The clock moved on: only the elapsed time can have changed.
    void tick() { publish({"chipText", "durationText"}); }

    QString wideSubtitle() const;
    QString chipText() const;
    QString nodeBadge() const;
    QString nodeTitle() const;
    QString nodeSubtitle() const;
    QString latencyText() const;
    QString protoLabel() const { return home::_protoLabel(_f->tunnel.protocol); }
    QString planText() const;
    QString wideButtonLabel() const;
    QString durationText() const;
    QString usedText() const;
    QString remainingText() const;
    bool planExpired() const;
    QString memberLine() const;
    QString upText() const { return home::_fmtSpeed(_f->tunnel.upRate); }
    QString downText() const { return home::_fmtSpeed(_f->tunnel.downRate); }
    QString rateStatus() const;
    QVariantList rateSamples() const;
    QString commonCount() const;
    QString commonEmptyText() const;
    QVariantList commonNodes() const;

signals:
    void wideSubtitleChanged();
    void chipTextChanged();
    void nodeBadgeChanged();
    void nodeTitleChanged();
    void nodeSubtitleChanged();
    void latencyTextChanged();
    void protoLabelChanged();
    void planTextChanged();
    void wideButtonLabelChanged();
    void durationTextChanged();
    void usedTextChanged();
    void remainingTextChanged();
    void planExpiredChanged();
    void memberLineChanged();
    void upTextChanged();
    void downTextChanged();
    void rateStatusChanged();
    void rateSamplesChanged();
    void commonCountChanged();
    void commonEmptyTextChanged();
    void commonNodesChanged();

private:
    const HomeFacts *_f;
};

} // namespace torvel
