#include "support/devservice_cashier.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <utility>

namespace torvel::test {

bool payOnCashierPage(const QString &payUrl, QString *failure)
{
    QNetworkAccessManager browser;
    auto fetch = [](QNetworkReply *reply) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return std::pair{status, QString::fromUtf8(body)};
    };
    const auto [pageStatus, page] = fetch(browser.get(QNetworkRequest(QUrl(payUrl))));
    if (pageStatus != 200 || !page.contains(QStringLiteral("确认支付"))) {
        *failure = QStringLiteral("cashier page %1: %2").arg(pageStatus).arg(page.left(200));
        return false;
    }
    static const QRegularExpression form(QStringLiteral("<form method=\"post\" action=\"([^\"]+)\"><button class=\"pay\""));
    const auto match = form.match(page);
    if (!match.hasMatch()) {
        *failure = QStringLiteral("no payment form");
        return false;
    }
    QNetworkRequest submit(QUrl(payUrl).resolved(QUrl(match.captured(1))));
    submit.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const auto [paidStatus, paid] = fetch(browser.post(submit, QByteArray()));
    if (paidStatus != 200 || !paid.contains(QStringLiteral("支付成功"))) {
        *failure = QStringLiteral("payment %1: %2").arg(paidStatus).arg(paid.left(200));
        return false;
    }
    return true;
}

} // namespace torvel::test
