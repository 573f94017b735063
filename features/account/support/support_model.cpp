#include "features/account/support/support_model.h"

#include "core/net/api_client.h"
#include "core/net/error_wording.h"
#include "features/account/account_rows.h"
#include "features/plans/commerce_format.h"

namespace torvel {

std::optional<TicketDraft> ticketDraftFrom(const QString &subject, const QString &body)
{
    const QString trimmed = subject.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return TicketDraft{trimmed, body.trimmed()};
}

QCoro::Task<std::optional<TicketDraft>> showTorvelTicketForm(QObject *context)
{
    const QVariant answer = co_await TorvelDialogs::instance()->open(context, QStringLiteral("TorvelTicketForm"), {});
    const QVariantMap map = answer.toMap();
    if (!answer.isValid() || map.isEmpty())
        co_return std::nullopt;
    // The form only answers with a non-empty subject; check again rather than trust the view.
    co_return ticketDraftFrom(map.value(QStringLiteral("subject")).toString(), map.value(QStringLiteral("body")).toString());
}

QVariant TicketFormRules::answer(const QString &subject, const QString &body) const
{
    const auto draft = ticketDraftFrom(subject, body);
    if (!draft)
        return {};
    return QVariantMap{{QStringLiteral("subject"), draft->subject}, {QStringLiteral("body"), draft->body}};
}

SupportModel::SupportModel(QObject *parent) : AccountListModel(parent)
{
    _form = [this]() { return showTorvelTicketForm(_context ? _context.data() : this); };
    _confirm = [this](ConfirmOptions options) { return showTorvelConfirm(_context ? _context.data() : this, std::move(options)); };
}

TicketRow SupportModel::ticketRow(const Json &ticket)
{
    QString id;
    if (ticket.is_object() && ticket.contains("id"))
        id = commerce::textForm(ticket["id"]);
    QString category = QStringLiteral("other");
    if (ticket.is_object() && ticket.contains("category") && !ticket["category"].is_null())
        category = commerce::textForm(ticket["category"]);
    return {
        .subject = commerce::textOf(ticket, "subject"),
        .status = account::ticketStatus(account::statusOf(ticket)),
        .meta = QStringLiteral("#") + id + QStringLiteral(" · ") + category,
        .submitted = QStringLiteral("提交 ") + account::dateTimeText(account::optTextOf(ticket, "created_at")),
    };
}

QCoro::Task<std::vector<Json>> SupportModel::fetch(ApiClient *api)
{
    co_return co_await api->myTickets();
}

void SupportModel::newTicket(QObject *context)
{
    _context = context;
    _newTicket();
}

QCoro::Task<void> SupportModel::_newTicket()
{
    QPointer<SupportModel> self(this);
    const std::optional<TicketDraft> draft = co_await _form();
    if (!self || !draft)
        co_return;
    std::exception_ptr failure;
    try {
        ApiClient *client = api();
        if (!client)
            throw std::logic_error("Bad state: no session");
        co_await client->createTicket(draft->subject, draft->body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The service's own sentence for its refusals; the failure's text for anything else.
        ConfirmOptions options = ConfirmOptions::notice(QStringLiteral("提交失败"), torvel::errorText(failure),
                                                        QStringLiteral("error_outline"), true);
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            options.message = e.message();
        } catch (...) {
        }
        co_await _confirm(options);
        co_return;
    }
    co_await _confirm(ConfirmOptions::notice(QStringLiteral("提交成功"), QStringLiteral("客服会在 24 小时内回复，可在本页查看进度。"),
                                             QStringLiteral("check_circle")));
    if (!self)
        co_return;
    co_await _load();
}

} // namespace torvel
