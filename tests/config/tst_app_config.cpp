/*
 * Feeds JSON text to AppConfig and checks what comes back through its typed views, the QVariant
 * forms meant for bindings and the output of toJson. Errors surface at two moments: a header
 * member of the wrong type throws while the document is read, but a malformed section throws
 * JsonFormatError only when its own view is asked for. Absent members take defaults, and null
 * header members count as absent. Larger case tables sit in _data functions, whose column names
 * the matching test must fetch with the same strings. The tests share no state, so their order
 * does not matter.
 */
#include "core/config/app_config.h"
#include "support/json_to_string.h"
#include "support/test_main.h"

#include <QtTest>

using namespace torvel;

namespace {
// Raw JSON literals go through a function: moc cannot read raw strings inside macro arguments.
QString text(const char *utf8)
{
    // The literals hold Chinese text, so the bytes must be decoded as UTF-8; a Latin-1 conversion
    // would garble the expected titles and labels.
    return QString::fromUtf8(utf8);
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot ending in _data is not a test itself: it fills the table for the slot of the same name
// without the suffix, so the two must be renamed together.
class TstAppConfig : public QObject {
    Q_OBJECT

private slots:
    void emptyDocumentGivesEveryDefault();
    void headerMembers_data();
    void headerMembers();
    void wrongHeaderTypesFail_data();
    void wrongHeaderTypesFail();
    void toJsonKeepsHeaderOrderAndSections();
    void welfareTitleAndItems();
    void welfareListsThatAreNotArraysAreEmpty();
    void welfareWrongMemberTypeFailsTheView();
    void payChannels_data();
    void payChannels();
    void referralNumbers();
    void textsAndLabels();
    void adSlot_data();
    void adSlot();
    void adItemMembers();
    void plansSkipNonObjects();
    void builtinDocument();
    void variantViewsForBindings();
};

// An empty object is a valid document. The fallbacks are not all zero or empty: the lifetime is
// 300 seconds, the settle day 1 and the reward hours 2.
void TstAppConfig::emptyDocumentGivesEveryDefault()
{
    const AppConfig config = AppConfig::fromJsonString(QStringLiteral("{}"));
    QCOMPARE(config.version(), 0);
    QCOMPARE(config.updatedAt(), QString());
    QCOMPARE(config.ttlSeconds(), 300);
    // Absent sections read as an empty object, not as null.
    QVERIFY(config.sections().is_object());
    QVERIFY(config.sections().empty());

    const WelfareConfig welfare = config.welfare();
    QCOMPARE(welfare.enabled, false);
    QCOMPARE(welfare.title, QStringLiteral("福利"));
    QCOMPARE(welfare.subtitle, QString());
    QVERIFY(welfare.banners.isEmpty() && welfare.icons.isEmpty() && welfare.links.isEmpty());

    // Comparing with defaultChannels() alone would still pass if that list changed, so the codes,
    // names and order are spelled out as well.
    QCOMPARE(config.pay().channels, PayConfig::defaultChannels());
    QCOMPARE(config.pay().channels.size(), 2);
    QCOMPARE(config.pay().channels[0].code, QStringLiteral("937"));
    QCOMPARE(config.pay().channels[0].name, QStringLiteral("支付宝"));
    QCOMPARE(config.pay().channels[1].code, QStringLiteral("942"));
    QCOMPARE(config.pay().channels[1].name, QStringLiteral("微信支付"));

    const ReferralConfig referral = config.referral();
    QCOMPARE(referral.firstOrderRate, 0);
    QCOMPARE(referral.renewRate, 0);
    QCOMPARE(referral.settleDay, 1);
    QCOMPARE(referral.minWithdrawCents, 0);
    QCOMPARE(referral.rewardHours, 2);

    QVERIFY(config.texts().isEmpty());
    QCOMPARE(config.adDisclosureLabel(), QStringLiteral("广告"));
    QCOMPARE(config.announcement(), QString());
    const AdSlot slot = config.adSlot();
    QCOMPARE(slot.enabled, false);
    QCOMPARE(slot.renderer, QStringLiteral("banner"));
    QVERIFY(slot.items.isEmpty());
    QVERIFY(!slot.visible());
    QVERIFY(config.plans().empty());
}

// QTEST reads a column as exactly the type of its first argument, so the number columns are qint64
// like the getters; an int column would stop the test with a type mismatch.
void TstAppConfig::headerMembers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<QString>("updatedAt");
    QTest::addColumn<qint64>("ttl");

    QTest::newRow("all") << R"({"version":7,"updated_at":"2026-12-01","ttl_seconds":60,"sections":{}})" << qint64(7)
                         << "2026-12-01" << qint64(60);
    // Fractions are cut toward zero: 7.9 gives 7 and -1.5 gives -1, where rounding down would give
    // -2. The negative lifetime is passed on and not replaced by the default.
    QTest::newRow("fractions cut") << R"({"version":7.9,"ttl_seconds":-1.5})" << qint64(7) << "" << qint64(-1);
    // A null lifetime gives the default 300, not 0, and null sections do not fail although an
    // array in that place does.
    QTest::newRow("nulls are absent") << R"({"version":null,"updated_at":null,"ttl_seconds":null,"sections":null})"
                                      << qint64(0) << "" << qint64(300);
}

void TstAppConfig::headerMembers()
{
    // QFETCH declares a local named like the column, so in this function text is the fetched
    // string and hides the helper text().
    QFETCH(QString, text);
    const AppConfig config = AppConfig::fromJsonString(text);
    QTEST(config.version(), "version");
    QTEST(config.updatedAt(), "updatedAt");
    QTEST(config.ttlSeconds(), "ttl");
}

// The first four rows are well-formed objects with one header member of the wrong type, the fifth
// has an array as its root, and the last breaks off in the middle of a member. A number written as
// text, such as "7", is not converted.
void TstAppConfig::wrongHeaderTypesFail_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("text version") << R"({"version":"7"})";
    QTest::newRow("number stamp") << R"({"updated_at":5})";
    QTest::newRow("bool ttl") << R"({"ttl_seconds":true})";
    QTest::newRow("array sections") << R"({"sections":[]})";
    QTest::newRow("not an object") << R"([1,2])";
    QTest::newRow("not json") << R"({"version":)";
}

