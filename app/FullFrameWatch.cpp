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
    QObject::connect(view, &Viewport3D::wholeFrameDrawn, mark, &FullFrameMark::frameDrawn);
    // The view makes its Qt Quick window when first shown, before the mode says so.
    auto synced = std::make_shared<bool>(false);
    QObject::connect(frame, &UnifiedViewport::modeChanged, mark, [mark, guarded, synced](UnifiedViewport::Mode mode) {
        if (mode != UnifiedViewport::View3D) {
            mark->hidden();
            return;
        }
        if (!*synced && guarded && guarded->quickWindow()) {
            *synced = true;
            QObject::connect(guarded->quickWindow(), &QQuickWindow::afterSynchronizing, mark,
                             [mark] { mark->synchronized(); }, Qt::DirectConnection);
        }
        mark->shownIn3D();
    });
    return mark;
}

} // namespace VRO
