/*
 * Drives the container editor through a fake canvas that implements its port with plain fields.
 * Entering a group or asset pushes a level onto the shared context stack, and the editor then sets
 * opacity and depth bias on the canvas's providers and notifies the port. The tests read the
 * results from three places: the stack, the values recorded by each provider, and a log of port
 * calls. Objects need a provider in the canvas's table before a level is entered for its effect on
 * them to be seen.
 */
#include "canvas/ContainerEditor.h"

#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// What the envelope asked of a provider last.
class RecordingProvider : public ViewProvider
{
public:
    explicit RecordingProvider(DocumentObject *object) : ViewProvider(object) {}
    void setVisibilityOverride(double value) override { opacity = value; }
    void setZBias(double value) override { bias = value; }
    // -1 stands for no override. It is the starting value and also what the editor sets when it
    // clears one, so a reading of -1 alone does not tell whether the editor ever touched the
    // provider.
    double opacity = -1.0;
    double bias = 0.0;
};

// A canvas of bare fields; a selection target is an object's outermost
// group, as outside any edit.
class FakeCanvas final : public ContainerEditor::Port
{
public:
    // Types are registered before any object is added, and before the double click test creates
    // objects by type name.
    FakeCanvas() { registerDocumentTypes(); }
    // The table owns whatever providers are still in it at the end, so one deleted earlier must
    // already have been taken out.
    ~FakeCanvas() override { qDeleteAll(shown); }

    template <class T>
    T *add()
    {
        T *object = doc.addObject<T>();
        // Stands for an object the canvas already draws. Adding to the document directly, as the
        // asset tests do, gives an object without a provider.
        shown.insert(object->id(), new RecordingProvider(object));
        return object;
    }
    SceneGroup *group(const QList<SceneObject *> &members)
    {
        auto *g = add<SceneGroup>();
        for (SceneObject *m : members) {
            // Both directions are linked by hand: the children link lists the members, and the
            // parent link is what selectionTargetFor climbs.
            g->childrenLink().addLink(m);
            m->parentGroupLink().setLink(g);
        }
        return g;
    }
    RecordingProvider *provider(const DocumentObject *object) const
    {
        // The cast holds because add and makeProvider create nothing but recording providers. An
        // id that is not in the table gives null, so a test should check for it first where that
        // can happen.
        return static_cast<RecordingProvider *>(shown.value(object->id()));
    }

    Document *document() const override { return bound; }
    DocumentAssetStore *assetStore() const override { return nullptr; }
    bool paperwork() const override { return false; }
    QHash<UniqueId, ViewProvider *> &providers() override { return shown; }
    Scene2DRenderer &renderer() override { return records; }
    ViewProvider *makeProvider(DocumentObject *object) override
    {
        log << QStringLiteral("make");
        // The new provider is only returned; putting it into the table is left to the caller.
        return new RecordingProvider(object);
    }
    void deleteProviders(const QList<ViewProvider *> &providers) override
    {
        log << QStringLiteral("delete %1").arg(providers.size());
        // Deletes without touching the table. The caller has to remove the entries, or the
        // destructor would delete the same providers again.
        qDeleteAll(providers);
    }
    DocumentObject *selectionTargetFor(DocumentObject *object) const override
    {
        auto *s = qobject_cast<SceneObject *>(object);
        // Climbs until there is no parent: for a leaf in an inner group in an outer group the
        // answer is the outer group. An object that is no SceneObject is its own target.
        while (s && s->parentGroupLink().linkedObject())
            s = qobject_cast<SceneObject *>(s->parentGroupLink().linkedObject());
        return s ? s : object;
    }
    void clearSelection() override { log << QStringLiteral("deselect"); }
    void levelsChanged() override { log << QStringLiteral("levels"); }
    void envelopeChanged() override { log << QStringLiteral("envelope"); }
    // Left out of the log, so the exact comparison of calls does not depend on how often a repaint
    // is asked for.
    void repaint() override {}
    void editAssetRequested(Asset *asset) override { requested = asset; }
    QObject *receiver() override { return &context; }

