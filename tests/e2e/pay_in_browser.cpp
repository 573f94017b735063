// Stands in for the user's browser in the journey test: installed as `xdg-open`, it is started by
// the client's URL launcher with the cashier address, loads the page, and submits the form of
// the "确认支付" button like a person clicking it. Only loopback addresses are followed.
//
// Each visit appends one line to the file named by TORVEL_E2E_BROWSER_LOG:
//   "<address> -> <status of the form answer> <title of the answer page>"
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

struct Page {
    int status = 0;
    QString html;
};

bool isLoopback(const QUrl &url)
{
    const QHostAddress address(url.host());
    return (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !address.isNull() && address.isLoopback();
}

Page fetch(QNetworkAccessManager &http, const QUrl &url, bool post)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Mozilla/5.0 (X11; Linux x86_64) TorvelE2E"));
    QNetworkReply *reply = nullptr;
    if (post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        reply = http.post(request, QByteArray());
    } else {
        reply = http.get(request);
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Page page{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll())};
    reply->deleteLater();
    return page;
}

// The action of the form whose submit button reads `label`.
QString formActionFor(const QString &html, const QString &label)
{
    static const QRegularExpression form(QStringLiteral(R"re(<form\b[^>]*\baction="([^"]*)"[^>]*>(.*?)</form>)re"),
                                         QRegularExpression::DotMatchesEverythingOption
                                             | QRegularExpression::CaseInsensitiveOption);
    for (auto it = form.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2).contains(QStringLiteral(">") + label + QStringLiteral("<")))
            return m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    return {};
}

QString titleOf(const QString &html)
{
    static const QRegularExpression title(QStringLiteral(R"re(<title>(.*?)</title>)re"),
                                          QRegularExpression::DotMatchesEverythingOption);
    return title.match(html).captured(1).trimmed();
}

void record(const QString &line)
{
    const QString path = qEnvironmentVariable("TORVEL_E2E_BROWSER_LOG");
    if (path.isEmpty())
        return;
    QFile log(path);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(line.toUtf8() + '\n');
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: xdg-open URL\n", stderr);
        return 2;
    }
    const QUrl address(QString::fromLocal8Bit(argv[1]));
    if (!isLoopback(address)) {
        record(address.toString() + QStringLiteral(" -> refused (not a loopback address)"));
        return 3;
    }
    QNetworkAccessManager http;
    const Page cashier = fetch(http, address, false);
    const QString action = formActionFor(cashier.html, QStringLiteral("确认支付"));
    if (cashier.status != 200 || action.isEmpty()) {
        record(address.toString() + QStringLiteral(" -> no payment form (HTTP %1)").arg(cashier.status));
        return 4;
    }
    const QUrl target = address.resolved(QUrl(action));
    if (!isLoopback(target))
        return 3;
    const Page answer = fetch(http, target, true);
    record(address.toString() + QStringLiteral(" -> %1 %2").arg(answer.status).arg(titleOf(answer.html)));
    // Like a browser, the launcher succeeds once the page is shown, whatever the page says.
    return 0;
}
