#include "view3d/SceneHost.h"

#include "view3d/AssetInstanceTable.h"
#include "view3d/CursorCalls.h"
#include "view3d/FrameInFlightGate.h"
#include "view3d/SceneGeometry3D.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace VRO {

namespace {

// The files of a scene kept in a working folder that a reload picks up.
const char *const kWatchedSceneFiles[] = {"Viewport3DScene.qml", "TransformGizmo.qml", "outline_effect.frag",
                                          "ssao_effect.frag", "selmask_depth.frag"};

CursorCalls *s_cursorCalls = nullptr;
// The hosts holding a hidden cursor, and the application's own setting for
// merging queued pointer moves, put back when none holds.
int s_holdingHosts = 0;
bool s_compressedMoves = true;

// The scene ships inside the program: a compiled copy of it in the user's
// cache folder would only be a file left behind.
void keepSceneOutOfDiskCache()
{
    if (!qEnvironmentVariableIsSet("QML_DISABLE_DISK_CACHE"))
        qputenv("QML_DISABLE_DISK_CACHE", "1");
}

} // namespace

void recordCursorCalls(CursorCalls *calls)
{
    s_cursorCalls = calls;
}

QString SceneBindings::chunkName(int array, int chunk)
{
    static const char *const kBuckets[kFirstEdgeQuads] = {"geomFillsOpaque%1", "geomFillsBlend%1", "geomEdges%1",
                                                          "geomFillsClosed%1"};
    return array < kFirstEdgeQuads ? QString::fromLatin1(kBuckets[array]).arg(chunk)
                                   : QStringLiteral("geomEdgeQuads%1_%2").arg(chunk).arg(array - kFirstEdgeQuads);
}

bool SceneBindings::findChunks(QQuickItem *root, ChunkGeometries &out)
{
    bool all = true;
    for (int b = 0; b < kChunkArrays; ++b)
        for (int k = 0; k < kChunks; ++k) {
            SceneGeometry3D *found = root ? root->findChild<SceneGeometry3D *>(chunkName(b, k)) : nullptr;
            out[size_t(b)][size_t(k)] = found;
            all = all && found;
        }
    return all;
}

SceneHost::SceneHost(QObject *viewport)
    : QObject(viewport)
    , m_viewport(viewport)
{
    const QString folder = qEnvironmentVariable("VRO_QUICK3D_SRC").trimmed();
    const QDir dir(folder);
    const QFileInfo scene(dir.filePath(QStringLiteral("Viewport3DScene.qml")));
    if (folder.isEmpty() || !scene.isFile()) {
        m_sceneUrl = QUrl(QStringLiteral("qrc:/vro_quick3d/Viewport3DScene.qml"));
        return;
    }
    m_sceneUrl = QUrl::fromLocalFile(scene.absoluteFilePath());
    watch(folder);
}

SceneHost::~SceneHost()
{
    holdEveryMove(false);
    destroyShown();
    // The scene compiled ahead goes before its engine.
    delete m_ahead;
    delete m_shownEngine;
}

void SceneHost::watch(const QString &folder)
{
    const QDir dir(folder);
    m_watcher = new QFileSystemWatcher(this);
    for (const char *name : kWatchedSceneFiles) {
        const QFileInfo file(dir.filePath(QString::fromLatin1(name)));
        if (file.isFile())
            m_watcher->addPath(file.absoluteFilePath());
    }
    // An editor is done writing well within this.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        QTimer::singleShot(150, this, [this, path] {
            // Editors that save by replacing the file drop it from the watch.
            if (QFileInfo(path).isFile() && !m_watcher->files().contains(path))
                m_watcher->addPath(path);
            Q_EMIT sceneFileSaved();
        });
    });
    qWarning().noquote() << "[Viewport3D] QML hot-reload ON \u2014 watching" << folder;
}

QQuickView *SceneHost::makeView(QWindow *parent, bool capture, QQmlEngine *engine,
                                QQuickRenderControl *control) const
{
    keepSceneOutOfDiskCache();
    // Loaded once the context below is set.
    auto *view = control ? new QQuickView(QUrl(), control)
        : engine         ? new QQuickView(engine, parent)
                         : new QQuickView(parent);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->rootContext()->setContextProperty(QStringLiteral("viewport"), m_viewport);
    // Scene objects belong to one window: a capture scene draws copies.
    view->rootContext()->setContextProperty(QStringLiteral("captureScene"), capture);
    view->setSource(m_sceneUrl);
    if (view->status() != QQuickView::Ready) {
        for (const QQmlError &error : view->errors())
            qWarning().noquote() << "[Viewport3D]" << error.toString();
    }
    return view;
}

void SceneHost::createShown(QWidget *holder)
{
    if (m_view)
        return;
    m_view = makeView(nullptr, false, m_shownEngine);
    m_container = QWidget::createWindowContainer(m_view, holder);
    // The holder may take its widget, and the window with it, first.
    connect(m_container, &QObject::destroyed, this, [this] {
        m_container = nullptr;
        m_paintAwaited = nullptr;
        m_view = nullptr;
        m_frameGate = nullptr;
        m_bindings = {};
    });
    m_frameGate = new FrameInFlightGate(m_view);
    if (!holder || holder->window()->isVisible())
        return;
    m_container->hide();
    m_paintAwaited = holder;
    holder->installEventFilter(this);
}

bool SceneHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_paintAwaited && event->type() == QEvent::Paint) {
        m_paintAwaited->removeEventFilter(this);
        m_paintAwaited = nullptr;
        // After the window's frame that painted the holder is flushed.
        QTimer::singleShot(0, m_container, [container = m_container] { container->show(); });
    }
    return QObject::eventFilter(watched, event);
}

