#pragma once

#include <QString>

namespace torvel::test {

// Path of the built stand-in core (bin/torvel-devcore in the build tree).
QString devcoreBinary();

// Whether this build has the stand-in core (the Windows cross build leaves tools/ out).
bool devcoreBuilt();
inline constexpr const char *kNoDevcoreReason = "needs the stand-in core (tools/devcore), which this build leaves out";

// Copies the stand-in core into `folder` under the core's name ("sing-box") and answers the
// copy's path (empty on failure). A copy, not a link: the engine ends only processes running
// its own core file, so each test's cores stay apart from every other test's.
QString installDevcore(const QString &folder, const QString &name = QStringLiteral("sing-box"));

// Compiles the demo's rule-set sources into the binary files smart routing names
// ("geosite-cn.srs", "geoip-cn.srs") in `folder`; answers whether both were written.
bool placeRuleSets(const QString &folder);

// installDevcore() plus placeRuleSets() beside the core.
QString installDevcoreWithRuleSets(const QString &folder);

} // namespace torvel::test
