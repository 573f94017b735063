/*
 * Exercises the on-disk token store and the device id hash against real files in a throwaway
 * folder. The store cases put a file in place, either as raw bytes or through the store, then
 * compare what a store reads back or what is left on disk. They share one path that is set up
 * afresh before each case, so no case depends on another. The hash cases use no files and compare
 * against known or hand-computed values.
 */
#include "core/auth/auth_store.h"
#include "core/auth/device_id.h"
#include "support/test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace torvel;

namespace {
// Raw JSON literals go through a function: moc cannot read raw strings inside macro arguments.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

class TstAuthStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void missingFileLoadsNone();
    void load_data();
    void load();
    void saveWritesMembersInOrder();
    void savedFileIsOwnerOnly();
    void clearKeepsRememberedEmail();
    void clearWithoutEmailDeletesFile();
    void rememberedEmailKeepsTokens();
    void clearRememberedEmailDeletesEverything();
    void saveFailureReachesCaller();
    void fnv1a_data();
    void fnv1a();
    void hostSourceNamesPlatform();

private:
    QString write(const QByteArray &content);
    QByteArray read() const;

    // Owns the folder: replacing or destroying the pointer deletes it with its contents.
    std::unique_ptr<QTemporaryDir> _dir;
    QString _path;
};

// Qt Test runs this before every test function and every data row, so each row of load() starts
// without a file.
void TstAuthStore::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    _path = _dir->filePath(QStringLiteral("auth.json"));
}

// Replaces the whole file. The local QFile closes on return, which flushes the bytes before a
// store opens the same path.
QString TstAuthStore::write(const QByteArray &content)
{
    QFile file(_path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return _path;
}

// A missing file and an empty one both come back as an empty array, so tests about deletion check
// QFile::exists instead.
QByteArray TstAuthStore::read() const
{
    QFile file(_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TstAuthStore::missingFileLoadsNone()
{
    AuthStore store(_path);
    QVERIFY(!store.load());
    QCOMPARE(store.rememberedEmail(), QString());
}

// Tokens and email are judged separately: without "refresh" nothing loads, yet the email is still
// remembered. A wrongly typed email is stricter than an absent one, since the number 5 makes the
// load fail although both tokens are valid strings.
void TstAuthStore::load_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("email");

    QTest::newRow("full") << QByteArray(R"({"access":"a","refresh":"r","email":"u@x.cn"})") << true << "u@x.cn";
    QTest::newRow("no email") << QByteArray(R"({"access":"a","refresh":"r"})") << true << "";
    QTest::newRow("access but no refresh") << QByteArray(R"({"access":"a","email":"u@x.cn"})") << false << "u@x.cn";
    QTest::newRow("only email") << QByteArray(R"({"email":"u@x.cn"})") << false << "u@x.cn";
    QTest::newRow("number token") << QByteArray(R"({"access":1,"refresh":"r"})") << false << "";
    QTest::newRow("number email") << QByteArray(R"({"access":"a","refresh":"r","email":5})") << false << "";
    QTest::newRow("array") << QByteArray(R"(["a","r"])") << false << "";
    QTest::newRow("malformed") << QByteArray(R"({"access":"a",)") << false << "";
    QTest::newRow("empty file") << QByteArray() << false << "";
}

void TstAuthStore::load()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loads);
    write(content);
    AuthStore store(_path);
    const std::optional<AuthTokens> tokens = store.load();
    QCOMPARE(tokens.has_value(), loads);
    if (tokens) {
        QCOMPARE(tokens->access, QStringLiteral("a"));
        QCOMPARE(tokens->refresh, QStringLiteral("r"));
    }
    // Checked for failing rows too, because the email has to survive a load that yields no tokens.
    QTEST(store.rememberedEmail(), "email");
}

void TstAuthStore::saveWritesMembersInOrder()
{
    AuthStore store(_path);
    store.save({QStringLiteral("acc"), QStringLiteral("ref"), QStringLiteral("邮箱@x.cn")});
    // ordered_json keeps the file's key order, where plain json would sort to access, email,
    // refresh and hide a wrong order. Parsing and dumping again also drops whitespace, so the
    // file's indentation is free to change.
    QCOMPARE(QString::fromStdString(nlohmann::ordered_json::parse(read().toStdString()).dump()),
             text(R"({"access":"acc","refresh":"ref","email":"邮箱@x.cn"})"));
    QCOMPARE(store.load(), std::optional<AuthTokens>(AuthTokens{"acc", "ref", QStringLiteral("邮箱@x.cn")}));

    // Saving without an email removes the one stored by the previous save; it is not carried over.
    store.save({QStringLiteral("a2"), QStringLiteral("r2"), std::nullopt});
    QCOMPARE(QString::fromStdString(nlohmann::ordered_json::parse(read().toStdString()).dump()),
             text(R"({"access":"a2","refresh":"r2"})"));
}

