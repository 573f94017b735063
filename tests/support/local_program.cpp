#include "support/local_program.h"

#include "support/devcore_fixture.h"

#include <QDir>

namespace torvel::test {

LocalProgram::LocalProgram(QString folder)
    : _folder(std::move(folder))
{
}

LocalProgram::~LocalProgram() { stop(); }

bool LocalProgram::start(const Options &options)
{
    _controllerSecret = options.controllerSecret;
    DevserviceProcess::Options serviceOptions;
    serviceOptions.seedDemo = true;
    serviceOptions.faults = options.faults;
    serviceOptions.nodesFile = options.nodesFile;
    _service = std::make_unique<DevserviceProcess>(serviceOptions);
    if (!_service->start())
        return false;
    _core = installDevcoreWithRuleSets(coreDir());
    return !_core.isEmpty();
}

void LocalProgram::stop()
{
    if (_service)
        _service->stop();
}

QString LocalProgram::log() const
{
    if (!_service)
        return QStringLiteral("the service was not started");
    return _core.isEmpty() ? QStringLiteral("no core installed in %1\n%2").arg(coreDir(), _service->log()) : _service->log();
}

QString LocalProgram::coreDir() const { return QDir(_folder).filePath(QStringLiteral("core")); }

QString LocalProgram::dataDir(const QString &run) const
{
    return QDir(_folder).filePath(run + QStringLiteral("/data"));
}

QString LocalProgram::tempDir(const QString &run) const
{
    return QDir(_folder).filePath(run + QStringLiteral("/tmp"));
}

QProcessEnvironment LocalProgram::environment(const QString &run) const
{
    if (!_service || !QDir().mkpath(dataDir(run)) || !QDir().mkpath(tempDir(run)))
        return {};
    const QString base = _service->baseUrl().toString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORVEL_API_BASE_URL"), base);
    env.insert(QStringLiteral("TORVEL_EGRESS_URLS"), base + QStringLiteral("/generate_204"));
    env.insert(QStringLiteral("TORVEL_EXIT_IP_URLS"), base + QStringLiteral("/ip"));
    env.insert(QStringLiteral("TORVEL_DATA_DIR"), dataDir(run));
    env.insert(QStringLiteral("TORVEL_CORE_DIR"), coreDir());
    env.insert(QStringLiteral("TMPDIR"), tempDir(run));
    // "开机自动启动" writes its entry here, not into the user's own settings.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(_folder).filePath(run + QStringLiteral("/config")));
    if (!_controllerSecret.isEmpty()) {
        env.insert(QStringLiteral("TORVEL_CONTROLLER_ADDRESS"), QStringLiteral("127.0.0.1:19090"));
        env.insert(QStringLiteral("TORVEL_CONTROLLER_SECRET"), QString::fromLatin1(_controllerSecret));
    }
    return env;
}

} // namespace torvel::test
