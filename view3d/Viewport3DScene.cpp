// The viewport's side of its Qt Quick 3D scene: finding the named
// geometries, reloading a scene edited on disk, the lighting rig and cursor
// services the scene calls.
#include "view3d/Viewport3D.h"

#include "render2d/providers/CategoryVisibility.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/CursorCalls.h"
#include "view3d/SceneGeometry3D.h"

#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStyleHints>

namespace VRO {

namespace {

// The files of a scene kept in a working folder that a reload picks up.
const char *const kWatchedSceneFiles[] = {"Viewport3DScene.qml", "TransformGizmo.qml", "outline_effect.frag",
                                          "ssao_effect.frag", "selmask_depth.frag"};

} // namespace

void Viewport3D::setupSceneSource()
{
    const QString folder = qEnvironmentVariable("VRO_QUICK3D_SRC").trimmed();
    const QDir dir(folder);
    if (folder.isEmpty() || !QFileInfo(dir.filePath(QStringLiteral("Viewport3DScene.qml"))).isFile()) {
        m_sceneUrl = QUrl(QStringLiteral("qrc:/vro_quick3d/Viewport3DScene.qml"));
        return;
    }
    m_sceneUrl = QUrl::fromLocalFile(QFileInfo(dir.filePath(QStringLiteral("Viewport3DScene.qml"))).absoluteFilePath());
    m_qmlWatcher = new QFileSystemWatcher(this);
    for (const char *name : kWatchedSceneFiles) {
        const QFileInfo file(dir.filePath(QString::fromLatin1(name)));
        if (file.isFile())
            m_qmlWatcher->addPath(file.absoluteFilePath());
    }
    // An editor is done writing well within this.
    connect(m_qmlWatcher, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        QTimer::singleShot(150, this, [this, path] {
            // Editors that save by replacing the file drop it from the watch.
            if (QFileInfo(path).isFile() && !m_qmlWatcher->files().contains(path))
                m_qmlWatcher->addPath(path);
            reloadScene();
        });
    });
    qWarning().noquote() << "[Viewport3D] QML hot-reload ON \u2014 watching" << folder;
}

void Viewport3D::reloadScene()
{
    if (!m_quickView)
        return;
    for (auto &bucket : m_chunkGeoms)
        bucket.fill(nullptr);
    m_look.setGridGeometry(nullptr);
    m_gestures.guides.setGeometry(nullptr);
    faceTools().setGeometries(nullptr, nullptr);
    toolHover().setGeometries(nullptr, nullptr);
    m_selecting->setMaskGeometries(nullptr, nullptr);
    m_rigBraceTable = nullptr;
    m_quickView->engine()->clearComponentCache();
    m_quickView->setSource(QUrl());
    m_quickView->setSource(m_sceneUrl);
    pushCamera(m_quickView->rootObject(), nullptr);
    bindSceneGeometry();
    m_bakeOriginValid = false;
    // The new scene's geometries start empty: every chunk goes up again.
    m_sceneGraphInvalidated = true;
    forceRebuildNow();
    rebuildGrid();
    rebuildSelection();
    qWarning().noquote() << "[Viewport3D] hot-reloaded 3D scene";
}

void Viewport3D::bindSceneGeometry()
{
    QQuickItem *root = m_quickView ? m_quickView->rootObject() : nullptr;
    if (!root) {
        QStringList errors;
        if (m_quickView)
            for (const QQmlError &error : m_quickView->errors())
                errors << error.toString();
        qWarning().noquote().nospace() << "[Viewport3D] Viewport3DScene.qml not Ready, status="
                                       << (m_quickView ? int(m_quickView->status()) : -1)
                                       << " errors=" << errors.join(QStringLiteral("; "));
        return;
    }
    bindGeometry(root, m_chunkGeoms);
    const auto geometry = [root](const char *name) {
        return root->findChild<SceneGeometry3D *>(QString::fromLatin1(name));
    };
    m_look.setGridGeometry(geometry("geomGrid"));
    m_gestures.guides.setGeometry(geometry("geomPreview"));
    faceTools().setGeometries(geometry("geomFaceHighlight"), geometry("geomFaceOutline"));
    toolHover().setGeometries(geometry("geomHoverHighlight"), geometry("geomHoverOutline"));
    m_selecting->setMaskGeometries(geometry("geomSelMaskFill"), geometry("geomSelMaskLine"));
    // The ghosts and the numbering route look theirs up as they draw.
    updateGhostPreviews();
    m_rigBraceTable = root->findChild<AssetInstanceTable *>(QStringLiteral("rigBraceInstanceTable"));
    if (!m_chunkGeoms[0][0] || !m_chunkGeoms[2][0])
        qWarning().noquote() << "[Viewport3D] scene geometry items not found \u2014 3D view will be empty";
    rebuildGrid();
}

QObject *Viewport3D::rigBraceInstanceTableObject() const
{
    return m_rigBraceTable;
}

void Viewport3D::setEffectsEnabled(bool on)
{
    if (on == m_effectsEnabled)
        return;
    m_effectsEnabled = on;
    // The bake drops smooth edges only with effects on.
    invalidateHiddenLineBake();
    Q_EMIT effectsEnabledChanged();
}

void Viewport3D::updateCategoryFade()
{
    const CategoryFilterSettings *filters = CategoryFilterSettings::instance();
    bool fade = false;
    for (const auto category : {CategoryFilterSettings::DesignLayers, CategoryFilterSettings::ObjectTypes,
                                CategoryFilterSettings::Departments})
        fade = fade || filters->mode(category) == CategoryFilterSettings::ActiveAndTranslucentOthers;
    if (fade == m_categoryFadeActive)
        return;
    m_categoryFadeActive = fade;
    Q_EMIT categoryFadeActiveChanged();
}

int Viewport3D::dragThresholdPx() const
{
    return QGuiApplication::styleHints()->startDragDistance();
}

namespace {
CursorCalls *s_cursorCalls = nullptr;
} // namespace

void recordCursorCalls(CursorCalls *calls)
{
    s_cursorCalls = calls;
}

QPointF Viewport3D::warpCursorTo(int globalX, int globalY)
{
    const QPoint asked(globalX, globalY);
    if (s_cursorCalls)
        s_cursorCalls->warps.append(asked);
    else
        QCursor::setPos(asked);
    const QPoint landed = s_cursorCalls ? asked : QCursor::pos();
    if (landed != asked)
        qWarning().nospace() << "[midbtn] warpCursorTo MISSED: asked (" << globalX << "," << globalY << ") landed ("
                             << landed.x() << "," << landed.y() << ")";
    return m_quickView ? QPointF(m_quickView->mapFromGlobal(asked)) : QPointF(asked);
}

void Viewport3D::setCursorHidden(bool hidden)
{
    if (s_cursorCalls)
        s_cursorCalls->hidden.append(hidden);
    if (!m_quickView)
        return;
    if (hidden)
        m_quickView->setCursor(Qt::BlankCursor);
    else
        m_quickView->unsetCursor();
}

bool Viewport3D::middleButtonPhysicallyDown() const
{
    // The window system's own button state is not reachable through Qt
    // here; the application's last known state stands in.
    return QGuiApplication::mouseButtons() & Qt::MiddleButton;
}

} // namespace VRO
