// "用户协议" / "隐私政策": offered only for an http or https address of the configuration
// document, opened through the external-link opener, and following a new document.
#include "controls/external_link.h"
#include "core/config/config_repository.h"
#include "features/account/legal_links.h"

#include "support/coro_wait.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using torvel::test::await;

// Each repository is filled through the cache on disk, so the links are tested against a document
// that has gone through the real loading path and no server is needed.
class TstLegalLinks : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Raised on each call of repositoryWith(). It serves as the folder suffix and as the
    // document's version, so no two documents of this run share either.
    int _version = 0;

    // A repository whose cached document has these texts.
    std::unique_ptr<ConfigRepository> repositoryWith(const QString &termsUrl, const QString &privacyUrl)
    {
        const QString folder = _dir.filePath(QStringLiteral("config%1").arg(++_version));
        nlohmann::ordered_json texts = nlohmann::ordered_json::object();
        // A null string leaves the key out, while an empty but non-null one is written as "". This
        // is what separates the "none" row from the "empty texts" row in the data below.
        if (!termsUrl.isNull())
            texts["terms_url"] = termsUrl.toStdString();
        if (!privacyUrl.isNull())
            texts["privacy_url"] = privacyUrl.toStdString();
        const nlohmann::ordered_json document{{"version", _version}, {"sections", {{"texts", texts}}}};
        // The document must be on disk before the repository below starts, because that one opens
        // the same folder through a cache object of its own.
        ConfigCache(folder).save(_version, QStringLiteral("\"e\""), QString::fromStdString(document.dump()));
        auto repository = std::make_unique<ConfigRepository>(nullptr, ConfigCache(folder));
        // Loading is a coroutine. Without waiting for it the caller could read the links before
        // the document is there.
        await(repository->bootstrap());
        return repository;
    }

private slots:
    void offeredOnlyForWebAddresses_data()
    {
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("privacy");
        QTest::addColumn<bool>("hasTerms");
        QTest::addColumn<bool>("hasPrivacy");
        QTest::newRow("both") << QStringLiteral("https://torvel.example/terms") << QStringLiteral("http://127.0.0.1:8787/legal/privacy") << true << true;
        QTest::newRow("none") << QString() << QString() << false << false;
        QTest::newRow("empty texts") << QStringLiteral("") << QStringLiteral("  ") << false << false;
        QTest::newRow("only terms") << QStringLiteral("https://torvel.example/terms") << QString() << true << false;
        QTest::newRow("local file refused") << QStringLiteral("file:///C:/Windows/System32/calc.exe") << QStringLiteral("javascript:alert(1)") << false << false;
        // Each address is judged on its own: the terms lack a scheme and are refused, the privacy
        // page is still offered.
        QTest::newRow("no scheme") << QStringLiteral("torvel.example/terms") << QStringLiteral("https://torvel.example/privacy") << false << true;
    }
    void offeredOnlyForWebAddresses()
    {
        QFETCH(QString, terms);
        QFETCH(QString, privacy);
        QFETCH(bool, hasTerms);
        QFETCH(bool, hasPrivacy);
        auto repository = repositoryWith(terms, privacy);
        LegalLinks links;
        links.setRepository(repository.get());
        QCOMPARE(links.hasTerms(), hasTerms);
        QCOMPARE(links.hasPrivacy(), hasPrivacy);
        QCOMPARE(links.hasAny(), hasTerms || hasPrivacy);

        QStringList opened;
        // The opener is global and this one refers to a local list, so it has to be taken out
        // again before the function returns.
        setExternalLinkOpener([&opened](const QString &url) { opened << url; });
        // Both are called whether or not a link is offered. For a refused address the call must
        // open nothing, not merely be hidden in the interface.
        links.openTerms();
        links.openPrivacy();
        setExternalLinkOpener({});
        QStringList expected;
        if (hasTerms)
            expected << terms;
        if (hasPrivacy)
            expected << privacy;
        // Compares the list as a whole, so an extra, missing or altered address fails, as does the
        // wrong order.
        QCOMPARE(opened, expected);
    }

    // The built-in document names no pages; the links follow the repository they are given.
    void followsTheRepository()
    {
        // Nothing is ever saved in this folder, so the repository falls back to its built-in
        // document.
        auto builtin = std::make_unique<ConfigRepository>(nullptr, ConfigCache(_dir.filePath(QStringLiteral("empty"))));
        await(builtin->bootstrap());
        LegalLinks links;
        links.setRepository(builtin.get());
        QVERIFY(!links.hasAny());
        auto served = repositoryWith(QStringLiteral("https://torvel.example/terms"), QString());
        // Attached after the first setRepository(), so the single signal counted is the one for
        // the change of repository.
        QSignalSpy changed(&links, &LegalLinks::changed);
        links.setRepository(served.get());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(links.termsUrl(), QStringLiteral("https://torvel.example/terms"));
    }
};

TORVEL_TEST_GUILESS_MAIN(TstLegalLinks)
#include "tst_legal_links.moc"
