#include "features/account/orders/orders_model.h"

#include "core/net/api_client.h"
#include "features/account/account_rows.h"
#include "features/plans/commerce_format.h"

namespace torvel {

OrderRow OrdersModel::orderRow(const Json &order)
{
    return {
        .planName = commerce::textOf(order, "plan_name", QStringLiteral("套餐")),
        .status = account::orderStatus(account::statusOf(order)),
        .amount = commerce::money(commerce::intOf(order, "amount_cents", 0)),
        .channel = commerce::textOf(order, "channel"),
        .orderNo = QStringLiteral("订单号 ") + commerce::textOf(order, "order_no"),
        .created = QStringLiteral("下单 ") + account::dateTimeText(account::optTextOf(order, "created_at")),
    };
}

QCoro::Task<std::vector<Json>> OrdersModel::fetch(ApiClient *api)
{
    co_return co_await api->myOrders();
}

} // namespace torvel
