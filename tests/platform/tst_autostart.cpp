// "开机自动启动": the XDG autostart entry written and removed for real in a temporary
// configuration folder, and the Windows logon task through a stand-in for schtasks that keeps the
// task as Task Scheduler would. Both read back what the system has, also after changes made by
// hand or by the desktop.
#include "core/platform/autostart.h"
#include "core/platform/logon_task_autostart.h"
#include "core/platform/xdg_autostart.h"
#include "support/coro_wait.h"
#include "support/desktop_entry_exec.h"
#include "support/scripted_process_runner.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace torvel;
using torvel::test::await;
using torvel::test::ProcessCall;
using torvel::test::ScriptedProcessRunner;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Text elements of a task definition as "parent/name" (the first of each).
QHash<QString, QString> definitionValues(const QByteArray &utf16)
{
    QStringDecoder decode(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
    QXmlStreamReader xml(QString(decode(utf16)));
    QHash<QString, QString> values;
    QStringList open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (open.isEmpty())
                values.insert(xml.name().toString() + QStringLiteral("@namespace"), xml.namespaceUri().toString());
            open << xml.name().toString();
            break;
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!xml.isWhitespace() && open.size() >= 2 && !values.contains(open.mid(open.size() - 2).join(u'/')))
                values.insert(open.mid(open.size() - 2).join(u'/'), xml.text().toString());
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        values.insert(QStringLiteral("error"), xml.errorString());
    return values;
}

// schtasks as Task Scheduler answers it: /Create keeps the definition it is given, /Query /XML
// prints it, /Delete removes it. `canStart` false: schtasks cannot be started at all.
struct TaskScheduler {
    ScriptedProcessRunner runner;
    std::optional<QByteArray> task;  // the stored definition
    QString createdFrom;             // the definition file /Create was given
    bool canStart = true;
    bool deleteFails = false;

    TaskScheduler()
    {
        runner.setHandler([this](const ProcessCall &call) -> std::optional<ProcessResult> {
            if (!canStart || call.program != u"schtasks")
                return ScriptedProcessRunner::notStarted();
            const QString verb = call.arguments.value(0);
            if (verb == u"/Create") {
                createdFrom = call.arguments.value(call.arguments.indexOf(QStringLiteral("/XML")) + 1);
                task = readAll(createdFrom);
                return ScriptedProcessRunner::exited(task->isEmpty() ? 1 : 0);
            }
            if (verb == u"/Query") {
                if (!task)
                    return ScriptedProcessRunner::exited(1, {}, "ERROR: The system cannot find the file specified.");
                return ScriptedProcessRunner::exited(0, *task);
            }
            if (verb == u"/Delete" && task && !deleteFails) {
                task.reset();
                return ScriptedProcessRunner::exited(0);
            }
            return ScriptedProcessRunner::exited(1);
        });
    }

    // Task Scheduler's own switch for the task ("Settings") or its logon trigger ("LogonTrigger").
    void disable(const QString &block)
    {
        QStringDecoder decode(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
        QString text = decode(*task);
        const QString on = QStringLiteral("<Enabled>true</Enabled>");
        const qsizetype at = text.indexOf(on, text.indexOf(u'<' + block + u'>'));
        QVERIFY(text.contains(u'<' + block + u'>') && at > 0);
        text.replace(at, on.size(), QStringLiteral("<Enabled>false</Enabled>"));
        QStringEncoder encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        task = encode(text);
    }
};

const QString kProgram = QStringLiteral("C:\\Program Files\\Torvel & Co <x64>\\TorvelVPN.exe");
const QString kUser = QStringLiteral("PC-7\\alice");

} // namespace

class TstAutostart : public QObject {
    Q_OBJECT

private slots:
    void configHome_data()
    {
        QTest::addColumn<QByteArray>("value");  // "unset": not in the environment
        QTest::addColumn<QString>("expected");
        const QString fallback = QDir::homePath() + QStringLiteral("/.config");
        QTest::newRow("unset") << QByteArray("unset") << fallback;
        QTest::newRow("empty") << QByteArray("") << fallback;
        QTest::newRow("relative") << QByteArray("settings/xdg") << fallback;
        QTest::newRow("absolute") << QByteArray("/tmp/xdg-home") << QStringLiteral("/tmp/xdg-home");
    }

