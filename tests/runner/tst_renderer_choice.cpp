// The renderer the host picks for the machine: the user's variables win, a machine without a GPU
// driver gets the software renderer, and the OpenGL context is only made when it can decide.
#include "runner/machine_renderer.h"
#include "runner/renderer_choice.h"
#include "support/test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel::runner;

// Checks the choice of renderer from three inputs: environment variables, whether a render node
// exists, and the OpenGL renderer name. The name comes through a callback, so the table can also
// state whether it was asked for at all. The rows show the order of precedence: a user's variable
// settles the matter first, then a missing render node, and only then the name. A separate test
// covers the search for render nodes in a folder.
Q_DECLARE_METATYPE(torvel::runner::QuickRenderer)

class TstRendererChoice : public QObject {
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<QStringList>("environment");  // NAME=value
        QTest::addColumn<bool>("renderNode");
        QTest::addColumn<QString>("glRenderer");
        QTest::addColumn<QuickRenderer>("expected");
        QTest::addColumn<bool>("glAsked");
        QTest::addColumn<QString>("reasonPart");

        const auto sw = QuickRenderer::Software;
        const auto def = QuickRenderer::Default;
        const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
        const QString intel = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
        // The name would point to a real GPU, yet the result is Software and the callback is not
        // called: the missing render node decides alone.
        QTest::newRow("no render node") << QStringList() << false << intel << sw << false << "render node";
        QTest::newRow("llvmpipe") << QStringList() << true << llvmpipe << sw << true << "llvmpipe";
        QTest::newRow("softpipe") << QStringList() << true << QStringLiteral("softpipe") << sw << true << "softpipe";
        QTest::newRow("swrast") << QStringList() << true << QStringLiteral("Software Rasterizer") << sw << true << "Rasterizer";
        // An empty renderer name stands for a context that could not be made, and it leads to
        // Software even though a render node exists.
        QTest::newRow("no context") << QStringList() << true << QString() << sw << true << "no OpenGL context";
        QTest::newRow("gpu") << QStringList() << true << intel << def << true << "UHD Graphics";
        QTest::newRow("gpu named virgl") << QStringList() << true << QStringLiteral("virgl (AMD Radeon)") << def << true << "virgl";
        QTest::newRow("user backend without gpu") << QStringList{"QT_QUICK_BACKEND=opengl"} << false << llvmpipe << def << false << "QT_QUICK_BACKEND=opengl";
        // Default is expected although the user asks for software: the variable keeps its say, and
        // the host adds no choice of its own.
        QTest::newRow("user software with gpu") << QStringList{"QT_QUICK_BACKEND=software"} << true << intel << def << false << "QT_QUICK_BACKEND=software";
        QTest::newRow("user rhi backend") << QStringList{"QSG_RHI_BACKEND=opengl"} << false << llvmpipe << def << false << "QSG_RHI_BACKEND";
        QTest::newRow("legacy scene device") << QStringList{"QMLSCENE_DEVICE=softwarecontext"} << false << llvmpipe << def << false << "QMLSCENE_DEVICE";
        // The variable is present with an empty value, so it does not count as the user's choice
        // and the missing render node decides.
        QTest::newRow("empty variable is unset") << QStringList{"QT_QUICK_BACKEND="} << false << intel << sw << false << "render node";
        // Neither variable counts as a choice of renderer. Software follows from the llvmpipe
        // name, which is why the callback is expected to run.
        QTest::newRow("other variables ignored") << QStringList{"QT_QPA_PLATFORM=xcb", "LIBGL_ALWAYS_SOFTWARE=1"} << true << llvmpipe << sw << true << "llvmpipe";
    }

    void choice()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, renderNode);
        QFETCH(QString, glRenderer);
        QFETCH(QuickRenderer, expected);
        QFETCH(bool, glAsked);
        QFETCH(QString, reasonPart);

        // Starts out empty rather than from the system environment, so variables set on the test
        // machine cannot change a row's result.
        QProcessEnvironment env;
        // Splits at the first equals sign only, so further ones stay in the value.
        // "QT_QUICK_BACKEND=" gives the name with an empty value, which is still inserted.
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        int asked = 0;
        const RendererChoice choice = chooseQuickRenderer(env, renderNode, [&] {
            ++asked;
            return glRenderer;
        });
        QCOMPARE(choice.renderer, expected);
        // Counts calls instead of noting that one happened, so asking twice for the name fails
        // too.
        QCOMPARE(asked, glAsked ? 1 : 0);
        QVERIFY2(choice.reason.contains(reasonPart), qPrintable(choice.reason));
    }

    // Render nodes are device files named renderD<minor>; card nodes alone (display only, or a
    // driver without render support) do not count.
    void renderNodeInFolder()
    {
        QTemporaryDir dri;
        QVERIFY(dri.isValid());
        QVERIFY(!hasRenderNode(dri.path()));
        // Opening for writing creates an ordinary empty file. That is enough here, because the
        // search goes by file name and not by device type.
        QFile card(dri.filePath(QStringLiteral("card0")));
        QVERIFY(card.open(QIODevice::WriteOnly));
        QVERIFY(!hasRenderNode(dri.path()));
        QFile render(dri.filePath(QStringLiteral("renderD128")));
        QVERIFY(render.open(QIODevice::WriteOnly));
        QVERIFY(hasRenderNode(dri.path()));
        // A folder that does not exist gives the same answer as one without render nodes.
        QVERIFY(!hasRenderNode(dri.filePath(QStringLiteral("missing"))));
    }
};

TORVEL_TEST_GUILESS_MAIN(TstRendererChoice)
#include "tst_renderer_choice.moc"
