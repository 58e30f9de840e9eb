// The set-up the benchmark tools share: the engine's tables built, nothing printed, no
// input read and no clock, so every search ends only by its depth limit or a mate.
#pragma once
#include "board/tables.h"
#include "search/control.h"
#include "shell/settings.h"

inline void start_fixed_depth_runs() {
    init_tables();
    init_square_bonus_tables();
    settings.post = false;
    input_poll_enabled = 0;
}
