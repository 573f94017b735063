#pragma once

#include <QString>

namespace torvel::test {

// Path of the built stand-in core (bin/torvel-devcore in the build tree).
QString devcoreBinary();

// Copies the stand-in core into `folder` under the core's name ("sing-box") and answers the
// copy's path (empty on failure). A copy, not a link: the engine ends only processes running
// its own core file, so each test's cores stay apart from every other test's.
QString installDevcore(const QString &folder, const QString &name = QStringLiteral("sing-box"));

} // namespace torvel::test
