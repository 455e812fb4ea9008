#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QRandomGenerator>
#include <QRectF>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace VRO {

class Document;
class DocumentObject;
class GeneralSceneDescription;

namespace zorder {

// The seeded drawing the z-order test edits and renders. The order of the
// random draws and of the objects created is binding: images of earlier runs
// are compared with this build's.
struct ZOrderScene
{
    Document *document = nullptr;
    GeneralSceneDescription *space = nullptr;
    DocumentObject *type = nullptr;
    std::vector<DocumentObject *> layers;
    double W = 0.0;
    double H = 0.0;
    QRandomGenerator generator{0x5EEDF00Du};
    QList<UniqueId> opaqueIds;
    QList<UniqueId> translucentIds;
    std::vector<std::pair<QString, QRectF>> views;
};

struct Step
{
    QString name;
    std::function<void()> apply;
};

enum class Stack { ToFront = 0, ToBack = 1, Forward = 2, Backward = 3 };

// The model space, made the document's active container.
GeneralSceneDescription *buildSpace(Document &document);
// Everything else, in one bulk addition: "dense" (exactly) selects the dense
// variant, every other name the overlap one.
void buildContent(ZOrderScene &scene, Document &document, GeneralSceneDescription *space, const QString &sceneName);
// The 25 steps; they refer to `scene`, which must outlive them.
std::vector<Step> steps(ZOrderScene &scene);

void addRandomShape(ZOrderScene &scene, DocumentObject *layer);
void restack(Document &document, const QList<UniqueId> &ids, Stack operation);
// The n-th id (from 0) whose object still exists as a scene object, on
// `layer` for nthOnLayer; an empty id when there are too few.
UniqueId nthOnLayer(const Document &document, const QList<UniqueId> &ids, const DocumentObject *layer, int n);
UniqueId nthExisting(const Document &document, const QList<UniqueId> &ids, int n);

} // namespace zorder
} // namespace VRO