    void configHome()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        if (value == "unset")
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", value);
        QCOMPARE(XdgAutostart::configHomeFromEnvironment(), expected);
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", before);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // Written and removed for real; the entry starts this very program (whatever its path holds)
    // with the log-in start's argument.
    void xdgEntryWrittenAndRemoved_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << "/usr/lib/torvelvpn/TorvelVPN";
        QTest::newRow("blanks and CJK") << "/home/李 雷/my apps/TorvelVPN";
        QTest::newRow("characters the format escapes") << "/opt/a\"b$c`d\\e%f/TorvelVPN";
    }

    void xdgEntryWrittenAndRemoved()
    {
        QFETCH(QString, program);
        QTemporaryDir config;
        XdgAutostart autostart(config.path(), program);
        const QString entry = config.path() + QStringLiteral("/autostart/TorvelVPN.desktop");
        QCOMPARE(autostart.entryPath(), entry);
        QVERIFY(!await(autostart.enabled()));

        QVERIFY(await(autostart.setEnabled(true)));
        QVERIFY(QFile::exists(entry));
        QVERIFY(await(autostart.enabled()));
        const QByteArray text = readAll(entry);
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        QCOMPARE(test::desktopEntryExec(text), (QStringList{program, QStringLiteral("--autostart")}));
        QVERIFY(text.contains("\nTryExec=" + program.toUtf8().replace("\\", "\\\\") + '\n'));
        QVERIFY(await(autostart.setEnabled(true)));  // again: still one entry, still on
        QCOMPARE(QDir(config.path() + QStringLiteral("/autostart")).entryList(QDir::Files).size(), 1);

        QVERIFY(await(autostart.setEnabled(false)));
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!await(autostart.enabled()));
        QVERIFY(await(autostart.setEnabled(false)));  // nothing left to remove
    }

    // The switch shows what the desktop has: an entry removed by hand, or switched off in the
    // desktop's startup settings, reads as off.
    void xdgReadsTheDesktopsState_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("on");
        QTest::newRow("as written") << QByteArray() << QByteArray() << true;
        QTest::newRow("removed by hand") << QByteArray("*") << QByteArray() << false;
        QTest::newRow("GNOME switched it off") << QByteArray("X-GNOME-Autostart-enabled=true")
                                               << QByteArray("X-GNOME-Autostart-enabled=false") << false;
        QTest::newRow("KDE switched it off") << QByteArray("Terminal=false") << QByteArray("Terminal=false\nHidden=true") << false;
        QTest::newRow("hidden only in another group") << QByteArray("Terminal=false")
                                                      << QByteArray("Terminal=false\n[Desktop Action x]\nHidden=true") << true;
    }

    void xdgReadsTheDesktopsState()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, on);
        QTemporaryDir config;
        XdgAutostart autostart(config.path(), QStringLiteral("/usr/bin/TorvelVPN"));
        QVERIFY(await(autostart.setEnabled(true)));
        if (from == "*") {
            QVERIFY(QFile::remove(autostart.entryPath()));
        } else if (!from.isEmpty()) {
            QByteArray text = readAll(autostart.entryPath());
            QVERIFY(text.contains(from));
            QVERIFY(writeAll(autostart.entryPath(), text.replace(from, to)));
        }
        QCOMPARE(await(autostart.enabled()), on);
    }

    void xdgWriteFailureReadsOff()
    {
        QTemporaryDir config;
        QVERIFY(writeAll(config.filePath(QStringLiteral("autostart")), "a file where the folder belongs"));
        XdgAutostart autostart(config.path(), QStringLiteral("/usr/bin/TorvelVPN"));
        QVERIFY(!await(autostart.setEnabled(true)));
        QVERIFY(!await(autostart.enabled()));
    }

    // The logon task: created from a definition file that is gone afterwards, read back, switched
    // off in Task Scheduler (task or trigger), and deleted.
    void logonTaskRoundTrip()
    {
        TaskScheduler scheduler;
        QTemporaryDir temp;
        LogonTaskAutostart autostart(scheduler.runner, kProgram, kUser, temp.path());
        QCOMPARE(autostart.taskName(), QStringLiteral("TorvelVPN 开机自动启动 (alice)"));
        QVERIFY(!await(autostart.enabled()));

        QVERIFY(await(autostart.setEnabled(true)));
        const ProcessCall create = scheduler.runner.calls().at(1);
        QCOMPARE(create.arguments.mid(0, 3), (QStringList{"/Create", "/TN", autostart.taskName()}));
        QCOMPARE(create.arguments.mid(3, 1), QStringList{"/XML"});
        QCOMPARE(create.arguments.last(), QStringLiteral("/F"));
        QVERIFY(scheduler.createdFrom.startsWith(temp.path()));
        QVERIFY(!QFile::exists(scheduler.createdFrom));
        QVERIFY(await(autostart.enabled()));

        scheduler.disable(QStringLiteral("LogonTrigger"));
        QVERIFY(!await(autostart.enabled()));
        QVERIFY(await(autostart.setEnabled(true)));  // switched on again: the task is replaced
        QVERIFY(await(autostart.enabled()));
        scheduler.disable(QStringLiteral("Settings"));
        QVERIFY(!await(autostart.enabled()));

        QVERIFY(await(autostart.setEnabled(false)));
        QVERIFY(!scheduler.task);
        QVERIFY(!await(autostart.enabled()));
        QVERIFY(await(autostart.setEnabled(false)));  // no task: nothing to delete, still off
        for (const ProcessCall &call : scheduler.runner.calls())
            QCOMPARE(call.timeout, LogonTaskAutostart::kTimeout);
    }

    // What the task runs and how: this program with the log-in start's argument, for this user,
    // with the user's highest rights (the program asks for administrator rights), on battery
    // too, without a time limit, at normal priority.
    void logonTaskDefinition()
    {
        const QHash<QString, QString> values = definitionValues(LogonTaskAutostart::taskDefinition(kProgram, kUser));
        QVERIFY2(!values.contains(QStringLiteral("error")), qPrintable(values.value(QStringLiteral("error"))));
        const QList<QPair<QString, QString>> expected{
            {"Task@namespace", "http://schemas.microsoft.com/windows/2004/02/mit/task"},
            {"Exec/Command", kProgram},
            {"Exec/Arguments", "--autostart"},
            {"LogonTrigger/UserId", kUser},
            {"LogonTrigger/Enabled", "true"},
            {"Principal/UserId", kUser},
            {"Principal/LogonType", "InteractiveToken"},
            {"Principal/RunLevel", "HighestAvailable"},
            {"Settings/Enabled", "true"},
            {"Settings/DisallowStartIfOnBatteries", "false"},
            {"Settings/StopIfGoingOnBatteries", "false"},
            {"Settings/ExecutionTimeLimit", "PT0S"},
            {"Settings/MultipleInstancesPolicy", "IgnoreNew"},
            {"Settings/Priority", "5"},
        };
        for (const auto &[key, value] : expected)
            QVERIFY2(values.value(key) == value, qPrintable(key + QStringLiteral(": ") + values.value(key)));
    }

    // schtasks may print the definition in the console's code page rather than UTF-16.
    void queryOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("on");
        const QByteArray eightBit = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Task version=\"1.2\">\r\n"
                                    "<Triggers><LogonTrigger><Enabled>true</Enabled></LogonTrigger></Triggers>\r\n"
                                    "<Settings><Enabled>true</Enabled></Settings></Task>\r\n";
        QTest::newRow("UTF-16") << LogonTaskAutostart::taskDefinition(kProgram, kUser) << true;
        QTest::newRow("8-bit") << eightBit << true;
        QTest::newRow("8-bit, disabled") << QByteArray(eightBit).replace("<Settings><Enabled>true", "<Settings><Enabled>false")
                                         << false;
        QTest::newRow("no task") << QByteArray("ERROR: The system cannot find the file specified.") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void queryOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(bool, on);
        QCOMPARE(LogonTaskAutostart::definitionEnabled(output), on);
    }

    void logonTaskFailures()
    {
        QTemporaryDir temp;
        {
            // Without a user name there is no task to make; nothing is run.
            TaskScheduler scheduler;
            LogonTaskAutostart autostart(scheduler.runner, kProgram, QStringLiteral("PC-7\\"), temp.path());
            QVERIFY(!await(autostart.setEnabled(true)));
            QVERIFY(scheduler.runner.calls().isEmpty());
        }
        {
            TaskScheduler scheduler;
            scheduler.canStart = false;
            LogonTaskAutostart autostart(scheduler.runner, kProgram, kUser, temp.path());
            QVERIFY(!await(autostart.setEnabled(true)));
            QVERIFY(!await(autostart.enabled()));
        }
        {
            // A delete that fails while the task is still there is a failure; the task stays on.
            TaskScheduler scheduler;
            LogonTaskAutostart autostart(scheduler.runner, kProgram, kUser, temp.path());
            QVERIFY(await(autostart.setEnabled(true)));
            scheduler.deleteFails = true;
            QVERIFY(!await(autostart.setEnabled(false)));
            QVERIFY(await(autostart.enabled()));
        }
        QVERIFY(QDir(temp.path()).isEmpty());
    }
};

TORVEL_TEST_GUILESS_MAIN(TstAutostart)
#include "tst_autostart.moc"
