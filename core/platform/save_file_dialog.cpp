#include "core/platform/save_file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

#include <QCoroSignal>

namespace torvel {

QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString suggestedPath, QString filter)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        co_return std::nullopt;
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title, suggestedPath, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> chosen;
    if (dialog) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().first();
        dialog->deleteLater();
    }
    co_return chosen;
}

} // namespace torvel
