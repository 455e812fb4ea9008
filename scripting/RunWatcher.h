#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace VRO::Scripting::detail {

// One per run: a thread that interrupts the script (a KeyboardInterrupt in
// the GUI thread) when Escape is pressed in one of our windows or the time
// budget is spent. It keeps watching until markFinished: a script that
// swallows one interrupt gets another on each new Escape press and once per
// further second past the budget.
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
    // Ends the thread; releases the interpreter lock while joining, since the
    // thread may wait for it.
    void stop();

    // Why the last interrupt fired.
    Reason reason() const { return Reason(m_reason.load()); }

    static constexpr std::chrono::milliseconds kPoll{50};
    static constexpr std::chrono::milliseconds kRepeat{1000};

private:
    void watch();
    void interrupt(Reason why);

    const std::chrono::milliseconds m_budget;
    const unsigned long m_scriptThread;
    const std::vector<unsigned long> m_ourWindows;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_armed{true};
    std::atomic<int> m_reason{None};
    std::thread m_thread;
};

} // namespace VRO::Scripting::detail
