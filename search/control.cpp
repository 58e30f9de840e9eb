// The state the searches share with the driver and the protocol front ends, the resets
// of that state, and the wall clock the time control runs on.
#include "search/control.h"

#include <cstring>
#include <ctime>

#include "eval/evaluate.h"
#include "search/transposition.h"

thread_local SearchState search;
thread_local OrderingMemory ordering;
SearchSignals signals;

namespace {

MemoryLedger ordering_ledger;
thread_local MemorySeen ordering_seen;

void age_own_memory() {
    // The last entry keeps its value: no ply lies beyond it to move down.
    for (int i = 0; i + 1 < MAX_PLY; i++) ordering.killer_move[i] = ordering.killer_move[i + 1];
    for (int& h : ordering.history_count) h = 0;
}

void clear_own_memory() {
    std::memset(ordering.killer_move, 0, sizeof ordering.killer_move);
    std::memset(ordering.history_count, 0, sizeof ordering.history_count);
}

}  // namespace

uint64_t helper_node_total() {
    uint64_t total = 0;
    const int n = signals.helper_count.load(std::memory_order_relaxed);
    for (int i = 0; i < n; i++) total += signals.helper_nodes[i].load(std::memory_order_relaxed);
    return total;
}

void take_new_budget() {
    // A plain look first: the exchange, a locked instruction, only when there is news.
    if (!signals.budget_changed.load(std::memory_order_relaxed)) return;
    if (!signals.budget_changed.exchange(false, std::memory_order_acquire)) return;
    search.search_start_us = signals.budget_start_us.load(std::memory_order_relaxed);
    search.time_planned_us = signals.budget_planned_us.load(std::memory_order_relaxed);
    search.time_soft_us = signals.budget_soft_us.load(std::memory_order_relaxed);
    search.time_hard_us = signals.budget_hard_us.load(std::memory_order_relaxed);
    // A fail low while pondering had all the time it wanted: the move's own clock starts
    // without an extension.
    search.time_extension = 0;
}

void catch_up_memory(MemoryLedger& ledger, MemorySeen& seen, void (*clear)(), void (*age)()) {
    const uint32_t clears = ledger.clears.load();
    const uint32_t agings = ledger.agings.load();
    if (clears != seen.clears) {
        clear();
    } else {
        const uint32_t missed = agings - seen.agings;
        for (uint32_t i = 0; i < missed && i < MOST_AGINGS_THAT_MATTER; i++) age();
    }
    seen.clears = clears;
    seen.agings = agings;
}

void clear_memory(MemoryLedger& ledger, MemorySeen& seen, void (*clear)()) {
    clear();
    seen.clears = ledger.clears.fetch_add(1) + 1;
    seen.agings = ledger.agings.load();
}

void age_memory(MemoryLedger& ledger, MemorySeen& seen, void (*clear)(), void (*age)()) {
    catch_up_memory(ledger, seen, clear, age);
    age();
    seen.agings = ledger.agings.fetch_add(1) + 1;
}

void age_search_tables() {
    age_memory(ordering_ledger, ordering_seen, clear_own_memory, age_own_memory);
}

void clear_search_state() {
    clear_transposition_tables();
    clear_memory(ordering_ledger, ordering_seen, clear_own_memory);
}

void catch_up_search_memory() {
    catch_up_memory(ordering_ledger, ordering_seen, clear_own_memory, age_own_memory);
}

void start_search_counters() {
    search.node_count = 0;
    search.qnode_count = 0;
    eval_count = 0;
    search.abort_search = 0;
    search.selective_depth = 0;
    search.time_extension = 0;
}

uint64_t clock_us() {
    // A monotonic clock: a change of the system time (a user, NTP) during a move must
    // neither make the move overrun nor cut it short.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000 + (uint64_t)(now.tv_nsec / 1000);
}

uint64_t clock_ms() { return clock_us() / 1000; }
