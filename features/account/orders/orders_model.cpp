#include "features/account/orders/orders_model.h"

#include "core/net/api_client.h"
#include "features/account/account_rows.h"
#include "features/plans/commerce_format.h"

namespace torvel {

QVariantMap OrdersModel::orderRow(const Json &order)
{
    return {
        {QStringLiteral("planName"), commerce::textOf(order, "plan_name", QStringLiteral("套餐"))},
        {QStringLiteral("status"), account::orderStatus(account::statusOf(order)).toVariantMap()},
        {QStringLiteral("amount"), commerce::money(commerce::intOf(order, "amount_cents", 0))},
        {QStringLiteral("channel"), commerce::textOf(order, "channel")},
        {QStringLiteral("orderNo"), QStringLiteral("订单号 ") + commerce::textOf(order, "order_no")},
        {QStringLiteral("created"), QStringLiteral("下单 ") + account::dateTimeText(account::optTextOf(order, "created_at"))},
    };
}

QCoro::Task<std::vector<Json>> OrdersModel::fetch(ApiClient *api)
{
    co_return co_await api->myOrders();
}

} // namespace torvel
