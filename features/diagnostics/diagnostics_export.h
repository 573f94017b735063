#pragma once

#include "core/platform/save_file_dialog.h"
#include "features/diagnostics/diagnostic_archive.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace torvel {

class ConfigRepository;
class ProcessRunner;
class TunnelController;

// "导出诊断日志": asks where to save (Downloads or the desktop, "TorvelVPN-诊断-<time>.zip"), then
// writes one zip archive with the program, engine and tray logs, the last core document (masked),
// the last connect's step log and a summary, and tells the user how it went through notice().
class DiagnosticsExport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit DiagnosticsExport(QObject *parent = nullptr);

    // Where the facts come from: the program's services unless set otherwise (tests).
    void setTunnel(TunnelController *tunnel) { _tunnel = tunnel; }
    void setRepository(ConfigRepository *repository) { _repository = repository; }
    void setProcessRunner(ProcessRunner *runner) { _runner = runner; }
    void setFileChooser(SaveFileChooser chooser) { _chooser = std::move(chooser); }

    bool busy() const { return _busy; }

    // "TorvelVPN-诊断-20261218-091502.zip" for that local time (no colons: Windows forbids them).
    static QString defaultFileName(const QDateTime &localTime);
    // The user's Downloads folder, else the desktop, else the home folder.
    static QString defaultFolder();

    // The save dialog, then the export.
    Q_INVOKABLE void start();
    // Writes the archive to `path` (".zip" added when missing); answers whether it was written.
    QCoro::Task<bool> exportTo(QString path);
    // What the archive holds at this moment.
    QCoro::Task<DiagnosticSources> gather();

signals:
    void changed();
    // "诊断日志已导出：<file name>" or "导出失败：<reason>".
    void notice(const QString &text);

private:
    QCoro::Task<void> _run();
    void setBusy(bool busy);

    QPointer<TunnelController> _tunnel;
    QPointer<ConfigRepository> _repository;
    ProcessRunner *_runner;
    SaveFileChooser _chooser;
    bool _busy = false;
};

} // namespace torvel
