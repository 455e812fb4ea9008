#pragma once

#include <QByteArray>

#include <cstdint>

// Notices when the GUI thread stops answering and reports it with a sampled
// stack of that thread. The GUI thread stamps a heartbeat every 250 ms; a
// monitor thread compares it with the monotonic clock once a second.

namespace VRO::hang {

class Watchdog
{
public:
    // Must be created on the GUI thread, after the crash-reporting session.
    Watchdog();
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // Calls nest; time spent suspended never counts as a stall.
    void suspend();
    void resume();

    // Turns the monitor has begun; one that begins after a moment and ends
    // has judged the GUI thread as it was then (0 when not armed).
    uint64_t monitorTurns() const;

    struct Impl;

private:
    Impl *d;
};

// The TracerPid of a /proc/<pid>/status text; 0 when missing or unreadable.
long long tracerPidFromStatus(const QByteArray &status);

} // namespace VRO::hang
