// The search thread and the hand-over of its reports. The thread is started with the
// first computation and waits for the next one between computations. Its reports go into
// a small queue; a byte written to a pipe wakes the protocol thread, which waits on that
// pipe and on standard input at once.
#include "shell/search_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "search/control.h"
#include "search/root.h"

namespace {

// Reports the queue holds before the search waits for the protocol thread to take one:
// an iteration's report is small beside the time the iteration took, so the queue is
// only ever full while the protocol thread is held up reading a half-written line.
constexpr int QUEUE_SLOTS = 4;

enum EventKind : int { EVENT_ITERATION, EVENT_BEST_MOVE, EVENT_NO_MOVE, EVENT_DONE };

struct Event {
    EventKind kind;
    IterationReport iteration;
    MoveReport move;
    NoMoveReason why;
};

// Everything the two threads share besides the signals. Made once and never destroyed:
// the search thread waits on it until the process ends.
struct Hand {
    std::mutex lock;
    // The next computation, and the search thread's wait for it.
    std::condition_variable job_posted;
    bool job_waiting = false;
    SearchLimits limits;
    SearchPurpose purpose;
    Position root;
    // The reports, oldest first at `head`, and the search's wait for room.
    std::condition_variable room;
    Event events[QUEUE_SLOTS];
    int head = 0, count = 0;
    // The pipe that wakes the protocol thread: [0] is read, [1] written.
    int wake[2] = {-1, -1};
};
Hand* hand = nullptr;

// The protocol thread's view: what runs, with the limits it was given (narrowed as the
// driver narrows them, for a ponder hit to time it anew), and the event being delivered.
SearchPurpose running_for = SEARCH_IDLE;
SearchLimits running_limits;
Event delivered;

void post(const Event& e) {
    {
        std::unique_lock<std::mutex> guard(hand->lock);
        hand->room.wait(guard, [] { return hand->count < QUEUE_SLOTS; });
        hand->events[(hand->head + hand->count) % QUEUE_SLOTS] = e;
        hand->count++;
    }
    const char byte = 1;
    // The pipe can only be full if thousands of wake-ups went unread, and then the
    // protocol thread is awake anyway.
    ssize_t written = write(hand->wake[1], &byte, 1);
    (void)written;
}

// The search thread's callbacks: each report is copied into the queue.
Event outgoing;

void relay_iteration(const IterationReport& r) {
    outgoing.kind = EVENT_ITERATION;
    outgoing.iteration = r;
    post(outgoing);
}

void relay_best_move(const MoveReport& r) {
    outgoing.kind = EVENT_BEST_MOVE;
    outgoing.move = r;
    post(outgoing);
}

void relay_no_move(NoMoveReason why) {
    outgoing.kind = EVENT_NO_MOVE;
    outgoing.why = why;
    post(outgoing);
}

void search_thread_main() {
    engine_callbacks = {relay_iteration, relay_best_move, relay_no_move};
    for (;;) {
        SearchLimits limits;
        SearchPurpose purpose;
        {
            std::unique_lock<std::mutex> guard(hand->lock);
            hand->job_posted.wait(guard, [] { return hand->job_waiting; });
            hand->job_waiting = false;
            board = hand->root;
            limits = hand->limits;
            purpose = hand->purpose;
        }
        catch_up_style_state();
        think(limits, purpose);
        outgoing.kind = EVENT_DONE;
        post(outgoing);
    }
}

void start_search_thread() {
    hand = new Hand;
    if (pipe(hand->wake) != 0) {
        perror("quorvane: pipe");
        _exit(1);
    }
    fcntl(hand->wake[0], F_SETFL, fcntl(hand->wake[0], F_GETFL) | O_NONBLOCK);
    std::thread(search_thread_main).detach();
}

// Takes the oldest report into `delivered`; false when there is none.
bool take_event() {
    std::lock_guard<std::mutex> guard(hand->lock);
    if (hand->count == 0) return false;
    delivered = hand->events[hand->head];
    hand->head = (hand->head + 1) % QUEUE_SLOTS;
    hand->count--;
    hand->room.notify_one();
    return true;
}

// Hands the report to the front end; true when it was the computation's end.
bool deliver(const Event& e) {
    switch (e.kind) {
        case EVENT_ITERATION:
            if (engine_callbacks.iteration) engine_callbacks.iteration(e.iteration);
            return false;
        case EVENT_BEST_MOVE:
            if (engine_callbacks.best_move) engine_callbacks.best_move(e.move);
            return false;
        case EVENT_NO_MOVE:
            if (engine_callbacks.no_move) engine_callbacks.no_move(e.why);
            return false;
        case EVENT_DONE: return true;
    }
    return false;
}

void drain_wake_pipe() {
    char bytes[64];
    while (read(hand->wake[0], bytes, sizeof bytes) > 0) {}
}

}  // namespace

