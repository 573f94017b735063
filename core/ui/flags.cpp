#include "core/ui/flags.h"

namespace torvel {

namespace {

QString normalise(const QString &code) { return code.trimmed().toUpper(); }

// Two regional-indicator symbols spell the flag of an ISO 3166 code.
QString regionalIndicators(const QString &code)
{
    QString out;
    for (QChar c : code) {
        const char32_t symbol = 0x1F1E6 + (c.unicode() - u'A');
        out += QString::fromUcs4(&symbol, 1);
    }
    return out;
}

} // namespace

const QStringList &flagCodes()
{
    static const QStringList codes = {
        QStringLiteral("HK"), QStringLiteral("TW"), QStringLiteral("JP"), QStringLiteral("SG"),
        QStringLiteral("MY"), QStringLiteral("US"), QStringLiteral("CA"), QStringLiteral("GB"),
        QStringLiteral("UK"), QStringLiteral("DE"), QStringLiteral("FR"), QStringLiteral("NL"),
        QStringLiteral("RU"), QStringLiteral("KR"), QStringLiteral("AU"), QStringLiteral("IN"),
        QStringLiteral("TH"), QStringLiteral("VN"), QStringLiteral("PH"), QStringLiteral("ID"),
        QStringLiteral("TR"), QStringLiteral("BR"), QStringLiteral("AE"), QStringLiteral("CH"),
        QStringLiteral("SE"), QStringLiteral("IT"), QStringLiteral("ES"), QStringLiteral("PL"),
        QStringLiteral("FI"), QStringLiteral("NO")};
    return codes;
}

QString flagOf(const QString &code)
{
    const QString c = normalise(code);
    if (c.isEmpty() || !flagCodes().contains(c))
        return QStringLiteral("\U0001F3F3\uFE0F");
    return regionalIndicators(c == QLatin1String("UK") ? QStringLiteral("GB") : c);
}

QString flagAsset(const QString &code)
{
    const QString c = normalise(code);
    if (c.isEmpty() || !flagCodes().contains(c))
        return {};
    return QStringLiteral("assets/flags/") + c + QStringLiteral(".png");
}

QString TorvelFlags::flagUrl(const QString &code) const
{
    const QString asset = torvel::flagAsset(code);
    return asset.isEmpty() ? QString() : QStringLiteral("qrc:/") + asset;
}

} // namespace torvel
