// The UCI front end: the session of an interface that speaks the Universal Chess
// Interface, played on the same board, search, evaluation and book as the xboard
// interpreter. The engine stays an xboard engine unless the session starts with "uci".
#pragma once

// Whether a line read from the interface is the "uci" command that opens a UCI session.
bool is_uci_command(const char* line);

// Runs the UCI session until "quit" or the end of input and returns the exit status.
// With `greeted` set, the "uci" line that chose the protocol has been read already and is
// answered first.
int uci_session(int greeted);
