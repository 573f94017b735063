#pragma once

#include <QtGlobal>

namespace torvel::runner {

// True when the process at the other end of the connected local socket `descriptor` runs as this
// process's user. The socket file is already owner-only; this also covers the moment between its
// creation and its permissions being set. Where the system cannot tell, the socket's own access
// control (a named pipe's owner-only security descriptor on Windows) decides and this is true.
bool peerIsThisUser(qintptr descriptor);

} // namespace torvel::runner