    Document doc;
    // Kept apart from the document itself so that a test can unbind it while the objects live on.
    Document *bound = &doc;
    Scene2DRenderer records;
    QHash<UniqueId, ViewProvider *> shown;
    QStringList log;
    Asset *requested = nullptr;
    QObject context;
    EditContextStack levels;
    // Declared last because it takes the stack and the canvas by reference. Members are destroyed
    // in reverse order, so the editor goes before everything it refers to.
    ContainerEditor editor{levels, *this};
};

} // namespace

// Inside a group its members stand out over the rest, which dims; leaving
// clears the envelope and the reach again.
TEST(ContainerEditor, AGroupEditDimsWhatLiesOutsideItsMembers)
{
    FakeCanvas canvas;
    auto *a = canvas.add<CircleObject>();
    auto *b = canvas.add<CircleObject>();
    auto *outside = canvas.add<CircleObject>();
    SceneGroup *g = canvas.group({a, b});

    canvas.editor.enterGroup(g);
    ASSERT_EQ(canvas.levels.contexts().size(), 1);
    // The whole list is compared, so the order counts: the selection is dropped first, and the
    // level change is announced after the envelope has been applied.
    EXPECT_EQ(canvas.log, (QStringList{QStringLiteral("deselect"), QStringLiteral("envelope"),
                                       QStringLiteral("levels")}));
    ASSERT_TRUE(canvas.levels.scopeIds());
    EXPECT_EQ(*canvas.levels.scopeIds(), (QSet<UniqueId>{a->id(), b->id()}));
    for (const DocumentObject *member : {a, b}) {
        // Members get no opacity override at all; they stand out through a positive bias alone,
        // while the outsider is set to half opacity.
        EXPECT_EQ(canvas.provider(member)->opacity, -1.0);
        EXPECT_GT(canvas.provider(member)->bias, 0.0);
    }
    EXPECT_EQ(canvas.provider(outside)->opacity, 0.5);
    EXPECT_EQ(canvas.editor.breadcrumb(), QStringLiteral("Editing: Group"));

    canvas.editor.exitAll();
    EXPECT_TRUE(canvas.levels.contexts().isEmpty());
    EXPECT_FALSE(canvas.levels.scopeIds());
    // The outsider held 0.5 before, so -1 here proves that the override was really cleared.
    EXPECT_EQ(canvas.provider(outside)->opacity, -1.0);
    EXPECT_EQ(canvas.provider(a)->bias, 0.0);
    EXPECT_TRUE(canvas.editor.breadcrumb().isEmpty());
}

