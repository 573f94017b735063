#pragma once

// Qt-free Win32 part of the resume detection (compiled on Windows only).

namespace torvel::win {

// Whether the window message `msg` (a MSG) tells that the machine resumed from sleep
// (WM_POWERBROADCAST with PBT_APMRESUMEAUTOMATIC, sent on every resume, with or without a user).
bool isResumeBroadcast(const void *msg);

} // namespace torvel::win
