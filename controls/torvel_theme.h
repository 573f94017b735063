#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace torvel {

// Type scale and font choice shared by every screen; QML reads it as the singleton `TorvelTheme`.
// All sizes are logical pixels, so the system's text-size preference never rescales the layout
// (the text scale factor stays 1.0).
class TorvelTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    Q_PROPERTY(QString emojiFamily READ emojiFamily CONSTANT)
    Q_PROPERTY(int animationMs READ animationMs CONSTANT)
    Q_PROPERTY(qreal appBarTitleSize READ appBarTitleSize CONSTANT)
    Q_PROPERTY(qreal toolbarTextSize READ toolbarTextSize CONSTANT)
    Q_PROPERTY(qreal fieldRadius READ fieldRadius CONSTANT)

public:

    static TorvelTheme *instance();
    static TorvelTheme *create(QQmlEngine *, QJSEngine *);

    QString fontFamily() const { return _fontFamily; }
    QString emojiFamily() const;
    int animationMs() const { return 200; }
    qreal appBarTitleSize() const { return 17; }
    qreal toolbarTextSize() const { return 15; }
    qreal fieldRadius() const { return 12; }

    void setFontFamily(const QString &family);

signals:
    void changed();

private:
    // Private: Qt 6.4 would construct a default-constructible singleton itself, one per
    // engine, instead of calling create().
    explicit TorvelTheme(QObject *parent = nullptr);
    QString _fontFamily;
};

// The preferred text family first, then the families installed on this machine that can stand
// in for it (CJK coverage), in order.
QString preferredFontFamily();
QStringList fallbackFontFamilies();

// Installs the application theme: the palette (`flag` true = the application's palette, false =
// the fallback one), the font family with its fallbacks as the application font, and the
// controls style the kit is drawn for. Call once after the QGuiApplication exists.
void buildTorvelTheme(bool flag);

} // namespace torvel
