// Every text item of the product's screens says how it draws its text. Qt's default (AutoText)
// draws a text that looks like HTML as rich text and loads the pictures it names, so a service
// text could make the client fetch any address. The tour in tst_hostile_text proves it on the
// screens it visits; this check covers every text item in the sources, also those shown only in
// rare states (failures, dialogs, sheets).
#include "support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The opening of a text item: "Text {", "contentItem: Label {", "component Caption: Text {".
const QRegularExpression kOpening(QStringLiteral("(?<![\\w.])(Text|Label|TextArea|TextEdit)\\s*\\{"));
const QRegularExpression kInlineTextComponent(
    QStringLiteral("component\\s+(\\w+)\\s*:\\s*(?:Text|Label|TextArea|TextEdit)\\s*\\{"));

// The body of the block that opens at `brace` (the text between the braces), or empty when the
// braces do not match.
QString blockAt(const QString &source, qsizetype brace)
{
    int depth = 0;
    for (qsizetype i = brace; i < source.size(); ++i) {
        if (source[i] == u'{')
            ++depth;
        else if (source[i] == u'}' && --depth == 0)
            return source.mid(brace + 1, i - brace - 1);
    }
    return {};
}

// The lines of `block` at its own level (nested blocks removed).
QString ownLevel(const QString &block)
{
    QString out;
    int depth = 0;
    for (const QChar c : block) {
        if (c == u'{')
            ++depth;
        else if (c == u'}')
            --depth;
        else if (depth == 0)
            out += c;
    }
    return out;
}

} // namespace

class TestPlainTextSources : public QObject {
    Q_OBJECT

private slots:
    void everyTextItemIsPlainUnlessItsTextIsOurOwn()
    {
        static const QRegularExpression plain(QStringLiteral("\\btextFormat\\s*:\\s*(Text|TextEdit)\\.PlainText\\b"));
        static const QRegularExpression anyFormat(QStringLiteral("\\btextFormat\\s*:"));
        static const QRegularExpression literalText(QStringLiteral("(^|\\n|;)\\s*text\\s*:\\s*\"[^\"]*\"\\s*(\\n|;|$)"));
        QStringList faults;
        int items = 0;
        for (const char *folder : {"app", "controls", "features"}) {
            QDirIterator it(QStringLiteral(TORVEL_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.qml")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString source = QString::fromUtf8(file.readAll());
                // Instances of a text component defined in the same file inherit its format.
                QStringList ownComponents;
                for (const auto &m : kInlineTextComponent.globalMatch(source))
                    ownComponents << m.captured(1);
                for (const auto &m : kOpening.globalMatch(source)) {
                    const QString type = m.captured(1);
                    if (ownComponents.contains(type))
                        continue;
                    ++items;
                    const QString level = ownLevel(blockAt(source, m.capturedEnd() - 1));
                    if (level.contains(plain))
                        continue;
                    // Rich text is allowed only where the text is our own wording.
                    if (level.contains(anyFormat) && level.contains(literalText))
                        continue;
                    const qsizetype line = source.left(m.capturedStart()).count(u'\n') + 1;
                    faults << QStringLiteral("%1:%2 %3 without textFormat: Text.PlainText").arg(path).arg(line).arg(type);
                }
            }
        }
        QVERIFY2(items > 100, qPrintable(QStringLiteral("only %1 text items found").arg(items)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

TORVEL_TEST_GUILESS_MAIN(TestPlainTextSources)
#include "tst_plain_text_sources.moc"
