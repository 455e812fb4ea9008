/*
 * Runs the list and tree models for layers, departments and object types against a real Document
 * and Scene. The fixture helpers put objects into the document inside a "Setup" transaction and,
 * unless told otherwise, register them with the scene; names() and tree() then turn a model's rows
 * back into strings to compare. Edits made through a model land on the document's undo stack, so
 * the tests check step counts and step names next to the rows. Setup leaves steps there too, which
 * is why a test reads the stack size after its setup and compares against that.
 */
#include "ui/organisation/OrganisationModels.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/Scene.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

using namespace VRO;

namespace {

class OrganisationModelsTest : public ::testing::Test
{
protected:
    // GoogleTest calls this once, before the first test of the suite, so the types are registered
    // before a fixture creates its document.
    static void SetUpTestSuite() { registerDocumentTypes(); }

    // Named and ordered before it joins the document, as a file load does.
    template <typename T>
    T *add(const QString &name, int order)
    {
        auto made = std::make_unique<T>();
        made->setName(name);
        made->setStackOrder(order);
        doc.openTransaction(QStringLiteral("Setup"));
        // The document takes ownership here and hands back a plain pointer. The unchecked cast
        // holds because the object was made as a T a few lines up.
        auto *added = static_cast<T *>(doc.addObject(std::move(made)));
        doc.commitTransaction();
        return added;
    }
    // With registerIt false the layer joins the document but is not passed to the scene by this
    // helper, so a model that shows it must have heard of it from the document.
    DesignLayer *layer(const QString &name, int order, bool registerIt = true)
    {
        DesignLayer *made = add<DesignLayer>(name, order);
        if (registerIt) {
            scene.addDesignLayer(made);
            // Set again after registering, so the order the test asked for is the one that stands
            // whatever addDesignLayer does to it.
            made->setStackOrder(order);
        }
        return made;
    }
    Department *department(const QString &name, int order)
    {
        Department *made = add<Department>(name, order);
        scene.registerDepartment(made);
        return made;
    }
    // Repeats the steps of add() instead of calling it, because the parent link has to be set
    // between adding and committing. A null parent makes a top-level type.
    ObjectType *type(const QString &name, int order, ObjectType *parent = nullptr)
    {
        auto made = std::make_unique<ObjectType>();
        made->setName(name);
        made->setStackOrder(order);
        doc.openTransaction(QStringLiteral("Setup"));
        auto *added = static_cast<ObjectType *>(doc.addObject(std::move(made)));
        // Linked once in the document, so the link is a tracked dependency.
        added->parentLink().setLink(parent);
        doc.commitTransaction();
        scene.registerObjectType(added);
        return added;
    }

    // Reads one level only, column 0 from top to bottom; use tree() where nesting matters.
    static QStringList names(const QAbstractItemModel &model, const QModelIndex &parent = {})
    {
        QStringList out;
        for (int row = 0; row < model.rowCount(parent); ++row)
            out << model.index(row, 0, parent).data().toString();
        return out;
    }
    // Depth-first "name" with two spaces per level.
    static QStringList tree(const QAbstractItemModel &model, const QModelIndex &parent = {}, int depth = 0)
    {
        QStringList out;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            out << QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
            // A row's children follow it directly, so P with the child Lamps gives "P", "  Lamps".
            // The recursion ends at rows whose rowCount is 0.
            out << tree(model, index, depth + 1);
        }
        return out;
    }

    // Declared before scene and therefore destroyed after it, since members go in reverse order.
    // The scene is handed plain pointers to objects this document owns. Models are locals of the
    // test bodies and go before both.
    Document doc;
    Scene scene;
};

} // namespace

