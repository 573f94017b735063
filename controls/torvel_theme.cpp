#include "controls/torvel_theme.h"

#include "controls/torvel_colors.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>

#include <QCoroQml>

namespace torvel {

namespace {
const QString kPreferred = QStringLiteral("Microsoft YaHei");
const QStringList kFallbacks = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei")};
} // namespace

TorvelTheme::TorvelTheme(QObject *parent) : QObject(parent), _fontFamily(preferredFontFamily()) {}

TorvelTheme *TorvelTheme::instance()
{
    static TorvelTheme *theme = new TorvelTheme;
    return theme;
}

TorvelTheme *TorvelTheme::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

QString TorvelTheme::emojiFamily() const { return QStringLiteral("Noto Color Emoji"); }

void TorvelTheme::setFontFamily(const QString &family)
{
    if (family == _fontFamily)
        return;
    _fontFamily = family;
    emit changed();
}

QStringList fallbackFontFamilies()
{
    const QStringList installed = QFontDatabase::families();
    QStringList out;
    for (const QString &f : kFallbacks)
        if (installed.contains(f, Qt::CaseInsensitive))
            out << f;
    return out;
}

QString preferredFontFamily()
{
    // Without a running GUI application the font database cannot be asked; keep the preferred name.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return kPreferred;
    if (QFontDatabase::families().contains(kPreferred, Qt::CaseInsensitive))
        return kPreferred;
    const QStringList fallbacks = fallbackFontFamilies();
    return fallbacks.isEmpty() ? kPreferred : fallbacks.first();
}

void buildTorvelTheme(bool flag)
{
    TorvelColors::instance()->setPalette(flag ? TorvelPalette::installed() : TorvelPalette::fallback());

    // Where the preferred family is missing (every Linux desktop), any text that names it still
    // lands on a CJK family instead of a Latin-only default.
    const QStringList fallbacks = fallbackFontFamilies();
    if (!fallbacks.isEmpty())
        QFont::insertSubstitutions(kPreferred, fallbacks);
    const QString family = preferredFontFamily();
    TorvelTheme::instance()->setFontFamily(family);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QFont font(family);
        font.setPixelSize(14);
        QGuiApplication::setFont(font);
    }
    static bool registered = false;
    if (!registered) {
        registered = true;
        QCoro::Qml::registerTypes();  // dialogs hand QML a QmlTask to `.then()` on
    }
    // The kit customises the Basic style's templates; a native style would ignore them.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

} // namespace torvel
