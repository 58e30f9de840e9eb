// TEMPORARY link stand-ins while the subsystems are written in parallel. Each block is
// deleted by whoever lands the real definitions; this file is removed before release.
#include <cstdio>
#include "board/attacks.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/tables.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "movegen/captures.h"
#include "movegen/evasions.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/alpha_beta.h"
#include "search/control.h"
#include "search/exchange.h"
#include "search/quiescence.h"
#include "search/transposition.h"
#include "shell/commands.h"
#include "shell/driver.h"
#include "shell/game.h"



// --- shell: commands, game, driver
// --- end shell
