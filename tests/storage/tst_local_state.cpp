#include <QtTest>

#include <QTemporaryDir>

#include "core/storage/atomic_file.h"
#include "core/storage/local_state.h"
#include "support/test_main.h"

using torvel::LastNode;
using Json = nlohmann::ordered_json;

namespace {

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readRaw(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestLocalState : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    QString dir;

    QString file(const char *name) const { return QDir(dir).filePath(QString::fromLatin1(name)); }

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        dir = tmp->path();
    }

    void lastNodeLoad_data()
    {
        QTest::addColumn<QByteArray>("content");  // "<missing>" for no file
        QTest::addColumn<QStringList>("expected"); // empty: none; else code, name, protocol

        QTest::newRow("missing") << QByteArray("<missing>") << QStringList();
        QTest::newRow("full") << QByteArray(R"({"code":"jp1","name":"东京 1","protocol":"hysteria2"})")
                              << QStringList{"jp1", "东京 1", "hysteria2"};
        QTest::newRow("code only") << QByteArray(R"({"code":"jp1"})") << QStringList{"jp1", "jp1", ""};
        QTest::newRow("null name") << QByteArray(R"({"code":"jp1","name":null,"protocol":"wireguard"})")
                                   << QStringList{"jp1", "jp1", "wireguard"};
        QTest::newRow("empty code") << QByteArray(R"({"code":"","name":"x"})") << QStringList();
        QTest::newRow("no code") << QByteArray(R"({"name":"x"})") << QStringList();
        QTest::newRow("code not text") << QByteArray(R"({"code":7})") << QStringList();
        QTest::newRow("name not text") << QByteArray(R"({"code":"jp1","name":["x"]})") << QStringList();
        QTest::newRow("not an object") << QByteArray(R"(["jp1"])") << QStringList();
        QTest::newRow("half written") << QByteArray("{\"code\":\"jp1\",\"na") << QStringList();
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("invalid utf-8") << QByteArray("{\"code\":\"a\xff\"}") << QStringList();
    }

