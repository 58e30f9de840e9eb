// The set-up the benchmark tools share: the engine's tables built and nothing printed; with
// no clock and no protocol thread to stop them, their searches end only by their depth
// limit or a mate.
#pragma once
#include "board/tables.h"
#include "search/control.h"
#include "shell/settings.h"

inline void start_fixed_depth_runs() {
    init_tables();
    init_square_bonus_tables();
    settings.post = false;
}
