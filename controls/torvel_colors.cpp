#include "controls/torvel_colors.h"

#include <QQmlEngine>

namespace torvel {

namespace {
QColor argb(QRgb value) { return QColor::fromRgba(value); }
} // namespace

TorvelPalette TorvelPalette::installed()
{
    TorvelPalette p;
    p.background = argb(0xFFF6F3FB);
    p.backgroundAlt = argb(0xFFFDFCFF);
    p.card = argb(0xFFFFFFFF);
    p.accentSoft = argb(0xFFF7F2FF);
    p.ink = argb(0xFF1A1630);
    p.textSecondary = argb(0xFF4E4868);
    p.textMuted = argb(0xFF77708F);
    p.border = argb(0xFFEDE8F7);
    p.subtle = argb(0xFFF5F1FB);
    p.primary = argb(0xFF7C3AED);
    p.secondary = argb(0xFFA855F7);
    p.blue = argb(0xFF7C3AED);
    p.success = argb(0xFF12B981);
    p.successSoft = argb(0xFFE9F8F1);
    p.successInk = argb(0xFF0B7A55);
    p.warning = argb(0xFFF59E0B);
    p.warningSoft = argb(0xFFFEF4E4);
    p.warningInk = argb(0xFF8A5200);
    p.danger = argb(0xFFEF4444);
    p.dangerSoft = argb(0xFFFDECEC);
    p.dangerInk = argb(0xFFB91C1C);
    p.gradient = true;
    return p;
}

TorvelPalette TorvelPalette::fallback()
{
    TorvelPalette p;
    p.background = argb(0xFFF4F2FB);
    p.backgroundAlt = argb(0xFFFBFAFF);
    p.card = argb(0xFFFFFFFF);
    p.accentSoft = argb(0xFFF6F3FF);
    p.ink = argb(0xFF171233);
    p.textSecondary = argb(0xFF4A4463);
    p.textMuted = argb(0xFF6A6486);
    p.border = argb(0xFFE9E5F5);
    p.subtle = argb(0xFFF1EEFA);
    p.primary = argb(0xFF6D28D9);
    p.secondary = argb(0xFFC026D3);
    p.blue = argb(0xFF2563EB);
    p.success = argb(0xFF10B981);
    p.successSoft = argb(0xFFE7F8F1);
    p.successInk = argb(0xFF0B7A55);
    p.warning = argb(0xFFF59E0B);
    p.warningSoft = argb(0xFFFEF4E4);
    p.warningInk = argb(0xFF8A5200);
    p.danger = argb(0xFFEF4444);
    p.dangerSoft = argb(0xFFFDECEC);
    p.dangerInk = argb(0xFFB91C1C);
    p.gradient = false;
    return p;
}

QGradientStops TorvelPalette::brandStops() const
{
    if (gradient)
        return {{0.0, argb(0xFF7C3AED)}, {1.0, argb(0xFFA855F7)}};
    return {{0.0, argb(0xFF6D28D9)}, {0.55, argb(0xFFC026D3)}, {1.0, argb(0xFF2563EB)}};
}

QColor TorvelPalette::role(int index) const
{
    const QColor TorvelPalette::*roles[roleCount] = {
        &TorvelPalette::background, &TorvelPalette::backgroundAlt, &TorvelPalette::card,
        &TorvelPalette::accentSoft, &TorvelPalette::ink, &TorvelPalette::textSecondary,
        &TorvelPalette::textMuted, &TorvelPalette::border, &TorvelPalette::subtle,
        &TorvelPalette::primary, &TorvelPalette::secondary, &TorvelPalette::blue,
        &TorvelPalette::success, &TorvelPalette::successSoft, &TorvelPalette::successInk,
        &TorvelPalette::warning, &TorvelPalette::warningSoft, &TorvelPalette::warningInk,
        &TorvelPalette::danger, &TorvelPalette::dangerSoft, &TorvelPalette::dangerInk};
    if (index < 0 || index >= roleCount)
        return {};
    return this->*roles[index];
}

TorvelColors::TorvelColors(QObject *parent)
    : QObject(parent), _palette(TorvelPalette::fallback())
{
}

TorvelColors *TorvelColors::instance()
{
    static TorvelColors *colors = new TorvelColors;  // lives for the whole run, shared by every engine
    return colors;
}

TorvelColors *TorvelColors::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void TorvelColors::setPalette(const TorvelPalette &palette)
{
    _palette = palette;
    emit changed();
}

QColor TorvelColors::brandStart() const { return _palette.brandStops().first().second; }
QColor TorvelColors::brandEnd() const { return _palette.brandStops().last().second; }

QColor TorvelColors::brandMiddle() const
{
    const auto stops = _palette.brandStops();
    return stops.size() > 2 ? stops.at(1).second : stops.last().second;
}

qreal TorvelColors::brandMiddleAt() const
{
    const auto stops = _palette.brandStops();
    return stops.size() > 2 ? stops.at(1).first : 1.0;
}

QColor TorvelColors::alpha(const QColor &color, qreal opacity) const
{
    QColor c = color;
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

} // namespace torvel
