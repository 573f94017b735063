#include "core/platform/power_broadcast_win.h"

#include <windows.h>

namespace torvel::win {

bool isResumeBroadcast(const void *msg)
{
    const MSG *message = static_cast<const MSG *>(msg);
    return message && message->message == WM_POWERBROADCAST && message->wParam == PBT_APMRESUMEAUTOMATIC;
}

} // namespace torvel::win
