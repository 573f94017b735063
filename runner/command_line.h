#pragma once

#include <QStringList>

#include <string>
#include <vector>

namespace torvel::runner {

// UTF-16 to UTF-8 as the host converts its arguments: a text that is not valid UTF-16 (an unpaired
// surrogate) becomes the empty text.
std::string utf16ToUtf8OrEmpty(const std::u16string &text);

// The arguments handed to the application module, without the program name. On Windows they are
// split from the process command line by the shell rules; elsewhere they are argv.
QStringList hostArguments(int argc, char **argv);

} // namespace torvel::runner
