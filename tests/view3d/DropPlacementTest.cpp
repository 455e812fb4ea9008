// A library drag over the 3D view on its own: the pick over a bare
// document, and a host that stands in for the view's scene and store.
#include "tests/view3d/DragGhostFixtures.h"
#include "tests/view3d/FakePickSource.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "view3d/DropPlacement.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DDragGhost.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

using namespace VRO;

namespace {

// Stands in for the view with a bake origin of zero, so baked and plan coordinates differ only in
// their axes. The list of made objects is filled by the notice that Drop installs, not by the host
// itself.
struct FakeDropHost : DropHost
{
    SceneGeometry3D fill, line;
    std::vector<DocumentObject *> made;

    DocumentAssetStore *assetStore() const override { return nullptr; }
    double centrePixelSize() const override { return 1.0; }
    QPointF bakeOrigin() const override { return {}; }
    SceneGeometry3D *sceneGeometry(const QString &name) const override
    {
        // The lookup is const in the interface yet hands out geometry to be written, hence the
        // cast. A name other than the two ghost geometries gives null.
        auto *self = const_cast<FakeDropHost *>(this);
        return name == QLatin1String("geomDragGhostFill") ? &self->fill
             : name == QLatin1String("geomDragGhost")     ? &self->line
                                                           : nullptr;
    }
};

// One drag over a fresh document, made anew for each case so that no drag state or placed object
// carries over. The notice captures this, so a Drop must stay where it was constructed.
struct Drop
{
    Drop()
    {
        source.source = &renderer;
        source.doc = &doc;
        drop.setDroppedNotice([this](DocumentObject *object) { host.made.push_back(object); });
    }
    // A drag straight down at a plan point over empty ground, in baked space.
    void at(double x, double y, const QString &payload, bool commit)
    {
        // Baked space has its height in y and the plan's y in z. The eye is 1000 above the plan
        // point and looks straight down, so the ray meets the ground at that very point.
        const QVector3D eye(float(x), 1000.0f, float(y));
        if (commit)
            drop.commit(false, {}, eye, {0, -1, 0}, payload);
        else
            drop.preview(false, {}, eye, {0, -1, 0}, payload);
    }

