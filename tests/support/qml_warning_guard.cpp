#include "support/qml_warning_guard.h"

#include <QtGlobal>

namespace torvel::test {

namespace {
QStringList g_messages;
QStringList g_ignored;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The program's own log lines (torvel.* categories) are not complaints of the QML engine.
    const bool programLog = context.category && qstrncmp(context.category, "torvel.", 7) == 0;
    if (type != QtDebugMsg && type != QtInfoMsg && !programLog) {
        bool ignored = false;
        for (const QString &fragment : g_ignored)
            ignored = ignored || message.contains(fragment);
        if (!ignored)
            g_messages << message;
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

QmlWarningGuard::QmlWarningGuard()
{
    g_messages.clear();
    g_ignored.clear();
    g_previous = qInstallMessageHandler(collect);
}

QmlWarningGuard::~QmlWarningGuard() { qInstallMessageHandler(g_previous); }

QStringList QmlWarningGuard::messages() const { return g_messages; }
void QmlWarningGuard::clear() { g_messages.clear(); }
void QmlWarningGuard::ignore(const QString &fragment) { g_ignored << fragment; }

} // namespace torvel::test
