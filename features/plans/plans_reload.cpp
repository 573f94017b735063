#include "features/plans/plans_reload.h"

#include "core/config/config_repository.h"
#include "services/screen_services.h"

namespace torvel {

PlansReload::PlansReload(QObject *parent) : QObject(parent), _repository(ScreenServices::instance()->config()) {}

void PlansReload::reload()
{
    reloadAsync();
}

QCoro::Task<void> PlansReload::reloadAsync()
{
    if (_busy || !_repository)
        co_return;
    QPointer<PlansReload> self(this);
    // The repository lives as long as the program: awaiting it is safe.
    QPointer<ConfigRepository> repository(_repository);
    _busy = true;
    emit changed();
    co_await repository->refresh();  // never throws: a failure keeps the document it had
    if (!self)
        co_return;
    _busy = false;
    emit changed();
    if (repository && repository->plans().isEmpty())
        emit notice(QStringLiteral("暂时没有可购买的套餐，请稍后再试"));
}

} // namespace torvel
