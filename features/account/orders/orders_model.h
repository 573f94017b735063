#pragma once

#include "features/account/account_list_model.h"
#include "features/account/account_rows.h"

namespace torvel {

// One order as its card shows it.
struct OrderRow {
    Q_GADGET
    QML_VALUE_TYPE(orderRow)
    Q_PROPERTY(QString planName MEMBER planName)
    Q_PROPERTY(torvel::account::StatusChip status MEMBER status)
    Q_PROPERTY(QString amount MEMBER amount)
    Q_PROPERTY(QString channel MEMBER channel)
    Q_PROPERTY(QString orderNo MEMBER orderNo)
    Q_PROPERTY(QString created MEMBER created)

public:
    QString planName;
    account::StatusChip status;
    QString amount;
    QString channel;
    QString orderNo;
    QString created;
};

// The orders screen: the account's orders in the service's order, each as a card.
class OrdersModel : public torvel::AccountListModel {  // qualified: the QML type registrar matches base classes by full name
    Q_OBJECT
    QML_ELEMENT

public:
    using AccountListModel::AccountListModel;

    static OrderRow orderRow(const Json &order);

protected:
    QCoro::Task<std::vector<Json>> fetch(ApiClient *api) override;
    QVariant row(const Json &item) const override { return QVariant::fromValue(orderRow(item)); }
};

} // namespace torvel
