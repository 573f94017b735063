/*
 * Gathers what the machine says about its graphics and applies the verdict to Qt Quick.
 * adoptRendererForThisMachine() looks for a render node at once but hands readOpenGlRenderer over
 * as a function, so chooseQuickRenderer decides whether a context is created at all. Outside Linux
 * the adopting step does nothing.
 */
#include "runner/machine_renderer.h"

#include "core/logging/log_categories.h"
#include "runner/renderer_choice.h"

#include <QDir>
#include <QQuickWindow>
#include <QtGui/qtguiglobal.h>
#if QT_CONFIG(opengl)
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#endif

namespace torvel::runner {

bool hasRenderNode(const QString &driDir)
{
    // Device nodes are not regular files, so QDir::System is what makes them appear in the
    // listing. A missing directory lists nothing and gives false.
    return !QDir(driDir).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}

QString readOpenGlRenderer()
{
#if !QT_CONFIG(opengl)
    return {}; // a Qt built without OpenGL (the Windows one) has no such renderer to read
#else
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    // The string belongs to the context, so it is copied before the context is released; a null
    // name becomes an empty string.
    const QString renderer = name ? QString::fromUtf8(name) : QString();
    context.doneCurrent();
    return renderer;
#endif
}

void adoptRendererForThisMachine()
{
#ifdef Q_OS_LINUX
    const RendererChoice choice = chooseQuickRenderer(QProcessEnvironment::systemEnvironment(), hasRenderNode(), readOpenGlRenderer);
    // The default choice makes no call, which leaves Qt's own selection in force.
    if (choice.renderer == QuickRenderer::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCInfo(lcUi).noquote() << "[renderer]" << (choice.renderer == QuickRenderer::Software ? "software:" : "default:") << choice.reason;
#endif
}

} // namespace torvel::runner
