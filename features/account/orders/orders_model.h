#pragma once

#include "features/account/account_list_model.h"

namespace torvel {

// The orders screen: the account's orders in the service's order, each as a card.
class OrdersModel : public torvel::AccountListModel {  // qualified: the QML type registrar matches base classes by full name
    Q_OBJECT
    QML_ELEMENT

public:
    using AccountListModel::AccountListModel;

    // {planName, status: {text, background, foreground}, amount, channel, orderNo, created}
    static QVariantMap orderRow(const Json &order);

protected:
    QCoro::Task<std::vector<Json>> fetch(ApiClient *api) override;
    QVariantMap row(const Json &item) const override { return orderRow(item); }
};

} // namespace torvel
