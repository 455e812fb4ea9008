#pragma once

// When the Library panel lists its sources again after they changed: once
// a turn however many changes came, never while the panel is hidden, and a
// source with much to read first given a slice a turn.
#include <QtGlobal>

#include <functional>

namespace VRO {

class LibraryRebuildPacing
{
public:
    // Turns the rebuild gives its sources to read; one that keeps changing
    // under it is read at once after them.
    static constexpr int k_mostPreparingTurns = 32;

    struct Hooks
    {
        std::function<bool()> visible;
        // Runs the job on a later turn; postNext ahead of the jobs waiting.
        std::function<void(std::function<void()>)> post;
        std::function<void(std::function<void()>)> postNext;
        // Gives each source a slice to read; false while one has more.
        std::function<bool()> prepare;
        // Lists the sources again; it ends with listed().
        std::function<void()> rebuild;
    };
    explicit LibraryRebuildPacing(Hooks hooks);

    // A source changed: what was listed is stale.
    void changed();
    // Asks for the rebuild on a later turn, when one is due and the panel shows.
    void schedule();
    // What is listed is current, by the deferred rebuild or another.
    void listed() { stale = false; }
    bool pending() const { return stale; }
    // Counts the changes: what cached pictures are keyed by.
    qint64 generation() const { return changes; }
    // How many deferred rebuilds have run: what coalescing is judged by.
    int rebuilds() const { return rebuildsRun; }

private:
    void run();

    Hooks hooks;
    qint64 changes = 0;
    bool stale = false;
    bool scheduled = false;
    int preparingTurns = 0;
    int rebuildsRun = 0;
};

} // namespace VRO