void TstAppConfig::wrongHeaderTypesFail()
{
    QFETCH(QString, text);
    // The parse failure and the type failures must arrive as the same exception type, so that a
    // caller can handle both with one catch.
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, AppConfig::fromJsonString(text));
}

// The header comes out in a fixed order whatever the input order was, and the unknown top-level
// member is dropped. Inside sections nothing is dropped: the section zeta and the welfare member
// extra survive.
void TstAppConfig::toJsonKeepsHeaderOrderAndSections()
{
    const QString document = text(
        R"({"sections":{"zeta":{"b":1,"a":[1,"x",{"k":null}]},"welfare":{"enabled":true,"extra":"kept"}},)"
        R"("ttl_seconds":90,"unknown":1,"version":3,"updated_at":"t"})");
    const Json out = AppConfig::fromJsonString(document).toJson();
    // Comparing the dumped text also pins member order: zeta stays before welfare and b before a,
    // so nothing is sorted.
    QCOMPARE(QString::fromStdString(out.dump()),
             text(R"({"version":3,"updated_at":"t","ttl_seconds":90,)"
                            R"("sections":{"zeta":{"b":1,"a":[1,"x",{"k":null}]},"welfare":{"enabled":true,"extra":"kept"}}})"));
    // A round trip through the cache's text form is stable.
    QCOMPARE(AppConfig::fromJson(out).toJson(), out);
}

void TstAppConfig::welfareTitleAndItems()
{
    // The title consists of spaces only. It is trimmed before the check for emptiness, so it
    // counts as missing and the default title is used.
    const AppConfig config = AppConfig::fromJsonString(text(R"({"sections":{"welfare":{
        "enabled": true, "title": "   ", "subtitle": "sub",
        "banners": [ {"url": "https://only.url"}, {"image": "img.png"}, 5, "text",
                     {"title": " t ", "subtitle": "s", "url": "app://plans", "badge": "new", "icon": "star"} ],
        "icons": [ {"title": "", "image": ""} ],
        "links": [ {"title": "x"} ] }}})"));
    const WelfareConfig welfare = config.welfare();
    QCOMPARE(welfare.enabled, true);
    QCOMPARE(welfare.title, QStringLiteral("福利"));
    QCOMPARE(welfare.subtitle, QStringLiteral("sub"));
    // Two of the five entries survive. The one with only a url has neither title nor image and is
    // dropped, 5 and "text" are not objects, and an image alone or a title alone is enough to
    // stay.
    QCOMPARE(welfare.banners.size(), 2);
    QCOMPARE(welfare.banners[0].image, QStringLiteral("img.png"));
    // An absent icon becomes "gift", while the absent title below stays empty.
    QCOMPARE(welfare.banners[0].icon, QStringLiteral("gift"));
    QCOMPARE(welfare.banners[0].title, QString());
    QVERIFY(welfare.banners[0].usable());
    // Item titles keep their surrounding spaces, unlike the section title, which is trimmed at the
    // end of this test.
    QCOMPARE(welfare.banners[1].title, QStringLiteral(" t "));
    QCOMPARE(welfare.banners[1].icon, QStringLiteral("star"));
    QCOMPARE(welfare.banners[1].badge, QStringLiteral("new"));
    QCOMPARE(welfare.banners[1].url, QStringLiteral("app://plans"));
    // Empty strings count like missing members, so an item with an empty title and an empty image
    // is dropped.
    QVERIFY(welfare.icons.isEmpty());
    QCOMPARE(welfare.links.size(), 1);

    const AppConfig titled = AppConfig::fromJsonString(text(R"({"sections":{"welfare":{"title":"  活动 "}}})"));
    QCOMPARE(titled.welfare().title, QStringLiteral("活动"));
}