TEST_F(OrganisationModelsTest, ListsFillByStackOrderStablyAndInsertAboveEqualValues)
{
    // Registry order 0, 2, 2, 1; the two 2s keep registry order.
    layer("a0", 0);
    layer("b2", 2);
    layer("c2", 2);
    layer("d1", 1);
    DesignLayerListModel model;
    // Attached before the model gets its data, so the filling is checked as well. In Warning mode
    // a broken model rule is logged and does not fail the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDocument(&doc);
    model.setScene(&scene);
    // Highest stack order comes first: 2, 2, 1, 0. b2 stands above c2 because it was registered
    // earlier.
    EXPECT_EQ(names(model), (QStringList{"b2", "c2", "d1", "a0"}));
    EXPECT_TRUE(model.isSorted());

    // A layer added with an equal value goes above the existing one, once.
    DesignLayer *e = layer("e2", 2, false);
    EXPECT_EQ(names(model), (QStringList{"e2", "b2", "c2", "d1", "a0"}));
    // The model already has a row for e from the document's own notice. Reporting the same object
    // again must leave the count at 5.
    model.onObjectAdded(e);
    EXPECT_EQ(model.rowCount(), 5);

    // Department rows have no lock and no stack order role.
    DepartmentListModel departments;
    department("Lighting", 0);
    departments.setScene(&scene);
    EXPECT_FALSE(departments.index(0).data(LockedRole).isValid());
    EXPECT_FALSE(departments.index(0).data(StackOrderRole).isValid());
    // Row 0 is e2 by now, so its role gives 2 and the lookup on the next line gives e.
    EXPECT_EQ(model.index(0).data(StackOrderRole).toInt(), 2);
    EXPECT_EQ(organisationObjectAt<DesignLayer>(model.index(0)), e);
    // Row 9 is beyond the five rows, so index() gives an invalid index and its data is an invalid
    // QVariant.
    EXPECT_FALSE(model.index(9).data().isValid());

    // Removal and undo of the creation follow without stale rows.
    doc.openTransaction(QStringLiteral("Remove"));
    doc.removeDesignLayer(e);
    doc.commitTransaction();
    EXPECT_EQ(names(model), (QStringList{"b2", "c2", "d1", "a0"}));
    // Undoing the removal brings the row back, from 4 to 5, and redo takes it away again, without
    // the model being given its scene anew.
    doc.undo();
    EXPECT_EQ(model.rowCount(), 5);
    doc.redo();
    EXPECT_EQ(names(model), (QStringList{"b2", "c2", "d1", "a0"}));
}

TEST_F(OrganisationModelsTest, RenamesAreTrimmedAndRefuseBlanksAndTheSameName)
{
    layer("Truss", 0);
    DesignLayerListModel model;
    model.setDocument(&doc);
    model.setScene(&scene);
    // Taken after setup, because creating the layer has already put steps on the stack.
    const int steps = doc.undoStackNames().size();
    struct Case
    {
        const char *input;
        bool accepted;
        const char *stored;
    } const cases[] = {
        {"  Rig  ", true, "Rig"}, {"   ", false, "Rig"}, {"", false, "Rig"}, {"Rig", false, "Rig"}, {"rig", true, "rig"},
    };
    int expectedSteps = steps;
    // The cases run in order on the same row, so each starts from the name the previous one
    // stored. "  Rig  " becomes "Rig", which is why a later "Rig" is refused as unchanged, while
    // "rig" differs in case and is accepted.
    for (const Case &c : cases) {
        EXPECT_EQ(model.setData(model.index(0), QString::fromUtf8(c.input), Qt::EditRole), c.accepted) << c.input;
        EXPECT_EQ(model.index(0).data().toString(), QString::fromUtf8(c.stored)) << c.input;
        // Two of the five inputs are accepted, so the stack ends two steps higher. A refused name
        // must not leave an empty step behind.
        expectedSteps += c.accepted ? 1 : 0;
        EXPECT_EQ(doc.undoStackNames().size(), expectedSteps) << c.input;
    }
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Rename Design Layer"));
    EXPECT_FALSE(model.setData(model.index(0), QStringLiteral("X"), Qt::DisplayRole));
}

