/*
 * Keeps two palettes in one table, a row per role, and serves the current one to QML through a
 * process-wide singleton. `paletteOf` fills a palette from whichever colour column it is given,
 * and `role()` indexes the same table, so the row order is also the public role order.
 * TorvelColors starts with the fallback; `setPalette` replaces the whole palette at once and emits
 * the one signal its properties share.
 */
#include "controls/torvel_colors.h"

#include <QQmlEngine>

#include <iterator>

namespace torvel {

namespace {

QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Every role's colour in the installed palette and in the fallback, in the roles' fixed order.
struct RoleColors {
    QColor TorvelPalette::*role;
    QRgb installed;
    QRgb fallback;
};

constexpr RoleColors kRoles[] = {
    {&TorvelPalette::background,      0xFFF6F3FB, 0xFFF4F2FB},
    {&TorvelPalette::backgroundAlt,   0xFFFDFCFF, 0xFFFBFAFF},
    {&TorvelPalette::card,            0xFFFFFFFF, 0xFFFFFFFF},
    {&TorvelPalette::accentSoft,      0xFFF7F2FF, 0xFFF6F3FF},
    {&TorvelPalette::ink,             0xFF1A1630, 0xFF171233},
    {&TorvelPalette::textSecondary,   0xFF4E4868, 0xFF4A4463},
    {&TorvelPalette::textMuted,       0xFF77708F, 0xFF6A6486},
    {&TorvelPalette::border,          0xFFEDE8F7, 0xFFE9E5F5},
    {&TorvelPalette::subtle,          0xFFF5F1FB, 0xFFF1EEFA},
    {&TorvelPalette::primary,         0xFF7C3AED, 0xFF6D28D9},
    {&TorvelPalette::secondary,       0xFFA855F7, 0xFFC026D3},
    {&TorvelPalette::blue,            0xFF7C3AED, 0xFF2563EB},
    {&TorvelPalette::success,         0xFF12B981, 0xFF10B981},
    {&TorvelPalette::successSoft,     0xFFE9F8F1, 0xFFE7F8F1},
    {&TorvelPalette::successInk,      0xFF0B7A55, 0xFF0B7A55},
    {&TorvelPalette::warning,         0xFFF59E0B, 0xFFF59E0B},
    {&TorvelPalette::warningSoft,     0xFFFEF4E4, 0xFFFEF4E4},
    {&TorvelPalette::warningInk,      0xFF8A5200, 0xFF8A5200},
    {&TorvelPalette::danger,          0xFFEF4444, 0xFFEF4444},
    {&TorvelPalette::dangerSoft,      0xFFFDECEC, 0xFFFDECEC},
    {&TorvelPalette::dangerInk,       0xFFB91C1C, 0xFFB91C1C},
};
// Adding a row without raising `roleCount`, or the reverse, stops the build; `role()` checks its
// index against `roleCount` and relies on the two being equal.
static_assert(std::size(kRoles) == TorvelPalette::roleCount);

TorvelPalette paletteOf(QRgb RoleColors::*column, bool gradient)
{
    TorvelPalette p;
    for (const RoleColors &r : kRoles)
        p.*r.role = argb(r.*column);
    p.gradient = gradient;
    return p;
}

} // namespace

TorvelPalette TorvelPalette::installed()
{
    return paletteOf(&RoleColors::installed, true);
}

TorvelPalette TorvelPalette::fallback()
{
    return paletteOf(&RoleColors::fallback, false);
}

// The stops are literals, not read from the roles: a new `primary` in the table leaves the
// gradient as it was until it is changed here too.
QGradientStops TorvelPalette::brandStops() const
{
    if (gradient)
        return {{0.0, argb(0xFF7C3AED)}, {1.0, argb(0xFFA855F7)}};
    return {{0.0, argb(0xFF6D28D9)}, {0.55, argb(0xFFC026D3)}, {1.0, argb(0xFF2563EB)}};
}

QColor TorvelPalette::role(int index) const
{
    // An index outside 0 to 20 answers an invalid QColor instead of reading past the table.
    if (index < 0 || index >= roleCount)
        return {};
    return this->*kRoles[index].role;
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
    // The engine would otherwise take ownership of what the factory returns and delete it on
    // shutdown, while `instance()` goes on handing out the same pointer.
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
    // The fallback palette gives 0xFFC026D3 here, with 0.55 from `brandMiddleAt`; the installed
    // one has two stops and gives its last colour, 0xFFA855F7, at 1.0.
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
    // Out-of-range opacities are clamped, so 1.4 counts as 1.0. The colour's former alpha is
    // replaced, not multiplied.
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

} // namespace torvel
