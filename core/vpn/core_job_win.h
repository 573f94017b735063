#pragma once

// Qt-free Win32 part of the engine's Windows host (compiled on Windows only).

namespace torvel::win {

// Puts the process `pid` into this program's job object, which ends every process in it when
// its last handle closes. The program never closes that handle itself: the system does when the
// program ends, however it ends, so a core in the job cannot outlive the program. Answers
// whether the process is in the job.
bool addToKillOnCloseJob(unsigned long pid);

} // namespace torvel::win
