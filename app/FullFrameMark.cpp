#include "app/FullFrameMark.h"

#include "diagnostics/lifecycle/Lifecycle.h"

#include <QTimer>

namespace VRO {

FullFrameMark::FullFrameMark(QString what, Port port, QObject *parent)
    : QObject(parent)
    , what(std::move(what))
    , port(std::move(port))
{
}

void FullFrameMark::shownIn3D()
{
    if (written)
        return;
    armed = true;
    if (firstShownMs < 0)
        firstShownMs = lifecycle::sinceStartMs();
}

void FullFrameMark::hidden()
{
    armed = false;
}

void FullFrameMark::changed()
{
    changes.fetch_add(1, std::memory_order_relaxed);
}

void FullFrameMark::synchronized()
{
    // The GUI thread waits while the render thread synchronises, so every
    // change counted so far is in the frame.
    synced.store(changes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void FullFrameMark::frameDrawn()
{
    check();
}

void FullFrameMark::check()
{
    if (written || !armed)
        return;
    if (port.busy()) {
        // Work may end without changing the picture; then no frame would
        // follow, so look again shortly.
        if (!recheckDue) {
            recheckDue = true;
            QTimer::singleShot(kRecheckMs, this, [this] {
                recheckDue = false;
                if (written || !armed)
                    return;
                if (port.busy())
                    check();
                else
                    port.requestFrame();
            });
        }
        return;
    }
    if (synced.load(std::memory_order_relaxed) != changes.load(std::memory_order_relaxed)) {
        port.requestFrame();
        return;
    }
    written = true;
    lifecycle::mark(what + QStringLiteral(": 3D full frame"),
                    QStringLiteral("+%1ms after shown in 3D").arg(lifecycle::sinceStartMs() - firstShownMs));
}

} // namespace VRO
