#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class QMainWindow;

namespace VRO {

class Canvas2DPanel;
class Canvas2DView;
class ContextStrokeFillBar;
class Document;
class DocumentObject;
class DocumentStore;
class StatusOverlay;
class Tool;
class TrussContextActions;
class Viewport3D;

// The floating stroke-and-fill bar and the truss actions under it: which
// canvas they follow, what they show and where they sit over the frames.
// Both are the window's children; the frames and the document come
// through the port.
class ContextBarFollower : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        // The active tab's document and store.
        std::function<Document *()> document;
        std::function<DocumentStore *()> store;
        std::function<StatusOverlay *()> overlay;
        // The bar's "More" brings up the Object Attributes panel.
        std::function<void()> showObjectAttributes;
        std::function<void()> refreshLibraryAssets;
        std::function<void()> selectConnectedSpans;
        // The tool at work: while it is not Select, the bar stays away.
        std::function<Tool *()> followedTool;
        std::function<Canvas2DPanel *()> activeCanvasPanel;
        // The 3D view the bar stands over: the active frame's when it shows
        // 3D, else null.
        std::function<Viewport3D *()> shown3D;
        // Whether the frame the user works in shows 3D: the bar then offers
        // every selection's fill.
        std::function<bool()> workFrameIn3D;
    };

    // Selections larger than this are not watched object by object.
    static constexpr int kWatchedSelectionLimit = 1000;

    ContextBarFollower(QMainWindow *window, Port port);
    ~ContextBarFollower() override;

    // Makes the bar and the truss actions, hidden.
    void build();
    ContextStrokeFillBar *bar() const { return contextBar; }
    TrussContextActions *trussActions() const { return truss; }

    // A new document empties both.
    void setDocument(Document *document);
    // The canvas's selection reports reach the bar; with followActive the
    // active panel's canvas is followed instead of the one reporting.
    void watchSelection(Canvas2DView *view, bool followActive);
    void selectionReported(Canvas2DView *view, bool followActive, const QList<DocumentObject *> &selection);
    // The frames changed: the bar follows the active canvas.
    void workFrameChanged(Canvas2DView *active);
    // The work frame turned between plan and 3D: the fill offer follows,
    // and a shown bar moves over the view now shown.
    void workFrameModeChanged();
    void follow(Canvas2DView *view);
    Canvas2DView *followedCanvas() const;

    // Shows, fills and places the bar and the truss actions for a selection.
    void update(const QList<DocumentObject *> &selection);
    // The followed canvas's selection again (a tool changed).
    void refresh();
    void reposition();
    // One deferred reposition for any number of requests in one pass.
    void scheduleReposition();
    // Empties and hides both (a mode switch).
    void clear();
    // Reposition triggers held for the current selection.
    int connectionCount() const { return int(selectionConnections.size()); }

private:
    // The objects of `selection` the canvas the user works on shows.
    QList<DocumentObject *> shownOnWorkCanvas(const QList<DocumentObject *> &selection) const;

    QMainWindow *window;
    Port port;
    ContextStrokeFillBar *contextBar = nullptr;
    TrussContextActions *truss = nullptr;
    QPointer<Canvas2DView> contextView;
    std::array<QMetaObject::Connection, 2> viewConnections;
    QList<QMetaObject::Connection> selectionConnections;
    bool repositionPending = false;
};

} // namespace VRO
