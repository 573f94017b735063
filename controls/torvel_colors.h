#pragma once

#include <QColor>
#include <QGradientStops>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace torvel {

// The named colour roles every screen draws from. Screens take colours by role only, so that a
// state colour (success, warning, danger) means the same thing everywhere.
struct TorvelPalette {
    QColor background;       // page background
    QColor backgroundAlt;    // alternate background
    QColor card;             // card surface
    QColor accentSoft;       // soft accent fill (light violet)
    QColor ink;              // text
    QColor textSecondary;    // secondary text
    QColor textMuted;        // muted text
    QColor border;
    QColor subtle;           // subtle fill
    QColor primary;          // violet
    QColor secondary;        // light violet
    QColor blue;             // the accent role; violet in the installed palette
    QColor success;
    QColor successSoft;
    QColor successInk;
    QColor warning;
    QColor warningSoft;
    QColor warningInk;
    QColor danger;
    QColor dangerSoft;
    QColor dangerInk;
    bool gradient = false;   // chooses the brand gradient

    // The palette the application installs (gradient flag true).
    static TorvelPalette installed();
    // What a screen gets when no palette has been installed (gradient flag false).
    static TorvelPalette fallback();

    // The brand gradient the flag chooses, top-left to bottom-right.
    QGradientStops brandStops() const;

    static constexpr int roleCount = 21;
    // The 21 roles in their fixed order (for tests and tooling).
    QColor role(int index) const;
};

// The current palette, readable from QML as the singleton `TorvelColors`. It holds the fallback
// palette until `buildTorvelTheme` installs the application's palette.
class TorvelColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor backgroundAlt READ backgroundAlt NOTIFY changed)
    Q_PROPERTY(QColor card READ card NOTIFY changed)
    Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor subtle READ subtle NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor blue READ blue NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor successSoft READ successSoft NOTIFY changed)
    Q_PROPERTY(QColor successInk READ successInk NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor warningSoft READ warningSoft NOTIFY changed)
    Q_PROPERTY(QColor warningInk READ warningInk NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor dangerSoft READ dangerSoft NOTIFY changed)
    Q_PROPERTY(QColor dangerInk READ dangerInk NOTIFY changed)
    Q_PROPERTY(bool gradient READ gradient NOTIFY changed)
    // Brand gradient end points for QML Gradient stops: first, middle (same as last for the
    // two-colour variant) and last colour, plus the middle stop's position.
    Q_PROPERTY(QColor brandStart READ brandStart NOTIFY changed)
    Q_PROPERTY(QColor brandMiddle READ brandMiddle NOTIFY changed)
    Q_PROPERTY(QColor brandEnd READ brandEnd NOTIFY changed)
    Q_PROPERTY(qreal brandMiddleAt READ brandMiddleAt NOTIFY changed)

public:

    static TorvelColors *instance();
    static TorvelColors *create(QQmlEngine *, QJSEngine *);

    const TorvelPalette &palette() const { return _palette; }
    void setPalette(const TorvelPalette &palette);

    QColor background() const { return _palette.background; }
    QColor backgroundAlt() const { return _palette.backgroundAlt; }
    QColor card() const { return _palette.card; }
    QColor accentSoft() const { return _palette.accentSoft; }
    QColor ink() const { return _palette.ink; }
    QColor textSecondary() const { return _palette.textSecondary; }
    QColor textMuted() const { return _palette.textMuted; }
    QColor border() const { return _palette.border; }
    QColor subtle() const { return _palette.subtle; }
    QColor primary() const { return _palette.primary; }
    QColor secondary() const { return _palette.secondary; }
    QColor blue() const { return _palette.blue; }
    QColor success() const { return _palette.success; }
    QColor successSoft() const { return _palette.successSoft; }
    QColor successInk() const { return _palette.successInk; }
    QColor warning() const { return _palette.warning; }
    QColor warningSoft() const { return _palette.warningSoft; }
    QColor warningInk() const { return _palette.warningInk; }
    QColor danger() const { return _palette.danger; }
    QColor dangerSoft() const { return _palette.dangerSoft; }
    QColor dangerInk() const { return _palette.dangerInk; }
    bool gradient() const { return _palette.gradient; }
    QColor brandStart() const;
    QColor brandMiddle() const;
    QColor brandEnd() const;
    qreal brandMiddleAt() const;

    // `color` with its alpha replaced by `opacity` (0..1): "primary at 35 %".
    Q_INVOKABLE QColor alpha(const QColor &color, qreal opacity) const;

signals:
    void changed();

private:
    // Private: Qt 6.4 would construct a default-constructible singleton itself, one per
    // engine, instead of calling create().
    explicit TorvelColors(QObject *parent = nullptr);
    TorvelPalette _palette;
};

} // namespace torvel