// An object, a text or a number in place of a list is tolerated and read as an empty list. Wrong
// types of single members are not, as the next test shows.
void TstAppConfig::welfareListsThatAreNotArraysAreEmpty()
{
    const AppConfig config = AppConfig::fromJsonString(
        text(R"({"sections":{"welfare":{"banners":{"title":"x"},"icons":"x","links":3}}})"));
    const WelfareConfig welfare = config.welfare();
    QVERIFY(welfare.banners.isEmpty() && welfare.icons.isEmpty() && welfare.links.isEmpty());
}

void TstAppConfig::welfareWrongMemberTypeFailsTheView()
{
    // Reading the document must succeed here. The bad member is noticed only when welfare() runs,
    // so one broken section cannot keep the whole document from loading.
    const AppConfig enabledText = AppConfig::fromJsonString(text(R"({"sections":{"welfare":{"enabled":"yes"}}})"));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, enabledText.welfare());
    const AppConfig itemTitle = AppConfig::fromJsonString(text(R"({"sections":{"welfare":{"links":[{"title":1}]}}})"));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, itemTitle.welfare());
    const AppConfig sectionArray = AppConfig::fromJsonString(text(R"({"sections":{"welfare":[]}})"));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, sectionArray.welfare());
    // Only the reading view fails: the others still build.
    QCOMPARE(sectionArray.pay().channels.size(), 2);
}

void TstAppConfig::payChannels_data()
{
    QTest::addColumn<QString>("pay");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("names");

    const QStringList defaults{QStringLiteral("937"), QStringLiteral("942")};
    const QStringList defaultNames{QStringLiteral("支付宝"), QStringLiteral("微信支付")};
    QTest::newRow("absent channels") << R"({"enabled":false})" << defaults << defaultNames;
    // A value that is no array does not throw; it leads to the same defaults as an absent list.
    QTest::newRow("channels not an array") << R"({"channels":{"code":"1"}})" << defaults << defaultNames;
    // Entries are filtered before the fallback is decided: both lack a code, the list ends up
    // empty, and the defaults step in.
    QTest::newRow("all codes empty") << R"({"channels":[{"code":"","name":"a"},{"name":"b"}]})" << defaults << defaultNames;
    // The number and the entry with an empty code are skipped. The entry "x" stays because a name
    // is optional and reads as empty. With usable codes present, no defaults are added.
    QTest::newRow("mixed") << R"({"channels":[1,{"code":"alipay","name":"A"},{"code":""},{"code":"x"}]})"
                           << QStringList{"alipay", "x"} << QStringList{"A", ""};
}

void TstAppConfig::payChannels()
{
    QFETCH(QString, pay);
    const AppConfig config = AppConfig::fromJsonString(text(R"({"sections":{"pay":%1}})").arg(pay));
    QStringList codes, names;
    // The channels are split into two parallel lists, so equal positions belong to one channel and
    // both comparisons also check the order.
    for (const PayChannel &channel : config.pay().channels) {
        codes << channel.code;
        names << channel.name;
    }
    QTEST(codes, "codes");
    QTEST(names, "names");
}

