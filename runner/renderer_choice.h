#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace torvel::runner {

// Qt Quick's default renderer draws through OpenGL. Without a GPU driver that is Mesa's software
// rasteriser, which costs about twice the start-up time and twice the memory of Qt Quick's own
// software renderer and burns a core on every animation; the software renderer is then the better
// fit. A user who names a renderer keeps it.
enum class QuickRenderer { Default, Software };

struct RendererChoice {
    QuickRenderer renderer = QuickRenderer::Default;
    QString reason;  // one line for the log
};

// True for the renderer strings of Mesa's software rasterisers (llvmpipe, softpipe, swrast).
bool isSoftwareRasterizer(const QString &glRenderer);

// Decides from what the machine offers. `readGlRenderer` returns the OpenGL renderer string (empty
// when no context could be made); it needs an OpenGL context, so it is asked only when the user
// set nothing and a render node exists.
RendererChoice chooseQuickRenderer(const QProcessEnvironment &environment, bool renderNodePresent,
                                   const std::function<QString()> &readGlRenderer);

} // namespace torvel::runner
