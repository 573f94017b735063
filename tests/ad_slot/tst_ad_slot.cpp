/*
 * Drives the ad slot's model without a screen: small JSON documents are parsed into a
 * configuration, handed to the model, and its visibility, items, colours and labels are read back.
 * The two helpers below nest the JSON, slotWith() making the sections that configWith() wraps into
 * a document. The last test skips the configuration and feeds a dialog answer straight to the
 * model, catching the address through the global link opener. That opener is the one piece of
 * state outside the models, so it is reset after use.
 */
#include <QtTest>

#include "controls/ad_slot_model.h"
#include "controls/external_link.h"
#include "core/config/app_config.h"
#include "support/test_main.h"

using namespace torvel;

namespace {

// Takes the whole sections object as JSON text, so a test can also pass malformed sections that a
// typed builder could not express.
AppConfig configWith(const QString &sectionsJson)
{
    return AppConfig::fromJsonString(QStringLiteral(R"({"version": 4, "sections": %1})").arg(sectionsJson));
}

// The items go between the brackets as they are, so several are passed as comma-separated objects
// and none as an empty string. Both places are filled by one arg() call, so a "%2" inside the
// renderer would not be replaced again.
QString slotWith(const QString &renderer, const QString &items)
{
    return QStringLiteral(R"({"ads": {"home_banner": {"enabled": true, "renderer": "%1", "items": [%2]}}})")
        .arg(renderer, items);
}

} // namespace

class TestAdSlot : public QObject {
    Q_OBJECT

private slots:
    void hiddenSlots_data();
    void hiddenSlots();
    void otherSlotIdsShowNothing();
    void rendererChoice_data();
    void rendererChoice();
    void parseColor_data();
    void parseColor();
    void tileColours();
    void firstCharacter_data();
    void firstCharacter();
    void itemWithoutTitle();
    void announcedAsAdvert();
    void disclosureLabel();
    void landingDialogAnswers_data();
    void landingDialogAnswers();
};

// Bodies outside the class: moc misreads "//" and "#" inside raw strings in a class body.

void TestAdSlot::hiddenSlots_data()
{
    QTest::addColumn<QString>("sections");
    QTest::newRow("no ads section") << R"({})";
    QTest::newRow("ads not an object") << R"({"ads": [1, 2]})";
    // A complete and enabled slot under another id does not make this one visible.
    QTest::newRow("no home_banner") << R"({"ads": {"side": {"enabled": true, "items": [{"title": "x"}]}}})";
    QTest::newRow("home_banner not an object") << R"({"ads": {"home_banner": "on"}})";
    QTest::newRow("disabled") << R"({"ads": {"home_banner": {"enabled": false, "items": [{"title": "x"}]}}})";
    // A missing member counts as off: a slot has to be switched on explicitly.
    QTest::newRow("no enabled member") << R"({"ads": {"home_banner": {"items": [{"title": "x"}]}}})";
    QTest::newRow("empty items") << R"({"ads": {"home_banner": {"enabled": true, "items": []}}})";
    // Entries that are not objects are dropped. With 1 and "a" gone, the list is as empty as in
    // the row above.
    QTest::newRow("only non-objects") << R"({"ads": {"home_banner": {"enabled": true, "items": [1, "a"]}}})";
    // The text "yes" is not taken for true, although the slot does have an item to show.
    QTest::newRow("malformed enabled") << R"({"ads": {"home_banner": {"enabled": "yes", "items": [{"title": "x"}]}}})";
}

void TestAdSlot::hiddenSlots()
{
    QFETCH(QString, sections);
    AdSlotModel model;
    model.setConfig(QVariant::fromValue(configWith(sections)));
    QVERIFY(!model.isVisible());
}

void TestAdSlot::otherSlotIdsShowNothing()
{
    AdSlotModel model;
    model.setConfig(QVariant::fromValue(configWith(slotWith("banner", R"({"title": "年卡"})"))));
    // Visible under the default slot id first, so the hidden state after setSlotId() can only come
    // from the id and not from a bad document.
    QVERIFY(model.isVisible());
    model.setSlotId(QStringLiteral("side_banner"));
    QVERIFY(!model.isVisible());
}

// The icon row needs the exact id. An unknown, empty or differently cased renderer falls back to
// the banner, so a slot with items never ends up without a way to be drawn.
void TestAdSlot::rendererChoice_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("iconGrid");
    QTest::newRow("icon_grid") << "icon_grid" << true;
    QTest::newRow("banner") << "banner" << false;
    QTest::newRow("carousel") << "carousel" << false;
    QTest::newRow("other case") << "Icon_Grid" << false;
    QTest::newRow("empty") << "" << false;
}

