/*
 * Decides between Qt Quick's default and software renderers by a fixed order of tests, the first
 * match winning: a user's variable, a missing render node, a missing OpenGL context, a software
 * rasteriser's name. What remains is taken as a working GPU driver. Each outcome carries its
 * reason for the log.
 */
#include "runner/renderer_choice.h"

#include <array>

namespace torvel::runner {

namespace {

// Variables through which a user (or a test) picks Qt Quick's renderer or graphics API.
constexpr std::array userRendererVariables{"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"};

} // namespace

bool isSoftwareRasterizer(const QString &glRenderer)
{
    static const std::array markers{QStringLiteral("llvmpipe"), QStringLiteral("softpipe"),
                                    QStringLiteral("software rasterizer"), QStringLiteral("swrast")};
    // The marker may stand anywhere and in any case, so "Software Rasterizer" matches. An empty
    // string matches nothing, which is why the caller tests for it first.
    for (const QString &marker : markers) {
        if (glRenderer.contains(marker, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

RendererChoice chooseQuickRenderer(const QProcessEnvironment &environment, bool renderNodePresent,
                                   const std::function<QString()> &readGlRenderer)
{
    for (const char *name : userRendererVariables) {
        const QString value = environment.value(QString::fromLatin1(name));
        // Both values go into one arg() call, so a "%1" inside the user's value is not substituted
        // again.
        if (!value.isEmpty())
            return {QuickRenderer::Default, QStringLiteral("%1=%2 set by the user").arg(QString::fromLatin1(name), value)};
    }
    if (!renderNodePresent)
        return {QuickRenderer::Software, QStringLiteral("no GPU render node under /dev/dri")};
    // simplified() folds line breaks and runs of spaces, keeping the reason on one line.
    const QString glRenderer = readGlRenderer().simplified();
    if (glRenderer.isEmpty())
        return {QuickRenderer::Software, QStringLiteral("no OpenGL context")};
    if (isSoftwareRasterizer(glRenderer))
        return {QuickRenderer::Software, QStringLiteral("OpenGL is Mesa's software rasteriser (%1)").arg(glRenderer)};
    return {QuickRenderer::Default, QStringLiteral("GPU driver present (%1)").arg(glRenderer)};
}

} // namespace torvel::runner
