#include <QtTest>

#include <QTemporaryDir>

#include "core/storage/app_dirs.h"
#include "support/test_main.h"

using torvel::AppDataDirSystem;

class TestAppDirs : public QObject {
    Q_OBJECT

    QTemporaryDir overrideRoot;

private slots:
    void initTestCase()
    {
        // Before the settings are first read: this run's data folder is a private one.
        QVERIFY(overrideRoot.isValid());
        qputenv("TORVEL_DATA_DIR", QDir(overrideRoot.path()).filePath("data").toUtf8());
    }

    void composition_data()
    {
        QTest::addColumn<QString>("platform");  // empty: step 1 fails
        QTest::addColumn<QStringList>("env");   // NAME=value
        QTest::addColumn<bool>("canCreate");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");

        QTest::newRow("platform folder") << "C:\\Users\\u\\AppData\\Roaming\\com.halvarn\\TorvelVPN"
                                         << QStringList{"APPDATA=C:\\A"} << true << "\\"
                                         << "C:\\Users\\u\\AppData\\Roaming\\com.halvarn\\TorvelVPN";
        QTest::newRow("APPDATA") << "" << QStringList{"APPDATA=C:\\A", "LOCALAPPDATA=C:\\L", "HOME=C:\\H"} << true
                                 << "\\" << "C:\\A\\TorvelVPN";
        QTest::newRow("LOCALAPPDATA without APPDATA") << "" << QStringList{"LOCALAPPDATA=C:\\L", "HOME=C:\\H"} << true
                                                      << "\\" << "C:\\L\\TorvelVPN";
        QTest::newRow("HOME") << "" << QStringList{"HOME=/home/u"} << true << "/" << "/home/u/TorvelVPN";
        QTest::newRow("working directory") << "" << QStringList() << true << "/" << "/work/dir/TorvelVPN";
        QTest::newRow("creation fails") << "" << QStringList{"APPDATA=C:\\A"} << false << "\\" << "/work/dir";
    }

    void composition()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, env);
        QFETCH(bool, canCreate);
        QFETCH(QString, separator);
        QFETCH(QString, expected);

        QStringList created;
        AppDataDirSystem system;
        system.platformFolder = [platform]() -> std::optional<QString> {
            if (platform.isEmpty())
                return std::nullopt;
            return platform;
        };
        system.environment = [env](const QString &name) {
            for (const QString &entry : env) {
                if (entry.startsWith(name + QLatin1Char('=')))
                    return entry.mid(name.size() + 1);
            }
            return QString();
        };
        system.makePath = [&created, canCreate](const QString &path) {
            created << path;
            return canCreate;
        };
        system.workingDirectory = [] { return QStringLiteral("/work/dir"); };
        system.separator = separator.at(0);

        QCOMPARE(torvel::resolveAppDataDir(system), expected);
        if (platform.isEmpty())
            QCOMPARE(created.size(), 1);  // the fallback folder was created
        else
            QVERIFY(created.isEmpty());
    }

    void linuxFolderFollowsXdg()
    {
#ifdef Q_OS_WIN
        QSKIP("Linux lookup");
#else
        QTemporaryDir xdg;
        qputenv("XDG_DATA_HOME", xdg.path().toUtf8());
        const auto folder = torvel::platformAppDataFolder();
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(folder, std::optional<QString>(xdg.path() + QStringLiteral("/com.halvarn/TorvelVPN")));
        QVERIFY(QFileInfo(*folder).isDir());
#endif
    }

    void overrideWins()
    {
        const QString expected = QDir(overrideRoot.path()).filePath("data");
        QCOMPARE(torvel::appDataDir(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(torvel::appDataFile(QStringLiteral("auth.json")), expected + QStringLiteral("/auth.json"));
    }
};

TORVEL_TEST_GUILESS_MAIN(TestAppDirs)
#include "tst_app_dirs.moc"
