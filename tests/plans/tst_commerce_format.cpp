// Money, badges, unit words, perks and subtitles of the plans screen.
#include "features/plans/commerce_format.h"
#include "support/test_main.h"

#include <QtTest>

using namespace torvel;
using torvel::commerce::money;

namespace {

// Builds a minimal plan. Both arguments are qint64, so swapping days and price compiles silently.
// The code is derived from the days alone: two 30-day plans are both "p30", and only their
// position tells them apart.
Json plan(qint64 days, qint64 price)
{
    return Json{{"code", "p" + std::to_string(days)}, {"name", "套餐"}, {"price_cents", price}, {"duration_days", days}};
}

} // namespace

// Pins down the wording rules of the plans screen through the free functions in `commerce`,
// without a model, session or server. Most tests take a plan as JSON or plain numbers and compare
// the finished text, so a change to a label, threshold or fallback shows up here. The badge tests
// are the ones that need a whole list, because a saving is measured against another plan in it.
class TstCommerceFormat : public QObject {
    Q_OBJECT

private slots:
    // The compact form drops the decimals only for whole yuan: 3000 becomes ¥30, while 10 stays
    // ¥0.10. Neither form groups thousands.
    void money_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("compact");
        QTest::newRow("19.90") << qint64(1990) << "¥19.90" << "¥19.90";
        QTest::newRow("30") << qint64(3000) << "¥30.00" << "¥30";
        QTest::newRow("five fen") << qint64(5) << "¥0.05" << "¥0.05";
        QTest::newRow("zero") << qint64(0) << "¥0.00" << "¥0";
        QTest::newRow("19.99") << qint64(1999) << "¥19.99" << "¥19.99";
        QTest::newRow("ten fen") << qint64(10) << "¥0.10" << "¥0.10";
        QTest::newRow("large") << qint64(1234567) << "¥12345.67" << "¥12345.67";
    }
    void money()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QFETCH(QString, compact);
        // Inside this class the plain name `money` finds the test slot, which hides the
        // using-declaration above, so the call has to be qualified.
        QCOMPARE(commerce::money(cents), text);
        QCOMPARE(commerce::moneyCompact(cents), compact);
    }

    // The rows sit on both sides of the limits: 89 days is still a month and 90 a quarter, 359
    // still a quarter and 360 a year. Zero days also reads as a month.
    void unitWord_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("unit");
        QTest::newRow("0") << qint64(0) << "月";
        QTest::newRow("30") << qint64(30) << "月";
        QTest::newRow("89") << qint64(89) << "月";
        QTest::newRow("90") << qint64(90) << "季";
        QTest::newRow("359") << qint64(359) << "季";
        QTest::newRow("360") << qint64(360) << "年";
        QTest::newRow("365") << qint64(365) << "年";
    }
    void unitWord()
    {
        QFETCH(qint64, days);
        QFETCH(QString, unit);
        QCOMPARE(commerce::unitWord(days), unit);
    }

    // Savings compare prices per day with the reference plan. For 27000 over 365 days, 30 days
    // cost about 2219 against 3000, which is 26 % less. The three lists of a row run in parallel,
    // one entry per plan.
    void compactBadges_data()
    {
        QTest::addColumn<QList<qint64>>("days");
        QTest::addColumn<QList<qint64>>("prices");
        QTest::addColumn<QStringList>("badges");  // empty text: no badge
        QTest::newRow("month quarter year") << QList<qint64>{30, 90, 365} << QList<qint64>{3000, 8100, 27000}
                                            << QStringList{"", "最受欢迎", "省 26%"};
        // 36000 over 360 days is exactly 3000 per 30 days, a saving of 0 %, and that earns no
        // badge.
        QTest::newRow("360 days not cheaper") << QList<qint64>{30, 360} << QList<qint64>{3000, 36000}
                                              << QStringList{"", ""};
        // Here 30 days cost about 3333 against 3000; a negative saving must not be printed.
        QTest::newRow("360 days dearer") << QList<qint64>{30, 360} << QList<qint64>{3000, 40000} << QStringList{"", ""};
        // With no shorter plan in the list there is nothing to compare with.
        QTest::newRow("year alone") << QList<qint64>{365} << QList<qint64>{27000} << QStringList{""};
        // Reference pass left to right: a longer plan first is replaced by the next shorter one.
        QTest::newRow("year first") << QList<qint64>{365, 30} << QList<qint64>{27000, 3000} << QStringList{"省 26%", ""};
        // Equal durations: the later plan is the reference (3600 per 30 days gives 38%).
        QTest::newRow("equal durations later wins") << QList<qint64>{30, 30, 365} << QList<qint64>{3000, 3600, 27000}
                                                    << QStringList{"", "", "省 38%"};
        // Zero-length plan: never a reference that stays, price or duration 0 gives nothing.
        QTest::newRow("free reference") << QList<qint64>{30, 365} << QList<qint64>{0, 27000} << QStringList{"", ""};
        // A price per day can't be formed for zero days, so neither plan gets a badge.
        QTest::newRow("zero days candidate") << QList<qint64>{0, 365} << QList<qint64>{1000, 27000} << QStringList{"", ""};
        // Rounding half away from zero: 12.5 % becomes 13 %.
        QTest::newRow("half rounds up") << QList<qint64>{36, 360} << QList<qint64>{1000, 8750} << QStringList{"", "省 13%"};
        // At the reference's rate 360 days cost 10 * 1000 = 10000. 8750 therefore saves exactly
        // 12.5 %, and 8751 saves 12.49 %, which rounds down.
        QTest::newRow("just under half") << QList<qint64>{36, 360} << QList<qint64>{1000, 8751} << QStringList{"", "省 12%"};
    }
    void compactBadges()
    {
        QFETCH(QList<qint64>, days);
        QFETCH(QList<qint64>, prices);
        QFETCH(QStringList, badges);
        // The list is completed before the first badge is asked for, since a badge depends on the
        // other plans, including later ones.
        std::vector<Json> plans;
        for (int i = 0; i < days.size(); ++i)
            plans.push_back(plan(days[i], prices[i]));
        for (int i = 0; i < days.size(); ++i)
            QCOMPARE(commerce::badgeOf(i, plans).value_or(QString()), badges[i]);
    }

    void realsAreTruncated()
    {
        // 365.9 days counts as 365, 27000.7 fen as 27000.
        std::vector<Json> plans{Json{{"duration_days", 30.2}, {"price_cents", 3000.9}},
                                Json{{"duration_days", 365.9}, {"price_cents", 27000.7}}};
        QCOMPARE(commerce::badgeOf(1, plans).value_or(QString()), QStringLiteral("省 26%"));
        // Rounding to the nearest would give 27001.
        QCOMPARE(commerce::intOf(plans[1], "price_cents", 0), 27000);
        // Text is not converted: "9" yields the caller's fallback 0.
        QCOMPARE(commerce::intOf(Json{{"price_cents", "9"}}, "price_cents", 0), 0);
        // A member that is present but null gets the fallback as well.
        QCOMPARE(commerce::intOf(Json{{"device_limit", nullptr}}, "device_limit", 5), 5);
    }

    // This variant sees no prices, only the days and a flag, so its saving is a fixed text. The
    // year's badge wins over the flag, as 360 with true shows; at 30 days the flag alone decides
    // whether there is a badge.
    void desktopBadges()
    {
        QCOMPARE(commerce::desktopBadge(365, false).value_or(QString()), QStringLiteral("省 28%"));
        QCOMPARE(commerce::desktopBadge(360, true).value_or(QString()), QStringLiteral("省 28%"));
        QCOMPARE(commerce::desktopBadge(90, false).value_or(QString()), QStringLiteral("最受欢迎"));
        QCOMPARE(commerce::desktopBadge(30, true).value_or(QString()), QStringLiteral("当前推荐"));
        QVERIFY(!commerce::desktopBadge(30, false));
    }

    void perks()
    {
        // Default perks carry the plan's device limit.
        QCOMPARE(commerce::compactPerks(Json{{"device_limit", 3}}),
                 (QStringList{"不限速不限量", "3 台设备同时在线", "全球 30+ 节点", "流媒体全解锁"}));
        QCOMPARE(commerce::compactPerks(Json::object()).at(1), QStringLiteral("5 台设备同时在线"));
        // An empty array falls back to the defaults; own perks are turned into text, at most four.
        QCOMPARE(commerce::compactPerks(Json{{"perks", Json::array()}, {"device_limit", 2}}).at(1),
                 QStringLiteral("2 台设备同时在线"));
        // The number 7 becomes the text "7", and the fifth entry is cut off.
        QCOMPARE(commerce::compactPerks(Json{{"perks", {"a", 7, "c", "d", "e"}}}), (QStringList{"a", "7", "c", "d"}));
        // A short list of own perks is not filled up with defaults.
        QCOMPARE(commerce::compactPerks(Json{{"perks", {"仅一条"}}}), QStringList{"仅一条"});
        // Perks of the wrong type: defaults.
        QCOMPARE(commerce::compactPerks(Json{{"perks", "x"}}).size(), 4);
        QCOMPARE(commerce::defaultPerks().at(1), QStringLiteral("5 台设备同时在线"));
    }

    // A note replaces the built text entirely, but an empty note counts as none. Missing numbers
    // fall back to 0 days and 5 devices.
    void subtitle()
    {
        QCOMPARE(commerce::planSubtitle(Json{{"duration_days", 30}, {"device_limit", 3}}), QStringLiteral("30 天 · 最多 3 台设备"));
        QCOMPARE(commerce::planSubtitle(Json{{"duration_days", 90}}), QStringLiteral("90 天 · 最多 5 台设备"));
        QCOMPARE(commerce::planSubtitle(Json{{"duration_days", 90}, {"note", "限时特惠"}}), QStringLiteral("限时特惠"));
        QCOMPARE(commerce::planSubtitle(Json{{"note", ""}}), QStringLiteral("0 天 · 最多 5 台设备"));
    }
};

TORVEL_TEST_GUILESS_MAIN(TstCommerceFormat)
#include "tst_commerce_format.moc"
