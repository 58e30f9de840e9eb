// The thread the engine's computations run on, so that the protocol thread keeps reading
// the interface while one runs. The protocol thread starts a computation, then waits on
// it here: every report the search makes reaches the front end on the protocol thread,
// through that thread's engine_callbacks, in the order the search made them, and the
// wait ends early when a line of input is ready.
#pragma once
#include "shell/driver.h"
#include "shell/limits.h"

// Starts think(limits, purpose) on the search thread, on a copy of this thread's board,
// and returns at once. No computation may be running (thinking_for() is SEARCH_IDLE).
void start_thinking(const SearchLimits& limits, SearchPurpose purpose);

// What the running computation is for; SEARCH_IDLE once its end has been delivered
// (or when none was started).
SearchPurpose thinking_for();

// Asks the running computation to end as soon as it can; it still reports its move.
// Nothing happens when none runs.
void stop_thinking();

// The move pondered on was played: the running ponder computation becomes the engine's
// own, timed from now (ponder_hit). Nothing happens unless a ponder computation runs.
void ponder_hit_now();

// What ended a wait.
enum WaitResult : int {
    SEARCH_DONE,     // the computation ended and everything it reported was delivered
    INPUT_READY,     // a line (or the end of input) is waiting on standard input
    WAIT_TIMED_OUT,  // timeout_ms passed with neither
};

// Delivers the running computation's reports, then waits for more, for its end, or,
// when watch_input is set, for input on standard input; never reads the input itself.
// A timeout_ms below 0 waits without end. Returns SEARCH_DONE at once when nothing runs.
WaitResult wait_for_search(bool watch_input, int timeout_ms);

// A snapshot of the running (or last) computation's progress, for status lines.
struct SearchProgress {
    uint32_t elapsed_ms;  // since the computation started
    uint64_t nodes;
    int iteration_depth;
    Move root_move_current;  // NO_MOVE before the first root move
    int root_moves_started;
    int root_move_total;
};
SearchProgress search_progress();
