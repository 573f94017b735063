#include "controls/announcement_model.h"

#include "core/storage/app_dirs.h"
#include "core/storage/local_state.h"

namespace torvel {

AnnouncementModel::AnnouncementModel(QObject *parent)
    : QObject(parent)
{
}

void AnnouncementModel::setConfig(const QVariant &config)
{
    _config.set(config, this, [this] { setText(_config.current().announcementText()); });
}

void AnnouncementModel::setText(const QString &text)
{
    // The first text is checked even when empty; later only a different text starts over.
    if (_started && text == _text)
        return;
    _started = true;
    _text = text;
    _checked = false;
    _dismissed = false;
    _check();
}

void AnnouncementModel::_check()
{
    const QString trimmed = shownText();
    _checked = true;
    _dismissed = trimmed.isEmpty()
        || AnnouncementDismiss::isDismissed(trimmed, _dataDir.isEmpty() ? appDataDir() : _dataDir);
    emit changed();
}

void AnnouncementModel::_dismiss()
{
    if (!shown())
        return;
    _dismissed = true;
    emit changed();
    AnnouncementDismiss::dismiss(shownText(), _dataDir.isEmpty() ? appDataDir() : _dataDir);
}

} // namespace torvel
