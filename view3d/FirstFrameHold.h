#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace VRO {

// Qt Quick draws a window's first frame after it is shown with the GUI thread
// waiting for it. When that frame would upload much geometry the scene has
// not drawn yet (a large drawing baked while the view was hidden), the window
// stops answering for as long: the view holds that geometry out of the first
// frame and hands it to the next, which the render thread draws on its own.
// The scene holds its instanced models out of that frame with it, as a first
// run would compile their shaders there.
//
// Bytes pushed are counted until a frame drawn without the hold has taken
// them. The hold starts when a shown view has drawn nothing since it was
// shown and what it has not drawn passes the budget and is most of the
// scene (a new drawing: a scene mostly drawn already would blink out for a
// frame), and ends at the first frame after the show.
//
// A new window's first frame holds the whole scene, whatever its size: a
// software GPU makes every pipeline and shader the scene uses in it, for
// several hundred milliseconds, and the first frame of a window is one the
// GUI thread waits for. That frame draws the window's background alone; the
// render thread then makes them in the next, which it draws on its own.
// A window hidden before it drew its scene holds it again at its next show.
class FirstFrameHold
{
public:
    // About 15 ms of buffer creation on a software renderer.
    static constexpr std::int64_t kDefaultBudgetBytes = 32ll << 20;

    explicit FirstFrameHold(std::int64_t budgetBytes = kDefaultBudgetBytes) : m_budget(budgetBytes) {}

    // GUI thread. The view made a new window, which has drawn no frame.
    void windowMade();
    // GUI thread. Each answers true when the hold starts or ends.
    bool shown();
    // sceneBytes: all the geometry the scene holds once these are pushed.
    bool pushed(std::int64_t bytes, std::int64_t sceneBytes);
    bool noteFrame();
    // Whether the frame last noted belongs to this show and was drawn
    // without the hold: with all the geometry the scene had when it was
    // synchronised.
    bool lastFrameWhole() const { return m_lastWhole; }
    // Whether a frame of the current show has been drawn.
    bool frameOfShowDrawn() const { return m_drawnSinceShown; }
    bool held() const { return m_held.load(std::memory_order_relaxed); }
    // Whether the hold is a new window's: its frame draws nothing of the scene.
    bool wholeSceneHeld() const { return m_wholeScene.load(std::memory_order_relaxed); }
    std::int64_t undrawnBytes() const;
    // The geometry not yet drawn above which the first frame after a show is
    // drawn without it.
    void setBudget(std::int64_t bytes) { m_budget = bytes; }

    // Render thread: when the scene is synchronised (the GUI thread waits),
    // and when a frame has ended; the GUI thread is then told (noteFrame).
    void synchronized();
    void frameEnded();

private:
    bool maybeHold();

    struct Frame
    {
        std::uint64_t shownGeneration = 0;
        bool held = false;
        std::int64_t pushedAtSync = 0;
        bool valid = false;
    };

    std::int64_t m_budget;
    // Written by the GUI thread; read by the render thread while the GUI
    // thread waits for the synchronisation.
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_wholeScene{false};
    std::atomic<std::uint64_t> m_shownGeneration{0};
    std::atomic<std::int64_t> m_pushed{0};
    // GUI thread only.
    std::int64_t m_drawn = 0;
    bool m_drawnSinceShown = true;
    bool m_windowNew = false;
    bool m_lastWhole = false;
    std::int64_t m_sceneBytes = 0;
    // Render thread only.
    Frame m_syncing;
    // The last frame ended, for the GUI thread.
    std::mutex m_frameLock;
    Frame m_ended;
};

} // namespace VRO
