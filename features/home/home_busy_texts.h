#pragma once

#include "features/home/home_facts.h"
#include "features/home/property_publisher.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace torvel {

// One of the three steps of a connect or disconnect, as the busy views list them.
struct BusyStepRow {
    Q_GADGET
    QML_VALUE_TYPE(busyStepRow)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool done MEMBER done)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(bool finished MEMBER finished)
    Q_PROPERTY(QString word MEMBER word)

public:
    QString label;
    // The marker shows a check instead of the step's number.
    bool done = false;
    // From 0.
    int index = 0;
    // The word reads "完成" in the success colour.
    bool finished = false;
    QString word;

    bool operator==(const BusyStepRow &) const = default;
};

// One line of the wide busy view's log.
struct BusyLogLine {
    Q_GADGET
    QML_VALUE_TYPE(busyLogLine)
    Q_PROPERTY(QString time MEMBER time)
    Q_PROPERTY(QString text MEMBER text)

public:
    QString time;
    QString text;

    bool operator==(const BusyLogLine &) const = default;
};

// Every text of the busy views shown while the tunnel connects or disconnects (narrow and wide):
// title, pill, progress ring, elapsed time, the three steps and the log.
class HomeBusyTexts : public torvel::PropertyPublisher {  // qualified: the QML type registrar matches base classes by full name
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the home model")
    Q_PROPERTY(bool busyConnecting READ busyConnecting NOTIFY busyConnectingChanged)
    Q_PROPERTY(QString busyTitle READ busyTitle NOTIFY busyTitleChanged)
    Q_PROPERTY(QString busyPill READ busyPill NOTIFY busyPillChanged)
    Q_PROPERTY(qreal busyProgress READ busyProgress NOTIFY busyProgressChanged)
    Q_PROPERTY(QString busyElapsed READ busyElapsed NOTIFY busyElapsedChanged)
    // busyStepRows: the narrow view's follow the step, the wide view's are fixed.
    Q_PROPERTY(QVariantList busySteps READ busySteps NOTIFY busyStepsChanged)
    Q_PROPERTY(QVariantList busyDesktopSteps READ busyDesktopSteps NOTIFY busyDesktopStepsChanged)
    Q_PROPERTY(QString busyButton READ busyButton NOTIFY busyButtonChanged)
    Q_PROPERTY(QString busySubtitle READ busySubtitle NOTIFY busySubtitleChanged)
    Q_PROPERTY(QString busyNodeRegion READ busyNodeRegion NOTIFY busyNodeRegionChanged)
    Q_PROPERTY(QString busyNodeName READ busyNodeName NOTIFY busyNodeNameChanged)
    // busyLogLines.
    Q_PROPERTY(QVariantList busyLog READ busyLog NOTIFY busyLogChanged)

public:
    HomeBusyTexts(const HomeFacts *facts, QObject *parent);

    // The facts changed: every property that changed with them notifies.
    void refresh() { publish(); }
    // The clock moved on: only the elapsed time and the ring follow it.
    void tick() { publish({"busyElapsed", "busyProgress"}); }

    bool busyConnecting() const { return _f->tunnel.state == home::TunnelState::connecting; }
    QString busyTitle() const;
    QString busyPill() const;
    qreal busyProgress() const;
    QString busyElapsed() const;
    QVariantList busySteps() const;
    QVariantList busyDesktopSteps() const;
    QString busyButton() const;
    QString busySubtitle() const;
    QString busyNodeRegion() const;
    QString busyNodeName() const;
    QVariantList busyLog() const;

signals:
    void busyConnectingChanged();
    void busyTitleChanged();
    void busyPillChanged();
    void busyProgressChanged();
    void busyElapsedChanged();
    void busyStepsChanged();
    void busyDesktopStepsChanged();
    void busyButtonChanged();
    void busySubtitleChanged();
    void busyNodeRegionChanged();
    void busyNodeNameChanged();
    void busyLogChanged();

private:
    std::int64_t elapsedMs() const;
    QString nodeNameOr(const QString &fallback) const;
    // Row `n` (1 to 3) of the step list.
    BusyStepRow stepRow(int n, bool done, bool finished) const;

    const HomeFacts *_f;
};

} // namespace torvel
