#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace VRO {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the thread that made this
// object, through a pipe the handler writes one byte to, so the program ends
// as after a normal quit and withdraws what it published. A second signal
// before the program is gone ends it at once, as the signal would have
// without this. A signal the program was started ignoring stays ignored.
// One at a time; the previous handlers come back with its end.
class QuitSignals : public QObject
{
public:
    explicit QuitSignals(std::function<void(int signal)> onSignal, QObject *parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    // False when the pipe or a handler could not be set up.
    bool isActive() const { return active; }

private:
    void drain();

    std::function<void(int)> callback;
    QSocketNotifier *notifier = nullptr;
    bool active = false;
};

} // namespace VRO
