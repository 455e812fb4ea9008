/*
 * Checks how a document creates, names, nests, renames, removes and activates its design layers,
 * object types and departments, and how new objects are filed into them. The fixture catches Qt
 * warnings in a file-wide list, so a refusal can be checked by its text as well as by its null
 * result. Adding a layer, type or department also makes it the active one, so several tests set
 * the active object back before they tell a given object from the active one. Undo is tested
 * against both what the step made and which layer it leaves active.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/document/Transaction.h"
#include "scene/data/organisation/LockedActiveLayer.h"

#include <QStringList>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Lives outside the fixture because a Qt message handler is a plain function pointer and can't
// carry a test object. SetUp empties it, so each test counts its warnings from zero.
QStringList g_warnings;

// Keeps warnings only. Messages of other types are dropped and not passed on to the previous
// handler, so they don't show up while a test runs.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
}

class DocumentOrganisationTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        // Runs before the handler is installed and the list is cleared, so a warning raised by the
        // base set-up isn't counted in a test's expected number.
        SceneFixture::SetUp();
        g_warnings.clear();
        // qInstallMessageHandler returns the handler it replaces, which TearDown needs to put
        // back.
        m_previousHandler = qInstallMessageHandler(collectWarnings);
    }
    // The handler applies to the whole process. Left in place, it would go on swallowing the
    // messages of tests that run later in other fixtures.
    void TearDown() override { qInstallMessageHandler(m_previousHandler); }

    // The attribute is dereferenced unchecked, so pass only objects that have a "Name".
    // attributeByName gives null for an attribute the object lacks, as the department check on a
    // type further down shows.
    static QString nameOf(const DocumentObject *object)
    {
        return object->attributeByName(QStringLiteral("Name"))->toVariant().toString();
    }

    // The cast is unchecked, so pass only object types. The result is null for a type at the top
    // level, which is how the path tests recognise the end of the chain.
    static DocumentObject *parentOf(DocumentObject *type)
    {
        return static_cast<ObjectType *>(type)->parentLink().linkedObject();
    }

    int countOfType(const char *typeName) const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto &object : doc->objects())
            n += object->typeName() == QLatin1String(typeName);
        return n;
    }

private:
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace

TEST_F(DocumentOrganisationTest, LayersAndDepartmentsNeedANameAndBecomeActive)
{
    // A name of blanks alone counts as empty, like a null string. Each refusal returns null, warns
    // once and adds no object.
    EXPECT_EQ(doc->addDesignLayer(QStringLiteral("   ")), nullptr);
    EXPECT_EQ(doc->addDepartment(QString()), nullptr);
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(g_warnings.size(), 2);
    EXPECT_EQ(g_warnings[0], QStringLiteral("Document::addDesignLayer: refusing to create a design layer with an empty name"));
    EXPECT_EQ(g_warnings[1], QStringLiteral("Document::addDepartment: refusing to create a department with an empty name"));
    EXPECT_TRUE(doc->objects().empty());

    DocumentObject *layers[2] = {};
    int layerSignals = 0;
    QObject::connect(doc.get(), &Document::activeDesignLayerChanged, [&] { ++layerSignals; });
    // The surrounding blanks are trimmed, giving "Truss". Creating the layer and making it active
    // must add up to one signal, not one for each.
    inTransaction([&] { layers[0] = doc->addDesignLayer(QStringLiteral("  Truss  ")); });
    ASSERT_NE(layers[0], nullptr);
    EXPECT_EQ(layers[0]->typeName(), QStringLiteral("DesignLayer"));
    EXPECT_EQ(nameOf(layers[0]), QStringLiteral("Truss"));
    EXPECT_EQ(doc->activeDesignLayer(), layers[0]);
    EXPECT_EQ(layerSignals, 1);

    // Added outside a transaction, which creation allows. The trimming covers tabs as well as
    // spaces.
    DocumentObject *department = doc->addDepartment(QStringLiteral(" Sound\t"));
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(nameOf(department), QStringLiteral("Sound"));
    EXPECT_EQ(doc->activeDepartment(), department);

    // Object types take the name as given, even an empty one.
    DocumentObject *type = doc->addObjectType(QString());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(nameOf(type), QString());
    EXPECT_EQ(doc->activeObjectType(), type);
    EXPECT_EQ(nameOf(doc->addObjectType(QStringLiteral(" Spots "))), QStringLiteral(" Spots "));

    // The creation is an ordinary undo step.
    const UniqueId layerId = layers[0]->id();
    doc->undo();
    EXPECT_EQ(doc->objectById(layerId), nullptr);
}

TEST_F(DocumentOrganisationTest, TypePathsNestAndReuseLevels)
{
    // Splits at the hyphens and trims each piece: "Lights ", " Movers" and "Spots" become three
    // types, each the parent of the next. The deepest one is returned and made active.
    DocumentObject *deepest = doc->addObjectTypePath(QStringLiteral("Lights - Movers-Spots"), nullptr);
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(nameOf(deepest), QStringLiteral("Spots"));
    DocumentObject *movers = parentOf(deepest);
    ASSERT_NE(movers, nullptr);
    EXPECT_EQ(nameOf(movers), QStringLiteral("Movers"));
    DocumentObject *lights = parentOf(movers);
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(nameOf(lights), QStringLiteral("Lights"));
    EXPECT_EQ(parentOf(lights), nullptr);
    EXPECT_EQ(doc->activeObjectType(), deepest);
    EXPECT_EQ(countOfType("ObjectType"), 3);

    // Cleared so that the check below proves that a path which only reuses levels still makes its
    // last level active.
    doc->setActiveObjectType(nullptr);
    // The same path without blanks must find the three existing types, so the pointer is the same
    // and the count stays at 3.
    EXPECT_EQ(doc->addObjectTypePath(QStringLiteral("Lights-Movers-Spots"), nullptr), deepest);
    EXPECT_EQ(countOfType("ObjectType"), 3);
    EXPECT_EQ(doc->activeObjectType(), deepest);

    // Only hyphens: the whole trimmed path is the one level.
    DocumentObject *dash = doc->addObjectTypePath(QStringLiteral(" - "), nullptr);
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(nameOf(dash), QStringLiteral("-"));
    // A path that is empty after trimming is refused, unlike " - ", which leaves "-" as a usable
    // name.
    EXPECT_EQ(doc->addObjectTypePath(QStringLiteral("   "), nullptr), nullptr);
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_EQ(g_warnings[0], QStringLiteral("Document::addObjectTypePath: refusing to create an object type with an empty name"));
}

TEST_F(DocumentOrganisationTest, TypePathsCopyColoursIntoNewLevelsOnly)
{
    auto *root = static_cast<ObjectType *>(doc->addObjectType(QStringLiteral("Root")));
    root->setStrokeColour(0x11223344);
    root->setFillColour(0x55667788);
    // A new level under a given parent starts with that parent's stroke and fill colours.
    auto *existing = static_cast<ObjectType *>(doc->addObjectTypePath(QStringLiteral("Old"), root));
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(existing->strokeColour(), 0x11223344);
    // Gives Old a stroke of its own and then changes the root's, so a level created next shows by
    // its colour which of the two it copied from.
    existing->setStrokeColour(7);
    root->setStrokeColour(0x01020304);

    // Old exists under the root and is reused; New and Newer are created. New copies stroke 7 from
    // Old, not 0x01020304 from the root, and Newer copies 7 from New. The fill 0x55667788 came
    // down from the root through Old.
    auto *leaf = static_cast<ObjectType *>(doc->addObjectTypePath(QStringLiteral("Old-New-Newer"), root));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(existing->strokeColour(), 7); // reused, not recoloured
    auto *middle = static_cast<ObjectType *>(parentOf(leaf));
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(parentOf(middle), existing);
    EXPECT_EQ(middle->strokeColour(), 7);
    EXPECT_EQ(middle->fillColour(), 0x55667788);
    EXPECT_EQ(leaf->strokeColour(), 7);
}

TEST_F(DocumentOrganisationTest, FindsTypeChildrenExactlyUnderTheirParent)
{
    DocumentObject *top = doc->addObjectType(QStringLiteral("Rig"));
    // The first level matches the existing top-level "Rig", so only "Truss" is created, below it.
    DocumentObject *child = doc->addObjectTypePath(QStringLiteral("Rig-Truss"), nullptr);
    ASSERT_EQ(parentOf(child), top);
    EXPECT_EQ(doc->findObjectTypeChild(nullptr, QStringLiteral("Rig")), top);
    // A null parent means the top level only, not a search through the whole tree.
    EXPECT_EQ(doc->findObjectTypeChild(nullptr, QStringLiteral("Truss")), nullptr);
    EXPECT_EQ(doc->findObjectTypeChild(top, QStringLiteral("Truss")), child);
    // The lookup compares names exactly: case counts, and a trailing blank isn't trimmed, although
    // creating a path does trim.
    EXPECT_EQ(doc->findObjectTypeChild(top, QStringLiteral("truss")), nullptr);
    EXPECT_EQ(doc->findObjectTypeChild(nullptr, QStringLiteral("Rig ")), nullptr);
}

TEST_F(DocumentOrganisationTest, RenamesAreRawWrites)
{
    DocumentObject *layer = doc->addDesignLayer(QStringLiteral("A"));
    DocumentObject *type = doc->addObjectType(QStringLiteral("T"));
    DocumentObject *department = doc->addDepartment(QStringLiteral("D"));
    doc->setModified(false);
    int changes = 0;
    // Only these three objects are watched, so the box added further down can't disturb the count.
    for (DocumentObject *o : {layer, type, department})
        QObject::connect(o, &DocumentObject::objectChanged, [&] { ++changes; });

    // Opened so that a rename which recorded the old value would leave a snapshot to be counted
    // below.
    doc->openTransaction(QStringLiteral("rename"));
    doc->renameDesignLayer(layer, QStringLiteral("B"));
    doc->renameObjectType(type, QStringLiteral("U"));
    doc->renameDepartment(department, QStringLiteral("E"));
    doc->renameDesignLayer(nullptr, QStringLiteral("X"));
    doc->renameDesignLayer(add<TestBox>(), QStringLiteral("X")); // no "Name": left alone
    EXPECT_EQ(nameOf(layer), QStringLiteral("B"));
    EXPECT_EQ(nameOf(type), QStringLiteral("U"));
    EXPECT_EQ(nameOf(department), QStringLiteral("E"));
    // A rename writes the name without emitting objectChanged and without a snapshot in the open
    // transaction. Code that relies on either to notice a new name won't hear of it.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(doc->activeTransaction()->snapshots().size(), 0u);
    doc->abortTransaction();
}

TEST_F(DocumentOrganisationTest, RemovingTheActiveLayerClearsItAndUndoes)
{
    DocumentObject *layer = doc->addDesignLayer(QStringLiteral("A"));
    // Copied now, because the layer pointer can't be relied on once the layer is removed.
    const UniqueId id = layer->id();
    QList<DocumentObject *> announced;
    QObject::connect(doc.get(), &Document::activeDesignLayerChanged, [&](DocumentObject *l) { announced.append(l); });

    inTransaction([&] { doc->removeDesignLayer(layer); });
    EXPECT_EQ(doc->objectById(id), nullptr);
    EXPECT_EQ(doc->activeDesignLayer(), nullptr);
    // Removing the active layer announces null exactly once; no other layer is made active in its
    // place.
    EXPECT_EQ(announced, QList<DocumentObject *>{nullptr});
    // Null is accepted by all three removals and must add no undo step: the undo below still has
    // to reach the removal of the layer.
    doc->removeDesignLayer(nullptr);
    doc->removeObjectType(nullptr);
    doc->removeDepartment(nullptr);

    doc->undo();
    EXPECT_NE(doc->objectById(id), nullptr);

    DocumentObject *type = doc->addObjectType(QStringLiteral("T"));
    DocumentObject *department = doc->addDepartment(QStringLiteral("D"));
    // Both are removed outside a transaction, and the active pointers must be cleared there too.
    doc->removeObjectType(type);
    doc->removeDepartment(department);
    EXPECT_EQ(doc->activeObjectType(), nullptr);
    EXPECT_EQ(doc->activeDepartment(), nullptr);
}

TEST_F(DocumentOrganisationTest, UndoingTheStepThatMadeTheActiveLayerLeavesAValidOne)
{
    // Layer and box go into one transaction, so a single undo takes both back. The new layer
    // becomes active on the way.
    const auto importLayer = [this](const char *name) {
        inTransaction([&] {
            doc->addDesignLayer(QLatin1String(name));
            add<TestBox>();
        });
    };
    // New objects are filed into whatever the undo left active.
    const auto layerOfNewObject = [this] {
        // Null for layer and type means the active ones, so the box's link shows which layer the
        // document really files into.
        auto *box = add<TestBox>();
        doc->applyDesignLayerAndObjectType(box, nullptr, nullptr);
        return box->designLayerLink().linkedObject();
    };

    // The layer active before the step is active again.
    DocumentObject *first = doc->addDesignLayer(QStringLiteral("First"));
    DocumentObject *chosen = doc->addDesignLayer(QStringLiteral("Chosen"));
    doc->setActiveDesignLayer(chosen);
    importLayer("Imported");
    ASSERT_NE(doc->activeDesignLayer(), chosen);
    QList<DocumentObject *> announced;
    QObject::connect(doc.get(), &Document::activeDesignLayerChanged, [&](DocumentObject *l) { announced.append(l); });
    QList<DocumentObject *> activeWhenUndone;
    // Records the active layer at the moment undone is emitted. Listeners must already see the
    // restored layer there, not null or the removed one.
    QObject::connect(doc.get(), &Document::undone, [&] { activeWhenUndone.append(doc->activeDesignLayer()); });
    doc->undo();
    EXPECT_EQ(doc->activeDesignLayer(), chosen);
    // Two announcements in this order: null when the undo removes the imported layer, then the
    // layer that was active before the step.
    EXPECT_EQ((QList<DocumentObject *>{nullptr, chosen}), announced);
    EXPECT_EQ(activeWhenUndone, QList<DocumentObject *>{chosen});
    EXPECT_EQ(layerOfNewObject(), chosen);

    // Redo and undo again: still a valid layer.
    const auto layerNamed = [this](const QString &name) -> DocumentObject * {
        // The type is tested before the name because nameOf needs a "Name" attribute, which a
        // TestBox doesn't have.
        for (const auto &object : doc->objects())
            if (object->typeName() == QLatin1String("DesignLayer") && nameOf(object.get()) == name)
                return object.get();
        return nullptr;
    };
    doc->redo();
    // Made active by hand, so the next undo surely removes the active layer whatever the redo left
    // active.
    doc->setActiveDesignLayer(layerNamed(QStringLiteral("Imported")));
    ASSERT_NE(doc->activeDesignLayer(), nullptr);
    doc->undo();
    // Only that some valid layer is active is checked here, not which one.
    EXPECT_NE(doc->activeDesignLayer(), nullptr);
    EXPECT_EQ(layerOfNewObject(), doc->activeDesignLayer());

    // The layer active before is gone meanwhile: the first layer.
    doc->setActiveDesignLayer(chosen);
    importLayer("Second import");
    // Removed outside a transaction, so the undo below takes back the second import and not this
    // removal.
    doc->removeDesignLayer(chosen);
    doc->undo();
    EXPECT_EQ(doc->activeDesignLayer(), first);
    EXPECT_EQ(layerOfNewObject(), first);

    // A step given up before its end takes its layer back the same way.
    ASSERT_EQ(doc->activeDesignLayer(), first);
    // A rollback in place of a commit and an undo. "Given up" became active when it was added, so
    // the rollback has to restore the active layer as well.
    doc->openTransaction(QStringLiteral("Import"));
    doc->addDesignLayer(QStringLiteral("Given up"));
    doc->rollbackTransaction();
    EXPECT_EQ(layerNamed(QStringLiteral("Given up")), nullptr);
    EXPECT_EQ(doc->activeDesignLayer(), first);

    // Undoing the deletion of the active layer brings it back, not active.
    inTransaction([&] { doc->removeDesignLayer(first); });
    ASSERT_EQ(doc->activeDesignLayer(), nullptr);
    doc->undo();
    // Looked up by name, so the check doesn't depend on the old pointer surviving the removal.
    EXPECT_NE(layerNamed(QStringLiteral("First")), nullptr);
    EXPECT_EQ(doc->activeDesignLayer(), nullptr);
}

TEST_F(DocumentOrganisationTest, ApplyingOrganisationUsesGivenOrActiveObjects)
{
    auto *box = add<TestBox>();
    DocumentObject *type = doc->addObjectType(QStringLiteral("T"));
    // A type without any layer: only the type is set, and no key is minted.
    doc->applyDesignLayerAndObjectType(box, nullptr, nullptr);
    EXPECT_EQ(box->objectTypeLink().linkedObject(), type);
    EXPECT_TRUE(box->designLayerLink().linkedId().isNull());
    EXPECT_TRUE(box->sortKey().isEmpty());

    DocumentObject *active = doc->addDesignLayer(QStringLiteral("Active"));
    DocumentObject *other = doc->addDesignLayer(QStringLiteral("Other"));
    // Adding "Other" made it active. Switching back makes the given layer differ from the active
    // one, so the next check shows that the given one wins.
    doc->setActiveDesignLayer(active);
    doc->applyDesignLayerAndObjectType(box, other, nullptr);
    EXPECT_EQ(box->designLayerLink().linkedObject(), other);
    // The sort key appears only now: filing on a layer mints it, while setting the type alone left
    // it empty.
    EXPECT_FALSE(box->sortKey().isEmpty());

    DocumentObject *department = doc->addDepartment(QStringLiteral("D"));
    doc->applyActiveDepartment(box);
    EXPECT_EQ(box->departmentLink().linkedObject(), department);

    // Objects without the links are skipped; the layer still files them.
    doc->applyDesignLayerAndObjectType(nullptr, nullptr, nullptr);
    doc->applyActiveDepartment(nullptr);
    doc->applyDesignLayerAndObjectType(department, nullptr, nullptr);
    doc->applyActiveDepartment(type);
    // Skipping means that no attribute is created for the missing link.
    EXPECT_EQ(type->attributeByName(QStringLiteral("Department")), nullptr);
}

TEST_F(DocumentOrganisationTest, AddObjectFilesIntoTheActiveContainer)
{
    DocumentObject *layer = doc->addDesignLayer(QStringLiteral("L"));
    DocumentObject *type = doc->addObjectType(QStringLiteral("T"));
    DocumentObject *department = doc->addDepartment(QStringLiteral("D"));

    // No active container: only the organisation.
    auto *loose = doc->addObject<TestBox>();
    EXPECT_EQ(loose->document(), doc.get());
    EXPECT_EQ(loose->designLayerLink().linkedObject(), layer);
    EXPECT_EQ(loose->objectTypeLink().linkedObject(), type);
    EXPECT_EQ(loose->departmentLink().linkedObject(), department);
    EXPECT_FALSE(loose->sortKey().isEmpty());

    // The model space takes the object and the given layer applies.
    GeneralSceneDescription *model = activeModelSpace();
    DocumentObject *given = doc->addDesignLayer(QStringLiteral("Given"));
    // "Given" became active when it was added, so the active layer is set back to tell the
    // argument from the default.
    doc->setActiveDesignLayer(layer);
    auto *inModel = doc->addObject<SceneGroup>(given);
    EXPECT_TRUE(model->containsMember(inModel));
    EXPECT_EQ(inModel->designLayerLink().linkedObject(), given);
    EXPECT_EQ(inModel->objectTypeLink().linkedObject(), type);
    EXPECT_EQ(inModel->departmentLink().linkedObject(), department);

    // A sheet takes it without organisation and gives the key itself.
    GeneralSceneDescription *sheet = activeSheet();
    auto *onSheet = doc->addObject<TestBox>();
    EXPECT_TRUE(sheet->containsMember(onSheet));
    EXPECT_TRUE(onSheet->designLayerLink().linkedId().isNull());
    EXPECT_TRUE(onSheet->objectTypeLink().linkedId().isNull());
    EXPECT_TRUE(onSheet->departmentLink().linkedId().isNull());
    EXPECT_FALSE(onSheet->sortKey().isEmpty());
    auto *next = doc->addObject<TestBox>();
    // Keys on a sheet grow in the order of adding, so the later object sorts after the earlier
    // one.
    EXPECT_GT(next->sortKey(), onSheet->sortKey());
}

// New objects are refused only where they would land on a locked layer: the
// active one in model space or with no container, never on a sheet, which
// files its objects on no layer. The refusal names the layer.
TEST_F(DocumentOrganisationTest, NewObjectsAreRefusedOnlyOnALockedActiveLayer)
{
    auto *venue = static_cast<DesignLayer *>(doc->addDesignLayer(QStringLiteral("Venue")));
    auto *rig = static_cast<DesignLayer *>(doc->addDesignLayer(QStringLiteral("Rig")));
    GeneralSceneDescription *model = activeModelSpace();
    GeneralSceneDescription *sheet = activeSheet();
    struct Case
    {
        const char *what;
        DesignLayer *active;
        bool venueLocked;
        GeneralSceneDescription *container;
        bool refused;
    };
    const Case cases[] = {
        {"the active layer locked, in model space", venue, true, model, true},
        {"the active layer locked, no container", venue, true, nullptr, true},
        {"another layer locked", rig, true, model, false},
        {"nothing locked", venue, false, model, false},
        {"no active layer", nullptr, true, model, false},
        {"the active layer locked, on a sheet", venue, true, sheet, false},
    };
    // Each case sets the lock, the active layer and the container afresh, so none depends on the
    // one before. Rig is never locked, so with Rig active the lock on Venue must not matter.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        venue->setLocked(c.venueLocked);
        doc->setActiveDesignLayer(c.active);
        doc->setActiveContainer(c.container);
        // An empty string means that new objects are allowed; any text is the refusal to show.
        const QString refusal = lockedActiveLayerRefusal(*doc);
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << refusal.toStdString();
        if (c.refused)
            EXPECT_TRUE(refusal.contains(QStringLiteral("\u201cVenue\u201d"))) << refusal.toStdString();
    }
}
