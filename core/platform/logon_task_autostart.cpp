#include "core/platform/logon_task_autostart.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

#include <utility>

namespace torvel {

namespace {

const QString kSchtasks = QStringLiteral("schtasks");

// The task's settings where Task Scheduler's defaults do not suit a program that stays up for days:
// it starts and keeps running on battery, is never stopped for running long, and runs at normal
// priority (the default, 7, is below normal).
constexpr std::pair<const char *, const char *> kTaskSettings[] = {
    {"MultipleInstancesPolicy", "IgnoreNew"},
    {"DisallowStartIfOnBatteries", "false"},
    {"StopIfGoingOnBatteries", "false"},
    {"AllowHardTerminate", "false"},
    {"StartWhenAvailable", "false"},
    {"RunOnlyIfNetworkAvailable", "false"},
    {"AllowStartOnDemand", "true"},
    {"Enabled", "true"},
    {"Hidden", "false"},
    {"RunOnlyIfIdle", "false"},
    {"ExecutionTimeLimit", "PT0S"},
    {"Priority", "5"},
};

// Text of schtasks' output: UTF-16 when it says so with a byte order mark, otherwise 8-bit (only
// the element names, plain ASCII, are read from it).
QString outputText(const QByteArray &output)
{
    if (output.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(output.constData() + 2), (output.size() - 2) / 2);
    return QString::fromLocal8Bit(output);
}

// Whether the element `block` holds <Enabled>false</Enabled> directly or in a child.
bool blockDisabled(const QString &text, const QString &block)
{
    const QRegularExpression pattern(QStringLiteral("<%1[\\s>].*?</%1>").arg(block),
                                     QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch()
           && match.captured().contains(QRegularExpression(QStringLiteral("<Enabled>\\s*false\\s*</Enabled>")));
}

void writeElement(QXmlStreamWriter &xml, const char *name, const QString &value)
{
    xml.writeTextElement(QString::fromLatin1(name), value);
}

} // namespace

LogonTaskAutostart::LogonTaskAutostart(ProcessRunner &runner, QString program, QString user, QString tempDir)
    : _runner(runner), _program(std::move(program)), _user(std::move(user)), _tempDir(std::move(tempDir))
{
}

QString LogonTaskAutostart::taskName() const
{
    // A task name takes no backslash: the domain part stays out.
    const QString name = _user.section(u'\\', -1);
    return QStringLiteral("TorvelVPN 开机自动启动 (%1)").arg(name);
}

QByteArray LogonTaskAutostart::taskDefinition(const QString &program, const QString &user)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartElement(QStringLiteral("Task"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeDefaultNamespace(QStringLiteral("http://schemas.microsoft.com/windows/2004/02/mit/task"));
    xml.writeStartElement(QStringLiteral("RegistrationInfo"));
    writeElement(xml, "Description", QStringLiteral("登录后在托盘中启动 TorvelVPN"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Triggers"));
    xml.writeStartElement(QStringLiteral("LogonTrigger"));
    writeElement(xml, "Enabled", QStringLiteral("true"));
    writeElement(xml, "UserId", user);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Principals"));
    xml.writeStartElement(QStringLiteral("Principal"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("Author"));
    writeElement(xml, "UserId", user);
    writeElement(xml, "LogonType", QStringLiteral("InteractiveToken"));
    writeElement(xml, "RunLevel", QStringLiteral("HighestAvailable"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Settings"));
    for (const auto &[name, value] : kTaskSettings)
        writeElement(xml, name, QString::fromLatin1(value));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Actions"));
    xml.writeAttribute(QStringLiteral("Context"), QStringLiteral("Author"));
    xml.writeStartElement(QStringLiteral("Exec"));
    writeElement(xml, "Command", program);
    writeElement(xml, "Arguments", autostartArgument());
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return utf16.encode(text);
}

bool LogonTaskAutostart::definitionEnabled(const QByteArray &queryOutput)
{
    const QString text = outputText(queryOutput);
    return text.contains(QStringLiteral("<Task")) && !blockDisabled(text, QStringLiteral("Settings"))
           && !blockDisabled(text, QStringLiteral("LogonTrigger"));
}

QCoro::Task<ProcessResult> LogonTaskAutostart::query()
{
    return _runner.run(kSchtasks, {QStringLiteral("/Query"), QStringLiteral("/TN"), taskName(), QStringLiteral("/XML")},
                       kTimeout);
}

QCoro::Task<bool> LogonTaskAutostart::enabled()
{
    const ProcessResult r = co_await query();
    co_return r.succeeded() && definitionEnabled(r.stdOut);
}

QCoro::Task<bool> LogonTaskAutostart::setEnabled(bool on)
{
    if (on)
        co_return co_await create();
    co_return co_await remove();
}

QCoro::Task<bool> LogonTaskAutostart::create()
{
    if (_user.section(u'\\', -1).isEmpty())
        co_return false;
    QTemporaryFile definition(_tempDir + QStringLiteral("/TorvelVPN-task-XXXXXX.xml"));
    const QByteArray bytes = taskDefinition(_program, _user);
    if (!definition.open() || definition.write(bytes) != bytes.size() || !definition.flush())
        co_return false;
    definition.close();  // the file stays until `definition` goes
    // The list is built before the await: GCC 12 cannot keep a braced list inside one.
    const QStringList arguments{QStringLiteral("/Create"), QStringLiteral("/TN"), taskName(), QStringLiteral("/XML"),
                                definition.fileName(), QStringLiteral("/F")};
    const ProcessResult r = co_await _runner.run(kSchtasks, arguments, kTimeout);
    co_return r.succeeded();
}

QCoro::Task<bool> LogonTaskAutostart::remove()
{
    const QStringList arguments{QStringLiteral("/Delete"), QStringLiteral("/TN"), taskName(), QStringLiteral("/F")};
    const ProcessResult r = co_await _runner.run(kSchtasks, arguments, kTimeout);
    if (r.succeeded())
        co_return true;
    // A task that was never there is gone as well.
    const ProcessResult left = co_await query();
    co_return !left.succeeded();
}

} // namespace torvel
