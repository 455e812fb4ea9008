#pragma once

#include <chrono>
#include <cstdint>

namespace VRO::Scripting::detail {

// GUI thread, holding the interpreter lock, once the interpreter runs: lets
// an interrupt end a blocking call (a sleep, a wait, a long regular
// expression) instead of waiting for it to return.
void installWakeSignal();

// The signal the watchdog wakes the GUI thread with, 0 while there is none.
int wakeSignal();
// The watchdog's thread, which takes the interpreter lock to interrupt a run
// and is no thread of any script's.
bool isWatchdogThread(unsigned long pythonThreadId);

// Watches one run: interrupts the script (a KeyboardInterrupt in the GUI
// thread) when Escape is pressed in one of our windows or the time budget is
// spent. It keeps watching until markFinished: the first interrupt can be
// caught, to tidy up; from the second one on (a new Escape press, or a
// further second past the budget) every line the script runs raises it
// again, so the run ends. One watchdog thread serves every run, so a run does
// not wait for a thread to start and end.
class RunWatcher
{
public:
    enum Reason { None = 0, Escape = 1, TimeBudget = 2 };

    // GUI thread, holding the interpreter lock. A budget of 0 or less never
    // times out.
    explicit RunWatcher(int budgetMs);
    ~RunWatcher();
    RunWatcher(const RunWatcher &) = delete;
    RunWatcher &operator=(const RunWatcher &) = delete;

    // GUI thread, holding the interpreter lock: no interrupt fires after it,
    // and one scheduled just as the script ended is withdrawn.
    void markFinished();
    // The watchdog stops watching this run.
    void stop();

    // Why the last interrupt of this run fired.
    Reason reason() const;

    // GUI thread, holding the interpreter lock: Escape reached one of our
    // windows while the script waited in a nested event loop. The watchdog
    // may have missed it: the window it closed took the input focus with it
    // before the next poll. Interrupts the watched run as the watchdog would,
    // unless it already did for this press.
    static void escapeDelivered(std::uint64_t escapeFiresBefore);
    // How many Escape interrupts have fired, over all runs.
    static std::uint64_t escapeFires();

    // How many polls, over all runs, found Escape up or outside our windows:
    // what a caller waits on to know a release was seen.
    static std::uint64_t releasedPolls();

    static constexpr std::chrono::milliseconds kPoll{50};
    static constexpr std::chrono::milliseconds kRepeat{1000};

private:
    std::uint64_t m_generation = 0;
    bool m_finished = false;
};

} // namespace VRO::Scripting::detail
