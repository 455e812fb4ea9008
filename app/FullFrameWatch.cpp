/*
 * Connects a FullFrameMark to a live 3D view. The port's two callbacks let the mark ask whether
 * the view has work left and request another frame, while signals from the view, its models and
 * the surrounding frame report changes, synchronised frames, drawn frames and mode switches. The
 * mark is a child of the view and the context of each connection, so the wiring ends with either
 * of them.
 */
#include "app/FullFrameMark.h"

#include "app/UnifiedViewport.h"
#include "mesh/model/BalsamCache.h"
#include "view3d/BakePipeline.h"
#include "view3d/HlModelInstances.h"
#include "view3d/MeshModelList.h"
#include "view3d/ModelScene.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <QPointer>
#include <QQuickView>

namespace VRO {

// Returns null when either pointer is null. The current mode is not read here, so a frame already
// in 3D arms the mark only through a direct shownIn3D() call or the next modeChanged.
FullFrameMark *FullFrameMark::watch(const QString &what, UnifiedViewport *frame, Viewport3D *view)
{
    if (!frame || !view)
        return nullptr;
    QPointer<Viewport3D> guarded(view);
    auto *mark = new FullFrameMark(
        what,
        {[guarded] {
             return guarded
                 && (guarded->parts().rebuilds->refreshWaiting() || guarded->contentHeld()
                     || BalsamCache::instance().hasPending());
         },
         [guarded] {
             if (guarded && guarded->quickWindow())
                 guarded->quickWindow()->update();
         }},
        view);
    const auto changed = [mark] { mark->changed(); };
    // A rebuild that uploads nothing leaves the picture as it was.
    QObject::connect(view, &Viewport3D::rebuilt, mark, [mark, guarded] {
        if (guarded && guarded->parts().bake->stats().lastUploadedChunks > 0)
            mark->changed();
    });
    QObject::connect(view, &Viewport3D::meshInstanceGroupsChanged, mark, changed);
    QObject::connect(view, &Viewport3D::contentHeldChanged, mark, changed);
    QObject::connect(view, &Viewport3D::assetInstanceGroupsChanged, mark, changed);
    if (HlModelInstances *instances = view->parts().models->hlModelInstances())
        QObject::connect(instances, &HlModelInstances::groupsChanged, mark, changed);
    if (MeshModelList *rows = view->parts().models->meshModelList()) {
        QObject::connect(rows, &QAbstractItemModel::rowsInserted, mark, changed);
        QObject::connect(rows, &QAbstractItemModel::rowsRemoved, mark, changed);
    }
    // The view makes its Qt Quick window when it is first shown, which may
    // come after the mode says 3D (a drawing opened in 3D before the window
    // shows): its frames are followed from the first turn it exists.
    auto synced = std::make_shared<bool>(false);
    // The copies of this lambda share one flag, so the window is hooked once however many signals
    // call it.
    const auto followFrames = [mark, guarded, synced] {
        if (*synced || !guarded || !guarded->quickWindow())
            return;
        *synced = true;
        // Must be direct: a queued call would run later on the GUI thread and count changes made
        // after this frame as part of it.
        QObject::connect(guarded->quickWindow(), &QQuickWindow::afterSynchronizing, mark,
                         [mark] { mark->synchronized(); }, Qt::DirectConnection);
    };
    QObject::connect(view, &Viewport3D::sceneMetricsChanged, mark, followFrames);
    QObject::connect(view, &Viewport3D::wholeFrameDrawn, mark, [mark, followFrames] {
        followFrames();
        mark->frameDrawn();
    });
    QObject::connect(frame, &UnifiedViewport::modeChanged, mark, [mark, followFrames](UnifiedViewport::Mode mode) {
        if (mode != UnifiedViewport::View3D) {
            mark->hidden();
            return;
        }
        followFrames();
        mark->shownIn3D();
    });
    return mark;
}

} // namespace VRO