// The choice of renderer changes only how the slot is drawn: visibility, number and order of the
// items are the same in each row.
void TestAdSlot::rendererChoice()
{
    QFETCH(QString, renderer);
    QFETCH(bool, iconGrid);
    AdSlotModel model;
    model.setConfig(QVariant::fromValue(configWith(slotWith(
        renderer, R"({"title": "年卡"}, {"title": "游戏", "bg_color": "#12B981"}, {"title": "影视"})"))));
    QVERIFY(model.isVisible());
    QCOMPARE(model.iconGrid(), iconGrid);
    // Every item in order for the icon row; the banner card draws the first.
    QCOMPARE(model.items().size(), 3);
    QCOMPARE(model.first().title, QStringLiteral("年卡"));
    QCOMPARE(model.items()[2].value<AdSlotItem>().title, QStringLiteral("影视"));
}

// Accepted is "#" and exactly six hex digits of either case. An invalid QColor in the second
// column means that no colour is expected.
void TestAdSlot::parseColor_data()
{
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QColor>("color");  // invalid: none
    QTest::newRow("upper case") << QVariant("#7C3AED") << QColor(0x7C, 0x3A, 0xED);
    QTest::newRow("lower case") << QVariant("#7c3aed") << QColor(0x7C, 0x3A, 0xED);
    QTest::newRow("black") << QVariant("#000000") << QColor(0, 0, 0);
    QTest::newRow("white") << QVariant("#FFFFFF") << QColor(255, 255, 255);
    QTest::newRow("absent") << QVariant() << QColor();
    QTest::newRow("no hash") << QVariant("7C3AED") << QColor();
    QTest::newRow("eight digits") << QVariant("#7C3AEDFF") << QColor();
    QTest::newRow("three digits") << QVariant("#FFF") << QColor();
    QTest::newRow("name") << QVariant("purple") << QColor();
    // Seven characters with a leading "#", so a check of length and first character lets it pass.
    // The digits themselves have to be looked at.
    QTest::newRow("seven-letter name") << QVariant("#purple") << QColor();
    QTest::newRow("non-hex digit") << QVariant("#7C3AEG") << QColor();
    // This row and the next two also have the right length. Qt's toInt() with base 16 accepts a
    // "0x" prefix, a sign and leading blanks, so a parser that only converts the six characters
    // would take them for colours.
    QTest::newRow("hex prefix") << QVariant("#0x3AED") << QColor();
    QTest::newRow("sign") << QVariant("#+C3AED") << QColor();
    QTest::newRow("blank inside") << QVariant("# C3AED") << QColor();
    QTest::newRow("blanks around") << QVariant(" #7C3AED") << QColor();
    // QChar::isDigit() is true for the full-width seven too, so the digits must be compared with
    // the ASCII range.
    QTest::newRow("full-width digits") << QVariant(QStringLiteral("#７C3AED")) << QColor();
    QTest::newRow("empty") << QVariant("") << QColor();
}

void TestAdSlot::parseColor()
{
    QFETCH(QVariant, text);
    QFETCH(QColor, color);
    // Only an invalid variant becomes an absent value. The "empty" row stays a present but empty
    // string, so both inputs are covered.
    const std::optional<QString> input = text.isValid() ? std::optional(text.toString()) : std::nullopt;
    const std::optional<QColor> parsed = AdSlotModel::_parseColor(input);
    QCOMPARE(parsed.has_value(), color.isValid());
    if (parsed) {
        QCOMPARE(*parsed, color);
        // Six digits carry no transparency, so a parsed colour has to be fully opaque.
        QCOMPARE(parsed->alpha(), 255);
    }
}

// A colour that cannot be parsed falls back to the tile's default. Of the four items only A is
// well formed: B lacks the "#", C has eight digits and is refused whole rather than read as
// transparent, D has none.
void TestAdSlot::tileColours()
{
    AdSlotModel model;
    model.setConfig(QVariant::fromValue(configWith(slotWith("icon_grid",
        R"({"title": "A", "bg_color": "#7c3aed"}, {"title": "B", "bg_color": "7C3AED"},
           {"title": "C", "bg_color": "#7C3AED00"}, {"title": "D"})"))));
    QStringList colours;
    for (const QVariant &item : model.items())
        colours << item.value<AdSlotItem>().tileColor.name(QColor::HexArgb).toUpper();
    QCOMPARE(colours, (QStringList{"#FF7C3AED", "#FFF6F3FF", "#FFF6F3FF", "#FFF6F3FF"}));
}

// The first character is what a reader sees as one, not one UTF-16 unit. The game pad takes two
// units, the flag four (two regional indicators) and the keycap three. Cutting inside such a group
// would show a broken or different sign.
void TestAdSlot::firstCharacter_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("first");
    QTest::newRow("chinese") << QStringLiteral("年卡限时 8 折") << QStringLiteral("年");
    QTest::newRow("latin") << "VPN" << "V";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("emoji outside the BMP") << QStringLiteral("🎮游戏") << QStringLiteral("🎮");
    QTest::newRow("flag") << QStringLiteral("🇯🇵 日本") << QStringLiteral("🇯🇵");
    QTest::newRow("combining accent") << QStringLiteral("e\u0301te") << QStringLiteral("e\u0301");
    QTest::newRow("emoji with skin tone") << QStringLiteral("👍🏽好评") << QStringLiteral("👍🏽");
    QTest::newRow("keycap") << QStringLiteral("1\uFE0F\u20E3号") << QStringLiteral("1\uFE0F\u20E3");
    // Unicode's text segmentation treats CR followed by LF as one character, so both are returned.
    QTest::newRow("CRLF stays together") << "\r\nx" << "\r\n";
}

void TestAdSlot::firstCharacter()
{
    QFETCH(QString, title);
    QFETCH(QString, first);
    QCOMPARE(AdSlotModel::firstCharacter(title), first);
}

// An item without a title still fills the slot. Its accessible name is then the bare prefix, so a
// screen reader still announces it as an advert.
void TestAdSlot::itemWithoutTitle()
{
    AdSlotModel model;
    model.setConfig(QVariant::fromValue(configWith(slotWith("icon_grid", R"({"landing": {"url": "https://ad.example.test"}})"))));
    QVERIFY(model.isVisible());
    const AdSlotItem item = model.first();
    QCOMPARE(item.title, QString());
    QCOMPARE(item.glyph, QString());
    QCOMPARE(item.accessibleName, QStringLiteral("广告："));
    QCOMPARE(item.hasSubtitle, false);
    QCOMPARE(item.url, QStringLiteral("https://ad.example.test"));
}

void TestAdSlot::announcedAsAdvert()
{
    AdSlotModel model;
    model.setConfig(QVariant::fromValue(configWith(slotWith("icon_grid", R"({"title": "游戏加速", "subtitle": ""})"))));
    QCOMPARE(model.first().accessibleName, QStringLiteral("广告：游戏加速"));
    // An empty subtitle is still a subtitle the operator gave.
    QCOMPARE(model.first().hasSubtitle, true);
}

void TestAdSlot::disclosureLabel()
{
    AdSlotModel model;
    const QString ads = slotWith("banner", R"({"title": "年卡"})");
    model.setConfig(QVariant::fromValue(configWith(ads)));
    QCOMPARE(model.label(), QStringLiteral("广告"));
    QString withLabel = ads;
    // Takes off the closing brace of the sections object, so that "texts" can be added beside
    // "ads". The appended text brings the brace back.
    withLabel.chop(1);
    withLabel += QStringLiteral(R"(, "texts": {"ad_disclosure_label": " 赞助 "}})");
    model.setConfig(QVariant::fromValue(configWith(withLabel)));
    // The configured label is used as written, with its blanks. Only a missing label gives the
    // default "广告".
    QCOMPARE(model.label(), QStringLiteral(" 赞助 "));
}

// The answer has three states: yes, no and an invalid variant for a dialog closed without a
// choice. Only a yes with an address that is not blank opens anything.
void TestAdSlot::landingDialogAnswers_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("继续访问") << QVariant(true) << "https://ad.example.test/x" << QStringList{"https://ad.example.test/x"};
    QTest::newRow("取消") << QVariant(false) << "https://ad.example.test/x" << QStringList{};
    QTest::newRow("dismissed") << QVariant() << "https://ad.example.test/x" << QStringList{};
    QTest::newRow("no landing address") << QVariant(true) << "  " << QStringList{};
}

void TestAdSlot::landingDialogAnswers()
{
    QFETCH(QVariant, answer);
    QFETCH(QString, url);
    QFETCH(QStringList, opened);
    QStringList seen;
    // The opener is global and holds a reference to the local list, so it is cleared right after
    // the call under test.
    setExternalLinkOpener([&seen](const QString &u) { seen << u; });
    AdSlotModel model;
    // No configuration is set on this model: the answer and the address passed here decide alone.
    model.landingAnswered(answer, url);
    setExternalLinkOpener({});
    QCOMPARE(seen, opened);
}


TORVEL_TEST_GUILESS_MAIN(TestAdSlot)
#include "tst_ad_slot.moc"
