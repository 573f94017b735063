#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "controls/config_input.h"

#include <functional>

namespace torvel {

// The announcement bar's state: the text from the configuration, whether the dismissal record
// has been consulted for it, and whether the user closed it. A dismissal is kept on disk, so the
// same text stays hidden after a restart while a changed text shows again.
//
// It also runs the scrolling clock of a text too wide for the bar. The clock moves the text by
// whole pixels at no more frames than the eye needs (see frameIntervalMs), and only while the
// text is shown, too wide and the window is on screen; a paused clock continues from where it
// stood.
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
    // The laid-out widths of one copy of the text and of the area that shows it.
    Q_PROPERTY(qreal textWidth READ textWidth WRITE setTextWidth NOTIFY changed)
    Q_PROPERTY(qreal areaWidth READ areaWidth WRITE setAreaWidth NOTIFY changed)
    // Whether the window is on screen (Services.windowShown).
    Q_PROPERTY(bool windowShown READ windowShown WRITE setWindowShown NOTIFY changed)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY changed)
    // The clock runs: shown, scrolling and on screen.
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // Where both copies start (whole pixels, 0 or less).
    Q_PROPERTY(qreal offset READ offset NOTIFY offsetChanged)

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
    // The fastest the text is redrawn: about 15 frames a second. With the software renderer
    // every frame costs a pass over the whole scene, whatever little moves; a ticker's text
    // reads well at this rate.
    static constexpr int minimumFrameMs() { return 66; }

    qreal textWidth() const { return _textWidth; }
    void setTextWidth(qreal width);
    qreal areaWidth() const { return _areaWidth; }
    void setAreaWidth(qreal width);
    bool windowShown() const { return _windowShown; }
    void setWindowShown(bool shown);
    bool scrolling() const { return scrolls(_textWidth, _areaWidth); }
    bool running() const { return shown() && scrolling() && _windowShown; }
    qreal offset() const { return _offset; }

    // Too wide for the bar: the text scrolls; otherwise it stands still.
    Q_INVOKABLE static bool scrolls(qreal textWidth, qreal areaWidth) { return textWidth > areaWidth; }
    // Where both copies start at clock value t (0..1): moves left by one text width plus the gap
    // per cycle, so the second copy lands exactly where the first began.
    Q_INVOKABLE static qreal scrollOffset(qreal textWidth, qreal t) { return -(textWidth + gap()) * t; }
    // Pixels per frame: the fewest whole pixels that keep the frames at least minimumFrameMs
    // apart for a text this wide.
    static int frameStep(qreal textWidth);
    // Milliseconds between frames for a text this wide: frameStep pixels at the speed of one
    // text width plus the gap per cycle.
    static qreal frameIntervalMs(qreal textWidth);

    // The user closed the bar: hide it at once and remember the text.
    Q_INVOKABLE void _dismiss();

    // The data folder holding the dismissal record (tests point it elsewhere).
    void setDataDir(const QString &dir) { _dataDir = dir; }
    // The monotonic clock in milliseconds the scrolling follows (tests drive it).
    void setClock(std::function<qint64()> now) { _now = std::move(now); }
    bool clockRunning() const { return _frames.isActive(); }
    // One frame of the scrolling clock (the frame timer's tick).
    void _frame();

signals:
    void changed();
    void offsetChanged();

private:
    void _check();
    void _update();
    void _syncClock();
    qint64 _scrolledMs() const;

    ConfigInput _config;
    QString _text;
    bool _checked = false;
    bool _dismissed = false;
    bool _started = false;
    QString _dataDir;

    qreal _textWidth = 0;
    qreal _areaWidth = 0;
    bool _windowShown = true;
    qreal _offset = 0;
    QTimer _frames;
    std::function<qint64()> _now;
    qint64 _pausedAtMs = 0;   // scrolled time when the clock last stopped
    qint64 _startedAt = 0;    // _now() when it last started
    qreal _frameWidth = -1;   // the text width the frame timer was set for
};

} // namespace torvel
