#pragma once

#include <QString>

namespace torvel::runner {

// True when `driDir` holds a DRM render node (renderD*), the sign of a loaded GPU driver.
bool hasRenderNode(const QString &driDir = QStringLiteral("/dev/dri"));

// The OpenGL renderer string of a throwaway context; empty when no context can be made. Needs the
// QGuiApplication.
QString readOpenGlRenderer();

// On Linux, picks Qt Quick's renderer for this machine (see chooseQuickRenderer) and logs the
// choice. Call once, after the QGuiApplication exists and before the first Qt Quick window.
void adoptRendererForThisMachine();

} // namespace torvel::runner
