#pragma once

// What the benches need of the main window, filled in by the application:
// the benches sit below it and never see its class.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

namespace VRO {

class Canvas2DView;
class Document;
class DocumentStore;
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
    // Document tabs, as the lifecycle bench opens, closes and adds them.
    std::function<void()> newDocument;                   // parks the current tab, adds an untitled one
    std::function<int(const QString &path)> sessionIndexForPath; // or -1
    std::function<int()> activeSession;
    std::function<bool(int index)> closeSession;         // never saves the tab's document
    std::function<DocumentStore *()> activeStore;        // the current document's store
    // Store ms, view ms, commit us, paint us, post us of the last load.
    std::function<std::array<qint64, 5>()> lastOpenTimings;
    // Arms fixture placement with a library fixture; false when it cannot.
    std::function<bool(const QString &sourceId, const QString &itemId, const QString &name)> armLightingPlacement;
};

// Flushes every output stream and ends the process with `code` at once: a
// bench never returns to the event loop nor tears the window down.
[[noreturn]] void endBenchProcess(int code);

} // namespace VRO
