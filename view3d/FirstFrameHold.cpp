/*
 * Decides on the GUI thread whether a shown window's next frame leaves geometry out, by comparing
 * a running total of pushed bytes with the total drawn so far. The render thread copies the state
 * at synchronisation and publishes that copy when the frame ends. The GUI thread takes it in
 * noteFrame, which alone advances the drawn total and lifts the hold.
 */
#include "view3d/FirstFrameHold.h"

#include <algorithm>

namespace VRO {

void FirstFrameHold::windowMade()
{
    m_windowNew = true;
}

bool FirstFrameHold::shown()
{
    m_shownGeneration.fetch_add(1, std::memory_order_relaxed);
    m_drawnSinceShown = false;
    if (m_windowNew && !held()) {
        m_wholeScene.store(true, std::memory_order_relaxed);
        m_held.store(true, std::memory_order_relaxed);
        return true;
    }
    return maybeHold();
}

bool FirstFrameHold::pushed(std::int64_t bytes, std::int64_t sceneBytes)
{
    m_pushed.fetch_add(std::max<std::int64_t>(bytes, 0), std::memory_order_relaxed);
    m_sceneBytes = std::max<std::int64_t>(sceneBytes, 0);
    return maybeHold();
}

std::int64_t FirstFrameHold::undrawnBytes() const
{
    return m_pushed.load(std::memory_order_relaxed) - m_drawn;
}

bool FirstFrameHold::maybeHold()
{
    const std::int64_t undrawn = undrawnBytes();
    // With a 32 MiB budget, 40 MiB undrawn starts no hold in a 100 MiB scene, as 2 * 40 is below
    // 100, but does in an 80 MiB one: exactly half is enough.
    if (held() || m_drawnSinceShown || undrawn < m_budget || 2 * undrawn < m_sceneBytes)
        return false;
    m_held.store(true, std::memory_order_relaxed);
    return true;
}

void FirstFrameHold::synchronized()
{
    m_syncing.shownGeneration = m_shownGeneration.load(std::memory_order_relaxed);
    m_syncing.held = m_held.load(std::memory_order_relaxed);
    m_syncing.pushedAtSync = m_pushed.load(std::memory_order_relaxed);
    m_syncing.valid = true;
}

void FirstFrameHold::frameEnded()
{
    const std::lock_guard<std::mutex> lock(m_frameLock);
    if (m_syncing.valid)
        m_ended = m_syncing;
}

bool FirstFrameHold::noteFrame()
{
    m_lastWhole = false;
    Frame frame;
    {
        const std::lock_guard<std::mutex> lock(m_frameLock);
        frame = m_ended;
        // Each ended frame is taken once, so a second call with no new frame returns false below.
        m_ended.valid = false;
    }
    if (!frame.valid)
        return false;
    // A frame drawn with the geometry held took none of it.
    if (!frame.held)
        m_drawn = std::max(m_drawn, frame.pushedAtSync);
    // A frame synchronised before the last show was drawn for the show before.
    if (frame.shownGeneration != m_shownGeneration.load(std::memory_order_relaxed))
        return false;
    m_lastWhole = !frame.held;
    m_drawnSinceShown = true;
    // Hidden after its background alone, the window still has the scene's
    // shaders to make at its next show.
    if (!frame.held)
        m_windowNew = false;
    if (!held())
        return false;
    // A frame of this show ends the hold even if it was synchronised before the hold began.
    m_wholeScene.store(false, std::memory_order_relaxed);
    m_held.store(false, std::memory_order_relaxed);
    return true;
}

} // namespace VRO
