/*
 * Fills a document with a repeatable drawing of overlapping shapes on stacked layers and supplies
 * a list of named edits that disturb its draw order. The container from buildSpace() goes to
 * buildContent(), which seeds the generator and records layers, views and shape ids in the scene;
 * steps() may be called only after that, since it takes its layers from there. Shape ids go into
 * an opaque or a translucent list, and the edits pick their targets by position in these lists at
 * the moment they run. The edits hold references to the scene and its document, so both must
 * outlive them, and they build on each other in list order.
 */
#include "devtools/selftest/ZOrderScene.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include <QColor>

#include <map>

namespace VRO::zorder {

namespace {

// Written with a floating-point numerator, so the width is about 13.33 and not the 13 of an
// integer division.
constexpr double kLineWidth = 40.0 / 3.0;

// Takes exactly one number from the shared generator. Adding, dropping or reordering a call
// changes every random value drawn after it, and with it the scene.
double rnd(ZOrderScene &scene, double lo, double hi)
{
    return lo + scene.generator.generateDouble() * (hi - lo);
}

int hueColour(ZOrderScene &scene)
{
    // The generator stays below 1, so the hue runs from 0 to 358 and never reaches 359, which
    // keeps it in the range fromHsv() accepts.
    const int hue = int(rnd(scene, 0.0, 359.0));
    // The alpha of 255 sets the top bit, so the stored int is negative; the colour bits themselves
    // are unchanged.
    return int(QColor::fromHsv(hue, 200, 230, 255).rgba());
}

// Stroke, fill and list entry of a shape, in the draw order every shape uses.
void finishShape(ZOrderScene &scene, SceneObject2D *shape, bool translucent)
{
    // The stroke hue is drawn before the fill hue; swapping the two lines would exchange the
    // colours of each shape.
    shape->appearance().strokeWidth.setValue(8.0);
    shape->appearance().strokeColor.setValue(hueColour(scene));
    shape->appearance().fillColor.setValue(hueColour(scene));
    shape->appearance().fillOpacity.setValue(translucent ? 0.5 : 1.0);
    (translucent ? scene.translucentIds : scene.opaqueIds).append(shape->id());
}

// The corners are given relative to the location: addRandomShape() passes them centred on the
// origin and the random position separately.
void addRectangle(ZOrderScene &scene, DocumentObject *layer, const glm::dvec3 &c1, const glm::dvec3 &c2,
                  const glm::dvec3 &location, bool translucent)
{
    auto *rect = scene.document->addObject<RectangleObject>(layer, scene.type);
    rect->setCorner1(c1);
    rect->setCorner2(c2);
    rect->setLocation(location);
    finishShape(scene, rect, translucent);
}

void addCircle(ZOrderScene &scene, DocumentObject *layer, double radius, const glm::dvec3 &location, bool translucent)
{
    auto *circle = scene.document->addObject<CircleObject>(layer, scene.type);
    circle->setRadius(radius);
    circle->setLocation(location);
    finishShape(scene, circle, translucent);
}

// A line's id goes into neither list, so the steps that select by position cannot hit one. Its hue
// still uses up a random number.
LineObject *addLine(ZOrderScene &scene, DocumentObject *layer, const glm::dvec3 &start, const glm::dvec3 &end)
{
    auto *line = scene.document->addObject<LineObject>(layer, scene.type);
    line->setStartPoint(start);
    line->setEndPoint(end);
    line->appearance().strokeWidth.setValue(kLineWidth);
    line->appearance().strokeColor.setValue(hueColour(scene));
    return line;
}

// Like lines, texts stay out of the id lists; they also draw no random number here, as their
// colour is fixed.
void addText(ZOrderScene &scene, DocumentObject *layer, const QString &label, const glm::dvec3 &location)
{
    auto *text = scene.document->addObject<TextObject>(layer, scene.type);
    text->setRichText(QStringLiteral("<p>%1</p>").arg(label));
    text->setFontSize(48.0);
    text->setTextColor(int(QColor(Qt::white).rgba()));
    text->setLocation(location);
}

SceneObject *sceneObject(const Document &document, const UniqueId &id)
{
    // A null id is answered without a lookup, and an object of another type becomes null through
    // the cast, so callers need only one test.
    return id.isNull() ? nullptr : dynamic_cast<SceneObject *>(document.objectById(id));
}

UniqueId nthMatching(const Document &document, const QList<UniqueId> &ids, int n,
                     const std::function<bool(const SceneObject &)> &accept)
{
    for (const UniqueId &id : ids) {
        const SceneObject *object = sceneObject(document, id);
        // The order of the tests matters: n is lowered only for an object that exists and is
        // accepted. With n = 2 the first two matches bring it to 0 and the third is returned,
        // whatever was skipped between them.
        if (object && accept(*object) && n-- == 0)
            return id;
    }
    return UniqueId::createNull();
}

template <typename T>
T *picked(const Document &document, const UniqueId &id)
{
    // Casting null gives null, so a null id, a vanished object and an object of the wrong type all
    // look the same to the caller.
    return dynamic_cast<T *>(sceneObject(document, id));
}

} // namespace

UniqueId nthOnLayer(const Document &document, const QList<UniqueId> &ids, const DocumentObject *layer, int n)
{
    // Compares the layer the object is linked to now, not the one it was created on, so a step
    // that moves an object shifts the positions on both layers.
    return nthMatching(document, ids, n,
                       [layer](const SceneObject &o) { return o.designLayerLink().linkedObject() == layer; });
}

UniqueId nthExisting(const Document &document, const QList<UniqueId> &ids, int n)
{
    return nthMatching(document, ids, n, [](const SceneObject &) { return true; });
}

void restack(Document &document, const QList<UniqueId> &ids, Stack operation)
{
    std::map<DesignLayer *, std::vector<SceneObject *>> groups;
    // The map is sorted by pointer, which can differ between runs; this list keeps the layers in
    // the order they first occur in ids, so the restacking order stays repeatable.
    std::vector<DesignLayer *> order;
    for (const UniqueId &id : ids) {
        SceneObject *object = sceneObject(document, id);
        auto *layer = object ? dynamic_cast<DesignLayer *>(object->designLayerLink().linkedObject()) : nullptr;
        // Ids that lead to no object, and objects not linked to a design layer, are left out
        // without stopping the rest.
        if (!layer)
            continue;
        auto [it, fresh] = groups.try_emplace(layer);
        if (fresh)
            order.push_back(layer);
        it->second.push_back(object);
    }
    for (DesignLayer *layer : order) {
        // Collects everything on the layer in document order, including lines and texts, because
        // the moved objects need their neighbours to be placed against.
        std::vector<SceneObject *> among;
        for (const auto &owned : document.objects())
            if (auto *object = dynamic_cast<SceneObject *>(owned.get());
                object && object->designLayerLink().linkedObject() == layer)
                among.push_back(object);
        const std::vector<SceneObject *> &moving = groups[layer];
        switch (operation) {
        case Stack::ToFront: layer->sendToFront(among, moving); break;
        case Stack::ToBack: layer->sendToBack(among, moving); break;
        case Stack::Forward: layer->bringForward(among, moving); break;
        case Stack::Backward: layer->sendBackward(among, moving); break;
        }
    }
}

void addRandomShape(ZOrderScene &scene, DocumentObject *layer)
{
    // About 35% of the shapes are translucent. Translucency, x, y and kind are drawn in this order
    // before the size, so both kinds share the same first four draws.
    const bool translucent = scene.generator.generateDouble() < 0.35;
    const double x = rnd(scene, -scene.W, scene.W);
    const double y = rnd(scene, -scene.H, scene.H);
    if (scene.generator.generateDouble() < 0.5) {
        // The height is drawn before the width. Both are full extents and are halved for the
        // corners, so a width of 20000 runs from -10000 to 10000.
        const double h = rnd(scene, 15000, 60000);
        const double w = rnd(scene, 15000, 60000);
        addRectangle(scene, layer, {-w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {x, y, 0}, translucent);
    } else {
        addCircle(scene, layer, rnd(scene, 8000, 30000), {x, y, 0}, translucent);
    }
}

GeneralSceneDescription *buildSpace(Document &document)
{
    auto owned = std::make_unique<GeneralSceneDescription>();
    // The label is set while the pointer still owns the object; the next line hands ownership to
    // the document, and the caller gets a plain pointer that it must not delete.
    owned->setLabel(QStringLiteral("Model"));
    auto *space = static_cast<GeneralSceneDescription *>(document.addObject(std::move(owned)));
    document.setActiveContainer(space);
    return space;
}

void buildContent(ZOrderScene &scene, Document &document, GeneralSceneDescription *space, const QString &sceneName)
{
    // The document, the type and the extents below are read by the helper functions, so they have
    // to be set before the first shape is added.
    scene.document = &document;
    scene.space = space;
    // The fixed seed makes each build draw the same numbers, so positions in the id lists mean the
    // same shapes from run to run.
    scene.generator.seed(0x5EEDF00Du);
    scene.type = document.addObjectTypePath(QStringLiteral("ZORDER-TEST"), nullptr);
    document.beginBulkAdd();
    const bool dense = sceneName == QLatin1String("dense");
    // These are half extents around the origin: the dense scene is 3000000 wide and 2000000 high.
    scene.W = dense ? 1500000 : 600000;
    scene.H = dense ? 1000000 : 400000;
    QStringList names{QStringLiteral("Back"), QStringLiteral("Mid"), QStringLiteral("Front")};
    if (dense)
        names << QStringLiteral("Top");
    for (const QString &name : names)
        scene.layers.push_back(document.addDesignLayer(name));
    const size_t n = scene.layers.size();
    const int shapes = dense ? 20000 : 900;
    for (int i = 0; i < shapes; ++i)
        addRandomShape(scene, scene.layers[size_t(i) % n]);
    const double W = scene.W;
    const double H = scene.H;
    const int lines = dense ? 40 : 12;
    for (int j = 0; j < lines; ++j) {
        const double a = scene.generator.generateDouble();
        const double b = scene.generator.generateDouble();
        // Maps 0 to 1 onto -half to +half: 0.25 with a half of 400000 gives -200000.
        auto span = [](double d, double half) { return -half + d * 2 * half; };
        DocumentObject *layer = scene.layers[size_t(j) % n];
        // Lines cross the full extent, from bottom to top in the dense scene and from side to side
        // otherwise, so each one passes over many shapes.
        if (dense)
            addLine(scene, layer, {span(b, W), -H, 0}, {span(a, W), H, 0});
        else
            addLine(scene, layer, {-W, span(b, H), 0}, {W, span(a, H), 0});
    }
    if (!dense)
        for (int j = 0; j < 8; ++j) {
            const double a = scene.generator.generateDouble();
            const double b = scene.generator.generateDouble();
            // This branch has exactly three layers, so the fixed 3 fits: labels 0, 3 and 6 go to
            // Back, 1, 4 and 7 to Mid, 2 and 5 to Front.
            addText(scene, scene.layers[size_t(j) % 3], QStringLiteral("Label %1").arg(j),
                    {-W + b * 2 * W, -H + a * 2 * H, 0});
        }
    // The first view spans the range of the shape centres, so shapes near the border can stick out
    // of it; the second is a smaller window about the origin.
    scene.views = {{QStringLiteral("fit"), QRectF(-W, -H, 2 * W, 2 * H)},
                   {QStringLiteral("zoom"), dense ? QRectF(-150000, -100000, 300000, 200000)
                                                  : QRectF(-200000, -130000, 400000, 260000)}};
    document.endBulkAdd();
}

std::vector<Step> steps(ZOrderScene &scene)
{
    Document &doc = *scene.document;
    DocumentObject *back = scene.layers.front();
    // Throws if the scene has fewer than two layers. In the dense scene this is still the second
    // of four, while the last one is Top.
    DocumentObject *mid = scene.layers.at(1);
    DocumentObject *last = scene.layers.back();
    // Returns the edit without running it. The list is held by pointer and searched when the edit
    // runs, so ids appended by earlier steps are seen.
    auto single = [&doc](QList<UniqueId> *ids, DocumentObject *layer, int n, Stack op) {
        return [&doc, ids, layer, n, op] {
            const UniqueId id = nthOnLayer(doc, *ids, layer, n);
            if (!id.isNull())
                restack(doc, {id}, op);
        };
    };
    // Appends the ids found and leaves out positions beyond the end, so the result may be shorter
    // than asked for.
    auto existing = [&doc](const QList<UniqueId> &ids, std::initializer_list<int> positions, QList<UniqueId> &out) {
        for (int position : positions)
            if (const UniqueId id = nthExisting(doc, ids, position); !id.isNull())
                out.append(id);
    };
    // Hiding and showing look up the same position separately; they reach the same object only
    // while no step between them changes the list or the layer links.
    auto visible = [&scene, &doc, last](bool on) {
        return [&scene, &doc, last, on] {
            if (auto *object = picked<SceneObject>(doc, nthOnLayer(doc, scene.opaqueIds, last, 12)))
                object->setVisible(on);
        };
    };
    auto undo = [&doc] { doc.undo(); };
    QList<UniqueId> *opaque = &scene.opaqueIds;
    QList<UniqueId> *translucent = &scene.translucentIds;
    return {
        {QStringLiteral("initial"), [] {}},
        {QStringLiteral("add-opaque-top"),
         [&scene, last] {
             addRectangle(scene, last, {-60000, -40000, 0}, {60000, 40000, 0}, {20000, 10000, 0}, false);
         }},
        {QStringLiteral("add-translucent-top"), [&scene, last] { addCircle(scene, last, 70000, {-30000, -20000, 0}, true); }},
        {QStringLiteral("add-opaque-into-back"),
         [&scene, back] {
             addRectangle(scene, back, {-75000, -45000, 0}, {75000, 45000, 0}, {60000, -40000, 0}, false);
         }},
        {QStringLiteral("add-translucent-into-mid"), [&scene, mid] { addCircle(scene, mid, 80000, {-80000, 50000, 0}, true); }},
        {QStringLiteral("front-opaque"), single(opaque, mid, 3, Stack::ToFront)},
        {QStringLiteral("front-translucent"), single(translucent, mid, 2, Stack::ToFront)},
        {QStringLiteral("back-opaque"), single(opaque, last, 5, Stack::ToBack)},
        {QStringLiteral("back-translucent"), single(translucent, last, 4, Stack::ToBack)},
        {QStringLiteral("forward-3"),
         [&scene, &doc, existing] {
             QList<UniqueId> ids;
             existing(scene.opaqueIds, {7, 18, 29}, ids);
             restack(doc, ids, Stack::Forward);
         }},
        {QStringLiteral("backward-3"),
         [&scene, &doc, existing] {
             QList<UniqueId> ids;
             existing(scene.translucentIds, {9, 22, 35}, ids);
             restack(doc, ids, Stack::Backward);
         }},
        {QStringLiteral("move-to-back-layer"),
         [&scene, &doc, last, back] {
             // Only the layer link changes. From here on the object counts as one of the back
             // layer, and the later positions on the last layer move up by one.
             if (auto *object = picked<SceneObject>(doc, nthOnLayer(doc, scene.opaqueIds, last, 8)))
                 object->designLayerLink().setLink(back);
         }},
        {QStringLiteral("delete-5"),
         [&scene, &doc, existing] {
             QList<UniqueId> ids;
             // All five ids are gathered before anything is removed; removing the one at position
             // 20 first would make position 37 point to the next shape.
             existing(scene.opaqueIds, {20, 37, 54}, ids);
             existing(scene.translucentIds, {20, 37}, ids);
             if (!ids.isEmpty())
                 doc.removeObjects(ids);
         }},
        {QStringLiteral("undo-delete"), undo},
        {QStringLiteral("undo-move-layer"), undo},
        {QStringLiteral("opacity-flip"),
         [&scene, &doc, mid] {
             // The id stays in the opaque list, so later steps still find this half-transparent
             // shape under its old position.
             if (auto *object = picked<SceneObject2D>(doc, nthOnLayer(doc, scene.opaqueIds, mid, 10)))
                 object->appearance().fillOpacity.setValue(0.5);
         }},
        {QStringLiteral("bulk-add-60"),
         [&scene] {
             // Continues with the same generator, so the new shapes depend on the draws made so
             // far. They are appended to the lists and leave earlier positions as they were.
             for (size_t i = 0; i < 60; ++i)
                 addRandomShape(scene, scene.layers[i % scene.layers.size()]);
         }},
        {QStringLiteral("bulk-front-150"),
         [&scene, &doc] {
             QList<UniqueId> ids;
             // Every third position from 1 to 298 gives 100 opaque ids, and the loop below gives
             // 50 translucent ones up to 148, which makes the 150 when all exist.
             for (int p = 1; p <= 298; p += 3)
                 if (const UniqueId id = nthExisting(doc, scene.opaqueIds, p); !id.isNull())
                     ids.append(id);
             for (int p = 1; p <= 148; p += 3)
                 if (const UniqueId id = nthExisting(doc, scene.translucentIds, p); !id.isNull())
                     ids.append(id);
             restack(doc, ids, Stack::ToFront);
         }},
        {QStringLiteral("add-oversized-line"),
         [&scene, mid] { addLine(scene, mid, {-scene.W, -scene.H, 0}, {scene.W, scene.H, 0}); }},
        {QStringLiteral("add-text"), [&scene, last] { addText(scene, last, QStringLiteral("Added"), {0, 0, 0}); }},
        {QStringLiteral("hide-object"), visible(false)},
        {QStringLiteral("show-object"), visible(true)},
        {QStringLiteral("resize-rect"),
         [&scene, &doc, mid] {
             if (auto *rect = picked<RectangleObject>(doc, nthOnLayer(doc, scene.opaqueIds, mid, 1))) {
                 const glm::dvec3 c = rect->corner2();
                 // Only one corner moves, so the shape grows to one side: a rectangle from -10000
                 // to 10000 becomes -10000 to 15000. A circle at this position fails the cast and
                 // is left alone.
                 rect->setCorner2({1.5 * c.x, 1.5 * c.y, 0});
             }
         }},
        {QStringLiteral("undo-resize"), undo},
        {QStringLiteral("redo-resize"), [&doc] { doc.redo(); }},
    };
}

} // namespace VRO::zorder
