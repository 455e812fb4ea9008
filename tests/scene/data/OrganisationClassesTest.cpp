/*
 * Tests the objects that organise a drawing: design layers, spaces (GeneralSceneDescription),
 * departments and connections. A space whose paper setup link is empty acts as model space and any
 * other as a sheet, which decides the members it accepts. Layers and spaces both hand out sort
 * keys, but a layer scans its objects once and then counts on from its own state, while a space
 * looks at its members on each call. The document owns the objects that are added to it and drives
 * removal and undo, so the tests hold plain pointers that are good only while the object remains
 * in it.
 */
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/Scene.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/SceneObject3D.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

class OrganisationClassesTest : public ::testing::Test
{
protected:
    // Runs before each test, so registration must bear being repeated within one process.
    void SetUp() override { registerDocumentTypes(); }

    // Hands ownership to the document and returns a plain pointer. The cast relies on addObject
    // returning the very object it was given.
    template <typename T>
    T *add()
    {
        return static_cast<T *>(doc.addObject(std::make_unique<T>()));
    }

    // A line on `layer` holding `key`, added without going through a container.
    LineObject *lineOn(DesignLayer *layer, const QString &key)
    {
        auto *line = add<LineObject>();
        line->designLayerLink().setLink(layer);
        line->setSortKey(key);
        return line;
    }

    Document doc;
};

} // namespace

TEST_F(OrganisationClassesTest, NewOrganisationObjectsHaveTheirDefaults)
{
    DesignLayer layer;
    EXPECT_EQ(layer.typeName(), "DesignLayer");
    EXPECT_TRUE(layer.name().isEmpty());
    EXPECT_EQ(layer.stackOrder(), 0);
    EXPECT_FALSE(layer.isLocked());
    EXPECT_EQ(layer.visibility(), 1.0);
    EXPECT_EQ(layer.attributeByName("DesignLayerScale")->toVariant().toDouble(), 1.0);

    ObjectType type;
    EXPECT_EQ(type.strokeColour(), int(0xFF000000u));
    EXPECT_EQ(type.fillColour(), -1);
    EXPECT_TRUE(type.parentLink().linkedId().isNull());
    // The appearance group comes before the type's own attributes.
    const auto &attrs = type.attributes();
    auto indexOf = [&](const char *name) {
        const Attribute *a = type.attributeByName(QString::fromLatin1(name));
        return std::find(attrs.begin(), attrs.end(), a) - attrs.begin();
    };
    EXPECT_LT(indexOf("IsClosed"), indexOf("Name"));
    EXPECT_LT(indexOf("Name"), indexOf("FillColour"));

    Department department;
    EXPECT_EQ(department.visibility(), 1.0);
    EXPECT_EQ(department.stackOrder(), 0);

    Connection connection;
    EXPECT_TRUE(connection.fromObject().linkedId().isNull());
    EXPECT_TRUE(connection.toObject().linkedId().isNull());
    EXPECT_TRUE(connection.connectionType().isEmpty());
    EXPECT_EQ(connection.fromPoint(), glm::dvec3(0.0));
}

TEST_F(OrganisationClassesTest, LayerKeysCountOnWithoutADocument)
{
    DesignLayer layer;
    QStringList keys;
    // The last place runs from 1 to 9 and then on through the letters, so "aa" follows "a9". With
    // no document there is nothing to scan and counting starts at "a1".
    for (int i = 0; i < 11; ++i)
        keys << layer.mintSortKey(nullptr);
    EXPECT_EQ(keys, QStringList({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "aa", "ab"}));
}

TEST_F(OrganisationClassesTest, LayerScansItsObjectsOnceThenCountsOn)
{
    auto *layer = add<DesignLayer>();
    auto *other = add<DesignLayer>();
    lineOn(layer, "b15");
    lineOn(layer, "a9");
    lineOn(other, "z1"); // another layer's key is not seen
    auto *unlinked = add<LineObject>();
    unlinked->setSortKey("zz");

    // The greatest key on the layer counts, not the one added last: "b15" beats "a9" and gives
    // "b16".
    EXPECT_EQ(layer->mintSortKey(&doc), "b16");
    // A key set later on the layer is not seen: no second scan.
    lineOn(layer, "c555");
    EXPECT_EQ(layer->mintSortKey(&doc), "b17");
    // Once scanned, the layer needs no document, and passing null does not restart the count.
    EXPECT_EQ(layer->mintSortKey(nullptr), "b18");

    // The first call marks the layer scanned even without a document.
    auto *late = add<DesignLayer>();
    EXPECT_EQ(late->mintSortKey(nullptr), "a1");
    lineOn(late, "b11");
    // A scan would have found "b11" and given "b12"; "a2" shows that none took place.
    EXPECT_EQ(late->mintSortKey(&doc), "a2");
}