void start_thinking(const SearchLimits& limits, SearchPurpose purpose) {
    if (hand == nullptr) start_search_thread();
    running_for = purpose;
    running_limits = computation_limits(limits, purpose);
    signals.stop.store(false, std::memory_order_relaxed);
    signals.budget_changed.store(false, std::memory_order_relaxed);
    signals.nodes.store(0, std::memory_order_relaxed);
    signals.iteration_depth.store(0, std::memory_order_relaxed);
    signals.root_move_current.store(NO_MOVE, std::memory_order_relaxed);
    signals.root_moves_started.store(0, std::memory_order_relaxed);
    signals.root_move_total.store(0, std::memory_order_relaxed);
    signals.start_ms.store(clock_ms(), std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> guard(hand->lock);
        hand->root = board;
        hand->limits = limits;
        hand->purpose = purpose;
        hand->job_waiting = true;
    }
    hand->job_posted.notify_one();
}

SearchPurpose thinking_for() { return running_for; }

void stop_thinking() {
    if (running_for != SEARCH_IDLE) signals.stop.store(true, std::memory_order_relaxed);
}

void ponder_hit_now() {
    if (running_for != SEARCH_PONDER) return;
    running_for = SEARCH_MOVE;
    ponder_hit(running_limits);
}

WaitResult wait_for_search(bool watch_input, int timeout_ms) {
    if (running_for == SEARCH_IDLE) return SEARCH_DONE;
    for (;;) {
        drain_wake_pipe();
        while (take_event()) {
            if (deliver(delivered)) {
                running_for = SEARCH_IDLE;
                return SEARCH_DONE;
            }
        }
        pollfd p[2];
        p[0].fd = hand->wake[0];
        p[0].events = POLLIN;
        p[0].revents = 0;
        p[1].fd = fileno(stdin);
        p[1].events = POLLIN;
        p[1].revents = 0;
        const int ready = poll(p, watch_input ? 2 : 1, timeout_ms);
        if (ready == 0) return WAIT_TIMED_OUT;
        // Data, a hang-up or a broken descriptor on the input: all of them are for the
        // reader to see. A failed poll counts as input too, when input is watched.
        if (watch_input && (ready < 0 || p[1].revents != 0)) return INPUT_READY;
    }
}

SearchProgress search_progress() {
    SearchProgress p;
    p.elapsed_ms = (uint32_t)(clock_ms() - signals.start_ms.load(std::memory_order_relaxed));
    p.nodes = signals.nodes.load(std::memory_order_relaxed) + helper_node_total();
    p.iteration_depth = signals.iteration_depth.load(std::memory_order_relaxed);
    p.root_move_current = signals.root_move_current.load(std::memory_order_relaxed);
    p.root_moves_started = signals.root_moves_started.load(std::memory_order_relaxed);
    p.root_move_total = signals.root_move_total.load(std::memory_order_relaxed);
    return p;
}