void TstAuthStore::savedFileIsOwnerOnly()
{
#ifdef Q_OS_UNIX
    // Even a file that was world-readable before is replaced by an owner-only one.
    write(R"({"email":"u@x.cn"})");
    QFile::setPermissions(_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    AuthStore store(_path);
    store.save({QStringLiteral("a"), QStringLiteral("r"), std::nullopt});
    // Qt reports the current user's rights as well as the owner's, so the User bits are masked out
    // before comparing.
    QCOMPARE(QFile::permissions(_path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Removed so that the email-only save has to create the file itself and cannot inherit the
    // permissions just checked.
    QFile::remove(_path);
    store.saveRememberedEmail(QStringLiteral("u@x.cn"));
    QCOMPARE(QFile::permissions(_path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#else
    QSKIP("owner-only permissions are checked on Unix");
#endif
}

void TstAuthStore::clearKeepsRememberedEmail()
{
    AuthStore store(_path);
    store.save({QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("u@x.cn")});
    store.clear();
    // Stripping all spaces makes the comparison independent of indentation; the expected text
    // contains none.
    QCOMPARE(QString::fromUtf8(read()).simplified().remove(' '), text(R"({"email":"u@x.cn"})"));
    QVERIFY(!store.load());
    QCOMPARE(store.rememberedEmail(), QStringLiteral("u@x.cn"));
}

void TstAuthStore::clearWithoutEmailDeletesFile()
{
    AuthStore store(_path);
    store.save({QStringLiteral("a"), QStringLiteral("r"), std::nullopt});
    store.clear();
    QVERIFY(!QFile::exists(_path));
    store.clear();  // nothing there: still fine
    QVERIFY(!QFile::exists(_path));
}

void TstAuthStore::rememberedEmailKeepsTokens()
{
    AuthStore store(_path);
    store.save({QStringLiteral("a"), QStringLiteral("r"), std::nullopt});
    store.saveRememberedEmail(QStringLiteral("me@x.cn"));
    QCOMPARE(store.load(), std::optional<AuthTokens>(AuthTokens{"a", "r", QStringLiteral("me@x.cn")}));

    // Unparsable content must not block saving the email: it is replaced by a document holding the
    // email alone.
    write("not json");
    store.saveRememberedEmail(QStringLiteral("me@x.cn"));
    QCOMPARE(QString::fromUtf8(read()).simplified().remove(' '), text(R"({"email":"me@x.cn"})"));
}

// Unlike clear(), this drops the tokens along with the email. The second call covers a file that
// is already gone.
void TstAuthStore::clearRememberedEmailDeletesEverything()
{
    AuthStore store(_path);
    store.save({QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("u@x.cn")});
    store.clearRememberedEmail();
    QVERIFY(!QFile::exists(_path));
    QVERIFY(!store.load());
    store.clearRememberedEmail();
}

void TstAuthStore::saveFailureReachesCaller()
{
    // The parent "folder" is a file, so nothing can be written below it.
    write("x");
    AuthStore store(_path + QStringLiteral("/auth.json"));
    QVERIFY_THROWS_EXCEPTION(AuthStoreError, store.save({QStringLiteral("a"), QStringLiteral("r"), std::nullopt}));
    // Unlike save(), a failed write must not throw here, as an escaping exception would fail the
    // test.
    store.saveRememberedEmail(QStringLiteral("u@x.cn"));  // swallowed
    QVERIFY(!store.load());
}

void TstAuthStore::fnv1a_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("id");
    // Reference values of 32-bit FNV-1a.
    QTest::newRow("empty") << "" << "dev-811c9dc5";
    QTest::newRow("a") << "a" << "dev-e40c292c";
    QTest::newRow("foobar") << "foobar" << "dev-bf9cf968";
    // UTF-8 bytes are hashed, not UTF-16 units.
    QTest::newRow("utf8") << QStringLiteral("é") << QStringLiteral("dev-%1").arg(
        QString::number(((((2166136261u ^ 0xC3u) * 16777619u) ^ 0xA9u) * 16777619u), 16));
}

void TstAuthStore::fnv1a()
{
    QFETCH(QString, source);
    QTEST(deviceIdFor(source), "id");
    QCOMPARE(deviceIdFor(source), deviceIdFor(source));
}

void TstAuthStore::hostSourceNamesPlatform()
{
#ifdef Q_OS_WIN
    QCOMPARE(hostDeviceSource(QStringLiteral("PC-1")), QStringLiteral("PC-1|windows"));
#else
    QCOMPARE(hostDeviceSource(QStringLiteral("pc-1")), QStringLiteral("pc-1|linux"));
#endif
    // No leading zeros: a hash below 0x10000000 gives fewer than eight digits.
    for (int i = 0; i < 2000; ++i) {
        const QString id = deviceIdFor(QString::number(i));
        QVERIFY(id.startsWith(QStringLiteral("dev-")));
        QVERIFY(!id.mid(4).startsWith(QLatin1Char('0')));
        // Four characters of "dev-" plus one to eight hex digits give 5 to 12. About one hash in
        // sixteen is below 0x10000000, so 2000 inputs reach the short ids as well.
        QVERIFY(id.size() >= 5 && id.size() <= 12);
    }
}

TORVEL_TEST_GUILESS_MAIN(TstAuthStore)
#include "tst_auth_store.moc"
