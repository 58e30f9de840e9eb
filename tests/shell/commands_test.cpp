#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/fen.h"
#include "board/tables.h"
#include "search/threads.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "shell/game.h"
#include "shell/xboard.h"

namespace {

const bool tables_ready = (init_tables(), true);

// Every feature in the reply to "protover 2", the options of the table among them, and
// its only done=1 last.
const char* const kFeature2 =
    "feature ping=1 setboard=1 playother=1 analyze=1 sigint=0 reuse=1 colors=0 memory=1 exclude=1 "
    "nps=1 smp=1 "
    "myname=\"" TEST_ENGINE_NAME
    "\"\n"
    "feature variants=\"normal,fischerandom\"\n"
    "feature option=\"Clear Hash -button\"\n"
    "feature option=\"MultiPV -spin 1 1 64\"\n"
    "feature option=\"Move Overhead -spin 30 0 5000\"\n"
    "feature option=\"UCI_LimitStrength -check 0\"\n"
    "feature option=\"UCI_Elo -spin 1500 1000 2000\"\n"
    "feature option=\"OwnBook -check 1\"\n"
    "feature option=\"BookFile -string quorvanebook.pgn\"\n"
    "feature option=\"Search -combo *classic /// selective\"\n"
    "feature option=\"Eval -combo described /// tuned /// *network\"\n"
    "feature option=\"EvalFile -string built-in\"\n"
    "feature done=1\n";

// Makes `text` the whole of standard input.
void feed(const std::string& text) {
    char path[] = "/tmp/quorvane-commands-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    ASSERT_NE(freopen(path, "rb", stdin), nullptr);
    unlink(path);  // stdin keeps it open; nothing is left behind
}

// Runs read_command on the fed input; its output goes to *printed.
LineResult command(std::string* printed) {
    testing::internal::CaptureStdout();
    const LineResult code = read_command();
    fflush(stdout);
    *printed = testing::internal::GetCapturedStdout();
    return code;
}

struct Settings {
    int engine_side, max_depth, time_left, level_moves, level_increment, ponder, post;
};

// Values no command produces, so an unchanged setting is told from a changed one.
constexpr Settings kBefore = {5, 32, 30000, 7, 3, 2, 2};

void apply(const Settings& s) {
    engine_side = s.engine_side;
    max_depth = s.max_depth;
    time_left = s.time_left;
    level_moves = s.level_moves;
    level_increment_ms = s.level_increment;
    level_base_cs = DEFAULT_TIME_LEFT;
    clock_reported = false;
    protocol_version = 1;
    position_refused = 0;
    start_game_record(nullptr);
}

// A setting the table expects as 1 or 0 starts at the opposite value, so a line that
// leaves it alone fails; one expected unchanged (2) starts off and must stay off.
bool setting_before(int expected) { return expected == 0; }
bool setting_after(int expected) {
    return expected == 2 ? setting_before(expected) : expected == 1;
}

struct CommandCase {
    const char* input;
    LineResult code;
    const char* output;
    Settings after;
    Side side_to_move;
};

const CommandCase kCommandCases[] = {
    {"xboard\n", LINE_DONE, "", kBefore, WHITE},  // everything is said after protover
    {"xboard\r\n", LINE_DONE, "", kBefore, WHITE},
    {"quit\n", LINE_QUIT, "", kBefore, WHITE},
    {"", LINE_QUIT, "", kBefore, WHITE},  // end of input acts as quit
    {"force\n", LINE_DONE, "", {-1, 32, 30000, 7, 3, 2, 2}, WHITE},
    {"go\n", LINE_DONE, "", {0, 32, 30000, 7, 3, 2, 2}, WHITE},
    {"goodbye\n", LINE_DONE, "", {0, 32, 30000, 7, 3, 2, 2}, WHITE},  // two characters compared
    {"new\n", LINE_DONE, "", {1, 32, 30000, 7, 3, 2, 2}, WHITE},
    {"sd 6\n", LINE_DONE, "", {5, 6, 30000, 7, 3, 2, 2}, WHITE},
    {"sd 6\r\n", LINE_DONE, "", {5, 6, 30000, 7, 3, 2, 2}, WHITE},
    {"sd  12\n", LINE_DONE, "", {5, 12, 30000, 7, 3, 2, 2}, WHITE},
    {"sd\n", LINE_DONE, "", kBefore, WHITE},
    {"sd", LINE_DONE, "", kBefore, WHITE},     // ends before the argument offset
    {"sd5\n", LINE_DONE, "", kBefore, WHITE},  // the argument starts at the fourth character
    {"sd x\n", LINE_DONE, "", kBefore, WHITE},
    {"time 12345\n", LINE_DONE, "", {5, 32, 12345, 7, 3, 2, 2}, WHITE},
    {"time\n", LINE_DONE, "", kBefore, WHITE},
    // With no "time" yet, the engine's own clock starts from the control's base time.
    {"level 40 5 0\n", LINE_DONE, "", {5, 32, 30000, 40, 0, 2, 2}, WHITE},
    {"level 0 5 12\n", LINE_DONE, "", {5, 32, 30000, 0, 12000, 2, 2}, WHITE},
    {"level 0 2:30 10\n", LINE_DONE, "", {5, 32, 15000, 0, 10000, 2, 2}, WHITE},
    {"level 40 0:30 0.5\n", LINE_DONE, "", {5, 32, 3000, 40, 500, 2, 2}, WHITE},
    {"level 40 5\n", LINE_DONE, "", {5, 32, 30000, 40, 0, 2, 2}, WHITE},   // no increment given
    {"level 40 0 2\n", LINE_DONE, "", {5, 32, 0, 40, 2000, 2, 2}, WHITE},  // Knights' only line
    {"level 0 0:0.5 0\n", LINE_DONE, "", {5, 32, 50, 0, 0, 2, 2}, WHITE},
    {"level 0 x 0\n", LINE_DONE, "", {5, 32, 30000, 0, 0, 2, 2}, WHITE},  // no base: kept
    {"hard\n", LINE_MAY_PONDER, "", {5, 32, 30000, 7, 3, 1, 2}, WHITE},
    {"easy\n", LINE_DONE, "", {5, 32, 30000, 7, 3, 0, 2}, WHITE},
    {"post\n", LINE_DONE, "", {5, 32, 30000, 7, 3, 2, 1}, WHITE},
    {"nopost\n", LINE_DONE, "", {5, 32, 30000, 7, 3, 2, 0}, WHITE},
    {"result 1-0 {White mates}\n", LINE_DONE, "", kBefore, WHITE},
    {"undo\n", LINE_DONE, "Error (cannot undo): undo\n", kBefore, WHITE},  // nothing to take back
    {"otim 1000\n", LINE_DONE, "", kBefore, WHITE},
    {"computer\n", LINE_DONE, "", kBefore, WHITE},
    {"protover 1\n", LINE_DONE, "", kBefore, WHITE},
    {"protover 2\n", LINE_DONE, kFeature2, kBefore, WHITE},
    {"draw\n", LINE_DONE, "", kBefore, WHITE},
    {"rejected ping\n", LINE_DONE, "", kBefore, WHITE},
    {"accepted setboard\n", LINE_DONE, "", kBefore, WHITE},
    {"random\n", LINE_DONE, "", kBefore, WHITE},
    {"rating 2000 1800\n", LINE_DONE, "", kBefore, WHITE},
    {"name Somebody\n", LINE_DONE, "", kBefore, WHITE},
    {"hello\n", LINE_DONE, "UNKNOWN COMMAND: hello\n", kBefore, WHITE},
    {"ping 1\n", LINE_DONE, "pong 1\n", kBefore, WHITE},
    {"remove\n", LINE_DONE, "Error (cannot undo): remove\n", kBefore, WHITE},
    {"?\n", LINE_DONE, "", kBefore, WHITE},
    {".\n", LINE_DONE, "UNKNOWN COMMAND: .\n", kBefore, WHITE},  // only a command in analysis
    {"?x\n", LINE_DONE, "UNKNOWN COMMAND: ?x\n", kBefore, WHITE},
    {"hello\r\n", LINE_DONE, "UNKNOWN COMMAND: hello\n", kBefore, WHITE},
    {"\n", LINE_DONE, "UNKNOWN COMMAND: \n", kBefore, WHITE},
    {"e2e4\n", LINE_MAY_PONDER, "", kBefore, BLACK},
    {"e2e5\n", LINE_DONE, "UNKNOWN COMMAND: e2e5\n", kBefore, WHITE},
    // Version 1's colours: the side to move, and the engine plays the other one.
    {"white\n", LINE_DONE, "", {BLACK, 32, 30000, 7, 3, 2, 2}, WHITE},
    {"black\n", LINE_DONE, "", {WHITE, 32, 30000, 7, 3, 2, 2}, BLACK},
    // Sent by clients whether offered or not: taken without an error line.
    {"cores 4\n", LINE_DONE, "", kBefore, WHITE},
    {"memory 64\n", LINE_DONE, "# Hash 64 MiB: the classic style's tables take 49152 KiB\n",
     kBefore, WHITE},
    {"egtpath syzygy /tmp\n", LINE_DONE, "", kBefore, WHITE},
    {"nps 1000\n", LINE_DONE, "", kBefore, WHITE},
    {"setboard 4k3/8/8/8/8/8/8/4K2R b K - 0 1\n", LINE_DONE, "", kBefore, BLACK},
    // A refused position leaves force mode behind.
    {"setboard junk\n",
     LINE_DONE,
     "tellusererror Illegal position\n",
     {-1, 32, 30000, 7, 3, 2, 2},
     WHITE},
    {"setboard\n",
     LINE_DONE,
     "tellusererror Illegal position\n",
     {-1, 32, 30000, 7, 3, 2, 2},
     WHITE},
};

TEST(ReadCommand, CoresSetsTheSearchThreadsWithinTheRange) {
    struct CoresCase {
        const char* input;
        int threads;
    } const kCores[] = {
        {"cores 3\n", 3},
        {"cores 1000\n", MAX_SEARCH_THREADS},  // held at the most the engine runs
        {"cores 0\n", 1},
        {"cores x\n", 1},  // no number: the count stays
    };
    for (const CoresCase& c : kCores) {
        feed(c.input);
        std::string printed;
        EXPECT_EQ(command(&printed), LINE_DONE) << c.input;
        EXPECT_EQ(printed, "") << c.input;
        EXPECT_EQ(search_thread_count(), c.threads) << c.input;
    }
}

TEST(ReadCommand, EachCommandOfTheTable) {
    for (const CommandCase& c : kCommandCases) {
        ASSERT_GE(setup_position(INITIAL_FEN), 0);
        apply(kBefore);
        feed(c.input);
        std::string printed;
        const Settings& a = c.after;
        settings.ponder = setting_before(a.ponder);
        settings.post = setting_before(a.post);
        const LineResult code = command(&printed);
        std::string name = "input \"" + std::string(c.input) + "\"";
        EXPECT_EQ(code, c.code) << name;
        EXPECT_EQ(printed, c.output) << name;
        EXPECT_EQ(engine_side, a.engine_side) << name;
        EXPECT_EQ(max_depth, a.max_depth) << name;
        EXPECT_EQ(time_left, a.time_left) << name;
        EXPECT_EQ(level_moves, a.level_moves) << name;
        EXPECT_EQ(level_increment_ms, a.level_increment) << name;
        EXPECT_EQ(settings.ponder, setting_after(a.ponder)) << name;
        EXPECT_EQ(settings.post, setting_after(a.post)) << name;
        EXPECT_EQ(board.side_to_move, c.side_to_move) << name;
    }
}

TEST(ReadCommand, LongLineIsRefusedWhole) {
    // Over the longest line, the whole line is refused: its tail never runs as a command.
    ASSERT_GE(setup_position(INITIAL_FEN), 0);
    feed(std::string(300, 'x') + "quit\n" + std::string(LINE_BUFFER - 2, 'y') + "\n");
    std::string printed;
    EXPECT_EQ(command(&printed), LINE_DONE);
    EXPECT_EQ(printed, "Error (line too long): " + std::string(LINE_BUFFER - 2, 'x') + "\n");
    // A line of exactly the longest length is still one line.
    EXPECT_EQ(command(&printed), LINE_DONE);
    EXPECT_EQ(printed, "UNKNOWN COMMAND: " + std::string(LINE_BUFFER - 2, 'y') + "\n");
    EXPECT_EQ(command(&printed), LINE_QUIT);
}

TEST(ReadLine, SplitsAtTheBufferAndKeepsTheLineEnd) {
    feed(std::string(254, 'a') + "\n" + std::string(255, 'b') + "\nlast");
    char buf[LINE_BUFFER];
    ASSERT_TRUE(read_line(buf, stdin));
    EXPECT_EQ(std::string(buf), std::string(254, 'a'));  // exactly full: the line end waits
    ASSERT_TRUE(read_line(buf, stdin));
    EXPECT_EQ(std::string(buf), "\n");
    ASSERT_TRUE(read_line(buf, stdin));
    EXPECT_EQ(std::string(buf), std::string(254, 'b'));
    ASSERT_TRUE(read_line(buf, stdin));
    EXPECT_EQ(std::string(buf), "b\n");
    ASSERT_TRUE(read_line(buf, stdin));
    EXPECT_EQ(std::string(buf), "last");  // a last line without its line end
    EXPECT_FALSE(read_line(buf, stdin));
}

// Runs each line of `lines` as xboard would send it.
void run_lines(const std::string& lines) {
    feed(lines);
    std::string printed;
    while (command(&printed) != LINE_QUIT) {}
}

TEST(OwnClock, ReckonedFromTheControlUntilTheInterfaceReports) {
    ASSERT_GE(setup_position(INITIAL_FEN), 0);
    apply(kBefore);
    run_lines("new\nlevel 5 0:10 1\n");
    EXPECT_EQ(time_left, 1000);
    EXPECT_TRUE(xboard_limits(false).clock_assumed);
    // A move's time and the overhead, rounded up to the centisecond.
    settings.move_overhead_ms = 30;
    reckon_own_move(2345, 1);
    EXPECT_EQ(time_left, 1000 - 238 + 100);
    for (int move = 2; move <= 4; move++) reckon_own_move(0, move);
    EXPECT_EQ(time_left, 862 + 3 * (100 - 3));
    reckon_own_move(70, 5);  // the session's last move brings the next session's time
    EXPECT_EQ(time_left, 1153 - 10 + 100 + 1000);
    // A report replaces the reckoning at once; the reckoning goes on from it.
    run_lines("time 4000\n");
    EXPECT_EQ(time_left, 4000);
    EXPECT_FALSE(xboard_limits(false).clock_assumed);
    reckon_own_move(970, 6);
    EXPECT_EQ(time_left, 4000);
    // A new game starts on a full clock of the control.
    run_lines("new\n");
    EXPECT_EQ(time_left, 1000);
    EXPECT_TRUE(xboard_limits(false).clock_assumed);
}

TEST(OwnClock, MovesToGoCountTheMovesOfThisGame) {
    // Set up at move 30, the control of 40 moves starts with this game's first move.
    ASSERT_GE(setup_position(INITIAL_FEN), 0);
    apply(kBefore);
    run_lines(
        "new\nforce\nlevel 40 0:05 0\n"
        "setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 30\n");
    EXPECT_EQ(xboard_limits(false).moves_to_go, 40);
    run_lines("f1c4\ng8f6\n");
    EXPECT_EQ(xboard_limits(false).moves_to_go, 39);
    run_lines("e1g1\n");  // Black to move: Black too has played one move of the control
    EXPECT_EQ(xboard_limits(false).moves_to_go, 39);
}

}  // namespace