    void lastNodeLoad()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        if (content != "<missing>")
            writeRaw(file("last_node.json"), content);
        const auto node = LastNode::load(dir);
        if (expected.isEmpty()) {
            QVERIFY(!node.has_value());
        } else {
            QVERIFY(node.has_value());
            QCOMPARE((QStringList{node->code, node->name, node->protocol}), expected);
        }
    }

    void lastNodeSaveReplacesTheFile()
    {
        writeRaw(file("last_node.json"), "{\"code\":");  // corrupt leftovers
        const LastNode node{QStringLiteral("hk2"), QStringLiteral("香港 2"), QStringLiteral("vless-reality")};
        node.save(dir);
        QCOMPARE(LastNode::load(dir), std::optional<LastNode>(node));
        const Json written = Json::parse(readRaw(file("last_node.json")).toStdString());
        QCOMPARE(QByteArray::fromStdString(written.dump()),
                 QByteArray(R"({"code":"hk2","name":"香港 2","protocol":"vless-reality"})"));
        // Replaced through a temporary file that does not linger.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"last_node.json"});
    }

    void writersSwallowFailures()
    {
        // The "folder" is a plain file: nothing can be written below it.
        const QString blocked = file("blocked");
        writeRaw(blocked, "x");
        LastNode{QStringLiteral("a"), QStringLiteral("a"), QString()}.save(blocked);
        torvel::NodesCache::save({Json{{"code", "a"}}}, blocked);
        torvel::AnnouncementDismiss::dismiss(QStringLiteral("公告"), blocked);
        QVERIFY(!LastNode::load(blocked));
        QVERIFY(!torvel::NodesCache::load(blocked));
        QVERIFY(torvel::AnnouncementDismiss::isDismissed(QString(), blocked));
        QVERIFY(!torvel::writeFileAtomically(blocked + QStringLiteral("/f"), "x"));
    }

    void nodesCacheLoad_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");  // compact JSON of the list, or "none"

        QTest::newRow("missing") << QByteArray("<missing>") << QByteArray("none");
        QTest::newRow("objects and a number")
            << QByteArray(R"({"at":"x","nodes":[{"code":"a","load":3},7,{"code":"b"}]})")
            << QByteArray(R"([{"code":"a","load":3},{"code":"b"}])");
        QTest::newRow("empty list") << QByteArray(R"({"nodes":[]})") << QByteArray("[]");
        QTest::newRow("nodes not a list") << QByteArray(R"({"nodes":{"code":"a"}})") << QByteArray("none");
        QTest::newRow("no nodes") << QByteArray(R"({"at":"x"})") << QByteArray("none");
        QTest::newRow("not an object") << QByteArray(R"([{"code":"a"}])") << QByteArray("none");
        QTest::newRow("half written") << QByteArray("{\"nodes\":[{\"code\":\"a\"},{\"co") << QByteArray("none");
    }

    void nodesCacheLoad()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        if (content != "<missing>")
            writeRaw(file("nodes_cache.json"), content);
        const auto nodes = torvel::NodesCache::load(dir);
        if (expected == "none") {
            QVERIFY(!nodes.has_value());
        } else {
            QVERIFY(nodes.has_value());
            QCOMPARE(QByteArray::fromStdString(Json(*nodes).dump()), expected);
        }
    }

    void nodesCacheSave()
    {
        const std::vector<Json> nodes = {Json{{"code", "jp1"}, {"rtt_ms", 35}, {"protocols", {"wireguard"}}},
                                         Json{{"code", "us1"}, {"name", "洛杉矶"}}};
        torvel::NodesCache::save(nodes, dir);
        const Json written = Json::parse(readRaw(file("nodes_cache.json")).toStdString());
        QCOMPARE(written.size(), size_t(2));
        QCOMPARE(written.begin().key(), std::string("at"));
        const QString at = QString::fromStdString(written.at("at").get<std::string>());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")).match(at).hasMatch(),
                 qPrintable(at));
        QVERIFY(QDateTime::fromString(at, Qt::ISODateWithMs).isValid());
        QCOMPARE(torvel::NodesCache::load(dir), std::optional<std::vector<Json>>(nodes));
    }

    void announcementDismiss()
    {
        // Nothing stored counts as the empty text.
        QVERIFY(torvel::AnnouncementDismiss::isDismissed(QString(), dir));
        QVERIFY(!torvel::AnnouncementDismiss::isDismissed(QStringLiteral("春节活动"), dir));

        torvel::AnnouncementDismiss::dismiss(QStringLiteral("春节活动"), dir);
        QVERIFY(torvel::AnnouncementDismiss::isDismissed(QStringLiteral("春节活动"), dir));
        QVERIFY(!torvel::AnnouncementDismiss::isDismissed(QStringLiteral("春节活动 "), dir));
        QVERIFY(!torvel::AnnouncementDismiss::isDismissed(QString(), dir));

        // Only one is remembered.
        torvel::AnnouncementDismiss::dismiss(QStringLiteral("维护通知"), dir);
        QVERIFY(torvel::AnnouncementDismiss::isDismissed(QStringLiteral("维护通知"), dir));
        QVERIFY(!torvel::AnnouncementDismiss::isDismissed(QStringLiteral("春节活动"), dir));
    }

    void dismissKeepsOtherMembers()
    {
        writeRaw(file("ui_state.json"), R"({"theme":"dark","dismissed_announcement":"旧","layout":{"wide":true}})");
        torvel::AnnouncementDismiss::dismiss(QStringLiteral("新"), dir);
        const Json state = Json::parse(readRaw(file("ui_state.json")).toStdString());
        QCOMPARE(QByteArray::fromStdString(state.dump()),
                 QByteArray(R"({"theme":"dark","dismissed_announcement":"新","layout":{"wide":true}})"));
    }

    void dismissOverACorruptFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("half written") << QByteArray("{\"theme\":\"da");
        QTest::newRow("not an object") << QByteArray(R"(["x"])");
        QTest::newRow("member not text") << QByteArray(R"({"dismissed_announcement":5})");
    }

    void dismissOverACorruptFile()
    {
        QFETCH(QByteArray, content);
        writeRaw(file("ui_state.json"), content);
        QVERIFY(torvel::AnnouncementDismiss::isDismissed(QString(), dir));
        torvel::AnnouncementDismiss::dismiss(QStringLiteral("公告"), dir);
        QVERIFY(torvel::AnnouncementDismiss::isDismissed(QStringLiteral("公告"), dir));
    }

    // The switches kept in ui_state.json: each has its default when nothing readable is stored,
    // and writing one keeps the other members.
    void storedSwitches_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("自动重连") << "auto_reconnect" << true;
        QTest::newRow("启动后自动连接") << "connect_on_start" << false;
    }

    void storedSwitches()
    {
        QFETCH(QString, which);
        QFETCH(bool, fallback);
        using Load = bool (*)(const QString &);
        using Save = void (*)(bool, const QString &);
        const bool reconnect = which == u"auto_reconnect";
        const Load load = reconnect ? &torvel::AutoReconnectSetting::load : &torvel::ConnectOnStartSetting::load;
        const Save save = reconnect ? &torvel::AutoReconnectSetting::save : &torvel::ConnectOnStartSetting::save;

        QCOMPARE(load(dir), fallback);
        for (const QByteArray &damaged : {QByteArray("{\"" + which.toUtf8() + "\": \"no\"}"), QByteArray("\x01garbage"),
                                          QByteArray("[true]")}) {
            writeRaw(file("ui_state.json"), damaged);
            QCOMPARE(load(dir), fallback);
        }
        writeRaw(file("ui_state.json"), R"({"dismissed_announcement":"公告"})");
        save(!fallback, dir);
        QCOMPARE(load(dir), !fallback);
        QVERIFY(torvel::AnnouncementDismiss::isDismissed(QStringLiteral("公告"), dir));
        save(fallback, dir);
        QCOMPARE(load(dir), fallback);
    }

    void ownerOnlyFiles()
    {
        const QString path = file("secret.json");
        QVERIFY(torvel::writeJsonFile(path, Json{{"k", "v"}}, torvel::FileAccess::OwnerOnly));
#ifdef Q_OS_UNIX
        // Windows has no file modes: there the user's own profile folder keeps the file private.
        QCOMPARE(QFile(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
        QCOMPARE(torvel::readJsonFile(path), std::optional<Json>(Json{{"k", "v"}}));
    }
};

TORVEL_TEST_GUILESS_MAIN(TestLocalState)
#include "tst_local_state.moc"