    // The order matters: pick refers to source, and drop to host, source and pick, so each is
    // declared after what it uses and destroyed before it.
    Document doc;
    Scene2DRenderer renderer;
    test::FakePickSource source;
    PickService pick{source};
    FakeDropHost host;
    DropPlacement drop{host, source, pick};
};

// The payload splits at its first line break. The source before it must not be empty; the item is
// all the rest, further breaks included, and may be empty. A refused payload is silent: neither
// the request nor the failure signal comes.
TEST(DropPlacement, ALibraryRowsPayloadIsTakenOnlyAsSourceAndItemALineApart)
{
    struct Case
    {
        const char *what;
        QString payload;
        bool taken;
        QString source, item;
    };
    const std::vector<Case> cases = {
        {"empty", QString(), false, {}, {}},
        {"no line break", QStringLiteral("library:riser"), false, {}, {}},
        {"no source before the break", QStringLiteral("\nriser"), false, {}, {}},
        {"a line break alone", QStringLiteral("\n"), false, {}, {}},
        {"source and item", QStringLiteral("stage\nriser"), true, QStringLiteral("stage"), QStringLiteral("riser")},
        {"an item with breaks of its own", QStringLiteral("stage\nriser\n2"), true, QStringLiteral("stage"),
         QStringLiteral("riser\n2")},
        {"a source without an item", QStringLiteral("stage\n"), true, QStringLiteral("stage"), QString()},
    };
    for (const Case &c : cases) {
        Drop d;
        QSignalSpy asked(&d.drop, &DropPlacement::libraryItemPlaceRequested);
        QSignalSpy failed(&d.drop, &DropPlacement::dropFailed);
        d.drop.placeLibraryItem(false, {}, QVector3D(300, 1000, 400), {0, -1, 0}, c.payload);
        // An assertion rather than an expectation, since the checks below read the first recorded
        // signal.
        ASSERT_EQ(asked.count(), c.taken ? 1 : 0) << c.what;
        EXPECT_EQ(failed.count(), 0) << c.what;
        if (c.taken) {
            EXPECT_EQ(asked.first().at(0).toString(), c.source) << c.what;
            EXPECT_EQ(asked.first().at(1).toString(), c.item) << c.what;
            // The ray starts at baked (300, 1000, 400) and points down, so the plan point is (300,
            // 400).
            EXPECT_EQ(asked.first().at(2).toPointF(), QPointF(300, 400)) << c.what << ": on the ground";
        }
    }
}

// Three outcomes are told apart: a symbol is placed, a payload that names nothing in the document
// reports a failure, and a missing document or an empty payload does nothing without a report.
TEST(DropPlacement, ADropPlacesItsSymbolOnceOrSaysWhyItPlacedNothing)
{
    struct Case
    {
        const char *what;
        bool document;
        bool symbol;  // the payload is a live asset's id
        QString payload;
        bool placed, failed;
    };
    const std::vector<Case> cases = {
        {"a symbol", true, true, {}, true, false},
        {"no document", false, true, {}, false, false},
        {"an empty payload", true, false, QString(), false, false},
        {"an id of nothing", true, false, UniqueId().toString(), false, true},
        {"junk", true, false, QStringLiteral("\x01{not an id}"), false, true},
    };
    for (const Case &c : cases) {
        Drop d;
        // The symbol is made in this case's own document, as its id can be found only there.
        const QString payload = c.symbol ? test::squareSymbol(d.doc)->id().toString() : c.payload;
        // Only the source loses the document; d.doc lives on, so its objects can still be counted.
        if (!c.document)
            d.source.doc = nullptr;
        // Counted after the symbol was made, so that the symbol and its square are not taken for
        // placed objects.
        const size_t before = d.doc.objects().size();
        QSignalSpy failed(&d.drop, &DropPlacement::dropFailed);
        d.at(1200, 800, payload, true);
        EXPECT_EQ(failed.count(), c.failed ? 1 : 0) << c.what;
        EXPECT_EQ(d.doc.objects().size(), before + (c.placed ? 1 : 0)) << c.what;
        ASSERT_EQ(d.host.made.size(), c.placed ? 1u : 0u) << c.what;
        if (c.placed) {
            auto *actor = qobject_cast<Actor *>(d.host.made.front());
            ASSERT_NE(actor, nullptr) << c.what;
            EXPECT_EQ(actor->location(), glm::dvec3(1200, 800, 0)) << c.what;
        }
        // A commit ends the drag in every case, also when nothing was placed.
        EXPECT_FALSE(d.drop.state().dragActive) << c.what;
    }
}

// Three previews at x 0, 10 and 20 carry the same payload, so the ghost is built at the first and
// reused for the others, while the drop point follows to 20. The tolerance allows for the point
// having passed through floats.
TEST(DropPlacement, TheGhostFollowsTheDragInTheScenesGeometryAndGoesWithIt)
{
    Drop d;
    const QString riser = test::squareSymbol(d.doc)->id().toString();
    for (int step = 0; step < 3; ++step)
        d.at(10.0 * step, 0, riser, false);
    EXPECT_EQ(d.drop.state().ghostBuilds, 1) << "moving the drag only moves the ghost";
    EXPECT_NEAR(d.drop.state().dragDropPoint.x, 20, 1e-3);
    EXPECT_TRUE(d.host.fill.hasData());
    // Ending the drag without a commit must empty both geometries, or the ghost would stay in the
    // scene.
    d.drop.end();
    EXPECT_FALSE(d.drop.state().dragActive);
    EXPECT_FALSE(d.host.fill.hasData());
    EXPECT_FALSE(d.host.line.hasData());
}

} // namespace
