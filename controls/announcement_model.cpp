#include "controls/announcement_model.h"

#include "core/storage/app_dirs.h"
#include "core/storage/local_state.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

} // namespace

AnnouncementModel::AnnouncementModel(QObject *parent)
    : QObject(parent), _now(monotonicMs)
{
    // Even steps need an even beat; the position itself always comes from the clock.
    _frames.setTimerType(Qt::PreciseTimer);
    connect(&_frames, &QTimer::timeout, this, &AnnouncementModel::_frame);
}

void AnnouncementModel::setConfig(const QVariant &config)
{
    _config.set(config, this, [this] { setText(_config.current().announcementText()); });
}

void AnnouncementModel::setText(const QString &text)
{
    // The first text is checked even when empty; later only a different text starts over.
    if (_started && text == _text)
        return;
    _started = true;
    _text = text;
    _checked = false;
    _dismissed = false;
    _pausedAtMs = 0;
    if (_frames.isActive())
        _startedAt = _now();
    _check();
}

void AnnouncementModel::_check()
{
    const QString trimmed = shownText();
    _checked = true;
    _dismissed = trimmed.isEmpty()
        || AnnouncementDismiss::isDismissed(trimmed, _dataDir.isEmpty() ? appDataDir() : _dataDir);
    _update();
}

void AnnouncementModel::_dismiss()
{
    if (!shown())
        return;
    _dismissed = true;
    _update();
    AnnouncementDismiss::dismiss(shownText(), _dataDir.isEmpty() ? appDataDir() : _dataDir);
}

void AnnouncementModel::setTextWidth(qreal width)
{
    if (qFuzzyCompare(width, _textWidth))
        return;
    _textWidth = width;
    _update();
}

void AnnouncementModel::setAreaWidth(qreal width)
{
    if (qFuzzyCompare(width, _areaWidth))
        return;
    _areaWidth = width;
    _update();
}

void AnnouncementModel::setWindowShown(bool shown)
{
    if (shown == _windowShown)
        return;
    _windowShown = shown;
    _update();
}

int AnnouncementModel::frameStep(qreal textWidth)
{
    const qreal pixelsPerMs = (textWidth + gap()) / cycleMs();
    return std::max(1, int(std::ceil(pixelsPerMs * minimumFrameMs() - 1e-9)));
}

qreal AnnouncementModel::frameIntervalMs(qreal textWidth)
{
    return frameStep(textWidth) * qreal(cycleMs()) / (textWidth + gap());
}

void AnnouncementModel::_update()
{
    emit changed();
    _syncClock();
}

qint64 AnnouncementModel::_scrolledMs() const
{
    return _pausedAtMs + (_frames.isActive() ? _now() - _startedAt : 0);
}

void AnnouncementModel::_syncClock()
{
    if (!running()) {
        if (_frames.isActive()) {
            _pausedAtMs = _scrolledMs();
            _frames.stop();
        }
        if (!scrolling() && _offset != 0) {
            _offset = 0;
            emit offsetChanged();
        }
        return;
    }
    const int interval = qRound(frameIntervalMs(_textWidth));
    if (!_frames.isActive()) {
        _startedAt = _now();
        _frames.start(interval);
    } else if (_frames.interval() != interval) {
        _frames.setInterval(interval);
    }
    _frame();
}

void AnnouncementModel::_frame()
{
    // The clock value of the latest whole step: the text stands still between frames and moves
    // the same number of pixels at each.
    const qreal length = _textWidth + gap();
    const qint64 frames = qRound64(qreal(_scrolledMs()) / frameIntervalMs(_textWidth));
    const qreal t = std::fmod(qreal(frames) * frameStep(_textWidth), length) / length;
    const qreal offset = std::round(scrollOffset(_textWidth, t));
    if (offset == _offset)
        return;
    _offset = offset;
    emit offsetChanged();
}

} // namespace torvel