TEST_F(OrganisationModelsTest, MovingRowsIsOneReorderStepThatUndoResortsWithTheSelection)
{
    DesignLayer *top = layer("top", 2);
    layer("mid", 1);
    DesignLayer *bottom = layer("bottom", 0);
    DesignLayerListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDocument(&doc);
    model.setScene(&scene);

    // Moves that change nothing or leave the range are refused untouched.
    const int steps = doc.undoStackNames().size();
    // The target is the row to insert before, counted before the move. With three rows, 0 to 0, 0
    // to 1 and 2 to 3 all leave the row where it is; sources -1 and 3 do not exist, and 4 lies
    // past the last valid target, 3.
    for (auto [from, to] : {std::pair{0, 0}, {0, 1}, {2, 3}, {-1, 0}, {3, 0}, {0, 4}})
        EXPECT_FALSE(model.moveRows({}, from, 1, {}, to)) << from << "->" << to;
    EXPECT_EQ(doc.undoStackNames().size(), steps);

    QItemSelectionModel selection(&model);
    // Selects "bottom" at row 2, the row about to move, so that the check after undo can tell
    // whether the selection went with it.
    selection.setCurrentIndex(model.index(2), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(model.moveRows({}, 2, 1, {}, 0));
    EXPECT_EQ(names(model), (QStringList{"bottom", "top", "mid"}));
    // The move is stored as new stack orders: bottom goes from 0 to 2 and top from 2 to 1, which
    // keeps the highest value in the first row.
    EXPECT_EQ(bottom->stackOrder(), 2);
    EXPECT_EQ(top->stackOrder(), 1);
    EXPECT_EQ(doc.undoStackNames().size(), steps + 1);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Reorder Design Layer"));

    doc.undo();
    EXPECT_EQ(names(model), (QStringList{"top", "mid", "bottom"}));
    EXPECT_TRUE(model.isSorted());
    // The current index has to follow the object and not the row number: bottom went from row 2 to
    // row 0 and back.
    EXPECT_EQ(organisationObjectAt<DesignLayer>(selection.currentIndex()), bottom);
    doc.redo();
    EXPECT_EQ(names(model), (QStringList{"bottom", "top", "mid"}));

    // Another attribute refreshes only that row, with every role.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    top->setVisibility(0.5);
    ASSERT_EQ(changed.size(), 1);
    // After the redo the rows are bottom, top, mid, so top is row 1.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    // In Qt an empty role list in dataChanged means that all roles may have changed.
    EXPECT_TRUE(changed[0][2].value<QList<int>>().isEmpty());
}

TEST_F(OrganisationModelsTest, TypeTreeOrdersSiblingsAndLiftsChildrenOfARemovedType)
{
    ObjectType *parent = type("P", 9);
    ObjectType *lamps = type("Lamps", 3, parent);
    ObjectType *x = type("X", 5, parent);
    ObjectType *y = type("Y", 5, parent);
    type("Lamp child", 0, lamps);
    ObjectTypeTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDocument(&doc);
    model.setScene(&scene);
    // X and Y share order 5, and the tree places the smaller id first. The ids are not known
    // beforehand, so the expected order is worked out at run time.
    const QString first = x->id() < y->id() ? "X" : "Y";
    const QString second = first == "X" ? "Y" : "X";
    EXPECT_EQ(tree(model), (QStringList{"P", "  " + first, "  " + second, "  Lamps", "    Lamp child"}));
    // The tree has a single column, so column 1 gives no valid index even for an existing row.
    EXPECT_FALSE(model.index(0, 1).isValid());
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 1);

    // Visibility refreshes the subtree: ancestors decide the children's dimming.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    parent->setVisibility(0.5);
    // Five signals for five rows: P and the four types below it.
    EXPECT_EQ(changed.size(), 5);
    // P is the only type above Lamps, so the 0.5 just set on P is what Lamps reports for its
    // ancestors.
    EXPECT_DOUBLE_EQ(model.indexOf(lamps).data(AncestorVisibilityRole).toDouble(), 0.5);

    doc.openTransaction(QStringLiteral("Remove"));
    doc.removeObjectType(parent);
    doc.commitTransaction();
    // The children of the removed type move up one level with their order and their own subtrees
    // intact. The undo below nests them under P again.
    EXPECT_EQ(tree(model), (QStringList{first, second, "Lamps", "  Lamp child"}));
    doc.undo();
    EXPECT_EQ(tree(model), (QStringList{"P", "  " + first, "  " + second, "  Lamps", "    Lamp child"}));
}

TEST_F(OrganisationModelsTest, TypeEditsRefuseCyclesSiblingNamesAndNoOps)
{
    ObjectType *a = type("A", 2);
    ObjectType *b = type("B", 1, a);
    ObjectType *c = type("C", 0, b);
    ObjectType *other = type("Other", 0);
    ObjectTypeTreeModel model;
    model.setDocument(&doc);
    model.setScene(&scene);
    const int steps = doc.undoStackNames().size();
    struct Case
    {
        const char *what;
        bool result;
    };
    // The calls run while this array is being built, in the order written and before any result is
    // checked. They all expect the same tree, A over B over C with Other beside A, so a call that
    // wrongly went through would also change the ground for those after it.
    const Case refused[] = {
        {"onto itself", model.reparent(a, a)},
        {"onto its descendant", model.reparent(a, c)},
        {"onto its parent", model.reparent(b, a)},
        {"top level to top level", model.reparent(a, nullptr)},
        {"anchor itself", model.moveRelative(a, a, true)},
        {"anchor its own child", model.moveRelative(a, b, false)},
        {"anchor its grandchild", model.moveRelative(a, c, false)},
        {"rename to a sibling's name", model.setData(model.indexOf(a), QStringLiteral("Other"), Qt::EditRole)},
        {"rename to blanks", model.setData(model.indexOf(a), QStringLiteral("  "), Qt::EditRole)},
    };
    for (const Case &r : refused)
        EXPECT_FALSE(r.result) << r.what;
    EXPECT_EQ(doc.undoStackNames().size(), steps);

    // The same name under another parent is fine, trimmed.
    EXPECT_TRUE(model.setData(model.indexOf(c), QStringLiteral(" Other "), Qt::EditRole));
    // C's siblings are the children of B, so the top-level Other does not clash with it. The
    // stored name has lost its outer blanks.
    EXPECT_EQ(c->name(), QStringLiteral("Other"));

    // The sibling name check belongs to renaming: C, now called Other, may still move to the top
    // level beside the type of that name.
    EXPECT_TRUE(model.reparent(c, nullptr));
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Re-parent Object Type"));
    EXPECT_FALSE(model.indexOf(c).parent().isValid());
    doc.undo();
    EXPECT_EQ(model.indexOf(c).parent(), model.indexOf(b));
}

