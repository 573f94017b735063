#pragma once

#include "support/devservice_process.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace torvel::test {

// What the whole program needs around it on this machine: the reference service seeded with the
// demo account, the stand-in core (with its rule sets) in a folder of its own, and every setting
// of the program pointed at them or at a folder of the run. Used by the scenario tests that run
// the whole program in a child process.
class LocalProgram {
public:
    struct Options {
        QString nodesFile{}; // the service's nodes instead of the demo's
        bool faults = false; // the service's fault switches
        // When set, the core's controller listens on a fixed loopback address with this secret
        // (a test that looks for leaked secrets knows it); otherwise the program picks both.
        QByteArray controllerSecret{};
    };

    // Everything lives under `folder`, which must exist.
    explicit LocalProgram(QString folder);
    ~LocalProgram();

    // Starts the service and installs the core; false on failure (see log()).
    bool start(const Options &options);
    void stop();

    DevserviceProcess &service() { return *_service; }
    QString log() const;
    QString coreDir() const;
    // The installed core executable.
    QString corePath() const { return _core; }

    // The settings of one run of the program: data folder <folder>/<run>/data, temporary folder
    // <folder>/<run>/tmp (the single-instance lock and the tray log), every address the local
    // service's (and the controller's, when a secret was given). Empty when the folders cannot be made.
    QProcessEnvironment environment(const QString &run) const;

    QString dataDir(const QString &run) const;
    QString tempDir(const QString &run) const;

private:
    QString _folder;
    QString _core;
    QByteArray _controllerSecret;
    std::unique_ptr<DevserviceProcess> _service;
};

} // namespace torvel::test
