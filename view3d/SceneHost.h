#pragma once

#include "view3d/ReexposeGate.h"

#include <QObject>
#include <QPointF>
#include <QUrl>

#include <array>
#include <functional>

class QFileSystemWatcher;
class QPoint;
class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickRenderControl;
class QQuickView;
class QEvent;
class QWidget;
class QWindow;

namespace VRO {

class AssetInstanceTable;
class FrameInFlightGate;
class SceneGeometry3D;

// The named items of the loaded scene that the view draws into.
struct SceneBindings
{
    static constexpr int kChunks = 32;
    // A chunk's arrays: opaque fills, blended fills, edges, the opaque fills
    // of closed solids, then its edge quads in four classes by the size of
    // their parts.
    static constexpr int kEdgeQuadClasses = 4;
    static constexpr int kFirstEdgeQuads = 4;
    static constexpr int kChunkArrays = kFirstEdgeQuads + kEdgeQuadClasses;
    using ChunkGeometries = std::array<std::array<SceneGeometry3D *, kChunks>, kChunkArrays>;

    ChunkGeometries chunks{};
    SceneGeometry3D *grid = nullptr;
    SceneGeometry3D *preview = nullptr;
    SceneGeometry3D *faceHighlight = nullptr;
    SceneGeometry3D *faceOutline = nullptr;
    SceneGeometry3D *hoverHighlight = nullptr;
    SceneGeometry3D *hoverOutline = nullptr;
    SceneGeometry3D *selectionMaskFill = nullptr;
    SceneGeometry3D *selectionMaskLine = nullptr;
    AssetInstanceTable *rigBraces = nullptr;

    // The name the scene gives the geometry of a chunk's array (as ordered in
    // kChunkArrays), by which the view finds it.
    static QString chunkName(int array, int chunk);
    // Every chunk geometry under the root (null where missing); true when
    // all are there.
    static bool findChunks(QQuickItem *root, ChunkGeometries &out);
};

// The Qt Quick scene the 3D view shows: where it loads from (a working
// folder named by VRO_QUICK3D_SRC is watched and reloaded on a save), the
// window that shows it, and the scene's named items, of which this is the
// only writer.
class SceneHost : public QObject
{
    Q_OBJECT

public:
    // The scene knows `viewport` as its context property of that name; the
    // host is its child.
    explicit SceneHost(QObject *viewport);
    ~SceneHost() override;

    const QUrl &sceneUrl() const { return m_sceneUrl; }

    // A new window loading the scene, its errors logged; a capture scene
    // is told it draws copies. With an engine the window shares it, and the
    // scene that engine has compiled already; with a render control (and
    // then neither parent nor engine) the window is drawn through it.
    QQuickView *makeView(QWindow *parent, bool capture, QQmlEngine *engine = nullptr,
                         QQuickRenderControl *control = nullptr) const;
    // Compiles the shown scene on Qt's loader thread, ahead of its window,
    // so that making the window only creates its items (compiling it takes
    // a long step of this thread); `ready` runs here once that is done, at
    // once when the window is made already.
    void compileShownAhead(std::function<void()> ready);
    // The shown scene's window, made once, and the widget that holds it.
    // Made before the holder's window is shown, the widget stays hidden
    // until the holder is first painted and shows a turn later: the scene
    // window's first expose, which the GUI thread waits for, then comes in
    // a step of its own rather than in the window's first.
    void createShown(QWidget *holder);
    QQuickView *view() const { return m_view; }
    QWidget *container() const { return m_container; }
    // The window and its widget go; the scene window first stops telling
    // the viewport anything.
    void destroyShown();
    // Sees every event of the shown window before it does; true when it is
    // taken: an expose of a window already exposed is drawn as an update,
    // an update request waits for the end of the frame being drawn.
    bool filterShownEvent(const QEvent &event);
    // Runs then once the shown window's render thread draws no frame (at
    // once without a window): FrameInFlightGate::whenIdle.
    void whenFrameIdle(std::function<void()> then);

    // Finds the named items of the shown scene again; false, the bindings
    // left as they were, when it did not load.
    bool bind();
    // Empties the bindings and loads the scene anew from its file.
    void unbind();
    void reloadSource();
    const SceneBindings &bindings() const { return m_bindings; }

    // Moves the system cursor; the point in the scene's own coordinates.
    QPointF warpCursorTo(const QPoint &global) const;
    // The cursor is hidden while an orbit holds it; meanwhile every move of
    // the window system reaches the scene on its own (none merged).
    void setCursorHidden(bool hidden);

    // Back to the plan: the scene's "2D" button is shown only while a frame
    // that can switch takes the request.
    bool exitTo2DOffered() const { return m_exitTo2DOffered; }
    void setExitTo2DOffered(bool offered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void exitTo2DOfferedChanged();
    // A watched file of the scene was saved.
    void sceneFileSaved();

private:
    void watch(const QString &folder);
    // Stops the application merging queued pointer moves while hold is
    // true; its own setting comes back once no host holds.
    void holdEveryMove(bool hold);

    QObject *m_viewport;
    QUrl m_sceneUrl;
    QFileSystemWatcher *m_watcher = nullptr;
    QQuickView *m_view = nullptr;
    QWidget *m_container = nullptr;
    // The holder whose first paint the hidden widget waits for.
    QWidget *m_paintAwaited = nullptr;
    // The shown window's engine and the scene compiled on it ahead.
    QQmlEngine *m_shownEngine = nullptr;
    QQmlComponent *m_ahead = nullptr;
    ReexposeGate m_reexposeGate;
    // Owned by the shown window.
    FrameInFlightGate *m_frameGate = nullptr;
    SceneBindings m_bindings;
    bool m_exitTo2DOffered = false;
    bool m_holdingMoves = false;
};

} // namespace VRO
