#pragma once

#include <QByteArray>
#include <QStringList>

namespace torvel::test {

// The Exec line of a desktop entry split into the program and its arguments, read by the rules of
// the desktop entry format (written here independently of the code that writes entries): the key
// file's string escapes first, then quoting, where \", \`, \$ and \\ stand for the character and
// %% for %. Empty without an Exec line.
QStringList desktopEntryExec(const QByteArray &entry);

} // namespace torvel::test
