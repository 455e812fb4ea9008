#pragma once

// What the benches need of the main window, filled in by the application:
// the benches sit below it and never see its class.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace VRO {

class Canvas2DView;
class Document;
class Viewport3D;

struct BenchWindow
{
    QPointer<QWidget> widget;                          // the shown main window; timers take it as context
    std::function<Document *()> document;
    std::function<bool(const QString &path)> openFile; // no error box
    std::function<qint64()> lastOpenStoreMs;
    std::function<qint64()> lastOpenViewMs;
    std::function<Canvas2DView *()> canvasView;        // the design canvas, or null
    std::function<Viewport3D *()> viewport3D;          // or null
    std::function<void()> raise3DDock;
};

// Flushes every output stream and ends the process with `code` at once: a
// bench never returns to the event loop nor tears the window down.
[[noreturn]] void endBenchProcess(int code);

} // namespace VRO