// Rates and hours are cut toward zero like the header numbers: 20.7 gives 20 and -3.2 gives -3, so
// negative values are not clamped.
void TstAppConfig::referralNumbers()
{
    const AppConfig config = AppConfig::fromJsonString(text(
        R"({"sections":{"referral":{"enabled":true,"first_order_rate":20.7,"renew_rate":10,"settle_day":12,)"
        R"("min_withdraw_cents":10000,"reward_hours":-3.2}}})"));
    const ReferralConfig referral = config.referral();
    QCOMPARE(referral.firstOrderRate, 20);
    QCOMPARE(referral.renewRate, 10);
    QCOMPARE(referral.settleDay, 12);
    QCOMPARE(referral.minWithdrawCents, 10000);
    QCOMPARE(referral.rewardHours, -3);

    const AppConfig wrong = AppConfig::fromJsonString(text(R"({"sections":{"referral":{"settle_day":"12"}}})"));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, wrong.referral());
}

void TstAppConfig::textsAndLabels()
{
    const AppConfig config = AppConfig::fromJsonString(text(
        R"({"sections":{"texts":{"ad_disclosure_label":"推广","announcement":"维护通知","other":"x"}}})"));
    QCOMPARE(config.adDisclosureLabel(), QStringLiteral("推广"));
    QCOMPARE(config.announcement(), QStringLiteral("维护通知"));
    // Texts without a getter of their own remain reachable through the map.
    QCOMPARE(config.texts().value(QStringLiteral("other")).toString(), QStringLiteral("x"));

    const AppConfig wrong = AppConfig::fromJsonString(text(R"({"sections":{"texts":{"ad_disclosure_label":1}}})"));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, wrong.adDisclosureLabel());
    // The two getters treat a label of the wrong type differently: adDisclosureLabel() throws,
    // while adDisclosureLabelText() returns an empty string and not the default label.
    QCOMPARE(wrong.adDisclosureLabelText(), QString());
}

// A slot is visible only when it is enabled and has at least one item; the rows cover either
// condition missing as well as both met.
void TstAppConfig::adSlot_data()
{
    QTest::addColumn<QString>("ads");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("visible");

    // Ads or a home_banner of the wrong type give the default slot without throwing.
    QTest::newRow("ads not an object") << R"([])" << false << "banner" << 0 << false;
    QTest::newRow("slot not an object") << R"({"home_banner":"x"})" << false << "banner" << 0 << false;
    QTest::newRow("enabled, empty items") << R"({"home_banner":{"enabled":true,"items":[]}})" << true << "banner" << 0
                                          << false;
    QTest::newRow("enabled, items absent") << R"({"home_banner":{"enabled":true,"renderer":"card"}})" << true << "card"
                                           << 0 << false;
    QTest::newRow("disabled with items") << R"({"home_banner":{"items":[{"title":"a"}]}})" << false << "banner" << 1
                                         << false;
    // The number and the text in items are skipped, so three entries count as one.
    QTest::newRow("visible") << R"({"home_banner":{"enabled":true,"fallback":"none","items":[3,{"title":"a"},"b"]}})"
                             << true << "banner" << 1 << true;
}

void TstAppConfig::adSlot()
{
    QFETCH(QString, ads);
    const AdSlot slot = AppConfig::fromJsonString(text(R"({"sections":{"ads":%1}})").arg(ads)).adSlot();
    QTEST(slot.enabled, "enabled");
    QTEST(slot.renderer, "renderer");
    // The column was declared as int and QTEST demands the exact type, hence the cast of the size.
    QTEST(int(slot.items.size()), "items");
    QTEST(slot.visible(), "visible");
}

void TstAppConfig::adItemMembers()
{
    const char *document = R"({"sections":{"ads":{"home_banner":{"enabled":true,"items":[
        {"id":"1","imp_id":"i","icon_url":"u","title":"T","subtitle":"S","bg_color":"#FF112233",
         "landing":{"type":"web","url":"https://example.invalid/x"}},
        {"title":"bare"}]}}}})";
    const AdSlot slot = AppConfig::fromJsonString(text(document)).adSlot();
    QCOMPARE(slot.items.size(), 2);
    QCOMPARE(slot.items[0].title, QStringLiteral("T"));
    // Subtitle and colour are optionals, so an absent member can be told apart from an empty one.
    // The url comes from the nested landing object and is a plain string, empty when there is no
    // landing.
    QCOMPARE(slot.items[0].subtitle, std::optional<QString>(QStringLiteral("S")));
    QCOMPARE(slot.items[0].bgColor, std::optional<QString>(QStringLiteral("#FF112233")));
    QCOMPARE(slot.items[0].url, QStringLiteral("https://example.invalid/x"));
    QVERIFY(!slot.items[1].subtitle && !slot.items[1].bgColor);
    QCOMPARE(slot.items[1].url, QString());

    // Here an object in place of the list throws, in contrast to the welfare lists. A landing that
    // is no object throws too, even though that slot is not enabled: items are read whatever the
    // flag says.
    const AppConfig wrongItems = AppConfig::fromJsonString(
        text(R"({"sections":{"ads":{"home_banner":{"enabled":true,"items":{"title":"a"}}}}})"));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, wrongItems.adSlot());
    const AppConfig wrongLanding = AppConfig::fromJsonString(
        text(R"({"sections":{"ads":{"home_banner":{"items":[{"landing":"x"}]}}}})"));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, wrongLanding.adSlot());
}