TEST_F(OrganisationClassesTest, ModelSpaceAndSheetAcceptDifferentMembers)
{
    auto *model = add<GeneralSceneDescription>();
    auto *sheet = add<GeneralSceneDescription>();
    auto *paper = add<PaperProperties>();
    sheet->paperSetupLink().setLink(paper);

    EXPECT_TRUE(model->usesDesignOrganization());
    EXPECT_FALSE(sheet->usesDesignOrganization());

    // A set "PaperSetup" makes a sheet space whatever it resolves to, as it
    // does for text sizes; only an empty one makes a model space.
    auto *layout = add<TitleBlockLayout>();
    auto *line = add<LineObject>();
    // A viewport is the probe because a sheet accepts it and model space does not. Each row gets a
    // new one.
    const auto newViewport = [this] { return add<Viewport>(); };
    const struct
    {
        const char *name;
        std::function<void(AttributeLink &)> link;
        bool sheet;
    } links[] = {
        {"empty", [](AttributeLink &) {}, false},
        {"paper", [paper](AttributeLink &l) { l.setLink(paper); }, true},
        {"other object", [layout](AttributeLink &l) { l.setLink(layout); }, true},
        {"unresolved id", [this](AttributeLink &l) {
             l.fromVariant(UniqueId().toString());
             l.resolveLinks(&doc);
         }, true},
        {"cleared", [paper](AttributeLink &l) { l.setLink(paper); l.clearLink(); }, false},
    };
    for (const auto &c : links) {
        SCOPED_TRACE(c.name);
        auto *space = add<GeneralSceneDescription>();
        c.link(space->paperSetupLink());
        EXPECT_EQ(space->usesDesignOrganization(), !c.sheet);
        // Compares two truth values: the paper text scale must apply exactly when the space is a
        // sheet, so text size and membership cannot disagree about the same space.
        EXPECT_EQ(TextScale::suPerPtForContainer(space) == TextScale::kPaperSuPerPt, c.sheet);
        EXPECT_EQ(space->acceptsMember(newViewport()), c.sheet);
        EXPECT_TRUE(space->acceptsMember(line));
    }

    // Lines, groups and actors fit both kinds of space. A viewport needs a sheet, a 3D object
    // needs model space, and a design layer or null is refused by both.
    struct Case
    {
        DocumentObject *object;
        bool model, sheet;
    } cases[] = {
        {nullptr, false, false},
        {add<LineObject>(), true, true},
        {add<SceneGroup>(), true, true},
        {add<Actor>(), true, true},
        {add<Viewport>(), false, true},
        {add<SceneObject3D>(), true, false},
        {add<DesignLayer>(), false, false},
    };
    for (const Case &c : cases) {
        // The null row has no type name to ask for.
        SCOPED_TRACE(c.object ? c.object->typeName().toStdString() : "null");
        EXPECT_EQ(model->acceptsMember(c.object), c.model);
        EXPECT_EQ(sheet->acceptsMember(c.object), c.sheet);
    }
}

TEST_F(OrganisationClassesTest, SpaceMembershipIsRecordedAndSignalled)
{
    auto *space = add<GeneralSceneDescription>();
    auto *line = add<LineObject>();
    auto *group = add<SceneGroup>();

    EXPECT_FALSE(space->containsMember(nullptr));
    space->addMember(nullptr);
    EXPECT_EQ(space->objectsLink().size(), 0);

    int changed = 0;
    QObject::connect(space, &DocumentObject::objectChanged, [&changed] { ++changed; });
    // Adding and removing are separate transactions, so that each can be undone by itself.
    doc.openTransaction("Add");
    space->addMember(line);
    space->addMember(line); // already a member: nothing
    space->addMember(group);
    doc.commitTransaction();
    EXPECT_TRUE(space->containsMember(line));
    EXPECT_TRUE(space->containsMember(group));
    EXPECT_EQ(space->objectsLink().size(), 2);
    // Two signals for three calls: the repeated add changes nothing and is not announced. The
    // removal below brings the count to 3.
    EXPECT_EQ(changed, 2);

    doc.openTransaction("Remove");
    space->removeMember(line);
    // The removal is visible at once, before the transaction is committed.
    EXPECT_FALSE(space->containsMember(line));
    space->removeMember(line); // not a member: nothing
    doc.commitTransaction();
    EXPECT_EQ(changed, 3);

    doc.undo();
    EXPECT_TRUE(space->objectsLink().contains(line->id()));
    EXPECT_EQ(space->objectsLink().size(), 2);
    // The second undo takes back both additions together, since they were made in one transaction.
    doc.undo();
    EXPECT_EQ(space->objectsLink().size(), 0);
}

