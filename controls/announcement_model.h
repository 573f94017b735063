#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "controls/config_input.h"

namespace torvel {

// The announcement bar's state: the text from the configuration, whether the dismissal record
// has been consulted for it, and whether the user closed it. A dismissal is kept on disk, so the
// same text stays hidden after a restart while a changed text shows again.
class AnnouncementModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The configuration repository (followed) or one AppConfig value; gives the text.
    Q_PROPERTY(QVariant config READ config WRITE setConfig NOTIFY changed)
    // The announcement itself (set directly, or taken from the configuration).
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString shownText READ shownText NOTIFY changed)
    Q_PROPERTY(bool checked READ checked NOTIFY changed)
    Q_PROPERTY(bool dismissed READ dismissed NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // The scrolling clock: one cycle in this many milliseconds, copies this far apart.
    Q_PROPERTY(int cycleMs READ cycleMs CONSTANT)
    Q_PROPERTY(int gap READ gap CONSTANT)

public:
    explicit AnnouncementModel(QObject *parent = nullptr);

    QVariant config() const { return _config.value(); }
    void setConfig(const QVariant &config);
    QString text() const { return _text; }
    void setText(const QString &text);

    QString shownText() const { return _text.trimmed(); }
    bool checked() const { return _checked; }
    bool dismissed() const { return _dismissed; }
    bool shown() const { return _checked && !_dismissed && !shownText().isEmpty(); }
    static constexpr int cycleMs() { return 12000; }
    static constexpr int gap() { return 48; }

    // Too wide for the bar: the text scrolls; otherwise it stands still.
    Q_INVOKABLE static bool scrolls(qreal textWidth, qreal areaWidth) { return textWidth > areaWidth; }
    // Where both copies start at clock value t (0..1): moves left by one text width plus the gap
    // per cycle, so the second copy lands exactly where the first began.
    Q_INVOKABLE static qreal scrollOffset(qreal textWidth, qreal t) { return -(textWidth + gap()) * t; }

    // The user closed the bar: hide it at once and remember the text.
    Q_INVOKABLE void _dismiss();

    // The data folder holding the dismissal record (tests point it elsewhere).
    void setDataDir(const QString &dir) { _dataDir = dir; }

signals:
    void changed();

private:
    void _check();

    ConfigInput _config;
    QString _text;
    bool _checked = false;
    bool _dismissed = false;
    bool _started = false;
    QString _dataDir;
};

} // namespace torvel
