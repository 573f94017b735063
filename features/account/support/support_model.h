#pragma once

#include "controls/torvel_dialogs.h"
#include "features/account/account_list_model.h"
#include "features/account/account_rows.h"

#include <QString>

#include <functional>
#include <optional>

namespace torvel {

// What the ticket form answers: the trimmed subject (never empty) and the trimmed body.
struct TicketDraft {
    QString subject;
    QString body;
    bool operator==(const TicketDraft &) const = default;
};

// The form's rule: a draft from what was typed, or none while the trimmed subject is empty.
std::optional<TicketDraft> ticketDraftFrom(const QString &subject, const QString &body);

// The new-ticket form over the window of `context`: the draft, or none when it was cancelled.
QCoro::Task<std::optional<TicketDraft>> showTorvelTicketForm(QObject *context);

// The form's buttons ask this for their answer (QML: `TicketFormRules.answer(subject, body)`).
class TicketFormRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {subject, body} trimmed, or undefined while the trimmed subject is empty.
    Q_INVOKABLE QVariant answer(const QString &subject, const QString &body) const;
};

// One ticket as its card shows it.
struct TicketRow {
    Q_GADGET
    QML_VALUE_TYPE(ticketRow)
    Q_PROPERTY(QString subject MEMBER subject)
    Q_PROPERTY(torvel::account::StatusChip status MEMBER status)
    Q_PROPERTY(QString meta MEMBER meta)
    Q_PROPERTY(QString submitted MEMBER submitted)

public:
    QString subject;
    account::StatusChip status;
    // "#" id " · " category
    QString meta;
    QString submitted;
};

// The support screen: the account's tickets and the new-ticket flow.
class SupportModel : public torvel::AccountListModel {  // qualified: the QML type registrar matches base classes by full name
    Q_OBJECT
    QML_ELEMENT

public:
    using FormHook = std::function<QCoro::Task<std::optional<TicketDraft>>()>;
    using ConfirmHook = std::function<QCoro::Task<std::optional<bool>>(ConfirmOptions)>;

    explicit SupportModel(QObject *parent = nullptr);

    // Replace the dialogs (tests).
    void setFormHook(FormHook hook) { _form = std::move(hook); }
    void setConfirmHook(ConfirmHook hook) { _confirm = std::move(hook); }

    static TicketRow ticketRow(const Json &ticket);

    // Starts _newTicket; dialogs open over `context`.
    Q_INVOKABLE void newTicket(QObject *context);
    QCoro::Task<void> _newTicket();

protected:
    QCoro::Task<std::vector<Json>> fetch(ApiClient *api) override;
    QVariant row(const Json &item) const override { return QVariant::fromValue(ticketRow(item)); }

private:
    FormHook _form;
    ConfirmHook _confirm;
    QPointer<QObject> _context;
};

} // namespace torvel