void SceneHost::compileShownAhead(std::function<void()> ready)
{
    if (!m_view && !m_ahead) {
        keepSceneOutOfDiskCache();
        m_shownEngine = new QQmlEngine;
        m_ahead = new QQmlComponent(m_shownEngine, m_sceneUrl, QQmlComponent::Asynchronous);
    }
    if (m_view || !m_ahead->isLoading()) {
        if (ready)
            ready();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(m_ahead, &QQmlComponent::statusChanged, this,
                    [once, ready = std::move(ready)](QQmlComponent::Status status) {
                        if (status == QQmlComponent::Loading)
                            return;
                        QObject::disconnect(*once);
                        if (ready)
                            ready();
                    });
}

void SceneHost::destroyShown()
{
    // The scene window signals while it goes (a lost scene graph): it goes
    // while the viewport is still whole.
    if (m_view)
        disconnect(m_view, nullptr, m_viewport, nullptr);
    if (m_paintAwaited)
        m_paintAwaited->removeEventFilter(this);
    m_paintAwaited = nullptr;
    delete m_container;
    m_container = nullptr;
    m_view = nullptr;
    m_frameGate = nullptr;
    m_bindings = {};
}

bool SceneHost::filterShownEvent(const QEvent &event)
{
    if (!m_view)
        return false;
    if (m_reexposeGate.absorb(*m_view, event)) {
        m_view->update();
        return true;
    }
    return m_frameGate && m_frameGate->hold(event);
}

void SceneHost::whenFrameIdle(std::function<void()> then)
{
    if (m_frameGate)
        m_frameGate->whenIdle(std::move(then));
    else if (then)
        then();
}

bool SceneHost::bind()
{
    QQuickItem *root = m_view ? m_view->rootObject() : nullptr;
    if (!root) {
        QStringList errors;
        if (m_view)
            for (const QQmlError &error : m_view->errors())
                errors << error.toString();
        qWarning().noquote().nospace() << "[Viewport3D] Viewport3DScene.qml not Ready, status="
                                       << (m_view ? int(m_view->status()) : -1)
                                       << " errors=" << errors.join(QStringLiteral("; "));
        return false;
    }
    SceneBindings::findChunks(root, m_bindings.chunks);
    const auto geometry = [root](const char *name) {
        return root->findChild<SceneGeometry3D *>(QString::fromLatin1(name));
    };
    m_bindings.grid = geometry("geomGrid");
    m_bindings.preview = geometry("geomPreview");
    m_bindings.faceHighlight = geometry("geomFaceHighlight");
    m_bindings.faceOutline = geometry("geomFaceOutline");
    m_bindings.hoverHighlight = geometry("geomHoverHighlight");
    m_bindings.hoverOutline = geometry("geomHoverOutline");
    m_bindings.selectionMaskFill = geometry("geomSelMaskFill");
    m_bindings.selectionMaskLine = geometry("geomSelMaskLine");
    m_bindings.rigBraces = root->findChild<AssetInstanceTable *>(QStringLiteral("rigBraceInstanceTable"));
    if (!m_bindings.chunks[0][0] || !m_bindings.chunks[2][0])
        qWarning().noquote() << "[Viewport3D] scene geometry items not found \u2014 3D view will be empty";
    return true;
}

void SceneHost::unbind()
{
    m_bindings = {};
}

void SceneHost::reloadSource()
{
    if (!m_view)
        return;
    // The render thread may be drawing the scene that goes: hidden, the
    // window waits for its frame to end and draws nothing until shown again.
    const bool shown = m_view->isVisible();
    if (shown)
        m_view->hide();
    m_view->engine()->clearComponentCache();
    m_view->setSource(QUrl());
    m_view->setSource(m_sceneUrl);
    if (shown)
        m_view->show();
}

QPointF SceneHost::warpCursorTo(const QPoint &asked) const
{
    if (s_cursorCalls)
        s_cursorCalls->warps.append(asked);
    else
        QCursor::setPos(asked);
    const QPoint landed = s_cursorCalls ? asked : QCursor::pos();
    if (landed != asked)
        qWarning().nospace() << "[midbtn] warpCursorTo MISSED: asked (" << asked.x() << "," << asked.y()
                             << ") landed (" << landed.x() << "," << landed.y() << ")";
    return m_view ? QPointF(m_view->mapFromGlobal(asked)) : QPointF(asked);
}

void SceneHost::setCursorHidden(bool hidden)
{
    if (s_cursorCalls)
        s_cursorCalls->hidden.append(hidden);
    holdEveryMove(hidden);
    if (!m_view)
        return;
    if (hidden)
        m_view->setCursor(Qt::BlankCursor);
    else
        m_view->unsetCursor();
}

void SceneHost::holdEveryMove(bool hold)
{
    // The hidden cursor is pulled back after each move; merged with the
    // pull-back's own move, a move's distance would be lost to the orbit.
    if (hold == m_holdingMoves)
        return;
    m_holdingMoves = hold;
    // Views of a split layout may overlap in holding (one ends its orbit
    // while the next begins): the first takes the setting, the last puts it back.
    if (hold && s_holdingHosts++ == 0) {
        s_compressedMoves = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    } else if (!hold && --s_holdingHosts == 0) {
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, s_compressedMoves);
    }
}

void SceneHost::setExitTo2DOffered(bool offered)
{
    if (offered == m_exitTo2DOffered)
        return;
    m_exitTo2DOffered = offered;
    Q_EMIT exitTo2DOfferedChanged();
}

} // namespace VRO