// What a double click enters: outside any edit the hit's group, or the
// asset editor for an actor; inside a group the member on the way down to
// the hit; never a composite drawn as a group, nor anything without a
// document bound.
TEST(ContainerEditor, ADoubleClickEntersTheContainerOnTheWayToTheHit)
{
    const char *composites[] = {"LeaderObject",   "DimensionLinearObject", "DimensionAlignedObject",
                                "DimensionRadiusObject", "SoftGoodsObject", "StageObject",
                                "RigMemberObject", "HoistObject", "TitleBlock", "ScheduleTable",
                                "ScaleBar", "TitleBlockInstance", "DataTag", "DataTagInstance"};
    {
        FakeCanvas canvas;
        for (const char *type : composites) {
            SCOPED_TRACE(type);
            // These objects are never added to the document, so the unique pointer frees them; the
            // answer has to come from the object itself.
            std::unique_ptr<DocumentObject> made(DocumentObjectFactory::create(QString::fromLatin1(type)));
            ASSERT_TRUE(made);
            EXPECT_FALSE(canvas.editor.isEnterable(made.get()));
        }
        EXPECT_FALSE(canvas.editor.isEnterable(nullptr));
    }

    FakeCanvas canvas;
    auto *leaf = canvas.add<CircleObject>();
    auto *loose = canvas.add<CircleObject>();
    SceneGroup *inner = canvas.group({leaf});
    SceneGroup *outer = canvas.group({inner});
    // Added without a provider, since the canvas draws the actor that places the asset and not the
    // asset itself.
    auto *asset = static_cast<Asset *>(canvas.doc.addObject(std::make_unique<Asset>()));
    auto *actor = canvas.add<Actor>();
    actor->assetDef().setLink(asset);

    EXPECT_FALSE(canvas.editor.handleDoubleClick(loose));
    // Reported as handled although no level is pushed: an actor outside any edit only leads to a
    // request to open its asset.
    EXPECT_TRUE(canvas.editor.handleDoubleClick(actor));
    EXPECT_EQ(canvas.requested, asset);
    EXPECT_TRUE(canvas.levels.contexts().isEmpty());

    // The same leaf enters a group as soon as the document is bound again, so the missing document
    // alone causes the refusal.
    canvas.bound = nullptr;
    EXPECT_FALSE(canvas.editor.handleDoubleClick(leaf));
    canvas.bound = &canvas.doc;

    // Each double click on the same leaf goes one container deeper: first the outer group, then
    // the inner one, and the third finds nothing left to enter.
    ASSERT_TRUE(canvas.editor.handleDoubleClick(leaf));
    ASSERT_EQ(canvas.levels.contexts().size(), 1);
    EXPECT_EQ(canvas.levels.contexts().last().group, outer);
    ASSERT_TRUE(canvas.editor.handleDoubleClick(leaf));
    ASSERT_EQ(canvas.levels.contexts().size(), 2);
    EXPECT_EQ(canvas.levels.contexts().last().group, inner);
    // The leaf is no container, and a hit outside the edited group enters nothing.
    EXPECT_FALSE(canvas.editor.handleDoubleClick(leaf));
    EXPECT_FALSE(canvas.editor.handleDoubleClick(loose));
    EXPECT_EQ(canvas.levels.contexts().size(), 2);
}

// An asset edit places the asset's children as providers of their own and
// hides the actor it went through; its other placements show in full. The
// children's providers go with the level.
TEST(ContainerEditor, AnAssetEditPlacesItsChildrenAndHidesItsActor)
{
    FakeCanvas canvas;
    auto *asset = static_cast<Asset *>(canvas.doc.addObject(std::make_unique<Asset>()));
    asset->setName(QStringLiteral("Pipe clamp"));
    // Has no provider yet, so the one found after entering must have been made by the editor.
    auto *child = static_cast<CircleObject *>(canvas.doc.addObject(std::make_unique<CircleObject>()));
    asset->childObjects().addLink(child);
    auto *through = canvas.add<Actor>();
    auto *other = canvas.add<Actor>();
    for (Actor *a : {through, other})
        a->assetDef().setLink(asset);
    auto *loose = canvas.add<CircleObject>();

    canvas.editor.enterAsset(asset, through);
    ASSERT_EQ(canvas.levels.contexts().size(), 1);
    EXPECT_EQ(canvas.log.count(QStringLiteral("make")), 1);
    ASSERT_TRUE(canvas.shown.contains(child->id()));
    EXPECT_EQ(canvas.provider(through)->opacity, 0.0);
    // The other placement gets an explicit 1.0, unlike the child's -1, which sets it apart from
    // the loose object dimmed to 0.5.
    EXPECT_EQ(canvas.provider(other)->opacity, 1.0);
    EXPECT_EQ(canvas.provider(loose)->opacity, 0.5);
    EXPECT_EQ(canvas.provider(child)->opacity, -1.0);
    EXPECT_EQ(canvas.editor.breadcrumb(), QStringLiteral("Editing: Pipe clamp"));

    // Cleared so that the deletion looked for next can only come from leaving the level.
    canvas.log.clear();
    canvas.editor.pop();
    EXPECT_TRUE(canvas.log.contains(QStringLiteral("delete 1")));
    EXPECT_FALSE(canvas.shown.contains(child->id()));
    EXPECT_EQ(canvas.provider(through)->opacity, -1.0);
}