void TstAppConfig::plansSkipNonObjects()
{
    const AppConfig config = AppConfig::fromJsonString(
        text(R"({"sections":{"plans":[{"code":"a"},2,"x",{"code":"b"}]}})"));
    const std::vector<Json> plans = config.plans();
    QCOMPARE(plans.size(), size_t(2));
    // The index refers to the filtered list: "b" was fourth in the document and is second here.
    QCOMPARE(plans[1]["code"].get<std::string>(), std::string("b"));
    QVERIFY(AppConfig::fromJsonString(text(R"({"sections":{"plans":{"code":"a"}}})")).plans().empty());
}

void TstAppConfig::builtinDocument()
{
    const AppConfig config = builtinConfig();
    // This repeats the built-in document in full and is compared as text, so a changed value or
    // member order there has to be repeated here.
    const Json expected = Json::parse(R"({"version":0,"updated_at":"","ttl_seconds":300,"sections":{
        "app":{"name":"TorvelVPN"},
        "plans":[{"code":"monthly","name":"月卡","price_cents":2500,"currency":"CNY","unit":"月",
                  "duration_days":30,"device_limit":5,"perks":["不限速不限量","5 台设备同时在线"]}],
        "entry":{"show_invite":true},
        "referral":{"enabled":true,"first_order_rate":20,"renew_rate":10,"settle_day":12,"min_withdraw_cents":10000},
        "texts":{"ad_disclosure_label":"广告","empty_nodes_title":"还没有可用节点"},
        "ads":{}}})");
    QCOMPARE(QString::fromStdString(config.toJson().dump()), QString::fromStdString(expected.dump()));
    QVERIFY(!config.welfare().enabled);
    QCOMPARE(config.pay().channels, PayConfig::defaultChannels());
    // The settle day 12 comes from the document, while reward_hours is absent from it and takes
    // the default 2.
    QCOMPARE(config.referral().settleDay, 12);
    QCOMPARE(config.referral().rewardHours, 2);
    QVERIFY(!config.adSlot().visible());
}

void TstAppConfig::variantViewsForBindings()
{
    const AppConfig config = AppConfig::fromJsonString(text(R"({"sections":{
        "welfare":{"enabled":true,"icons":[{"title":"a","url":"u"}]},
        "ads":{"home_banner":{"enabled":true,"items":[{"title":"ad","landing":{"url":"l"}}]}},
        "pay":{"channels":"bad"}, "referral":{"renew_rate":"bad"}}})"));
    const QVariantMap welfare = config.welfareMap();
    QCOMPARE(welfare.value("enabled").toBool(), true);
    const QVariantList icons = welfare.value("icons").toList();
    QCOMPARE(icons.size(), 1);
    QCOMPARE(icons[0].toMap().value("icon").toString(), QStringLiteral("gift"));
    // The map also carries the computed visible flag, so bindings need not combine enabled and
    // items themselves.
    QCOMPARE(config.adSlotMap().value("visible").toBool(), true);
    QCOMPARE(config.adSlotMap().value("items").toList()[0].toMap().value("url").toString(), QStringLiteral("l"));
    QCOMPARE(config.payChannelsList().size(), 2);
    // A malformed section gives the empty form to bindings instead of throwing.
    QVERIFY(config.referralMap().isEmpty());
    // Plans reach bindings under their JSON member names, such as price_cents.
    QCOMPARE(builtinConfig().plansList()[0].toMap().value("price_cents").toInt(), 2500);
}

TORVEL_TEST_GUILESS_MAIN(TstAppConfig)
#include "tst_app_config.moc"
