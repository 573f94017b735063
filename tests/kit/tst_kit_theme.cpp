// The two palettes, the brand gradients, the theme's font choice and the flag rules.
#include "controls/torvel_colors.h"
#include "controls/torvel_theme.h"
#include "core/ui/flags.h"
#include "support/test_main.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QtTest>

using namespace torvel;

class TstKitTheme : public QObject {
    Q_OBJECT

private slots:
    void palettes_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QList<QRgb>>("roles");
        QTest::addColumn<bool>("gradient");
        QTest::newRow("installed") << true
            << QList<QRgb>{0xFFF6F3FB, 0xFFFDFCFF, 0xFFFFFFFF, 0xFFF7F2FF, 0xFF1A1630, 0xFF4E4868, 0xFF77708F,
                           0xFFEDE8F7, 0xFFF5F1FB, 0xFF7C3AED, 0xFFA855F7, 0xFF7C3AED, 0xFF12B981, 0xFFE9F8F1,
                           0xFF0B7A55, 0xFFF59E0B, 0xFFFEF4E4, 0xFF8A5200, 0xFFEF4444, 0xFFFDECEC, 0xFFB91C1C}
            << true;
        QTest::newRow("fallback") << false
            << QList<QRgb>{0xFFF4F2FB, 0xFFFBFAFF, 0xFFFFFFFF, 0xFFF6F3FF, 0xFF171233, 0xFF4A4463, 0xFF6A6486,
                           0xFFE9E5F5, 0xFFF1EEFA, 0xFF6D28D9, 0xFFC026D3, 0xFF2563EB, 0xFF10B981, 0xFFE7F8F1,
                           0xFF0B7A55, 0xFFF59E0B, 0xFFFEF4E4, 0xFF8A5200, 0xFFEF4444, 0xFFFDECEC, 0xFFB91C1C}
            << false;
    }

    void palettes()
    {
        QFETCH(bool, installed);
        QFETCH(QList<QRgb>, roles);
        QFETCH(bool, gradient);
        const TorvelPalette p = installed ? TorvelPalette::installed() : TorvelPalette::fallback();
        QCOMPARE(roles.size(), TorvelPalette::roleCount);
        for (int i = 0; i < TorvelPalette::roleCount; ++i)
            QVERIFY2(p.role(i).rgba() == roles.at(i), qPrintable(QStringLiteral("role %1: %2").arg(i + 1).arg(p.role(i).name(QColor::HexArgb))));
        QCOMPARE(p.gradient, gradient);
    }

    void brandGradient()
    {
        const QGradientStops two = TorvelPalette::installed().brandStops();
        QCOMPARE(two.size(), 2);
        QCOMPARE(two.at(0), (QGradientStop{0.0, QColor::fromRgba(0xFF7C3AED)}));
        QCOMPARE(two.at(1), (QGradientStop{1.0, QColor::fromRgba(0xFFA855F7)}));
        const QGradientStops three = TorvelPalette::fallback().brandStops();
        QCOMPARE(three.size(), 3);
        QCOMPARE(three.at(1), (QGradientStop{0.55, QColor::fromRgba(0xFFC026D3)}));
        QCOMPARE(three.at(2), (QGradientStop{1.0, QColor::fromRgba(0xFF2563EB)}));
    }

    // Screens see the fallback palette until the theme is built, then the application's one.
    void themeInstallsPalette()
    {
        TorvelColors *colors = TorvelColors::instance();
        QCOMPARE(colors->blue(), QColor::fromRgba(0xFF2563EB));
        QSignalSpy spy(colors, &TorvelColors::changed);
        buildTorvelTheme(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(colors->blue(), QColor::fromRgba(0xFF7C3AED));
        QVERIFY(colors->gradient());
        QCOMPARE(colors->brandMiddle(), QColor::fromRgba(0xFFA855F7));
        QCOMPARE(colors->alpha(colors->primary(), 0.35).alpha(), 89);
        QCOMPARE(colors->alpha(colors->primary(), 0.35).rgb(), colors->primary().rgb());
    }

    // "Microsoft YaHei" first; where it is missing, text still gets a CJK family.
    void fontFallback()
    {
        buildTorvelTheme(true);
        const QString family = TorvelTheme::instance()->fontFamily();
        if (QFontDatabase::families().contains(QStringLiteral("Microsoft YaHei")))
            QCOMPARE(family, QStringLiteral("Microsoft YaHei"));
        else if (!fallbackFontFamilies().isEmpty())
            QCOMPARE(family, fallbackFontFamilies().first());
        const QFont named(QStringLiteral("Microsoft YaHei"));
        QVERIFY(QFontInfo(named).family().contains(QStringLiteral("CJK"))
                || QFontInfo(named).family() == QStringLiteral("Microsoft YaHei"));
        QCOMPARE(QGuiApplication::font().family(), family);
    }

    void flagOf_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("asset");
        QTest::newRow("lower case with blanks") << " jp " << QStringLiteral("\U0001F1EF\U0001F1F5") << "assets/flags/JP.png";
        QTest::newRow("upper case") << "US" << QStringLiteral("\U0001F1FA\U0001F1F8") << "assets/flags/US.png";
        QTest::newRow("gb") << "gb" << QStringLiteral("\U0001F1EC\U0001F1E7") << "assets/flags/GB.png";
        QTest::newRow("UK shows GB, own image") << "UK" << QStringLiteral("\U0001F1EC\U0001F1E7") << "assets/flags/UK.png";
        QTest::newRow("last of table") << "no" << QStringLiteral("\U0001F1F3\U0001F1F4") << "assets/flags/NO.png";
        QTest::newRow("empty") << "" << QStringLiteral("\U0001F3F3\uFE0F") << "";
        QTest::newRow("blank") << "   " << QStringLiteral("\U0001F3F3\uFE0F") << "";
        QTest::newRow("not in table") << "CN" << QStringLiteral("\U0001F3F3\uFE0F") << "";
        QTest::newRow("three letters") << "USA" << QStringLiteral("\U0001F3F3\uFE0F") << "";
    }

    void flagOf()
    {
        QFETCH(QString, code);
        QFETCH(QString, flag);
        QFETCH(QString, asset);
        QCOMPARE(torvel::flagOf(code), flag);
        QCOMPARE(torvel::flagAsset(code), asset);
    }

    // Every code of the table has its image among the resources.
    void everyFlagHasAnImage()
    {
        QCOMPARE(flagCodes().size(), 30);
        for (const QString &code : flagCodes()) {
            const QString path = QStringLiteral(":/") + flagAsset(code);
            QImage img(path);
            QVERIFY2(!img.isNull(), qPrintable(path));
            QCOMPARE(img.width() * 5, img.height() * 7);  // 1.4 : 1
        }
    }
};

TORVEL_TEST_MAIN(TstKitTheme)
#include "tst_kit_theme.moc"
