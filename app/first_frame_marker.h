#pragma once

class QQuickWindow;

namespace torvel {

// Opt-in start-up marker for scripts/bench: when the environment variable
// TORVEL_BENCH_FIRST_FRAME is set, prints "FIRST_FRAME <ms since the Unix epoch>" on stdout once
// `window` has swapped its first frame (the bench subtracts the time it launched the program).
// Does nothing otherwise.
void installFirstFrameMarker(QQuickWindow &window);

} // namespace torvel
