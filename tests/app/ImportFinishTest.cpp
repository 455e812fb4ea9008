// What an import shows of what it made: the canvas whose space holds it
// selects and frames it.
#include "app/ImportFinish.h"

#include "exchange/importscheme/ImportScheme.h"
#include "scene/data/organisation/ObjectType.h"
#include "tests/canvas/CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace VRO;
using VRO::test::SheetCanvasDoc;

namespace {

struct Camera
{
    QPointF center;
    double zoom;
};

Camera cameraOf(const Canvas2DView &view)
{
    return {view.camera.center, view.camera.zoom};
}

} // namespace

TEST(ImportFinish, TheCanvasShowingTheImportSelectsAndFramesIt)
{
    enum Where { Model, Sheet, Neither };
    struct Case
    {
        const char *name;
        Where where;
        bool frame;
        bool sheetFirst; // the sheet is the active canvas
        bool withNull;
    };
    const Case cases[] = {
        {"a drawing imported from a sheet lands in the model", Model, true, true, false},
        {"imported from the model", Model, true, false, false},
        {"something made on the sheet", Sheet, true, true, false},
        {"selected but not framed", Model, false, true, false},
        {"in no space a canvas shows", Neither, true, true, false},
        {"a canvas that is missing", Model, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetCanvasDoc t;
        t.view->camera.center = QPointF(200, 150);
        t.sheet->camera.center = QPointF(210, 148);
        t.sheet->camera.zoom = 1.0;
        GeneralSceneDescription *elsewhere = nullptr;
        if (c.where == Neither)
            elsewhere =
                static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
        GeneralSceneDescription *into = c.where == Model ? t.space : c.where == Sheet ? t.sheetSpace : elsewhere;
        ImportOutcome outcome;
        outcome.frameResult = c.frame;
        outcome.createdObjects = {t.rect(QRectF(40000, 30000, 5000, 2000), into),
                                  t.rect(QRectF(52000, 31000, 1000, 1000), into)};
        const Camera modelBefore = cameraOf(*t.view);
        const Camera sheetBefore = cameraOf(*t.sheet);

        QList<Canvas2DView *> canvases = c.sheetFirst ? QList<Canvas2DView *>{t.sheet.get(), t.view.get()}
                                                      : QList<Canvas2DView *>{t.view.get(), t.sheet.get()};
        if (c.withNull)
            canvases.prepend(nullptr);
        showCreatedObjects(canvases, outcome);

        Canvas2DView *shows = c.where == Model ? t.view.get() : c.where == Sheet ? t.sheet.get() : nullptr;
        for (Canvas2DView *canvas : {t.view.get(), t.sheet.get()}) {
            const bool chosen = canvas == shows;
            const Camera before = canvas == t.view.get() ? modelBefore : sheetBefore;
            EXPECT_EQ(canvas->selection.size(), chosen ? 2 : 0);
            const bool framed = chosen && c.frame;
            // Framed: the made objects' middle is in the middle of the view.
            if (framed) {
                EXPECT_NEAR(canvas->camera.center.x(), 46500, 1.0);
                EXPECT_NEAR(canvas->camera.center.y(), 31000, 1.0);
            } else {
                EXPECT_EQ(canvas->camera.center, before.center);
                EXPECT_EQ(canvas->camera.zoom, before.zoom);
            }
        }
    }
}

// A drawing's switched-off layers arrive as hidden object types: what they
// hold must not light up as selected nor pull the frame towards it.
TEST(ImportFinish, WhatTheImportHidesIsNeitherSelectedNorFramed)
{
    enum Hidden { ByObjectType, ByObject, ByGroup };
    struct Case
    {
        const char *name;
        Hidden how;
    };
    const Case cases[] = {
        {"on a layer that is off", ByObjectType},
        {"switched off itself", ByObject},
        {"inside a hidden group", ByGroup},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetCanvasDoc t;
        t.view->camera.center = QPointF(200, 150);
        RectangleObject *shown = t.rect(QRectF(40000, 30000, 5000, 2000), t.space);
        RectangleObject *hidden = t.rect(QRectF(400000, 300000, 1000, 1000), t.space);
        QList<DocumentObject *> created{shown, hidden};
        if (c.how == ByObjectType) {
            auto *type = dynamic_cast<ObjectType *>(t.doc.addObjectType(QStringLiteral("Layer_Off")));
            ASSERT_NE(type, nullptr);
            type->setVisibility(0.0);
            hidden->objectTypeLink().setLink(type);
            created.append(type);
        } else if (c.how == ByObject) {
            hidden->setVisible(false);
        } else {
            auto *group = t.add(std::make_unique<SceneGroup>());
            group->setVisible(false);
            hidden->parentGroupLink().setLink(group);
        }
        ImportOutcome outcome;
        outcome.frameResult = true;
        outcome.createdObjects = created;
        showCreatedObjects({t.view.get()}, outcome);

        EXPECT_TRUE(t.view->selection.contains(shown->id()));
        EXPECT_FALSE(t.view->selection.contains(hidden->id()));
        EXPECT_NEAR(t.view->camera.center.x(), 42500, 1.0);
        EXPECT_NEAR(t.view->camera.center.y(), 31000, 1.0);
    }
}

TEST(ImportFinish, AnImportThatIsAllHiddenSelectsAndFramesNothing)
{
    SheetCanvasDoc t;
    t.view->camera.center = QPointF(200, 150);
    const double zoom = t.view->camera.zoom;
    RectangleObject *hidden = t.rect(QRectF(400000, 300000, 1000, 1000), t.space);
    hidden->setVisible(false);
    ImportOutcome outcome;
    outcome.frameResult = true;
    outcome.createdObjects = {hidden};
    showCreatedObjects({t.view.get()}, outcome);
    EXPECT_TRUE(t.view->selection.isEmpty());
    EXPECT_EQ(t.view->camera.center, QPointF(200, 150));
    EXPECT_EQ(t.view->camera.zoom, zoom);
}

// What an import made is framed whole with a margin, and at a size where it
// can be seen: a lone fixture or placeholder does not fill the view.
TEST(ImportFinish, FramesTheWholeOfWhatWasMadeAtASizeWhereItCanBeSeen)
{
    struct Case
    {
        const char *name;
        QList<QRectF> made;
        QRectF frameRect; // what the import itself proposes
        QRectF whole;     // what must show
        double least = 20000.0; // of the view's sides
        double most = 0.0;      // of its width, when bounded
    };
    // An MVR import pads what it made by a metre (10 000 scene units).
    const Case cases[] = {
        {"a lone fixture of 32 by 46 cm", {QRectF(-1600, -2300, 3200, 4600)}, QRectF(-10000, -10000, 20000, 20000),
         QRectF(-1600, -2300, 3200, 4600)},
        {"a placeholder of 2 cm, no frame given", {QRectF(49900, 49900, 200, 200)}, QRectF(),
         QRectF(49900, 49900, 200, 200)},
        {"a model of 20 by 0.3 m, no frame given", {QRectF(-100000, -1500, 200000, 3000)}, QRectF(),
         QRectF(-100000, -1500, 200000, 3000)},
        // Several things make a drawing of their own, framed at its size.
        {"a 30 cm drawing of three pieces, no frame given",
         {QRectF(0, 0, 3000, 2000), QRectF(500, 500, 1000, 1000), QRectF(2000, 200, 800, 1500)}, QRectF(),
         QRectF(0, 0, 3000, 2000), 2000.0, 2 * 3000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetCanvasDoc t;
        ImportOutcome outcome;
        for (const QRectF &r : c.made)
            outcome.createdObjects << t.rect(r, t.space);
        outcome.frameRect = c.frameRect;
        showCreatedObjects({t.view.get()}, outcome);
        const QRectF visible = t.view->camera.visibleWorldRect();
        EXPECT_TRUE(visible.contains(c.whole)) << visible.x() << "," << visible.y() << " " << visible.width() << "x"
                                               << visible.height();
        // A lone thing is seen among its surroundings: at least two metres
        // of the drawing either way; the margin is kept.
        EXPECT_GE(std::min(visible.width(), visible.height()), c.least - 1e-6);
        EXPECT_GT(visible.width(), c.whole.width() * 1.05);
        if (c.most > 0.0)
            EXPECT_LT(visible.width(), c.most) << visible.width();
    }
}

