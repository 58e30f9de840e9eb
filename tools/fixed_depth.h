// The set-up the benchmark tools share: the engine's tables built, nothing printed, no
// input read and no clock, so every search ends only by its depth limit or a mate.
#pragma once
#include "board/tables.h"
#include "search/control.h"
#include "shell/commands.h"

inline void start_fixed_depth_runs() {
    init_tables();
    init_square_bonus_tables();
    post_enabled = 0;
    input_poll_enabled = 0;
    time_left = NO_CLOCK;
    level_moves = 0;
    level_increment_ms = 0;
}
