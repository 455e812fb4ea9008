#pragma once

// Stands in for the canvas a 3D view takes its records and selection from:
// the renderer, the selection, the edit stack and the numbering route.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/DocumentObject.h"

#include <QList>
#include <QObject>

namespace VRO::test {

struct CanvasStandIn : QObject
{
    explicit CanvasStandIn(Scene2DRenderer &r)
        : renderer(r)
    {
    }
    QList<DocumentObject *> selectedObjects() const { return selection; }
    void setSelectedObjects(const QList<DocumentObject *> &objects) { selection = objects; }
    void popEditContext() {}
    void exitContainerEdit() {}
    bool deleteSelection() { return false; }
    Scene2DRenderer &renderer;
    QList<DocumentObject *> selection;
    QList<int> editStack;
    QList<UniqueId> numberingOrder;
    const QList<UniqueId> &numberingPreviewIds() const { return numberingOrder; }
};

} // namespace VRO::test
