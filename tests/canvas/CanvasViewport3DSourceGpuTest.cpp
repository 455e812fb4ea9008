// A "3d" sheet viewport on a sheet canvas, fed by the real 3D source: the
// design's pixels land in the viewport's image, and a pick on the sheet
// reaches the design object through the stored scope snapshot.
#include "CanvasTestSupport.h"

#include "render2d/Renderable2D.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "tests/support/WaitUntil.h"
#include "view3d/Viewport3DSource.h"

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::processEvents;

TEST(CanvasViewport3DSource, ASheetViewportShowsAndPicksTheDesignThroughItsCamera)
{
    VRO::test::SheetCanvasDoc t;
    Viewport3DSource source;
    source.setSceneSource(&t.host);
    source.setDocument(&t.doc);
    t.sheet->setViewportSource3D(&source);

    // 100 design units to one sheet unit; the viewport spans (0..200, 50..150).
    auto rect = std::make_unique<RectangleObject>();
    rect->setCorner1({-2000, -1000, 0});
    rect->setCorner2({2000, 1000, 0});
    rect->appearance().fillColor.setValue(int(0xff2080e0u));
    RectangleObject *design = t.add(std::move(rect));
    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("3d"));
    vp->setWidth(200.0);
    vp->setHeight(100.0);
    vp->setLocation({100, 100, 0});
    const std::pair<const char *, QVariant> camera[] = {{"CameraYaw", 0.0},
                                                        {"CameraPitch", -90.0},
                                                        {"CameraDistance", 10000.0 / 0.828},
                                                        {"Projection", QStringLiteral("orthographic")}};
    for (const auto &[name, value] : camera)
        vp->attributeByName(QLatin1String(name))->fromVariant(value);
    Viewport *viewport = t.add(std::move(vp), t.sheetSpace);
    processEvents();

    auto *provider = qobject_cast<ViewportViewProvider *>(t.sheet->viewProviders.value(viewport->id()));
    ASSERT_TRUE(provider);
    provider->markSourceDirty();
    provider->renderNow();
    ASSERT_TRUE(test::waitUntil([&] { return viewport->hasCompletedScopeSnapshot(); }, 5000));

    const Viewport::ScopeSnapshot snapshot = viewport->scopeSnapshot();
    EXPECT_EQ(snapshot.sourceKind, QStringLiteral("3d"));
    ASSERT_EQ(snapshot.records.size(), 1);
    EXPECT_EQ(snapshot.records.first().objectId, design->id());

    // The image the sheet draws holds the rectangle's colour in its middle.
    QImage image;
    for (Renderable2D *r : t.sheet->renderer.records)
        if (!r->textureImage.isNull() && (r->id == viewport->id() || r->hitOwnerId == viewport->id()))
            image = r->textureImage;
    ASSERT_FALSE(image.isNull());
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_EQ(middle.alpha(), 255);
    EXPECT_GT(middle.blue(), middle.red());

    EXPECT_EQ(t.sheet->pickTaggableObjectAt(QPointF(100, 100)), design) << "on the rectangle";
    EXPECT_EQ(t.sheet->pickTaggableObjectAt(QPointF(180, 100)), nullptr) << "inside the viewport, beside it";
    t.sheet->setViewportSource3D(nullptr);
}
