// The edit path alone: a plan of squares drawn by document rectangles, baked
// whole through a stand-in port, then a few of them edited and redone in
// place, or handed back to the full rebuild; no window, no scene.
#include "view3d/EditRebuild3D.h"

#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tests/view3d/FakeBakePort.h"
#include "view3d/BakeChanges.h"
#include "view3d/ModelScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace VRO;
using test::FakeBakePort;

namespace {

constexpr int kChunks = BakePipeline::kChunks;

// Every object shown, no models.
struct ShownPort final : ModelScenePort
{
    Document *doc = nullptr;
    Scene2DRenderer *renderer = nullptr;
    Document *document() const override { return doc; }
    Scene2DRenderer *sourceRenderer() const override { return renderer; }
    DocumentAssetStore *assetStore() const override { return nullptr; }
    bool shownInBake(const SceneObject *object) const override { return object->isEffectivelyVisible(); }
    QPointF bakeOrigin() const override { return {}; }
    bool hiddenLineMode() const override { return false; }
    QColor background() const override { return {}; }
    bool rebuildRunning() const override { return false; }
    bool testExtrusion() const override { return false; }
    void bakePrototype(const Renderable2D &, Viewport3DBakeEntry &) override {}
    AssetInstanceTable *rigBraceTable() const override { return nullptr; }
};

struct Rig
{
    FakeBakePort port;
    ShownPort shown;
    ModelScene models{shown};
    BakePipeline bake{port};
    EditRebuild3D edits{port, shown, models};

