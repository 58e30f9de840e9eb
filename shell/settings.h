// The engine's settings that are not limits of one computation (the playing style,
// pondering, thinking output, the book, the table size) in one value both protocols
// share, and the table of options through which an interface reads and sets them.
#pragma once
#include <cstddef>

#include "search/root.h"

// The evaluations the selective style can score with, in the order the Eval option names
// them (the classic style always scores with the described one).
enum EvalChoice : int { EVAL_DESCRIBED, EVAL_TUNED, EVAL_NETWORK };

// The evaluation the selective style scores with now, as the evaluations' own switches
// (tuned_eval_enabled, network_eval_enabled) say.
EvalChoice current_eval();

struct EngineSettings {
    SearchStyle style;     // which search plays; a change clears the search tables
    bool ponder;           // think on the opponent's time
    bool post;             // print thinking lines (and xboard's kibitz line)
    bool own_book;         // play from the book while it lasts (UCI's OwnBook)
    int hash_mib;          // the tables' size asked for, MiB (see size_tables_now)
    int move_overhead_ms;  // kept back from the clock on every move for the interface
    int multi_pv;          // root lines each iteration reports, the best first
    bool limit_strength;   // play game moves at the level elo names (see shell/strength.h)
    int elo;               // the level, from STRENGTH_MIN_ELO to STRENGTH_MAX_ELO
    bool show_wdl;         // UCI info lines carry the win/draw/loss estimate
    bool chess960;         // positions set up from now on are Chess960 ones (UCI's
                           // UCI_Chess960, xboard's variant fischerandom): castling with
                           // the rooks where the record has them, written as each
                           // protocol writes it there
};

// Whether the tables hold work of the game being played: set by the first computation
// after a new game, cleared by the next new game. A table size set meanwhile waits.
extern bool game_in_progress;

// A computation starts: the tables are the game's from now on.
void note_computation();

// A new game starts: a table size that was set during the last game is applied now.
// Writes one line for the user into message (empty when there is nothing to say).
void start_tables_for_new_game(char* message, size_t size);

// Sets the tables to settings.hash_mib now, whatever the game, and writes into message
// the size they have (or why they were refused and keep their old size). False when
// refused.
bool size_tables_now(char* message, size_t size);

// The settings of the session. Each protocol changes them through set_option or its own
// commands (xboard's hard, easy, post, nopost).
extern EngineSettings settings;

// What a fresh session starts with.
EngineSettings default_settings();

enum OptionType : int { OPTION_CHECK, OPTION_SPIN, OPTION_COMBO, OPTION_STRING, OPTION_BUTTON };

// What setting an option did, for the front end to act on and say.
enum OptionResult : int {
    OPTION_SET,           // taken
    OPTION_REFUSED,       // the value is not one the option takes; message says why
    OPTION_BOOK_CHANGED,  // a new book was read: the front end puts its position back
};

// Sets the option from the value's text. On a refusal, or when the value is taken but
// not as given, writes one line for the user (no line end) into message.
using OptionSetter = OptionResult (*)(const char* value, char* message, size_t size);

struct EngineOption {
    const char* name;
    OptionType type;
    const char* default_value;   // as a fresh session has it ("true", "48", "classic")
    int min, max;                // a spin's range
    const char* const* choices;  // a combo's values, ended by nullptr
    bool xboard;                 // listed under xboard too (pondering is hard/easy there)
    OptionSetter set;
};

// The options, in the order the protocols list them.
extern const EngineOption engine_options[];
extern const int engine_option_count;

// The default the protocols print for the option: its value at start-up, so for Search
// and Eval what the command line chose (see take_style_argument).
const char* advertised_default(const EngineOption& o);

// The option of this name (letter case ignored), or nullptr.
const EngineOption* find_option(const char* name);

// Whether two texts are equal when letter case is ignored.
bool same_text(const char* a, const char* b);

// Takes every "--search classic|selective" and "--eval described|tuned|network" pair out of the
// arguments, wherever it stands, and sets what it names; false when the word after it
// names nothing the option takes.
bool take_style_argument(int& argc, char** argv);

// A check option's value: 1 for "true" or "1", 0 for "false" or "0", -1 otherwise.
int check_value(const char* text);
