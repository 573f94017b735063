// Every text item of the product's screens says how it draws its text. Qt's default (AutoText)
// draws a text that looks like HTML as rich text and loads the pictures it names, so a service
// text could make the client fetch any address. The tour in tst_hostile_text proves it on the
// screens it visits; this check covers every text item in the sources, also those shown only in
// rare states (failures, dialogs, sheets).
#include "support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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

const QRegularExpression kPlain(QStringLiteral("\\btextFormat\\s*:\\s*(Text|TextEdit)\\.PlainText\\b"));
const QRegularExpression kAnyFormat(QStringLiteral("\\btextFormat\\s*:"));

// The QML sources of the screens, by file.
QMap<QString, QString> screenSources()
{
    QMap<QString, QString> sources;
    for (const char *folder : {"app", "controls", "features"}) {
        QDirIterator it(QStringLiteral(TORVEL_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.qml")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                sources.insert(path, QString::fromUtf8(file.readAll()));
        }
    }
    return sources;
}

// The product's own text controls: files whose root is a text item drawing plain text, or another
// such control that keeps its format ("CommerceLabel", "ButtonText", ...).
QStringList plainTextControls(const QMap<QString, QString> &sources)
{
    static const QRegularExpression root(QStringLiteral("(?m)^(\\w+)\\s*\\{"));
    QStringList controls;
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            const QString name = QFileInfo(it.key()).completeBaseName();
            const auto m = root.match(it.value());
            if (controls.contains(name) || !m.hasMatch())
                continue;
            const QString level = ownLevel(blockAt(it.value(), m.capturedEnd() - 1));
            const bool textRoot = QStringList{QStringLiteral("Text"), QStringLiteral("Label")}.contains(m.captured(1));
            const bool plain = textRoot ? level.contains(kPlain)
                                        : controls.contains(m.captured(1)) && (!level.contains(kAnyFormat) || level.contains(kPlain));
            if (plain) {
                controls << name;
                grew = true;
            }
        }
    }
    return controls;
}

} // namespace

class TestPlainTextSources : public QObject {
    Q_OBJECT

private slots:
    void everyTextItemIsPlainUnlessItsTextIsOurOwn()
    {
        static const QRegularExpression literalText(QStringLiteral("(^|\\n|;)\\s*text\\s*:\\s*\"[^\"]*\"\\s*(\\n|;|$)"));
        const QMap<QString, QString> sources = screenSources();
        const QStringList ownControls = plainTextControls(sources);
        QVERIFY2(ownControls.contains(QStringLiteral("CommerceLabel")), qPrintable(ownControls.join(u' ')));
        // Instances of the product's text controls are text items too; they draw plain text
        // unless an instance sets another format.
        const QRegularExpression opening(QStringLiteral("(?<![\\w.])(Text|Label|TextArea|TextEdit|%1)\\s*\\{")
                                             .arg(ownControls.join(u'|')));
        QStringList faults;
        int items = 0;
        for (auto file = sources.cbegin(); file != sources.cend(); ++file) {
            const QString &path = file.key();
            const QString &source = file.value();
            // Instances of a text component defined in the same file inherit its format.
            QStringList ownComponents;
            for (const auto &m : kInlineTextComponent.globalMatch(source))
                ownComponents << m.captured(1);
            for (const auto &m : opening.globalMatch(source)) {
                const QString type = m.captured(1);
                if (ownComponents.contains(type))
                    continue;
                ++items;
                const QString level = ownLevel(blockAt(source, m.capturedEnd() - 1));
                if (level.contains(kPlain))
                    continue;
                if (ownControls.contains(type) && !level.contains(kAnyFormat))
                    continue;
                // Rich text is allowed only where the text is our own wording.
                if (level.contains(kAnyFormat) && level.contains(literalText))
                    continue;
                const qsizetype line = source.left(m.capturedStart()).count(u'\n') + 1;
                faults << QStringLiteral("%1:%2 %3 without textFormat: Text.PlainText").arg(path).arg(line).arg(type);
            }
        }
        QVERIFY2(items > 100, qPrintable(QStringLiteral("only %1 text items found").arg(items)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

TORVEL_TEST_GUILESS_MAIN(TestPlainTextSources)
#include "tst_plain_text_sources.moc"