// A removed container ends its own level and those inside it, and only
// those; an id no level edits changes nothing.
TEST(ContainerEditor, ARemovedContainerEndsItsLevelAndThoseInside)
{
    struct Case
    {
        const char *what;
        // Index into levelsOf below. Removing the container at index n ends that level and the
        // deeper ones, which leaves n levels; -1 leaves all three.
        int removed; // 0 outer, 1 middle, 2 inner, -1 a loose object
        qsizetype levelsLeft;
    };
    const Case cases[] = {
        {"the outermost", 0, 0},
        {"the middle one", 1, 1},
        {"the innermost", 2, 2},
        {"an object no level edits", -1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCanvas canvas;
        auto *leaf = canvas.add<CircleObject>();
        auto *loose = canvas.add<CircleObject>();
        SceneGroup *inner = canvas.group({leaf});
        SceneGroup *middle = canvas.group({inner});
        SceneGroup *outer = canvas.group({middle});
        canvas.editor.enterGroup(outer);
        canvas.editor.descendInto(middle);
        canvas.editor.descendInto(inner);
        ASSERT_EQ(canvas.levels.contexts().size(), 3);
        const DocumentObject *levelsOf[] = {outer, middle, inner};
        // Entering the three groups has already logged level changes, which would satisfy the
        // check on the log below.
        canvas.log.clear();
        // Only the id is handed over and the object itself still exists, so the levels to end are
        // found by comparing ids.
        canvas.editor.unwindForRemoval(c.removed < 0 ? loose->id() : levelsOf[c.removed]->id());
        EXPECT_EQ(canvas.levels.contexts().size(), c.levelsLeft);
        EXPECT_EQ(canvas.log.contains(QStringLiteral("levels")), c.removed >= 0);
    }
}

// Objects drawn inside a group edit join the group as a step of their own,
// or as part of the drawing's step; the edited group itself does not.
TEST(ContainerEditor, DrawnObjectsJoinTheEditedGroup)
{
    for (bool join : {false, true}) {
        SCOPED_TRACE(join ? "joined" : "own step");
        FakeCanvas canvas;
        auto *member = canvas.add<CircleObject>();
        SceneGroup *g = canvas.group({member});
        canvas.editor.enterGroup(g);
        // The drawing commits its step before the group adopts the result. The objects made
        // earlier are outside any transaction, and the expected undo names start with this step.
        canvas.doc.openTransaction(QStringLiteral("Circle"));
        auto *drawn = canvas.add<CircleObject>();
        canvas.doc.commitTransaction();

        // The edited group is passed along with the drawn object to show that it is skipped: it
        // must not become its own child, so the group ends with two children and no parent.
        canvas.editor.adopt({drawn, g}, join);
        EXPECT_EQ(drawn->parentGroupLink().linkedObject(), g);
        EXPECT_EQ(g->childrenLink().linkedObjects().size(), 2u);
        EXPECT_EQ(g->parentGroupLink().linkedObject(), nullptr);
        // Joining folds the adoption into the Circle step, so one undo covers both; otherwise a
        // second step named Add to Group follows it.
        EXPECT_EQ(canvas.doc.undoStackNames(),
                  join ? QStringList{QStringLiteral("Circle")}
                       : QStringList({QStringLiteral("Circle"), QStringLiteral("Add to Group")}));
        // The reach must grow with the group, or the object just drawn would count as lying
        // outside the edit.
        EXPECT_TRUE(canvas.levels.scopeIds()->contains(drawn->id()));
    }
}