    Rig()
    {
        port.bake = &bake;
        shown.doc = &port.doc;
        shown.renderer = &port.plan.renderer;
        port.editPath = [this](BakeChanges &changes) { return edits.rebuild(bake, changes); };
        port.edited = [this] { return edits.editedRecords(); };
        port.objectOf = [this](const UniqueId &id) { return qobject_cast<SceneObject *>(port.doc.objectById(id)); };
    }
    RectangleObject *square(const QRectF &rect, RectangleObject *placedIn = nullptr)
    {
        auto *object = port.doc.addObject<RectangleObject>();
        if (placedIn)
            object->attachParentLink().setLink(placedIn);
        port.plan.addSquare(rect, QColor(200, 40, 40), object->id());
        return object;
    }
    // The plan redraws the object's square where it now lies, and the
    // document announces it.
    void edit(const SceneObject *object, const QRectF &rect)
    {
        port.plan.move(object->id(), rect);
        port.scheduler.announce(object->id());
    }
    int editedOnly() const { return bake.stats().editedOnlyRebuilds; }
    // What the full rebuild makes of the plan as it stands, about the same
    // origin, every entry baked anew; the rig's shares are gone after.
    QStringList wholly()
    {
        bake.dropBakeCache();
        port.scheduler.schedule();
        const int before = editedOnly();
        bake.rebuild(false);
        EXPECT_EQ(editedOnly(), before);
        return bake.chunkDigests();
    }
};

// Two squares in different chunks.
std::pair<RectangleObject *, RectangleObject *> twoChunks(Rig &rig)
{
    RectangleObject *a = rig.square(QRectF(0, 0, 1000, 1000));
    RectangleObject *b = rig.square(QRectF(3000, 0, 1000, 1000));
    while (Viewport3DBakeCache::chunkOf(b->id()) == Viewport3DBakeCache::chunkOf(a->id())) {
        rig.port.plan.renderer.remove(b->id());
        b = rig.square(QRectF(3000, 0, 1000, 1000));
    }
    return {a, b};
}

TEST(EditRebuild3D, AMoveOfOneObjectIsRedoneInPlaceAsTheFullRebuildWouldDrawIt)
{
    // Edits in a row: each builds on the shares the one before left.
    for (const int edits : {1, 2, 3}) {
        Rig rig;
        const auto [moved, still] = twoChunks(rig);
        rig.bake.rebuild(false);
        ASSERT_EQ(rig.editedOnly(), 0) << "the first rebuild is a whole one";
        const int ghosts = rig.port.ghostUpdates;
        QStringList before = rig.bake.chunkDigests();
        for (int i = 1; i <= edits; ++i) {
            rig.port.sink.pushed.clear();
            rig.edit(moved, QRectF(100.0 * i, 500.0 * i, 1000, 1000));
            rig.bake.rebuild(false);
            EXPECT_EQ(rig.editedOnly(), i);
            EXPECT_TRUE(rig.bake.changes().nothingChanged()) << "the edit path took the change set";
            EXPECT_EQ(rig.port.sink.chunks(), std::set<int>{Viewport3DBakeCache::chunkOf(moved->id())}) << i;
            const QStringList after = rig.bake.chunkDigests();
            for (int k = 0; k < kChunks; ++k)
                EXPECT_EQ(after[k] != before[k], k == Viewport3DBakeCache::chunkOf(moved->id())) << "chunk " << k;
            before = after;
        }
        EXPECT_EQ(rig.port.ghostUpdates, ghosts + edits) << "the ghosts follow each edit";
        EXPECT_TRUE(rig.bake.recordHasBakedGeometry(still->id()));
        EXPECT_TRUE(before == rig.wholly()) << edits << " edits";
    }
}

// A record's 3D shape follows its object's height, which the plan does not
// show: the edited object's records are baked again though none was redrawn.
TEST(EditRebuild3D, AHeightThePlanDoesNotShowIsBakedAgain)
{
    Rig rig;
    const auto [raised, still] = twoChunks(rig);
    rig.bake.rebuild(false);
    const QStringList before = rig.bake.chunkDigests();

    raised->setExtrudeHeight(2500.0);
    rig.port.scheduler.announce(raised->id());
    rig.bake.rebuild(false);
    EXPECT_EQ(rig.editedOnly(), 1);
    const QStringList after = rig.bake.chunkDigests();
    EXPECT_NE(after[Viewport3DBakeCache::chunkOf(raised->id())], before[Viewport3DBakeCache::chunkOf(raised->id())]);
    EXPECT_EQ(after[Viewport3DBakeCache::chunkOf(still->id())], before[Viewport3DBakeCache::chunkOf(still->id())]);
    EXPECT_TRUE(after == rig.wholly());
}

// An object placed in an edited one follows it: its records are the edit's
// too, and they are baked again although nothing announced them.
TEST(EditRebuild3D, TheObjectsPlacedInAnEditedOneAreRedoneWithIt)
{
    Rig rig;
    RectangleObject *carrier = rig.square(QRectF(0, 0, 4000, 4000));
    RectangleObject *placed = rig.square(QRectF(1000, 1000, 500, 500), carrier);
    RectangleObject *deeper = rig.square(QRectF(1200, 1200, 100, 100), placed);
    RectangleObject *apart = rig.square(QRectF(9000, 0, 500, 500));
    rig.bake.rebuild(false);

    rig.port.scheduler.announce(carrier->id());
    EXPECT_EQ(rig.edits.editedRecords(), (QSet<UniqueId>{carrier->id(), placed->id(), deeper->id()}));

    rig.port.plan.move(placed->id(), QRectF(1000, 1400, 500, 500));
    rig.port.plan.move(deeper->id(), QRectF(1200, 1600, 100, 100));
    rig.bake.rebuild(false);
    EXPECT_EQ(rig.editedOnly(), 1) << "the placed objects' records are the carrier's edit";
    EXPECT_TRUE(rig.bake.recordHasBakedGeometry(apart->id()));
    EXPECT_TRUE(rig.bake.chunkDigests() == rig.wholly());

    // Placed elsewhere, it no longer follows the carrier.
    placed->attachParentLink().setLink(apart);
    rig.port.scheduler.announce(placed->id());
    rig.bake.rebuild(false);
    rig.port.scheduler.announce(carrier->id());
    EXPECT_EQ(rig.edits.editedRecords(), QSet<UniqueId>{carrier->id()});
}

// Whatever the in-place path cannot show as the full rebuild would goes to
// the full rebuild, which then draws the plan as it stands.
TEST(EditRebuild3D, WhatTheSharesCannotShowTakesTheFullRebuild)
{
    const struct
    {
        const char *name;
        std::function<void(Rig &, RectangleObject *, RectangleObject *)> change;
        // The view follows the change with a structural rebuild of its own.
        bool viewRedraws = false;
    } cases[] = {
        {"a camera restore waits", [](Rig &rig, auto *, auto *) { rig.port.restorePending = true; }},
        {"the render mode changed", [](Rig &rig, auto *, auto *) { rig.port.hl.setRenderMode(1 - rig.port.hl.renderMode()); }, true},
        {"the category fade came on", [](Rig &rig, auto *, auto *) { rig.port.fade = true; }},
        {"the category filters changed", [](Rig &rig, auto *, auto *) { rig.port.filters[3] = 1; }},
        {"a request not from an edit", [](Rig &rig, auto *, auto *) { rig.port.scheduler.schedule(); }},
        {"an announced object is gone", [](Rig &rig, auto *, auto *) { rig.port.scheduler.announce(UniqueId()); }},
        {"another object's record changed unannounced",
         [](Rig &rig, auto *, RectangleObject *other) { rig.port.plan.move(other->id(), QRectF(3000, 900, 1000, 1000)); }},
        {"the journal overflowed",
         [](Rig &rig, auto *, auto *) {
             for (qsizetype i = 0; i <= ChangeJournal::kMaxEditedOnly; ++i)
                 rig.port.scheduler.announce(UniqueId());
         }},
        {"a record of no object came",
         [](Rig &rig, auto *, auto *) { rig.port.plan.addSquare(QRectF(6000, 0, 10, 10), Qt::blue); }},
        {"the scene graph lost its buffers", [](Rig &rig, auto *, auto *) { rig.bake.noteSceneGraphInvalidated(); }},
    };
    for (const auto &c : cases) {
        Rig rig;
        const auto [edited, other] = twoChunks(rig);
        rig.bake.rebuild(false);
        rig.edit(edited, QRectF(0, 700, 1000, 1000));
        c.change(rig, edited, other);
        rig.bake.rebuild(false);
        EXPECT_EQ(rig.editedOnly(), 0) << c.name;
        EXPECT_EQ(rig.bake.stats().rebuilds, 2) << c.name;
        if (!c.viewRedraws)
            EXPECT_TRUE(rig.bake.chunkDigests() == rig.wholly()) << c.name;
    }
}

// Past the journal's bound of objects, the placed ones counted, the full
// rebuild is as quick; at the bound the edit is still redone in place.
TEST(EditRebuild3D, AnEditReachingMoreObjectsThanTheBoundTakesTheFullRebuild)
{
    for (const qsizetype reached : {ChangeJournal::kMaxEditedOnly, ChangeJournal::kMaxEditedOnly + 1}) {
        Rig rig;
        RectangleObject *carrier = rig.square(QRectF(0, 0, 100000, 100000));
        for (qsizetype i = 1; i < reached; ++i)
            rig.square(QRectF(double(i % 50) * 2000, double(i / 50) * 2000, 500, 500), carrier);
        rig.bake.rebuild(false);
        rig.edit(carrier, QRectF(0, 10, 100000, 100000));
        rig.bake.rebuild(false);
        EXPECT_EQ(rig.editedOnly(), reached <= ChangeJournal::kMaxEditedOnly ? 1 : 0) << reached << " objects";
        EXPECT_TRUE(rig.bake.chunkDigests() == rig.wholly()) << reached << " objects";
    }
}

TEST(EditRebuild3D, TheFilterKeyFollowsTheDocumentsActiveLevels)
{
    registerDocumentTypes();
    Document doc;
    const auto blank = EditRebuild3D::filterKey(nullptr);
    for (size_t i = 3; i < blank.size(); ++i)
        EXPECT_EQ(blank[i], 0u) << "no document, no active levels: field " << i;
    const auto before = EditRebuild3D::filterKey(&doc);
    EXPECT_EQ(before, EditRebuild3D::filterKey(&doc)) << "the same document reads the same";
    doc.setActiveDesignLayer(doc.addDesignLayer(QStringLiteral("Upper")));
    EXPECT_NE(EditRebuild3D::filterKey(&doc), before);
}

} // namespace