TEST_F(OrganisationClassesTest, SpaceKeysFollowTheGreatestMemberKey)
{
    auto *space = add<GeneralSceneDescription>();
    EXPECT_EQ(space->mintSortKey(), "a1");

    auto *a = add<LineObject>();
    auto *b = add<LineObject>();
    auto *outside = add<LineObject>();
    a->setSortKey("a9");
    b->setSortKey("B");  // upper case sorts below lower case
    outside->setSortKey("zz");
    space->addMember(a);
    space->addMember(b);
    // "a9" is the greatest member key, so "aa" follows. "zz" would be greater, but its line is not
    // a member.
    EXPECT_EQ(space->mintSortKey(), "aa");
    // Not cached: a raised member key is seen at once.
    b->setSortKey("b11");
    EXPECT_EQ(space->mintSortKey(), "b12");

    // A member that does not resolve is skipped.
    auto *stored = add<GeneralSceneDescription>();
    // Fills the list from ids in text form and then resolves it. The first id matches no object,
    // so the key follows from "a9" alone.
    stored->objectsLink().fromVariant(QVariantList{UniqueId().toString(), a->id().toString()});
    stored->objectsLink().resolveLinks(&doc);
    EXPECT_EQ(stored->mintSortKey(), "aa");
}

TEST_F(OrganisationClassesTest, SpaceRunTimeFieldsAreKeptButNeverSaved)
{
    auto *space = add<GeneralSceneDescription>();
    EXPECT_EQ(space->scene(), nullptr);
    EXPECT_TRUE(space->userData().isEmpty());

    // Owned by the test and not by the document, so that it can be destroyed while the space lives
    // on.
    auto scene = std::make_unique<Scene>();
    space->setScene(scene.get());
    space->setUserData({{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("two")}});
    EXPECT_EQ(space->scene(), scene.get());
    // Replaces the whole map and does not merge into it: "a" and "b" are gone afterwards.
    space->setUserData({{QStringLiteral("c"), 3}});
    EXPECT_EQ(space->userData(), (QVariantMap{{QStringLiteral("c"), 3}}));

    // An untouched space to compare with: equal key sets show that neither the scene nor the user
    // data adds anything to what is saved.
    GeneralSceneDescription plain;
    EXPECT_EQ(space->attributesToPersistentMap().keys(), plain.attributesToPersistentMap().keys());

    // The scene may be gone before the space.
    scene.reset();
    // The space does not keep the scene alive and must report null instead of a dangling pointer.
    EXPECT_EQ(space->scene(), nullptr);
}

TEST_F(OrganisationClassesTest, ConnectionLosesOnlyTheEndThatIsRemoved)
{
    auto *a = add<LineObject>();
    auto *b = add<LineObject>();
    auto *c = add<LineObject>();
    auto *ab = add<Connection>();
    ab->fromObject().setLink(a);
    ab->toObject().setLink(b);
    ab->setConnectionType("hanging");
    ab->setToPoint({1, 2, 3});
    // Both ends point at the same object, so one removal has to clear the two of them.
    auto *self = add<Connection>();
    self->fromObject().setLink(c);
    self->toObject().setLink(c);

    // Neither null nor c is an end of this connection, so both notices must leave it unchanged.
    ab->onReferencedObjectRemoved(nullptr);
    ab->onReferencedObjectRemoved(c);
    EXPECT_EQ(ab->fromObject().linkedObject(), a);
    EXPECT_EQ(ab->toObject().linkedObject(), b);

    // Now the document itself sends the notice. Only the matching end is cleared; the other end,
    // the connection type and the points stay.
    doc.removeObject(a->id());
    EXPECT_TRUE(ab->fromObject().linkedId().isNull());
    EXPECT_EQ(ab->toObject().linkedObject(), b);
    EXPECT_EQ(ab->connectionType(), "hanging");
    EXPECT_EQ(ab->toPoint(), glm::dvec3(1, 2, 3));

    doc.removeObject(c->id());
    EXPECT_TRUE(self->fromObject().linkedId().isNull());
    EXPECT_TRUE(self->toObject().linkedId().isNull());
    // A connection that has lost both ends still stays in the document; removing its objects does
    // not remove it.
    EXPECT_NE(doc.objectById(self->id()), nullptr);
}
