#pragma once

#include <QList>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QOffscreenSurface;

namespace VRO {

// Draws every canvas pipeline once into small targets, on threads of its own
// with OpenGL contexts of their own, while the window is still being made.
// A software OpenGL compiles each shader the first time it draws with it,
// for most of a first start's first canvas frame; the driver keeps what it
// compiled in its shader cache, where the canvas's own context then finds
// it. Nothing it draws is shown or kept.
class CanvasShaderWarmup
{
public:
    // One thread for each sample count the canvas draws with; made on the
    // thread that owns the application's windows.
    explicit CanvasShaderWarmup(const QList<int> &sampleCounts);
    // Stops between two draws and waits for the threads.
    ~CanvasShaderWarmup();
    CanvasShaderWarmup(const CanvasShaderWarmup &) = delete;
    CanvasShaderWarmup &operator=(const CanvasShaderWarmup &) = delete;

    bool finished() const { return m_running.load() == 0; }
    // Draws made so far, over every thread.
    int draws() const { return m_draws.load(); }
    // Pipelines drawn for each sample count.
    static constexpr int kPipelines = 12;
    // Draws made for each sample count: every pipeline, and those that
    // sample a picture again with a one-texel one and with a texture drawn into.
    static constexpr int kDraws = kPipelines + 4;
    // Rounds of those draws, each followed by a resolve of the target.
    static constexpr int kRounds = 2;

private:
    void run(QOffscreenSurface *surface, int samples);

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_running{0};
    std::atomic<int> m_draws{0};
    std::vector<std::unique_ptr<QOffscreenSurface>> m_surfaces;
    std::vector<std::thread> m_threads;
};

} // namespace VRO
