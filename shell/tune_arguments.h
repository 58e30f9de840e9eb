// The command line's say on the selective search's tunable weights (see
// search/selective_tunables.h): "--tune NAME=VALUE[,NAME=VALUE...]" sets them for the
// whole run, "--tune-list" prints them. A tuning run starts the engine with trial values
// this way; a player never needs either.
#pragma once

enum TuneArguments { TUNE_GO_ON, TUNE_LISTED, TUNE_REFUSED };

// Takes every "--tune LIST" pair and every "--tune-list" out of the arguments, wherever
// they stand, and acts on them: each NAME=VALUE of each LIST is set in turn. An unknown
// name, a value that is not a whole number or lies outside the weight's range, or a
// LIST that is not a comma-separated list of NAME=VALUE leaves the weights as they were
// at start-up, prints why to standard error after "PROGRAM: " and gives TUNE_REFUSED.
// Otherwise, with "--tune-list" among them, prints every weight as "NAME VALUE MIN MAX
// STEP", one a line in a fixed order, VALUE the one in force after the LISTs, and gives
// TUNE_LISTED; else TUNE_GO_ON.
TuneArguments take_tune_arguments(int& argc, char** argv, const char* program);