TEST_F(OrganisationModelsTest, MoveRelativeKeepsUndraggedSiblingsInTheirShownOrder)
{
    // Shown X, Y, Z but registered Z, Y, X: placing T after Y must leave X
    // above and Z below.
    ObjectType *z = type("Z", 0);
    type("Y", 1);
    type("X", 2);
    ObjectType *t = type("T", 3);
    ObjectTypeTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDocument(&doc);
    model.setScene(&scene);
    EXPECT_EQ(tree(model), (QStringList{"T", "X", "Y", "Z"}));
    // objectTypes() is in registration order, Z, Y, X, T, so index 1 is Y.
    ObjectType *y = scene.objectTypes()[1];
    // True places the moved type below the anchor, so T leaves the top and lands between Y and Z.
    ASSERT_TRUE(model.moveRelative(t, y, true));
    EXPECT_EQ(tree(model), (QStringList{"X", "Y", "T", "Z"}));
    EXPECT_EQ(z->stackOrder(), 0);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Reorder Object Type"));
    doc.undo();
    EXPECT_EQ(tree(model), (QStringList{"T", "X", "Y", "Z"}));

    // Into another parent's group, directly below the anchor, in one step.
    ObjectType *child = type("Child", 0, z);
    // Read after Child was created, because type() adds to the undo stack itself.
    const int steps = doc.undoStackNames().size();
    ASSERT_TRUE(model.moveRelative(t, child, false));
    // False puts T above the anchor, and T also takes over the anchor's parent, Z. The change of
    // parent and the new order share one undo step.
    EXPECT_EQ(tree(model), (QStringList{"X", "Y", "Z", "  T", "  Child"}));
    EXPECT_EQ(doc.undoStackNames().size(), steps + 1);
}

TEST_F(OrganisationModelsTest, ACycleOfParentLinksNeverNestsARowUnderItsOwnSubtree)
{
    ObjectType *a = type("A", 1);
    ObjectType *b = type("B", 0, a);
    ObjectTypeTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDocument(&doc);
    model.setScene(&scene);
    // A damaged file: A's parent is its own child.
    a->parentLink().setLink(b);
    // The model is live when the loop closes. A stays at the top and B stays under A, so the link
    // that would complete the loop is not turned into nesting.
    EXPECT_FALSE(model.indexOf(a).parent().isValid());
    EXPECT_EQ(model.indexOf(b).parent(), model.indexOf(a));
    // Here the loop exists before the rows are built. The rebuild has to finish and show no more
    // than the two types at the top; which of them ends up there is left open.
    model.rebuild();
    EXPECT_LE(model.rowCount(), 2);
}

// Reverses the usual lifetime: the models are declared outside the block and outlive the document
// and scene they show.
TEST(OrganisationModelsLifetime, ADocumentDestroyedUnderTheModelsEmptiesThem)
{
    registerDocumentTypes();
    DesignLayerListModel layers;
    ObjectTypeTreeModel types;
    {
        Document doc;
        Scene scene;
        doc.openTransaction(QStringLiteral("Setup"));
        auto *layer = static_cast<DesignLayer *>(doc.addObject(std::make_unique<DesignLayer>()));
        auto *type = static_cast<ObjectType *>(doc.addObject(std::make_unique<ObjectType>()));
        doc.commitTransaction();
        scene.addDesignLayer(layer);
        scene.registerObjectType(type);
        layers.setDocument(&doc);
        types.setDocument(&doc);
        layers.setScene(&scene);
        types.setScene(&scene);
        ASSERT_EQ(layers.rowCount(), 1);
        ASSERT_EQ(types.rowCount(), 1);
    }
    // The block has ended, destroying first the scene and then the document, and the models must
    // have dropped their rows by themselves.
    EXPECT_EQ(layers.rowCount(), 0);
    EXPECT_EQ(types.rowCount(), 0);
    // An emptied model has no row 0, so the index is invalid and the edit must be refused without
    // reaching for the destroyed document.
    EXPECT_FALSE(layers.setData(layers.index(0), QStringLiteral("x"), Qt::EditRole));
}
