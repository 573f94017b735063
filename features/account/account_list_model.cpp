#include "features/account/account_list_model.h"

#include "core/net/api_client.h"
#include "core/net/error_wording.h"
#include "core/session/session_controller.h"
#include "features/plans/commerce_format.h"
#include "services/screen_services.h"

#include <stdexcept>

namespace torvel {

AccountListModel::AccountListModel(QObject *parent) : QObject(parent)
{
    setSession(ScreenServices::instance()->session());
}

void AccountListModel::setSession(SessionController *session)
{
    if (_session == session)
        return;
    _session = session;
    emit changed();
}

ApiClient *AccountListModel::api() const
{
    return _session ? _session->api() : nullptr;
}

QVariantList AccountListModel::rows() const
{
    QVariantList out;
    for (const Json &item : _items)
        out.append(row(item));
    return out;
}

void AccountListModel::preview(const QVariantList &items)
{
    std::vector<Json> list;
    for (const QVariant &item : items)
        list.push_back(commerce::jsonFromVariant(item));
    _items = prepare(std::move(list));
    _error.reset();
    _loading = false;
    emit changed();
}

void AccountListModel::load()
{
    _load();
}

QCoro::Task<void> AccountListModel::_load()
{
    QPointer<AccountListModel> self(this);
    _loading = true;
    emit changed();
    std::vector<Json> items;
    std::exception_ptr failure;
    try {
        ApiClient *client = api();
        if (!client)
            throw std::logic_error("Bad state: no session");
        items = co_await fetch(client);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _error = userMessage(failure);
    } else {
        _items = prepare(std::move(items));
        _error.reset();
    }
    _loading = false;
    emit changed();
}

} // namespace torvel
