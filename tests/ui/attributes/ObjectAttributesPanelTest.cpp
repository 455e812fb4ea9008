/*
 * Drives an ObjectAttributesPanel over a real document and checks which rows it shows, what an
 * edit writes to the selected objects and how many named undo steps it leaves. The fixture binds
 * the panel to a document and scene holding three layers and a department; a test then adds
 * objects, selects them through setObjects, finds widgets by object name, text or tool tip, and
 * compares the undo stack before and after. Rebuilt rows go through deferred deletion, so lookups
 * flush posted deletions first or they may find an old widget. The theme and the display unit are
 * singletons shared between tests, so tests that switch to metres or feet put the unit back at
 * their end.
 */
#include "ui/attributes/ObjectAttributesPanel.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Scene.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/rig/SphereObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/organisation/Connection.h"
#include "tests/scene/data/RigTestFixtures.h"
#include "tests/canvas/CanvasTestSupport.h"
#include "tests/support/ModalAnswer.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "ui/attributes/AttributeChrome.h"
#include "ui/attributes/TransformSpinBox.h"
#include "ui/organisation/NewDepartmentDialog.h"
#include "ui/organisation/NewDesignLayerDialog.h"
#include "ui/organisation/NewObjectTypeDialog.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <functional>
#include <QCheckBox>
#include <QColorDialog>
#include <QSlider>
#include <QStyle>
#include <QTextDocument>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace VRO;

namespace {

// A rectangle offering one number row and two flag rows, as fixtures do.
class RatedRect : public RectangleObject
{
public:
    // Registers the three members under their names. Matching across a selection works on
    // registered attributes, so the name given here and the attribute class together decide which
    // objects share a row.
    RatedRect()
    {
        addAttribute(&intensity, QStringLiteral("Intensity"));
        addAttribute(&lit, QStringLiteral("Lit"));
        addAttribute(&hung, QStringLiteral("Hung"));
    }
    // The rows come back in display order, which the tests about runs of flags depend on. Each row
    // points at this object's own member, so a row is valid only while the object lives. The
    // method is const but a row needs a writable attribute, hence the casts.
    QList<EditableAttribute> editableAttributes() const override
    {
        auto row = [](const char *label, Attribute *attribute, int hint) {
            EditableAttribute e;
            e.label = QString::fromLatin1(label);
            e.attribute = attribute;
            e.hint = hint;
            return e;
        };
        return {row("Intensity", const_cast<AttributeFloat *>(&intensity), EditorHint::Auto),
                row("Lit", const_cast<AttributeBool *>(&lit), EditorHint::Flag),
                row("Hung", const_cast<AttributeBool *>(&hung), EditorHint::Flag)};
    }
    AttributeFloat intensity;
    AttributeBool lit;
    AttributeBool hung;
};

// The same name in another attribute class.
class CountedRect : public RectangleObject
{
public:
    // Only the attribute is registered; the class does not override editableAttributes. With an
    // integer Intensity here and a float one in RatedRect, a selection holding both has a shared
    // name but no shared row.
    CountedRect() { addAttribute(&intensity, QStringLiteral("Intensity")); }
    AttributeInt intensity;
};

// Members are destroyed in reverse order of declaration, so the panel goes first, then the scene,
// then the document they both point to. Moving the panel above the other two would let it outlive
// what it is bound to.
class ObjectAttributesPanelTest : public ::testing::Test
{
protected:
    // Everything is made in one committed transaction, so a test starts with a closed document and
    // may open a step of its own. The panel is bound last, when the layers and the department are
    // already in the scene.
    void SetUp() override
    {
        ThemeManager::instance().setTheme("Dark");
        t.doc.openTransaction(QStringLiteral("Setup"));
        // Two names differ only in case, which the tests of typed names need to tell an exact
        // match from one that ignores case. The order also fixes the combo indices used later: 0
        // is Stage, 1 is stage and 2 is Rig.
        for (const char *name : {"Stage", "stage", "Rig"}) {
            auto *layer = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
            layer->setName(QString::fromLatin1(name));
            scene.addDesignLayer(layer);
            layers << layer;
        }
        auto *department = static_cast<Department *>(t.doc.addObject(std::make_unique<Department>()));
        department->setName(QStringLiteral("Lighting"));
        scene.registerDepartment(department);
        lighting = department;
        t.doc.commitTransaction();
        // Puts layers that a test or a dialog adds to the document later into the scene as well.
        // The connection is made after the loop above, so the first three do not pass through it,
        // and the contains check prevents a second entry for a layer the scene already has. The
        // scene is the context object, so the connection ends with it.
        QObject::connect(&t.doc, &Document::objectAdded, &scene, [this](DocumentObject *object) {
            if (auto *layer = dynamic_cast<DesignLayer *>(object); layer && !scene.designLayers().contains(layer))
                scene.addDesignLayer(layer);
        });
        panel.setDocument(&t.doc);
        panel.setScene(&scene);
    }

    // Places the object before it enters the document and commits a transaction of its own. A test
    // therefore reads steps() after its last add, or the setup would count as part of the edit
    // under test. Objects that belong in one step with others are made through t.add inside a
    // transaction the test opens.
    template <typename T>
    T *add(QPointF at = {})
    {
        t.doc.openTransaction(QStringLiteral("Setup"));
        auto object = std::make_unique<T>();
        object->setLocation({at.x(), at.y(), 0});
        T *made = t.add(std::move(object));
        t.doc.commitTransaction();
        return made;
    }

    // Collects the text of each non-empty label below the panel, section titles and row names
    // alike. Labels of replaced rows are still children until their deletion is flushed, so call
    // dropOldRows first when checking that a text is gone.
    QStringList bodyTexts() const
    {
        QStringList out;
        for (QLabel *label : panel.findChildren<QLabel *>())
            if (!label->text().isEmpty())
                out << label->text();
        return out;
    }

    // A group of n rectangles, made inside the step the caller has open.
    SceneGroup *nestedGroup(int n, QList<RectangleObject *> &children)
    {
        // Membership is stored on both sides, so the child is linked from the group and the group
        // from the child. The children are appended to the caller's list, which is not cleared
        // first.
        auto *group = t.add(std::make_unique<SceneGroup>());
        for (int i = 0; i < n; ++i) {
            auto *child = t.add(std::make_unique<RectangleObject>());
            group->childrenLink().addLink(child);
            child->parentGroupLink().setLink(group);
            children << child;
        }
        return group;
    }

    // The nested-object question's table as "label=count" rows.
    static QStringList questionRows(QDialog *dialog)
    {
        // Column 0 holds the layer or class name and column 1 the count, so three objects on Stage
        // read as "Stage=3". A dialog without a table gives an empty list instead of a crash, and
        // the comparison in the test then fails with a readable message.
        QStringList rows;
        auto *table = dialog->findChild<QTableWidget *>();
        for (int r = 0; table && r < table->rowCount(); ++r)
            rows << table->item(r, 0)->text() + QLatin1Char('=') + table->item(r, 1)->text();
        return rows;
    }

    // A rebuild only schedules the old rows for deletion.
    static void dropOldRows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Setup steps are counted too, so the number means something only as a difference: read it
    // before an edit and compare afterwards.
    int steps() const { return int(t.doc.undoStackNames().size()); }
    // Returns the plain document object, not a layer, because one test links an object to
    // something that is no layer at all and because an unset link gives null.
    DocumentObject *layerOf(SceneObject *object) const { return object->designLayerLink().linkedObject(); }

    test::CanvasDoc t;
    Scene scene;
    ObjectAttributesPanel panel;
    // Indices follow SetUp: layers[0] is Stage, layers[1] is stage and layers[2] is Rig. The
    // document owns the objects; these are plain pointers.
    QList<DesignLayer *> layers;
    Department *lighting = nullptr;
};

// Runs several selections through the same panel, so each title has to replace the one before it.
// Three rectangles give "3 × Rectangle", while the same three plus a line have no common kind and
// give "4 objects". An empty selection goes back to the bare title.
TEST_F(ObjectAttributesPanelTest, TheTabTitleCountsAndNamesTheSelection)
{
    EXPECT_EQ(panel.tabTitle(), QStringLiteral("Object Attributes"));
    EXPECT_TRUE(bodyTexts().contains(QStringLiteral("No selection")));
    QList<DocumentObject *> rects;
    for (int i = 0; i < 3; ++i)
        rects << add<RectangleObject>();
    auto *line = add<LineObject>();
    auto *group = add<SceneGroup>();
    struct Case
    {
        QList<DocumentObject *> selection;
        const char *title;
    } const cases[] = {
        {{}, "Object Attributes"},
        {{rects[0]}, "Object Attributes - Rectangle"},
        {rects, "Object Attributes - 3 \u00d7 Rectangle"},
        {rects + QList<DocumentObject *>{line}, "Object Attributes - 4 objects"},
        {{group}, "Object Attributes - Group"},
        {{line}, "Object Attributes - Line"},
    };
    for (const Case &c : cases) {
        panel.setObjects(c.selection);
        EXPECT_EQ(panel.tabTitle(), QString::fromUtf8(c.title));
    }
    // A destroyed primary object leaves "No selection" at the next rebuild.
    panel.setObjects({rects[0]});
    // The object is removed while it is still the panel's primary one. After the rebuild
    // primaryObject() has to be null, not a pointer to the removed rectangle.
    t.doc.openTransaction(QStringLiteral("Remove"));
    t.doc.removeObject(rects[0]->id());
    t.doc.commitTransaction();
    panel.rebuild();
    EXPECT_EQ(panel.tabTitle(), QStringLiteral("Object Attributes"));
    EXPECT_EQ(panel.primaryObject(), nullptr);
}

// Matching is all or nothing: two RatedRects give two rows, but adding one object whose Intensity
// is an integer, or which has none, gives an empty list rather than the two that would fit.
TEST_F(ObjectAttributesPanelTest, ARowIsSharedByNameAndClassAndOneEditReachesEveryObjectInOneStep)
{
    auto *a = add<RatedRect>();
    auto *b = add<RatedRect>(QPointF(50, 0));
    auto *other = add<CountedRect>();
    // The start values differ on purpose. After the shared edit to 42, undo has to give 10 to one
    // object and 20 to the other, which a single remembered value could not do.
    a->intensity.setValue(10);
    b->intensity.setValue(20);
    EditableAttribute row = a->editableAttributes().front();

    panel.setObjects({a, b});
    EXPECT_EQ(panel.compatibleEditables(row).size(), 2);
    panel.setObjects({a, b, other});
    EXPECT_TRUE(panel.compatibleEditables(row).isEmpty()) << "Intensity is an integer there";
    panel.setObjects({a, add<RectangleObject>()});
    EXPECT_TRUE(panel.compatibleEditables(row).isEmpty()) << "a plain rectangle has no Intensity";

    panel.setObjects({a, b});
    dropOldRows();
    QDoubleSpinBox *box = nullptr;
    // The transform boxes are number boxes too, so they are skipped by their name prefix. The loop
    // does not stop at a hit, so the last remaining box is the one used.
    for (QDoubleSpinBox *candidate : panel.findChildren<QDoubleSpinBox *>())
        if (!candidate->objectName().startsWith(QLatin1String("transform-")))
            box = candidate;
    ASSERT_NE(box, nullptr);
    const int before = steps();
    // setValue sends the same valueChanged signal as typing does, so the panel writes at once.
    // Both objects change inside one transaction, which is why the stack grows by one and not by
    // two.
    box->setValue(42);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Set Intensity"));
    EXPECT_DOUBLE_EQ(a->intensity.value(), 42);
    EXPECT_DOUBLE_EQ(b->intensity.value(), 42);
    t.doc.undo();
    EXPECT_DOUBLE_EQ(a->intensity.value(), 10);
    EXPECT_DOUBLE_EQ(b->intensity.value(), 20);
}

// The lock belongs to the layer, so an object must still be movable off it: the organisation rows
// stay enabled while the value boxes are disabled.
TEST_F(ObjectAttributesPanelTest, ALockedLayerDisablesTheRowsButNotTheOrganisationRows)
{
    auto *a = add<RatedRect>();
    a->designLayerLink().setLink(layers[2]);
    layers[2]->setLocked(true);
    panel.setObjects({a});
    dropOldRows();
    ASSERT_NE(panel.designLayerCombo(), nullptr);
    EXPECT_TRUE(panel.designLayerCombo()->isEnabled());
    // The row widget is checked as well, since a disabled parent disables its children in Qt and
    // the row also holds the edit and create buttons.
    EXPECT_TRUE(panel.designLayerCombo()->parentWidget()->isEnabled());
    // At least one number box has to be disabled here, and after unlocking each box has to be
    // enabled. Together they show that the state follows the lock and is not fixed.
    int disabled = 0;
    for (QDoubleSpinBox *box : panel.findChildren<QDoubleSpinBox *>())
        disabled += !box->isEnabled();
    EXPECT_GT(disabled, 0);
    layers[2]->setLocked(false); // the watch rebuilds at once
    dropOldRows();
    // Without this check the loop below would pass on a panel that has no boxes at all.
    ASSERT_FALSE(panel.findChildren<QDoubleSpinBox *>().isEmpty());
    for (QDoubleSpinBox *box : panel.findChildren<QDoubleSpinBox *>())
        EXPECT_TRUE(box->isEnabled());
}

// Renames of layers, one there at binding and one added after it, reach the
// shown rows at once.
TEST_F(ObjectAttributesPanelTest, LayerEditsAfterBindingRebuildTheRows)
{
    auto *a = add<RatedRect>();
    a->designLayerLink().setLink(layers[2]);
    panel.setObjects({a});
    // The new layer reaches the scene through the objectAdded connection made in SetUp, so the
    // panel has to notice a layer that was not there when it was bound.
    t.doc.openTransaction(QStringLiteral("Add"));
    auto *late = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    late->setName(QStringLiteral("Late"));
    t.doc.commitTransaction();
    // The first round renames the layer the object is on, the second a layer it is not on. In both
    // the combo must still show the object's own layer, which by the second round is called "Rig
    // renamed".
    for (DesignLayer *layer : {layers[2], late}) {
        SCOPED_TRACE(layer->name().toStdString());
        const QString before = layer->name();
        const QString after = before + QStringLiteral(" renamed");
        layer->setName(after);
        dropOldRows();
        QComboBox *combo = panel.designLayerCombo();
        ASSERT_NE(combo, nullptr);
        // Rows left from before the rename would still list the old name.
        EXPECT_EQ(combo->findText(before), -1);
        EXPECT_NE(combo->findText(after), -1);
        // The shown object's own layer is shown under its new name.
        EXPECT_EQ(combo->currentText(), layers[2]->name());
    }
}

// An organisation row must react to activated, which a QComboBox sends for each choice by the user
// even when the index stays the same. A handler on index changes would miss the case where the
// shown entry is chosen to bring the rest of a selection onto it.
TEST_F(ObjectAttributesPanelTest, ChoosingTheShownEntryStillAssignsItAndAMultiSelectionTakesThePrimarysLayer)
{
    auto *a = add<RectangleObject>();
    auto *b = add<RectangleObject>();
    b->designLayerLink().setLink(layers[2]);
    // Without a layer, type or department none shows; choosing the first
    // entry assigns it.
    panel.setObjects({a});
    QComboBox *combo = panel.designLayerCombo();
    ASSERT_NE(combo, nullptr);
    // Index -1 with an empty text and the placeholder None is the state for an unset link. If
    // index 0 were shown instead, an object without a layer would look as if it were on Stage.
    for (QComboBox *row : {combo, panel.objectTypeCombo(), panel.departmentCombo()}) {
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->currentIndex(), -1);
        EXPECT_EQ(row->currentText(), QString());
        ASSERT_NE(row->lineEdit(), nullptr);
        EXPECT_EQ(row->lineEdit()->placeholderText(), QStringLiteral("None"));
    }
    int before = steps();
    // Emitting the signal by hand stands for the user's choice without opening the list. The
    // object had no layer, so choosing entry 0 is a real change and leaves a step.
    emit combo->activated(0);
    EXPECT_EQ(layerOf(a), layers[0]);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Change Design Layer"));
    // Choosing it again changes nothing and leaves no step.
    before = steps();
    // The combo is fetched again because the edit before may have rebuilt the rows, and the old
    // pointer then belongs to a row waiting for deletion.
    emit panel.designLayerCombo()->activated(0);
    EXPECT_EQ(steps(), before);

    // Both selected, primary on Stage: choosing Stage moves the other too.
    panel.setObjects({a, b});
    // The object a is primary and already on Stage, so the current index is 0 and choosing it
    // changes nothing for a. Only b moves, from Rig to Stage, and that alone makes the step.
    emit panel.designLayerCombo()->activated(panel.designLayerCombo()->currentIndex());
    EXPECT_EQ(layerOf(b), layers[0]);
    EXPECT_EQ(steps(), before + 1);
    t.doc.undo();
    EXPECT_EQ(layerOf(b), layers[2]);

    // Lighting is the one department registered, so it is entry 0. Neither object had a
    // department, and both get it.
    emit panel.departmentCombo()->activated(0);
    EXPECT_EQ(a->departmentLink().linkedObject(), lighting);
    EXPECT_EQ(b->departmentLink().linkedObject(), lighting);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Change Department"));
}

// Matching goes from strict to loose: the text is trimmed, then compared exactly, then without
// regard to case. "stage" therefore finds layer 1 although Stage is listed first, while "STAGE"
// has no exact match and takes the first loose one, layer 0.
TEST_F(ObjectAttributesPanelTest, TypedNamesMatchExactlyFirstAndNeverCreate)
{
    auto *a = add<RectangleObject>();
    a->designLayerLink().setLink(layers[2]);
    struct Case
    {
        const char *typed;
        int layer; // -1: unchanged (Rig), no step
    } const cases[] = {
        {"stage", 1},      // exact beats "Stage" listed first
        {"  Stage ", 0},   // trimmed, exact
        {"STAGE", 0},      // no exact match: the first one ignoring case
        {"Nowhere", -1},   // nothing created, the shown name comes back
        {"Rig", -1},       // the entry already shown: no step
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Puts the object back on Rig, since the first three cases move it away and the last two
        // expect it to be there.
        a->designLayerLink().setLink(layers[2]);
        panel.setObjects({a});
        QComboBox *combo = panel.designLayerCombo();
        const int before = steps();
        // The object count is compared as well as the step count, so a layer created for an
        // unknown name would be noticed even if no step were recorded for it.
        const int objects = int(t.doc.objects().size());
        // The field is read-only until the user turns it into a text field, so the test unlocks it
        // before setting a text and then sends the signal that Return or leaving the field would
        // send.
        combo->lineEdit()->setReadOnly(false);
        combo->lineEdit()->setText(QString::fromUtf8(c.typed));
        emit combo->lineEdit()->editingFinished();
        EXPECT_EQ(int(t.doc.objects().size()), objects);
        if (c.layer < 0) {
            EXPECT_EQ(layerOf(a), layers[2]);
            EXPECT_EQ(steps(), before);
            EXPECT_EQ(combo->currentText(), QStringLiteral("Rig"));
        } else {
            EXPECT_EQ(layerOf(a), layers[c.layer]);
            EXPECT_EQ(steps(), before + 1);
        }
        // Confirming ends text mode whatever came of the name, so the next click opens the list
        // again. The test flushes no deletions in this loop, so the combo pointer is still usable
        // even if the edit has replaced the row.
        EXPECT_TRUE(combo->lineEdit()->isReadOnly());
    }
}

// A single group is the case in which the user is asked. The answer decides only about the
// children: the group moves either way, and both moves share one step.
TEST_F(ObjectAttributesPanelTest, MovingOneGroupAsksAboutItsNestedObjectsWithTheirCounts)
{
    t.doc.openTransaction(QStringLiteral("Group"));
    QList<RectangleObject *> children;
    SceneGroup *group = nestedGroup(5, children);
    // Three children start on Stage and two on Rig, the target. The question lists both, "Stage=3"
    // and "Rig=2", so it counts children by their current layer and includes those that already
    // are where the group is going.
    for (int i = 0; i < 5; ++i)
        children[i]->designLayerLink().setLink(i < 3 ? layers[0] : layers[2]);
    t.doc.commitTransaction();
    panel.setObjects({group});

    for (bool alsoChildren : {false, true}) {
        SCOPED_TRACE(alsoChildren);
        QStringList rows;
        const int before = steps();
        // The second callable opens the dialog and the first one answers it while it is open. The
        // result tells whether a dialog came up at all, so the same helper can also check that no
        // question is asked.
        const bool asked = test::answerModal<QDialog>(
            [&](QDialog *dialog) {
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Change Child Objects?"));
                rows = questionRows(dialog);
                auto *buttons = dialog->findChild<QDialogButtonBox *>();
                buttons->button(alsoChildren ? QDialogButtonBox::Yes : QDialogButtonBox::No)->click();
            },
            [&] { panel.applyDesignLayerChange(layers[2]); });
        EXPECT_TRUE(asked);
        EXPECT_EQ(rows, (QStringList{"Stage=3", "Rig=2"}));
        EXPECT_EQ(layerOf(group), layers[2]);
        ASSERT_EQ(steps(), before + 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(layerOf(children[i]), alsoChildren ? layers[2] : layers[0]);
        // Undo gives back the state before the round, so the second answer starts from the same
        // layers as the first.
        t.doc.undo();
        EXPECT_NE(layerOf(group), layers[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(layerOf(children[i]), layers[0]);
    }

    // All nested objects already there: no question.
    for (RectangleObject *child : children)
        child->designLayerLink().setLink(layers[2]);
    // The handler rejects the dialog in case one does appear, so that a failure shows up as a
    // wrong result and not as a test that waits in a modal loop.
    const bool asked = test::answerModal<QDialog>([](QDialog *d) { d->reject(); },
                                                  [&] { panel.applyDesignLayerChange(layers[2]); });
    EXPECT_FALSE(asked);
    EXPECT_EQ(layerOf(group), layers[2]);
}

TEST_F(ObjectAttributesPanelTest, ThePlusButtonCreatesALayerAndMovesTheSelectionOntoIt)
{
    auto *a = add<RectangleObject>();
    panel.setObjects({a});
    QPushButton *plus = nullptr;
    // The search is limited to the layer row, because the class and department rows have create
    // buttons of their own.
    for (QPushButton *button : panel.designLayerCombo()->parentWidget()->findChildren<QPushButton *>())
        if (button->toolTip() == QStringLiteral("Create new layer"))
            plus = button;
    ASSERT_NE(plus, nullptr);
    auto *pen = panel.findChild<QPushButton *>(QStringLiteral("org-edit-0"));
    ASSERT_NE(pen, nullptr);
    EXPECT_FALSE(pen->icon().isNull()) << "the pen is drawn from its icon file";
    EXPECT_TRUE(pen->text().isEmpty());
    const int before = steps();
    EXPECT_TRUE(test::answerModal<NewDesignLayerDialog>(
        [](NewDesignLayerDialog *dialog) {
            // The dialog's accept handler is called directly once the name is set, which stands
            // for pressing OK.
            dialog->nameField()->setText(QStringLiteral("Truss"));
            dialog->onAccepted();
        },
        [&] { plus->click(); }));
    auto *made = dynamic_cast<DesignLayer *>(layerOf(a));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), QStringLiteral("Truss"));
    // Taking the names from the old stack size onwards leaves only what the click added. Creating
    // the layer and moving the object are two steps in this order, so one undo takes the object
    // off the layer and keeps the layer.
    EXPECT_EQ(t.doc.undoStackNames().mid(before),
              (QStringList{QStringLiteral("New Design Layer"), QStringLiteral("Change Design Layer")}));
    EXPECT_EQ(panel.designLayerCombo()->currentText(), QStringLiteral("Truss"));
}

// The first click on a row's field opens its list; a second click on the
// field while the list is open makes it a text field with all text selected;
// a click on an item chooses that item.
TEST_F(ObjectAttributesPanelTest, TheFirstClickOpensTheListAndASecondClickOnTheFieldTurnsItIntoText)
{
    auto *a = add<RectangleObject>();
    a->designLayerLink().setLink(layers[2]);
    panel.setObjects({a});
    dropOldRows();
    // Focus and popups need a shown and active window; on a hidden panel the later check that the
    // field has the focus could not hold.
    panel.show();
    QApplication::setActiveWindow(&panel);
    QComboBox *combo = panel.designLayerCombo();
    ASSERT_NE(combo, nullptr);
    QLineEdit *edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr);
    // The list of a combo box lives in a popup window of its own, and the view's window() gives
    // that popup, not the panel.
    QWidget *list = combo->view()->window();
    EXPECT_TRUE(edit->isReadOnly());

    const auto openList = [&] {
        QTest::mouseClick(edit, Qt::LeftButton);
        EXPECT_TRUE(combo->view()->isVisible());
        EXPECT_TRUE(edit->isReadOnly()) << "the first click places no text cursor";
    };
    // Where the field lies in the open list's coordinates.
    const auto onField = [&] { return list->mapFromGlobal(combo->mapToGlobal(combo->rect().center())); };

    openList();
    // While a popup is open it receives the mouse, even for a press outside its own area. The
    // second click on the field is therefore sent to the list, at the field's position in the
    // list's coordinates.
    QTest::mousePress(list, Qt::LeftButton, {}, onField());
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Rig"));
    // Confirming the name already shown changes nothing and leaves no step.
    const int before = steps();
    emit edit->editingFinished();
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(steps(), before);

    // Another button on the open list is passed on: the field stays a list.
    openList();
    // Only the left button turns the field into text. The popup may stay open after this press, so
    // it is closed by hand before the next round opens it.
    QTest::mousePress(list, Qt::RightButton, {}, onField());
    EXPECT_TRUE(edit->isReadOnly());
    combo->hidePopup();

    openList();
    QAbstractItemView *view = combo->view();
    // visualRect gives viewport coordinates, so the click below goes to the viewport and not to
    // the view itself. Row 0 is Stage.
    const QRect stage = view->visualRect(view->model()->index(0, 0));
    ASSERT_FALSE(stage.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, stage.center());
    EXPECT_EQ(layerOf(a), layers[0]);
    // The count still comes from before the confirmed name and the right click, so one extra step
    // also shows that neither of those left any.
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Change Design Layer"));
}

// Typing the entry already shown changes nothing, not even a single group's
// nested objects or the rest of a selection; a name picked from the
// completion list is applied once, with one question about nested objects.
TEST_F(ObjectAttributesPanelTest, TypingTheShownEntryChangesNothingAndACompletionAsksOnce)
{
    // The group is on Rig and its children on stage, so they differ from the group. If the shown
    // name were applied again, a question about the children would come up and be counted.
    t.doc.openTransaction(QStringLiteral("Group"));
    QList<RectangleObject *> children;
    SceneGroup *group = nestedGroup(2, children);
    group->designLayerLink().setLink(layers[2]);
    for (RectangleObject *child : children)
        child->designLayerLink().setLink(layers[1]);
    t.doc.commitTransaction();
    auto *other = add<RectangleObject>();
    other->designLayerLink().setLink(layers[1]);

    int questions = 0;
    QTimer answer;
    // A modal dialog runs its own event loop, in which timers keep firing. The timer therefore
    // finds and rejects a dialog from inside the call that opened it, and counts it. Without this
    // an unexpected question would block the test.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++questions;
            dialog->reject();
        }
    });
    answer.start(10);
    // Does what the user does when leaving the field: text mode on, text set, editing finished.
    // The combo is fetched on each call because rows may have been rebuilt in between.
    const auto confirm = [&](const QString &text) {
        QLineEdit *edit = panel.designLayerCombo()->lineEdit();
        edit->setReadOnly(false);
        edit->setText(text);
        emit edit->editingFinished();
        EXPECT_TRUE(edit->isReadOnly());
    };

    const struct
    {
        const char *label;
        QList<DocumentObject *> selection;
        const char *typed;
    } cases[] = {
        {"one group", {group}, "Rig"},
        {"a group and a rectangle", {group, other}, " rig "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        panel.setObjects(c.selection);
        const int before = steps();
        confirm(QString::fromLatin1(c.typed));
        EXPECT_EQ(questions, 0);
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(panel.designLayerCombo()->currentText(), QStringLiteral("Rig"));
        EXPECT_EQ(layerOf(group), layers[2]);
        EXPECT_EQ(layerOf(other), layers[1]);
        for (RectangleObject *child : children)
            EXPECT_EQ(layerOf(child), layers[1]);
    }

    // "Stage" picked from the completion list, then the field is left.
    panel.setObjects({group});
    QComboBox *combo = panel.designLayerCombo();
    QCompleter *completer = combo->completer();
    ASSERT_NE(completer, nullptr);
    combo->lineEdit()->setReadOnly(false);
    // "Sta" can match both Stage and stage if case is ignored, so the test asserts that the first
    // completion is Stage before using it.
    completer->setCompletionPrefix(QStringLiteral("Sta"));
    const QModelIndex stage = completer->completionModel()->index(0, 0);
    ASSERT_EQ(stage.data().toString(), QStringLiteral("Stage"));
    const int before = steps();
    // Picking a completion applies the name at once. Leaving the field afterwards sends the same
    // name a second time; by then it is the shown entry, so there is no second question and no
    // second step.
    emit completer->activated(stage);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(layerOf(group), layers[0]);
    confirm(QStringLiteral("Stage"));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(steps(), before + 1);
    // The timer rejected the question, so only the group moved to Stage and the children are still
    // on stage.
    for (RectangleObject *child : children)
        EXPECT_EQ(layerOf(child), layers[1]);
}

// A panel closed while a row's name is being typed: the field's last focus-out
// comes as the panel goes and reaches nothing; the name typed is not applied.
TEST_F(ObjectAttributesPanelTest, ClosingThePanelWhileANameIsTypedWritesNothing)
{
    auto *a = add<RectangleObject>();
    a->designLayerLink().setLink(layers[2]);
    // A panel on the heap is used because this test destroys it in the middle; the fixture's own
    // panel is a member and has to last until the fixture goes.
    auto doomed = std::make_unique<ObjectAttributesPanel>();
    doomed->setDocument(&t.doc);
    doomed->setScene(&scene);
    doomed->setObjects({a});
    doomed->show();
    QApplication::setActiveWindow(doomed.get());
    QComboBox *combo = doomed->designLayerCombo();
    ASSERT_NE(combo, nullptr);
    doomed->enterOrgComboEdit(combo);
    // The typed field must have the focus here, otherwise destroying the panel would cause no
    // focus-out and the test would prove nothing.
    ASSERT_TRUE(combo->lineEdit()->hasFocus());
    combo->lineEdit()->setText(QStringLiteral("Stage"));
    const int before = steps();
    // The name "Stage" would be a valid change from Rig. An unchanged layer and step count
    // therefore mean that the late signal was not acted on, not that the name was unknown.
    doomed.reset();
    EXPECT_EQ(layerOf(a), layers[2]);
    EXPECT_EQ(steps(), before);
}

TEST_F(ObjectAttributesPanelTest, ObjectTypesAreIndentedInHierarchyOrderWithTheirPathAsToolTip)
{
    t.doc.openTransaction(QStringLiteral("Types"));
    // The third argument is the stack order among types with the same parent. Spots has 2 and
    // Audio has 1, and Spots is listed first, so the higher number comes first.
    const auto type = [&](const char *name, ObjectType *parent, int order) {
        auto *made = static_cast<ObjectType *>(t.doc.addObject(std::make_unique<ObjectType>()));
        made->setName(QString::fromLatin1(name));
        made->setStackOrder(order);
        if (parent)
            made->parentLink().setLink(parent);
        return made;
    };
    ObjectType *spots = type("Spots", nullptr, 2);
    ObjectType *moving = type("Moving", spots, 0);
    ObjectType *wash = type("Wash", moving, 0);
    ObjectType *audio = type("Audio", nullptr, 1);
    t.doc.commitTransaction();
    // Registered out of hierarchy order.
    for (ObjectType *registered : {wash, audio, moving, spots})
        scene.registerObjectType(registered);
    auto *a = add<RectangleObject>();
    a->objectTypeLink().setLink(wash);
    panel.setObjects({a});
    QComboBox *combo = panel.objectTypeCombo();
    ASSERT_NE(combo, nullptr);
    const QStringList texts = {QStringLiteral("Spots"), QStringLiteral("  Moving"), QStringLiteral("    Wash"),
                               QStringLiteral("Audio")};
    // The indentation of two spaces per level shows only the depth, so the tool tip carries the
    // path from the top type down, joined with hyphens.
    const QStringList tips = {QStringLiteral("Spots"), QStringLiteral("Spots-Moving"),
                              QStringLiteral("Spots-Moving-Wash"), QStringLiteral("Audio")};
    ASSERT_EQ(combo->count(), texts.size());
    for (int i = 0; i < combo->count(); ++i) {
        EXPECT_EQ(combo->itemText(i), texts[i]) << i;
        EXPECT_EQ(combo->itemData(i, Qt::ToolTipRole).toString(), tips[i]) << i;
    }
    // Wash was registered first but is third in the hierarchy, so the index must be looked up in
    // the ordered list and not in the scene's list.
    EXPECT_EQ(combo->currentIndex(), 2);

    // The entry at the index of the row's own ordered list is chosen.
    const int before = steps();
    // Entry 3 is Audio in the shown order, while in the order of registration it would be Spots.
    // Reading the index against the wrong list would assign the wrong type.
    emit combo->activated(3);
    EXPECT_EQ(a->objectTypeLink().linkedObject(), audio);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Change Object Type"));
}

// The question lists each nested object under its current layer or class; a
// link to something of the other kind is none, like an empty one.
TEST_F(ObjectAttributesPanelTest, ANestedObjectLinkedToTheOtherKindCountsAsNone)
{
    t.doc.openTransaction(QStringLiteral("Group"));
    auto *spots = static_cast<ObjectType *>(t.doc.addObject(std::make_unique<ObjectType>()));
    spots->setName(QStringLiteral("Spots"));
    auto *wash = static_cast<ObjectType *>(t.doc.addObject(std::make_unique<ObjectType>()));
    wash->setName(QStringLiteral("Wash"));
    QList<RectangleObject *> children;
    SceneGroup *group = nestedGroup(3, children);
    // First child on a real layer and class, second linked to the other kind, third to none.
    children[0]->designLayerLink().setLink(layers[0]);
    children[0]->objectTypeLink().setLink(spots);
    // Each link is set to an object of the wrong kind: the layer link to a type and, below, the
    // type link to a layer. The row has to test what the link points to, not only whether it is
    // set, so this child is counted with the unlinked one as "(none)=2".
    children[1]->designLayerLink().setLink(spots);
    children[1]->objectTypeLink().setLink(layers[0]);
    t.doc.commitTransaction();
    scene.registerObjectType(spots);
    scene.registerObjectType(wash);
    panel.setObjects({group});

    const struct
    {
        const char *label;
        std::function<void()> change;
        QStringList rows;
    } cases[] = {
        {"layer", [&] { panel.applyDesignLayerChange(layers[2]); }, {"Stage=1", "(none)=2"}},
        {"class", [&] { panel.applyObjectTypeChange(wash); }, {"Spots=1", "(none)=2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList rows;
        EXPECT_TRUE(test::answerModal<QDialog>(
            [&](QDialog *dialog) {
                rows = questionRows(dialog);
                dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Yes)->click();
            },
            c.change));
        EXPECT_EQ(rows, c.rows);
    }
    // "Change children too" moved every differing child, the wrongly linked one included.
    for (RectangleObject *child : children) {
        // The rejected kind is overwritten too: the second child's layer link held a type and now
        // holds Rig, and its type link held a layer and now holds Wash.
        EXPECT_EQ(layerOf(child), layers[2]);
        EXPECT_EQ(child->objectTypeLink().linkedObject(), wash);
    }
}

// With two or more objects selected nobody is asked about nested objects, a
// group among them included; a locked layer is chosen like any other.
TEST_F(ObjectAttributesPanelTest, SeveralObjectsMoveWithoutAQuestionAndALockedLayerIsChosenLikeAnyOther)
{
    // The group's child is on Stage and the target is Rig, so with the group alone selected this
    // move would bring up the question.
    t.doc.openTransaction(QStringLiteral("Group"));
    QList<RectangleObject *> children;
    SceneGroup *group = nestedGroup(1, children);
    RectangleObject *child = children[0];
    child->designLayerLink().setLink(layers[0]);
    t.doc.commitTransaction();
    auto *a = add<RectangleObject>();
    layers[2]->setLocked(true);
    panel.setObjects({group, a});
    dropOldRows();
    const int before = steps();
    const bool asked = test::answerModal<QDialog>([](QDialog *dialog) { dialog->reject(); },
                                                  [&] { emit panel.designLayerCombo()->activated(2); });
    EXPECT_FALSE(asked);
    EXPECT_EQ(layerOf(group), layers[2]);
    EXPECT_EQ(layerOf(a), layers[2]);
    // With several objects selected the child stays where it was: the move covers the selected
    // objects only, in one step for the group and the rectangle.
    EXPECT_EQ(layerOf(child), layers[0]);
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(ObjectAttributesPanelTest, PaperTextGetsNoOrganisationRows)
{
    // A text in the drawing itself gets the rows. This shows first that the missing rows further
    // down come from the text's place in a tag and not from its being a text.
    auto *design = add<TextObject>();
    panel.setObjects({design});
    EXPECT_NE(panel.designLayerCombo(), nullptr);
    t.doc.openTransaction(QStringLiteral("Tag"));
    auto *tagged = t.add(std::make_unique<TextObject>());
    auto *tag = t.add(std::make_unique<DataTagInstance>());
    // The tag becomes the parent of the text, which turns it into paper content. All three
    // organisation combos are then null, so code that uses these getters has to allow for that.
    tag->addChild(tagged);
    t.doc.commitTransaction();
    panel.setObjects({tagged});
    EXPECT_EQ(panel.designLayerCombo(), nullptr);
    EXPECT_EQ(panel.objectTypeCombo(), nullptr);
    EXPECT_EQ(panel.departmentCombo(), nullptr);
}

// The two dialogs name their results differently. These overloads give both one name and one
// return type, so the template below can serve either dialog.
DocumentObject *resultOf(NewDepartmentDialog *dialog) { return dialog->resultDepartment(); }
DocumentObject *resultOf(NewObjectTypeDialog *dialog) { return dialog->resultType(); }

// Names what a create dialog makes, accepts it, and hands back what it made.
template <typename Dialog>
DocumentObject *createThrough(QPushButton *plus, const QString &name)
{
    // Stays null if the dialog never opens, which the caller checks. The result is read inside the
    // handler, right after accepting, while the dialog still exists.
    DocumentObject *made = nullptr;
    EXPECT_TRUE(test::answerModal<Dialog>(
        [&](Dialog *dialog) {
            dialog->nameField()->setText(name);
            dialog->onAccepted();
            made = resultOf(dialog);
        },
        [plus] { plus->click(); }));
    return made;
}

// The pen and "+" buttons of the class and department rows open their
// dialogs; what they create is assigned to the selection in a step of its own.
TEST_F(ObjectAttributesPanelTest, TheClassAndDepartmentButtonsEditAndCreate)
{
    auto *a = add<RectangleObject>();
    a->departmentLink().setLink(lighting);
    panel.setObjects({a});
    // Finds a button by its tool tip within the row of the given combo, since the rows carry
    // similar buttons. Returns null when there is none.
    const auto button = [&](QComboBox *combo, const char *tip) -> QPushButton * {
        for (QPushButton *b : combo->parentWidget()->findChildren<QPushButton *>())
            if (b->toolTip() == QLatin1String(tip))
                return b;
        return nullptr;
    };

    QPushButton *pen = button(panel.departmentCombo(), "Edit selected department");
    ASSERT_NE(pen, nullptr);
    // The dialog opens filled with the current name, and accepting it renames the existing
    // department. The object's link is not touched, and the row shows the new name.
    EXPECT_TRUE(test::answerModal<NewDepartmentDialog>(
        [](NewDepartmentDialog *dialog) {
            EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Lighting"));
            dialog->nameField()->setText(QStringLiteral("Lights"));
            dialog->onAccepted();
        },
        [&] { pen->click(); }));
    EXPECT_EQ(lighting->name(), QStringLiteral("Lights"));
    EXPECT_EQ(panel.departmentCombo()->currentText(), QStringLiteral("Lights"));

    const struct
    {
        const char *tip;
        // A pointer to the getter is kept instead of the combo itself, because rows are rebuilt
        // between cases and a stored combo would be out of date.
        QComboBox *(ObjectAttributesPanel::*combo)() const;
        const char *step;
        std::function<DocumentObject *(QPushButton *)> create;
        std::function<DocumentObject *()> assigned;
    } cases[] = {
        {"Create new department", &ObjectAttributesPanel::departmentCombo, "Change Department",
         [](QPushButton *plus) { return createThrough<NewDepartmentDialog>(plus, QStringLiteral("Sound")); },
         [a] { return a->departmentLink().linkedObject(); }},
        {"Create new class", &ObjectAttributesPanel::objectTypeCombo, "Change Object Type",
         [](QPushButton *plus) { return createThrough<NewObjectTypeDialog>(plus, QStringLiteral("Spots")); },
         [a] { return a->objectTypeLink().linkedObject(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tip);
        // Removes the rows left over from the edit before, so that the search by tool tip cannot
        // return a button of an old row.
        dropOldRows();
        const int before = steps();
        QPushButton *plus = button((panel.*c.combo)(), c.tip);
        ASSERT_NE(plus, nullptr);
        DocumentObject *made = c.create(plus);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(c.assigned(), made);
        // One step makes it, one more assigns it.
        EXPECT_EQ(steps(), before + 2);
        EXPECT_EQ(t.doc.undoStackNames().last(), QString::fromLatin1(c.step));
    }
}

} // namespace

namespace {

// Rows are 0 for location, 1 for rotation and 2 for scale, and axes are 0 to 2 for x, y and z. Old
// boxes carry the same object names as new ones, so pending deletions are flushed before the
// search. The result is null if the section is not shown.
TransformSpinBox *transformBox(ObjectAttributesPanel &panel, int row, int axis)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return panel.findChild<TransformSpinBox *>(QStringLiteral("transform-%1-%2").arg(row).arg(axis));
}

// Compares the components one by one: x and y differ between the two objects and read "Multiple
// values", while z is 0 in both and reads "0 mm".
TEST_F(ObjectAttributesPanelTest, DifferingLocationsShowMultipleValuesAndATypedValueMovesEveryObjectInOneStep)
{
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    auto *a = add<RectangleObject>(QPointF(0, 0));
    auto *b = add<RectangleObject>();
    // The size of one millimetre in the scene's stored unit. Expected values are written as
    // multiples of it, so they hold whatever that unit is.
    const double mm = SceneUnits::displayToSu(1.0, SceneUnits::Millimetres);
    b->setLocation({7 * mm, 5 * mm, 0});
    panel.setObjects({a, b});
    TransformSpinBox *y = transformBox(panel, 0, 1);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->text(), QStringLiteral("Multiple values"));
    EXPECT_EQ(transformBox(panel, 0, 0)->text(), QStringLiteral("Multiple values"));
    // A narrow box scrolls to its cursor: at the start, "Multiple" stays readable.
    EXPECT_EQ(y->findChild<QLineEdit *>()->cursorPosition(), 0);
    EXPECT_EQ(transformBox(panel, 0, 2)->text(), QStringLiteral("0 mm"));
    const int before = steps();
    // Only y is typed, so each object keeps its own x: b stays at 7 mm. Writing the primary's
    // location as a whole would have moved b to x 0.
    y->setValue(10);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Set Location"));
    // The plan's Y grows upwards, the canvas's world downwards.
    EXPECT_DOUBLE_EQ(a->location().y, -10 * mm);
    EXPECT_DOUBLE_EQ(b->location().y, -10 * mm);
    EXPECT_DOUBLE_EQ(b->location().x, 7 * mm) << "the other components stay";
    t.doc.undo();
    EXPECT_DOUBLE_EQ(b->location().y, 5 * mm);
    EXPECT_EQ(transformBox(panel, 0, 1)->text(), QStringLiteral("Multiple values")) << "the refresh follows undo";
}

// The panel reads and writes what scripts and the DXF export give: plan Y up
// and turns counter-clockwise, while the canvas's world grows downwards and
// turns clockwise.
TEST_F(ObjectAttributesPanelTest, YAndTheTurnAboutZReadAsThePlanGivesThem)
{
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    const double mm = SceneUnits::displayToSu(1.0, SceneUnits::Millimetres);
    constexpr double kPi = 3.14159265358979323846;
    auto *a = add<RectangleObject>();
    // The stored y of -30 mm shows as 30 and the stored turn of -π/6 as 30 degrees, while x and z
    // keep their sign. Y and the turn about z are thus flipped both when shown and when written.
    a->setLocation({20 * mm, -30 * mm, 5 * mm});
    // A counter-clockwise turn of 30 degrees as the Rotate tool stores it.
    a->setRotation({0, 0, -kPi / 6});
    panel.setObjects({a});
    EXPECT_EQ(transformBox(panel, 0, 0)->text(), QStringLiteral("20 mm"));
    EXPECT_EQ(transformBox(panel, 0, 1)->text(), QStringLiteral("30 mm"));
    EXPECT_EQ(transformBox(panel, 0, 2)->text(), QStringLiteral("5 mm"));
    EXPECT_EQ(transformBox(panel, 1, 2)->text(), QStringLiteral("30\u00b0"));

    // Typing 45 stores -π/4, and typing -12 for y stores +12 mm. The unequal x and z values show
    // that writing one component leaves the others as they were.
    transformBox(panel, 1, 2)->setValue(45);
    EXPECT_NEAR(a->rotation().z, -kPi / 4, 1e-12);
    transformBox(panel, 0, 1)->setValue(-12);
    EXPECT_DOUBLE_EQ(a->location().y, 12 * mm);
    EXPECT_DOUBLE_EQ(a->location().x, 20 * mm);
    EXPECT_DOUBLE_EQ(a->location().z, 5 * mm);
}

// Return in an unedited box writes nothing back; the shown rounded value
// typed in ("12" over 12.34) is written as typed.
TEST_F(ObjectAttributesPanelTest, ReturnInAnUnchangedRoundedBoxWritesNothingAndTypingTheShownValueWritesIt)
{
    // Each case holds the stored value, the text it shows as and the value expected after that
    // text is typed. In millimetres the boxes show no decimals, even for a scale: 1.25 reads "1"
    // in millimetres and "1.25" in metres.
    struct Case
    {
        SceneUnits::Unit unit;
        int row;
        glm::dvec3 stored;
        const char *shown;
        const char *typed;
        double typedStored;
    } const cases[] = {
        {SceneUnits::Millimetres, 2, {1.25, 1, 1}, "1", "1", 1.0},
        {SceneUnits::Millimetres, 0, {SceneUnits::displayToSu(12.34, SceneUnits::Millimetres), 0, 0}, "12 mm", "12",
         SceneUnits::displayToSu(12, SceneUnits::Millimetres)},
        {SceneUnits::Millimetres, 1, {22.5 * 3.14159265358979323846 / 180.0, 0, 0}, "23\u00b0", "23",
         23 * 3.14159265358979323846 / 180.0},
        {SceneUnits::Metres, 0, {SceneUnits::displayToSu(1.234, SceneUnits::Metres), 0, 0}, "1.23 m", "1.23",
         SceneUnits::displayToSu(1.23, SceneUnits::Metres)},
        // Feet and inches have no suffix of their own: the boxes hold decimal feet.
        {SceneUnits::FeetInches, 0, {SceneUnits::displayToSu(1.5, SceneUnits::FeetInches), 0, 0}, "1.50 ft", "1.50",
         SceneUnits::displayToSu(1.5, SceneUnits::FeetInches)},
        {SceneUnits::Metres, 2, {1.25, 1, 1}, "1.25", "1.25", 1.25},
    };
    auto *a = add<RectangleObject>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        SceneUnits::instance()->setUnit(c.unit);
        // Sets the two rows not under test to their defaults, so nothing is carried over from the
        // case before.
        a->setLocation(c.row == 0 ? c.stored : glm::dvec3(0));
        a->setRotation(c.row == 1 ? c.stored : glm::dvec3(0));
        a->setScale(c.row == 2 ? c.stored : glm::dvec3(1));
        panel.setObjects({a});
        TransformSpinBox *box = transformBox(panel, c.row, 0);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.shown));
        const int before = steps();
        // interpretText is what the box runs when editing ends. The shown text is rounded, so
        // writing it back here would turn a stored 12.34 into 12 without the user having typed
        // anything; hence the exact comparison below.
        box->interpretText();
        EXPECT_EQ(steps(), before);
        const Transform3D kept = a->localTransform();
        EXPECT_EQ(c.row == 0 ? kept.location : c.row == 1 ? kept.rotation : kept.scale, c.stored);

        // The same text as shown is now really typed, and that counts as an edit: 12 over 12.34
        // has to be stored as 12. The box must therefore tell typed text from untouched text and
        // cannot compare the texts alone.
        box->selectAll();
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        // A shown value that is the kept one exactly leaves nothing to write.
        const bool changes = std::abs(c.stored.x - c.typedStored) > 1e-12;
        EXPECT_EQ(steps(), before + (changes ? 1 : 0)) << "the typed value was not written";
        const Transform3D typed = a->localTransform();
        EXPECT_NEAR((c.row == 0 ? typed.location : c.row == 1 ? typed.rotation : typed.scale).x, c.typedStored, 1e-9);
    }
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
}

TEST_F(ObjectAttributesPanelTest, ATypedWorldValueIsConvertedThroughTheParentGroup)
{
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    t.doc.openTransaction(QStringLiteral("Group"));
    auto *group = t.add(std::make_unique<SceneGroup>());
    const double mm = SceneUnits::displayToSu(1.0, SceneUnits::Millimetres);
    // The group moves by 100 mm, turns by a quarter and stretches its own x by 2, so world and
    // local values of the child differ in each of these ways.
    group->setLocation({100 * mm, 0, 0});
    group->setRotation({0, 0, 3.14159265358979323846 / 2});
    group->setScale({2, 1, 1});
    auto *child = t.add(std::make_unique<RectangleObject>());
    group->childrenLink().addLink(child);
    child->parentGroupLink().setLink(group);
    t.doc.commitTransaction();
    panel.setObjects({child});
    // The child starts at the group's origin, world x 100, so typing 80 asks for a move of 20 mm
    // along world x. After the quarter turn that is the child's own y, which the stretch in x does
    // not touch. World y has to remain 0.
    transformBox(panel, 0, 0)->setValue(80);
    EXPECT_NEAR(child->worldTransform().location.x, 80 * mm, 1e-9);
    EXPECT_NEAR(child->worldTransform().location.y, 0, 1e-9);
    // In local values the box writes the stored location, plan Y up.
    panel.setTransformSpace(0, 1);
    transformBox(panel, 0, 1)->setValue(3);
    EXPECT_DOUBLE_EQ(child->location().y, -3 * mm);
    panel.setTransformSpace(0, 0);

    // Through a group collapsed to no width no typed world value can be
    // reached: the child keeps what it stores rather than a scale of 0,
    // which would collapse it for good.
    group->setScale({0, 1, 1});
    child->setScale({1.5, 1, 1});
    panel.setObjects({child});
    transformBox(panel, 2, 0)->setValue(4);
    EXPECT_EQ(child->scale(), glm::dvec3(1.5, 1, 1));
}

// A fixture hangs on a turned truss high above the floor: the panel shows its
// world placement, and one typed world value changes that value alone.
TEST_F(ObjectAttributesPanelTest, ATypedWorldValueOfAHungObjectChangesThatValueAlone)
{
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    const double mm = SceneUnits::displayToSu(1.0, SceneUnits::Millimetres);
    constexpr double kPi = 3.14159265358979323846;
    t.doc.openTransaction(QStringLiteral("Hang"));
    RigMemberObject *truss =
        VRO::testing::makeTruss(&t.doc, QStringLiteral("Square"), 120000, {0, 95000, 60000}, kPi / 6);
    auto *fixture = t.add(std::make_unique<RectangleObject>());
    // The fixture hangs through its attach link, not through a group. Its stored location is
    // relative to the truss, so a single world value generally changes several stored components.
    fixture->attachParentLink().setLink(truss);
    fixture->setLocation({-50000, 3500, -1500});
    t.doc.commitTransaction();
    ASSERT_EQ(fixture->placementParent(), truss);

    struct Case
    {
        const char *what;
        int row;
        int axis;
        double typed;
    } const cases[] = {
        {"location x", 0, 0, -4000},
        {"location y", 0, 1, -9000},
        {"location z", 0, 2, 5000},
        {"turn about z", 1, 2, 45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        panel.setObjects({fixture});
        const Transform3D before = fixture->worldTransform();
        TransformSpinBox *box = transformBox(panel, c.row, c.axis);
        ASSERT_NE(box, nullptr);
        box->setValue(c.typed);
        const Transform3D after = fixture->worldTransform();
        EXPECT_EQ(fixture->placementParent(), truss) << "it still hangs";
        // Checks the five other components of location and rotation after each edit. Lengths may
        // be off by 1e-6 and angles, in radians, by 1e-9, which leaves room for rounding in the
        // way through the parent and back.
        for (int row = 0; row < 2; ++row)
            for (int axis = 0; axis < 3; ++axis) {
                const double was = row == 0 ? before.location[axis] : before.rotation[axis];
                const double now = row == 0 ? after.location[axis] : after.rotation[axis];
                if (row == c.row && axis == c.axis)
                    continue;
                EXPECT_NEAR(now, was, row == 0 ? 1e-6 : 1e-9) << "row " << row << " axis " << axis;
            }
        // Plan Y up and counter-clockwise turns, as the panel shows them.
        if (c.row == 0) {
            // Only y changes its sign: a typed -9000 is expected at world +9000 mm, while a typed
            // x of -4000 stays negative.
            EXPECT_NEAR(after.location[c.axis], (c.axis == 1 ? -c.typed : c.typed) * mm, 1e-6);
        } else {
            EXPECT_NEAR(after.rotation.z, -c.typed * kPi / 180.0, 1e-9);
        }
        // Selecting the object again makes the box read from the object, so this compares the
        // stored result and not the number left in the box.
        panel.setObjects({fixture});
        EXPECT_NEAR(transformBox(panel, c.row, c.axis)->value(), c.typed, 1e-6) << "the panel shows what was typed";
    }
}

TEST_F(ObjectAttributesPanelTest, AFocusedBoxIsNotOverwrittenAndALockedLayerDisablesTheSection)
{
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    auto *a = add<RectangleObject>();
    panel.setObjects({a});
    QWidget host;
    auto *hostLayout = new QVBoxLayout(&host);
    hostLayout->addWidget(&panel);
    host.show();
    QApplication::setActiveWindow(&host);
    // The host's layout makes the panel a child of the host, and a QWidget deletes its children.
    // The panel is a fixture member, so it has to be detached first. This guard is declared after
    // the host and is destroyed before it, also when an assertion leaves the test early.
    struct GiveBack
    {
        ObjectAttributesPanel &panel;
        ~GiveBack() { panel.setParent(nullptr); }
    } giveBack{panel};
    TransformSpinBox *x = transformBox(panel, 0, 0);
    x->setFocus();
    // Focus may arrive only after the event loop has run, so the test waits for it; the checks
    // below depend on it.
    ASSERT_TRUE(test::waitUntil([&] { return x->hasFocus(); }, 2000));
    // The object moves while the user is in the x box. A refresh at this moment would replace what
    // is being typed, so the box keeps "0 mm" although the stored x is now 550.
    a->setLocation({550, 0, 0});
    EXPECT_EQ(x->text(), QStringLiteral("0 mm"));
    EXPECT_EQ(transformBox(panel, 0, 1)->text(), QStringLiteral("0 mm"));

    a->designLayerLink().setLink(layers[2]);
    // The section title names the lock, and the box is disabled along with it.
    layers[2]->setLocked(true);
    panel.rebuild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bodyTexts().contains(QStringLiteral("Transform  [Design Layer Locked]")));
    EXPECT_FALSE(transformBox(panel, 0, 0)->isEnabled());
}

// Flushes old rows and returns the first button with exactly this text, or null. The match has to
// be exact because "Rotation ▾" is also the end of "Local Rotation ▾".
QPushButton *buttonTexted(ObjectAttributesPanel &panel, const QString &text)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QPushButton *button : panel.findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Chooses `choice` from the menu the button opens, after checking which
// space the menu shows as current.
void chooseSpace(QPushButton *button, const QString &checked, const QString &choice)
{
    // A failed ASSERT returns from the function it stands in, which is why this helper returns
    // void. It ends only the helper; the calling test goes on.
    ASSERT_NE(button, nullptr);
    const bool shown = test::answerPopup<QMenu>(
        [&](QMenu *menu) {
            QStringList texts, ticked;
            for (QAction *action : menu->actions()) {
                texts << action->text();
                if (action->isCheckable() && action->isChecked())
                    ticked << action->text();
            }
            EXPECT_EQ(texts, (QStringList{"World Space", "Local Space"}));
            // Comparing with a list of one entry checks both that the right space is ticked and
            // that the other one is not.
            EXPECT_EQ(ticked, QStringList{checked});
            // A menu that ignores the click must not keep exec() waiting.
            QTimer::singleShot(2000, menu, &QMenu::close);
            for (QAction *action : menu->actions())
                if (action->text() == choice)
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        },
        [&] { button->click(); });
    EXPECT_TRUE(shown);
}

// Each row's button switches that row alone between world and local values,
// also on a locked layer; the choice outlives the selection.
TEST_F(ObjectAttributesPanelTest, EachTransformRowSwitchesItsOwnSpaceFromItsMenu)
{
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    const double mm = SceneUnits::displayToSu(1.0, SceneUnits::Millimetres);
    t.doc.openTransaction(QStringLiteral("Group"));
    auto *group = t.add(std::make_unique<SceneGroup>());
    group->setLocation({100 * mm, 0, 0});
    group->setRotation({0, 0, 3.14159265358979323846 / 2});
    auto *child = t.add(std::make_unique<RectangleObject>());
    group->childrenLink().addLink(child);
    child->parentGroupLink().setLink(group);
    // The group's stored quarter turn reads as -90 degrees and the child's own turn of -π/6 as 30.
    // Together they give the -60 shown in world space, and the 30 alone is what local space has to
    // show.
    child->setRotation({0, 0, -3.14159265358979323846 / 6});
    t.doc.commitTransaction();
    auto *other = add<RectangleObject>();

    panel.setObjects({child});
    EXPECT_EQ(transformBox(panel, 1, 2)->text(), QStringLiteral("-60\u00b0")) << "the world turn: group and child";
    chooseSpace(buttonTexted(panel, QStringLiteral("Rotation \u25be")), QStringLiteral("World Space"),
                QStringLiteral("Local Space"));
    // Only row 1 switches. The other two keep space 0 and their plain button texts, so the state
    // is kept per row.
    EXPECT_EQ(panel.transformSpace(1), 1);
    EXPECT_EQ(panel.transformSpace(0), 0);
    EXPECT_EQ(panel.transformSpace(2), 0);
    EXPECT_NE(buttonTexted(panel, QStringLiteral("Local Rotation \u25be")), nullptr);
    EXPECT_NE(buttonTexted(panel, QStringLiteral("Location \u25be")), nullptr);
    EXPECT_NE(buttonTexted(panel, QStringLiteral("Scale \u25be")), nullptr);
    EXPECT_EQ(transformBox(panel, 1, 2)->text(), QStringLiteral("30\u00b0")) << "the child's own turn";

    panel.setObjects({other});
    EXPECT_NE(buttonTexted(panel, QStringLiteral("Local Rotation \u25be")), nullptr) << "kept across selections";

    other->designLayerLink().setLink(layers[2]);
    // The value boxes of this row are disabled by the lock, but switching the space only changes
    // what is shown and writes nothing, so the button still has to work.
    layers[2]->setLocked(true);
    panel.setObjects({other});
    chooseSpace(buttonTexted(panel, QStringLiteral("Local Rotation \u25be")), QStringLiteral("Local Space"),
                QStringLiteral("World Space"));
    EXPECT_EQ(panel.transformSpace(1), 0) << "a locked layer still switches spaces";
    EXPECT_NE(buttonTexted(panel, QStringLiteral("Rotation \u25be")), nullptr);
    layers[2]->setLocked(false);
}

// Hidden buttons are returned as well, since findChildren does not look at visibility. The tests
// use the position in the list as the row: 0 location, 1 rotation, 2 scale.
QList<QPushButton *> resetButtons(ObjectAttributesPanel &panel)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPushButton *> out;
    for (QPushButton *button : panel.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("\u21ba"))
            out << button;
    return out;
}

// A row whose stored values differ from its default offers a reset that
// writes the default to every selected object; the row keeps its width.
TEST_F(ObjectAttributesPanelTest, AResetButtonShowsForAChangedRowAndWritesItsDefault)
{
    auto *a = add<RectangleObject>();
    auto *b = add<RectangleObject>();
    // Only the second object differs from the defaults. The buttons follow the primary object, so
    // all three are still hidden.
    b->setLocation({30, 40, 0});
    b->setScale({2, 1, 1});
    panel.setObjects({a, b});
    QList<QPushButton *> resets = resetButtons(panel);
    ASSERT_EQ(resets.size(), 3);
    for (QPushButton *reset : resets) {
        // isHidden tells whether the button itself was hidden. The panel is not shown in this
        // test, so isVisible would be false for each button and could not tell them apart.
        EXPECT_TRUE(reset->isHidden()) << "the primary keeps its defaults";
        EXPECT_TRUE(reset->sizePolicy().retainSizeWhenHidden());
        EXPECT_EQ(reset->toolTip(), QStringLiteral("Reset to default"));
    }
    // A difference of 1e-12 in one component is enough to offer the reset, so the comparison has
    // no tolerance. The same button pointers are checked before and after, which shows that the
    // rows update in place.
    a->setLocation({0, 0, 1e-12});
    a->setScale({1, 1, 3});
    EXPECT_FALSE(resets[0]->isHidden()) << "any component, compared exactly";
    EXPECT_TRUE(resets[1]->isHidden());
    EXPECT_FALSE(resets[2]->isHidden());

    struct Case
    {
        int row;
        const char *undo;
    } const cases[] = {{0, "Reset Location"}, {2, "Reset Scale"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.undo);
        const int before = steps();
        // The button shows because of the primary, but it writes to both objects: b, with its
        // location of 30, 40 and its scale of 2, goes back to the defaults in the same step.
        resetButtons(panel)[c.row]->click();
        ASSERT_EQ(steps(), before + 1);
        EXPECT_EQ(t.doc.undoStackNames().last(), QString::fromLatin1(c.undo));
        for (SceneObject *object : {static_cast<SceneObject *>(a), static_cast<SceneObject *>(b)}) {
            const Transform3D placed = object->localTransform();
            EXPECT_EQ(c.row == 0 ? placed.location : placed.scale, c.row == 0 ? glm::dvec3(0) : glm::dvec3(1));
        }
        EXPECT_TRUE(resetButtons(panel)[c.row]->isHidden()) << "the panel was rebuilt";
    }

    a->setScale({2, 2, 2});
    a->designLayerLink().setLink(layers[2]);
    layers[2]->setLocked(true);
    panel.setObjects({a});
    resets = resetButtons(panel);
    ASSERT_EQ(resets.size(), 3);
    EXPECT_TRUE(resets[2]->isHidden()) << "a locked section offers no reset";
    // The button is hidden, but code can still call click on it. The scale of 2 has to survive
    // that, so hiding is not the only thing that keeps a locked object from being written.
    resets[2]->click();
    EXPECT_EQ(a->scale(), glm::dvec3(2)) << "nor does its button act";
    layers[2]->setLocked(false);
}

// The value a Dimensions row shows: its box's or its label's text; empty
// when the row is absent.
QString dimensionText(ObjectAttributesPanel &panel, const QString &row)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *widget : panel.findChildren<QWidget *>(QStringLiteral("dimension-row"))) {
        // Only direct children are taken, so labels inside nested widgets do not shift the
        // positions: the first label is the row's name and the second, if there is one, its value.
        const QList<QLabel *> labels = widget->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        if (labels.isEmpty() || labels.front()->text() != row)
            continue;
        // An editable row shows its value in a box and a read-only one in a second label, so the
        // box is looked for first. A row with neither gives an empty string, the same as a missing
        // row.
        if (auto *box = widget->findChild<TransformSpinBox *>())
            return box->text();
        return labels.size() > 1 ? labels.at(1)->text() : QString();
    }
    return {};
}

// Returns null both when the row is absent and when it only displays a value, as the total length
// does.
TransformSpinBox *dimensionBox(ObjectAttributesPanel &panel, const char *name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return panel.findChild<TransformSpinBox *>(QStringLiteral("dimension-%1").arg(QLatin1String(name)));
}

TEST_F(ObjectAttributesPanelTest, TheDimensionsSectionNeedsOneDrawingKindAcrossTheSelection)
{
    auto *r1 = add<RectangleObject>();
    auto *r2 = add<RectangleObject>();
    auto *ellipse = add<EllipseObject>();
    auto *group = add<SceneGroup>();
    struct Case
    {
        QList<DocumentObject *> selection;
        bool shown;
    } const cases[] = {
        {{r1, r2}, true}, {{r1, ellipse}, false}, {{ellipse}, true}, {{group}, false}, {{r1}, true},
    };
    for (const Case &c : cases) {
        panel.setObjects(c.selection);
        dropOldRows();
        EXPECT_EQ(bodyTexts().contains(QStringLiteral("Dimensions")), c.shown) << c.selection.size();
    }
}

TEST_F(ObjectAttributesPanelTest, ATypedSizeIsTheWorldSizeOfEveryObjectInOneStep)
{
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    const double mm = SceneUnits::displayToSu(1.0, SceneUnits::Millimetres);
    auto *rect = add<RectangleObject>();
    // The corners are 100 apart and the scale in x is 2, so the world width is 200 and that is
    // what the row shows.
    rect->setCorner1({-50, -20, 0});
    rect->setCorner2({50, 20, 0});
    rect->setScale({2, 1, 1});
    panel.setObjects({rect});
    EXPECT_EQ(dimensionText(panel, QStringLiteral("Width")), QStringLiteral("%1 mm").arg(200 / mm));
    int before = steps();
    // The typed 300 is a world size, so the corners have to end up 300 / 2 = 150 apart. The height
    // of 40 is not part of the edit.
    dimensionBox(panel, "width")->setValue(300 / mm);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Set Width"));
    EXPECT_NEAR(rect->corner2().x - rect->corner1().x, 150, 1e-9);
    EXPECT_NEAR(rect->corner2().y - rect->corner1().y, 40, 1e-9) << "the height stays";
    // Feet and inches have no suffix of their own: the boxes hold decimal feet.
    SceneUnits::instance()->setUnit(SceneUnits::FeetInches);
    panel.setObjects({rect});
    EXPECT_EQ(dimensionText(panel, QStringLiteral("Width")),
              QString::number(SceneUnits::suToDisplay(300, SceneUnits::FeetInches), 'f', 2) + QStringLiteral(" ft"));
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);

    // Circles and the spheres derived from them share the Radius row.
    for (bool spheres : {false, true}) {
        SCOPED_TRACE(spheres);
        SceneObject *a = spheres ? static_cast<SceneObject *>(add<SphereObject>()) : add<CircleObject>();
        SceneObject *b = spheres ? static_cast<SceneObject *>(add<SphereObject>()) : add<CircleObject>();
        static_cast<CircleObject *>(a)->setRadius(10 * mm);
        static_cast<CircleObject *>(b)->setRadius(20 * mm);
        // The second circle has a radius of 20 mm and a scale of 3, so its world radius is 60
        // against 10 for the first, and the row reads "Multiple values". Typing 15 stores 15 in
        // the first and 15 / 3 = 5 in the second.
        b->setScale({3, 3, 1});
        panel.setObjects({a, b});
        EXPECT_EQ(dimensionText(panel, QStringLiteral("Radius")), QStringLiteral("Multiple values"));
        before = steps();
        dimensionBox(panel, "radius")->setValue(15);
        ASSERT_EQ(steps(), before + 1);
        EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Set Radius"));
        EXPECT_NEAR(static_cast<CircleObject *>(a)->radius(), 15 * mm, 1e-9);
        EXPECT_NEAR(static_cast<CircleObject *>(b)->radius(), 5 * mm, 1e-9) << "world radius 15 through scale 3";
        // The row is refreshed after the event loop has run, not within setValue, so the text is
        // polled for up to two seconds.
        EXPECT_TRUE(test::waitUntil([&] { return dimensionText(panel, QStringLiteral("Radius")) == QStringLiteral("15 mm"); }, 2000))
            << "the refresh follows every object, not only the primary";
        t.doc.undo();
        EXPECT_NEAR(static_cast<CircleObject *>(b)->radius(), 20 * mm, 1e-9);
    }
}

TEST_F(ObjectAttributesPanelTest, DegenerateArcsAndLinesBehave)
{
    constexpr double kPi = 3.14159265358979323846;
    SceneUnits::instance()->setUnit(SceneUnits::Metres);
    const double metre = SceneUnits::displayToSu(1.0, SceneUnits::Metres);
    auto *arc = add<ArcObject>();
    arc->setRadius(metre);
    // The arc runs from 30 to 120 degrees, which gives the sweep of 90. Its start is kept when the
    // sweep is typed: -45 puts the end at 30 - 45 = -15 degrees.
    arc->setStartAngle(kPi / 6);
    arc->setEndAngle(kPi / 6 + kPi / 2);
    panel.setObjects({arc});
    EXPECT_EQ(dimensionText(panel, QStringLiteral("Sweep")), QStringLiteral("90.00 \u00b0"));
    int before = steps();
    dimensionBox(panel, "sweep")->setValue(-45);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Set Arc Sweep"));
    EXPECT_NEAR(arc->endAngle(), kPi / 6 - kPi / 4, 1e-12);
    // The step count and the end angle both stay as the -45 left them, so a refused value leaves
    // neither a change nor an empty undo step.
    dimensionBox(panel, "sweep")->setValue(0);
    EXPECT_EQ(steps(), before + 1) << "a zero sweep is refused";
    EXPECT_NEAR(arc->endAngle(), kPi / 6 - kPi / 4, 1e-12);

    // A zero-length line in a turned frame grows along world x.
    auto *line = add<LineObject>(QPointF(5 * metre, 2 * metre));
    // A line without length has no direction to keep. With the line's frame turned by a quarter,
    // growing along its own x would show up as a change in world y; the check below expects the
    // metre in world x and nothing in y.
    line->setRotation({0, 0, kPi / 2});
    panel.setObjects({line});
    const QPointF start = line->localToWorld({line->startPoint().x, line->startPoint().y});
    before = steps();
    dimensionBox(panel, "length")->setValue(1);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Set Length"));
    const QPointF s = line->localToWorld({line->startPoint().x, line->startPoint().y});
    const QPointF e = line->localToWorld({line->endPoint().x, line->endPoint().y});
    EXPECT_NEAR(s.x(), start.x(), 1e-6);
    EXPECT_NEAR(s.y(), start.y(), 1e-6);
    EXPECT_NEAR(e.x() - s.x(), metre, 1e-6);
    EXPECT_NEAR(e.y() - s.y(), 0, 1e-6);
    EXPECT_EQ(dimensionText(panel, QStringLiteral("Length")), QStringLiteral("1.00 m"));
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
}

TEST_F(ObjectAttributesPanelTest, TotalLengthsOfPolylinesAndSplinesFollowTheirPoints)
{
    constexpr double kPi = 3.14159265358979323846;
    SceneUnits::instance()->setUnit(SceneUnits::Metres);
    const double m = SceneUnits::displayToSu(1.0, SceneUnits::Metres);
    // Four corners 10 m apart: open, the line has three sides and 30 m; closed, the side back to
    // the start is added and makes 40 m.
    const std::vector<glm::dvec3> square = {{0, 0, 0}, {10 * m, 0, 0}, {10 * m, 10 * m, 0}, {0, 10 * m, 0}};
    struct Case
    {
        const char *name;
        std::vector<glm::dvec3> points;
        std::vector<double> bulges;
        bool closed;
        double length;
    } const cases[] = {
        {"closed square", square, {}, true, 40 * m},
        {"open square", square, {}, false, 30 * m},
        {"half circle", {{0, 0, 0}, {10 * m, 0, 0}}, {1.0}, false, 5 * kPi * m},
        {"one point", {{m, m, 0}}, {}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *polyline = add<PolylineObject>();
        polyline->setPoints(c.points);
        polyline->setBulges(c.bulges);
        polyline->setClosed(c.closed);
        panel.setObjects({polyline});
        EXPECT_EQ(dimensionText(panel, QStringLiteral("Total Length")), SceneUnits::instance()->format(c.length));
    }

    auto *polyline = add<PolylineObject>();
    polyline->setPoints({{0, 0, 0}, {m, 0, 0}});
    panel.setObjects({polyline});
    EXPECT_EQ(dimensionText(panel, QStringLiteral("Total Length")), QStringLiteral("1.00 m"));
    // The object is changed without selecting it again, and the text is read at once, so the row
    // has to follow the object's own change signal.
    polyline->setPoints({{0, 0, 0}, {1.25 * m, 0, 0}});
    EXPECT_EQ(dimensionText(panel, QStringLiteral("Total Length")), QStringLiteral("1.25 m")) << "follows a vertex move";

    // Repeated fit points change nothing; a single distinct point has no length.
    auto lengthOf = [&](const std::vector<glm::dvec3> &points) {
        auto *spline = add<SplineObject>();
        spline->setFitPoints(points);
        panel.setObjects({spline});
        return dimensionText(panel, QStringLiteral("Total Length"));
    };
    const QString plain = lengthOf({{0, 0, 0}, {3 * m, 0, 0}, {3 * m, 4 * m, 0}});
    // One point lies 1e-7 from the first and another is an exact repeat. Both have to be dropped
    // before the curve is fitted, so the length equals that of the three plain points.
    EXPECT_EQ(lengthOf({{0, 0, 0}, {0, 1e-7, 0}, {3 * m, 0, 0}, {3 * m, 0, 0}, {3 * m, 4 * m, 0}}), plain);
    // Makes sure the length compared above is a real one; two zero lengths would have matched as
    // well.
    EXPECT_NE(plain, SceneUnits::instance()->format(0));
    EXPECT_EQ(lengthOf({{m, m, 0}, {m, m + 1e-8, 0}}), SceneUnits::instance()->format(0));
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
}

TEST_F(ObjectAttributesPanelTest, ALockedLayerDisablesTheDimensionBoxesButTheLengthStillShows)
{
    auto *rect = add<RectangleObject>();
    auto *polyline = add<PolylineObject>();
    polyline->setPoints({{0, 0, 0}, {100, 0, 0}});
    for (SceneObject *object : {static_cast<SceneObject *>(rect), static_cast<SceneObject *>(polyline)})
        object->designLayerLink().setLink(layers[2]);
    // The lock disables what can be typed, but the total length is a plain display and stays
    // readable.
    layers[2]->setLocked(true);
    panel.setObjects({rect});
    ASSERT_NE(dimensionBox(panel, "width"), nullptr);
    EXPECT_FALSE(dimensionBox(panel, "width")->isEnabled());
    panel.setObjects({polyline});
    EXPECT_EQ(dimensionText(panel, QStringLiteral("Total Length")), SceneUnits::instance()->format(100));
}

// Returns the names of the form rows in the order the search finds them, so a test can compare the
// rows and their order in one go.
QStringList formLabels(ObjectAttributesPanel &panel)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList out;
    for (QLabel *label : panel.findChildren<QLabel *>(QStringLiteral("vro-form-label")))
        out << label->text();
    return out;
}

TEST_F(ObjectAttributesPanelTest, TitleBlockOverridesAreAddedAndRemovedInOneStepEach)
{
    t.doc.openTransaction(QStringLiteral("Setup"));
    auto *instance = t.doc.addObject<TitleBlockInstance>();
    t.doc.commitTransaction();
    // The cast gives null if the attribute is missing or of another class, and the assertion below
    // then stops the test before the pointers are used.
    auto *warnings = dynamic_cast<AttributeStringList *>(instance->attributeByName(QStringLiteral("Warnings")));
    auto *tokens = dynamic_cast<AttributeStringList *>(instance->attributeByName(QStringLiteral("UsedTokens")));
    ASSERT_TRUE(warnings && tokens);
    panel.setObjects({instance});
    dropOldRows();
    EXPECT_TRUE(bodyTexts().contains(QStringLiteral("Title Block")));
    EXPECT_TRUE(bodyTexts().contains(QStringLiteral("No fields to override.")));

    // Sets the warnings and tokens directly instead of generating a block, so the test decides
    // which fields there are. Both warnings share one label, with the sign only before the first.
    warnings->setValue({QStringLiteral("Slot C has no part."), QStringLiteral("Slot B: part is missing.")});
    tokens->setValue({QStringLiteral("sheet.number")});
    panel.setObjects({instance});
    dropOldRows();
    EXPECT_TRUE(bodyTexts().contains(QStringLiteral("\u26a0 Slot C has no part.\nSlot B: part is missing.")));
    auto *field = panel.findChild<QLineEdit *>(QStringLiteral("override-sheet.number"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->text().isEmpty());

    // The steps build on one another through the same field: a new value adds an override,
    // confirming it again leaves no step, another value replaces the entry instead of adding a
    // second one, and an empty text removes it.
    struct Step
    {
        const char *typed;
        QList<QPair<QString, QString>> overrides;
        int newSteps;
    } const steps_[] = {
        {"A-7", {{QStringLiteral("sheet.number"), QStringLiteral("A-7")}}, 1},
        {"A-7", {{QStringLiteral("sheet.number"), QStringLiteral("A-7")}}, 0},
        {"B-2", {{QStringLiteral("sheet.number"), QStringLiteral("B-2")}}, 1},
        {"", {}, 1},
    };
    for (const Step &step : steps_) {
        SCOPED_TRACE(step.typed);
        const int before = steps();
        field->setText(QString::fromUtf8(step.typed));
        emit field->editingFinished();
        EXPECT_EQ(instance->fieldOverrides(), step.overrides);
        ASSERT_EQ(steps(), before + step.newSteps);
        if (step.newSteps) {
            EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Title Block Field Override"));
        }
    }
    // The warnings were put there by hand, so they can only be gone if the last edits made the
    // block work out its content anew.
    EXPECT_TRUE(instance->warningMessages().isEmpty()) << "the block was regenerated";
}

// The placeholder is what the field shows without an override, from the
// file the panel's window holds open, also once an override stored before
// the panel was built is cleared.
TEST_F(ObjectAttributesPanelTest, AClearedOverrideShowsTheResolvedValueAsItsPlaceholder)
{
    QWidget host;
    // The panel finds the open file through its window's file path, so it needs a host window with
    // one. Of "/plots/Plot.VRO" only the name "Plot.VRO" is expected as the placeholder.
    host.setWindowFilePath(QStringLiteral("/plots/Plot.VRO"));
    auto *hostLayout = new QVBoxLayout(&host);
    hostLayout->addWidget(&panel);
    struct GiveBack
    {
        ObjectAttributesPanel &panel;
        ~GiveBack() { panel.setParent(nullptr); }
    } giveBack{panel};

    t.doc.openTransaction(QStringLiteral("Setup"));
    auto *instance = t.doc.addObject<TitleBlockInstance>();
    dynamic_cast<AttributeStringList *>(instance->attributeByName(QStringLiteral("UsedTokens")))
        ->setValue({QStringLiteral("file.name")});
    // The override exists before the panel builds the row. The field therefore starts with the
    // stored text, and the resolved value has to be worked out apart from it.
    instance->setFieldOverrides({{QStringLiteral("file.name"), QStringLiteral("Other.VRO")}});
    t.doc.commitTransaction();
    panel.setObjects({instance});
    dropOldRows();
    auto *field = panel.findChild<QLineEdit *>(QStringLiteral("override-file.name"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Other.VRO"));

    field->clear();
    emit field->editingFinished();
    EXPECT_TRUE(instance->fieldOverrides().isEmpty());
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Title Block Field Override"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Plot.VRO"));
}

TEST_F(ObjectAttributesPanelTest, StretchSettingsOfATitleBlockPartAreStoredAndAnUnchangedBoxWritesNothing)
{
    t.doc.openTransaction(QStringLiteral("Setup"));
    auto *part = t.doc.addObject<Asset>();
    part->setTitleBlockPart(true);
    auto *box = t.add(std::make_unique<RectangleObject>());
    // The box spans 400 by 100 around its location, so it reaches from 0 to 400 and from 0 to 100.
    // Its middle, 200 and 50, is where the stretch lines are expected once stretching is switched
    // on.
    box->setLocation({200, 50, 0});
    box->setCorner1({-200, -50, 0});
    box->setCorner2({200, 50, 0});
    box->parentAssetLink().setLink(part);
    part->childObjects().addLink(box);
    t.doc.commitTransaction();

    panel.setObjects({part});
    dropOldRows();
    auto *grow = panel.findChild<QCheckBox *>();
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(formLabels(panel), QStringList());
    int before = steps();
    grow->setChecked(true);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Title Block Part Stretch"));
    EXPECT_DOUBLE_EQ(part->stretchLinePosition(), 200);
    EXPECT_DOUBLE_EQ(part->stretchLinePositionV(), 50);
    // The extra rows appear after the event loop has run and not inside the click handler, hence
    // the wait before comparing them in order.
    ASSERT_TRUE(test::waitUntil([&] { return formLabels(panel).contains(QStringLiteral("Axis")); }, 2000));
    EXPECT_EQ(formLabels(panel), (QStringList{"Axis", "Min width", "Stretch line X"}));

    auto *axis = panel.findChild<QComboBox *>(QStringLiteral("stretch-axis"));
    // Index 2 stretches along both axes, so the form gains a minimum height and a second line, and
    // the line rows get new names: five rows in place of three.
    axis->setCurrentIndex(2);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Title Block Part Axis"));
    ASSERT_TRUE(test::waitUntil([&] { return formLabels(panel).size() == 5; }, 2000));
    EXPECT_EQ(formLabels(panel), (QStringList{"Axis", "Min width", "Min height", "H line X", "V line Y"}));

    // A stored value finer than the box's two decimals survives confirming it.
    part->setStretchLinePosition(123.456);
    panel.rebuild();
    dropOldRows();
    // A typed 25 is stored as 250 and 20 as 200, so the boxes show another unit than the one
    // stored. In the NaN cases only the end of editing is signalled, and neither a step nor a
    // rounding of 123.456 may follow.
    struct Case
    {
        const char *attribute;
        double typed; // NaN: confirm what the box shows
        double stored;
        bool step;
    } const cases[] = {
        {"MinimumWidth", 25, 250, true},
        {"MinimumWidth", NAN, 250, false},
        {"StretchLinePosition", NAN, 123.456, false},
        {"StretchLinePosition", 20, 200, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attribute);
        auto *number = panel.findChild<QDoubleSpinBox *>(QStringLiteral("stretch-%1").arg(QLatin1String(c.attribute)));
        ASSERT_NE(number, nullptr);
        before = steps();
        // NaN is unequal to everything, itself included, so it has to be tested with isnan and
        // cannot be compared with ==.
        if (!std::isnan(c.typed))
            number->setValue(c.typed);
        emit number->editingFinished();
        EXPECT_EQ(steps(), before + (c.step ? 1 : 0));
        EXPECT_DOUBLE_EQ(dynamic_cast<AttributeFloat *>(part->attributeByName(QLatin1String(c.attribute)))->value(),
                         c.stored);
    }

    // An object inside the stretching part chooses its own behaviour.
    panel.setObjects({box});
    dropOldRows();
    EXPECT_TRUE(bodyTexts().contains(QStringLiteral("Stretch Behaviour")));
    auto *behaviour = panel.findChild<QComboBox *>(QStringLiteral("stretch-behaviour"));
    ASSERT_NE(behaviour, nullptr);
    before = steps();
    // The index in the combo is the number that is stored, so reordering its entries would change
    // the meaning of saved values.
    behaviour->setCurrentIndex(3);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Stretch Behaviour"));
    EXPECT_EQ(box->stretchBehavior(), 3);
    // With stretching switched off in the part, a behaviour for its objects has no effect, and the
    // row is gone at the next rebuild.
    part->setStretchEnabled(false);
    panel.rebuild();
    dropOldRows();
    EXPECT_EQ(panel.findChild<QComboBox *>(QStringLiteral("stretch-behaviour")), nullptr);
}

TEST_F(ObjectAttributesPanelTest, TextFormattingEditsTheTextObjectInOneNamedStepEach)
{
    t.doc.openTransaction(QStringLiteral("Setup"));
    auto *text = t.add(std::make_unique<TextObject>());
    // The inner run has a size of its own, so a later change of size can show that it reaches runs
    // inside the rich text and not only the object's own attribute.
    text->setRichText(QStringLiteral("<p>Hello <span style=\"font-size:30pt\">big</span></p>"));
    text->setFontSize(0);
    // The colour is kept as an int in ARGB order. The top byte FF means fully opaque, which the
    // slider shows as 100.
    text->setTextColor(int(0xFF102030u));
    t.doc.commitTransaction();
    panel.setObjects({text});
    dropOldRows();
    auto *size = panel.findChild<QDoubleSpinBox *>(QStringLiteral("text-size"));
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->value(), 12) << "a size of 0 shows as 12";

    struct Case
    {
        int button;
        const char *undo;
        std::function<bool()> on;
    } const cases[] = {
        {0, "Set Bold", [&] { return text->fontBold(); }},
        {1, "Set Italic", [&] { return text->fontItalic(); }},
        {2, "Set Underline", [&] { return text->fontUnderline(); }},
        {3, "Set Strikethrough", [&] { return text->fontStrikethrough(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.undo);
        auto *button = panel.findChild<QPushButton *>(QStringLiteral("text-style-%1").arg(c.button));
        ASSERT_NE(button, nullptr);
        // Without a focus policy a click leaves the keyboard focus where it is, so a text being
        // edited does not lose it to the button.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        const int before = steps();
        button->click();
        ASSERT_EQ(steps(), before + 1);
        EXPECT_EQ(t.doc.undoStackNames().last(), QString::fromLatin1(c.undo));
        EXPECT_TRUE(c.on());
    }

    // A new size reaches every run of the rich text in the same step.
    int before = steps();
    size->setValue(20);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Set Font Size"));
    EXPECT_DOUBLE_EQ(text->fontSize(), 20);
    EXPECT_FALSE(text->richText().contains(QLatin1String("30pt")));
    EXPECT_TRUE(text->richText().contains(QLatin1String("20pt")));

    // A whole drag is one step; alpha follows the percentage.
    auto *slider = panel.findChild<QSlider *>(QStringLiteral("text-opacity"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 100);
    before = steps();
    // The pressed and released signals mark the start and the end of a drag. The three values in
    // between share one step, and the last, 40 percent, gives an alpha of 0.4 × 255 = 102.
    emit slider->sliderPressed();
    for (int value : {80, 60, 40})
        slider->setValue(value);
    emit slider->sliderReleased();
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Set Text Opacity"));
    EXPECT_EQ(qAlpha(QRgb(uint(text->textColor()))), 102);
    // No press came before this change, so it counts as a single step. Half of 255 is 127.5, which
    // is rounded up to 128.
    slider->setValue(50);
    EXPECT_EQ(steps(), before + 2) << "a step outside a drag is a step of its own";
    EXPECT_EQ(qAlpha(QRgb(uint(text->textColor()))), 128);

    // A drag whose slider goes away with a rebuild still ends its step.
    before = steps();
    emit slider->sliderPressed();
    slider->setValue(30);
    panel.rebuild();
    dropOldRows();
    EXPECT_FALSE(t.doc.hasActiveTransaction()) << "the drag's step was left open";
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Set Text Opacity"));
    // The rebuild has deleted the slider, so the old pointer is of no use and the new one is
    // looked up. It has to start outside any drag, or its first change would wait for a release
    // that does not come.
    slider = panel.findChild<QSlider *>(QStringLiteral("text-opacity"));
    ASSERT_NE(slider, nullptr);
    slider->setValue(50);
    EXPECT_EQ(steps(), before + 2) << "the next change is a step of its own, not part of the lost drag";

    // A cancelled colour dialog leaves no step and undoes its previews; an
    // accepted one keeps the opacity.
    auto *swatch = panel.findChild<QPushButton *>(QStringLiteral("text-colour"));
    ASSERT_NE(swatch, nullptr);
    const int colour = text->textColor();
    before = steps();
    ASSERT_TRUE(test::answerModal<QColorDialog>(
        [&](QColorDialog *dialog) {
            // Setting the current colour sends the dialog's change signal, which the panel uses
            // for its preview. The object is thus changed while the dialog is still open, and
            // rejecting it has to restore the colour and drop the step.
            dialog->setCurrentColor(Qt::red);
            EXPECT_EQ(QRgb(uint(text->textColor())) & 0xFFFFFFu, 0xFF0000u) << "previewed";
            dialog->reject();
        },
        [&] { swatch->click(); }));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(text->textColor(), colour);
    ASSERT_TRUE(test::answerModal<QColorDialog>(
        [&](QColorDialog *dialog) {
            dialog->setCurrentColor(Qt::blue);
            dialog->accept();
        },
        [&] { swatch->click(); }));
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Set Text Colour"));
    // The alpha of 128 comes from the 50 percent set before, not from the blue chosen in the
    // dialog, which is opaque.
    EXPECT_EQ(QRgb(uint(text->textColor())), qRgba(0, 0, 255, 128));
    t.doc.undo();
    EXPECT_EQ(text->textColor(), colour);
}

// Records what the provider hands the canvas editor.
class RecordingEditor : public InPlaceTextEditor
{
public:
    TextObject *editedObject() const override { return edited; }
    void begin(TextObject *text, const QPointF &) override { edited = text; }
    // Clears the edited text before sending finished, so that whoever handles the signal already
    // finds no text being edited. A second call does nothing, which avoids a second signal.
    void finish(bool) override
    {
        if (!edited)
            return;
        edited = nullptr;
        Q_EMIT finished();
    }
    void applyCharFormatToAll(const QTextCharFormat &format) override { whole << format; }
    void applySelectionCharFormat(const QTextCharFormat &format) override { selected << format; }
    // Start and end of the selection. Equal numbers, such as 3 and 3, mean a bare caret with
    // nothing selected, and the panel then formats the whole text.
    std::pair<int, int> saveSelection() const override { return selection; }
    void restoreSelection(int, int) override {}

    TextObject *edited = nullptr;
    std::pair<int, int> selection{2, 5};
    // Formats meant for the whole text and for the selection are kept apart, so a test can tell
    // which of the two ways the panel chose.
    QList<QTextCharFormat> whole;
    QList<QTextCharFormat> selected;
};

TEST_F(ObjectAttributesPanelTest, WhileATextIsEditedTheControlsFormatTheEditorsSelection)
{
    // The harness has a document of its own, so the panel is bound to that one and steps are
    // counted there, not through the fixture's steps().
    test::ProviderHarness h;
    auto *text = h.add<TextObject>();
    text->setRichText(QStringLiteral("<p>Hello</p>"));
    text->setTextColor(int(0xFF000000u));
    auto *provider = qobject_cast<TextViewProvider *>(h.provider(text));
    ASSERT_NE(provider, nullptr);
    RecordingEditor editor;
    provider->setEditor(&editor);
    panel.setDocument(&h.doc);
    panel.setObjects({text});
    dropOldRows();
    provider->beginEditing();
    panel.setTextEditingProvider(provider);
    const int before = int(h.doc.undoStackNames().size());

    auto *bold = panel.findChild<QPushButton *>(QStringLiteral("text-style-0"));
    ASSERT_NE(bold, nullptr);
    // The editor has characters 2 to 5 selected, so the format goes to the selection as weight
    // 700. The object's own bold flag stays off, because the editor holds the text while it is
    // being edited.
    bold->click();
    ASSERT_EQ(editor.selected.size(), 1);
    EXPECT_EQ(editor.selected.front().fontWeight(), 700);
    EXPECT_FALSE(text->fontBold()) << "the object itself is left to the editor";

    // Opacity with nothing selected recolours the whole text.
    editor.selection = {3, 3};
    panel.findChild<QSlider *>(QStringLiteral("text-opacity"))->setValue(40);
    ASSERT_EQ(editor.whole.size(), 1);
    EXPECT_EQ(editor.whole.front().foreground().color().alpha(), 102);
    EXPECT_EQ(int(h.doc.undoStackNames().size()), before) << "in-place edits open no step";

    // The caret's format shows; the end of editing brings the object's back.
    TextSelectionFormat format;
    format.italic = true;
    format.pointSize = 33;
    format.color = QColor(0, 0, 0, 255);
    // The controls take their state from this signal while editing: italic is on, bold is off and
    // the size is 33, although the object itself has none of this.
    emit provider->selectionFormatChanged(format);
    auto *italic = panel.findChild<QPushButton *>(QStringLiteral("text-style-1"));
    EXPECT_TRUE(italic->isChecked());
    EXPECT_FALSE(bold->isChecked());
    EXPECT_DOUBLE_EQ(panel.findChild<QDoubleSpinBox *>(QStringLiteral("text-size"))->value(), 33);

    // A selection of mixed fonts and sizes reads "Multiple"; the size stays.
    TextSelectionFormat mixed;
    mixed.family = QStringLiteral("Multiple");
    // Size 0 stands for mixed sizes here. It must not be shown as a value, so the box keeps the 33
    // from before.
    mixed.pointSize = 0;
    emit provider->selectionFormatChanged(mixed);
    ASSERT_NE(panel.findChild<QFontComboBox *>(), nullptr);
    EXPECT_EQ(panel.findChild<QFontComboBox *>()->currentText(), QStringLiteral("Multiple"));
    EXPECT_DOUBLE_EQ(panel.findChild<QDoubleSpinBox *>(QStringLiteral("text-size"))->value(), 33);

    // A cancelled colour dialog puts the colour from before back on the saved
    // selection, or on the whole text when nothing was selected.
    auto *swatch = panel.findChild<QPushButton *>(QStringLiteral("text-colour"));
    ASSERT_NE(swatch, nullptr);
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        editor.selection = selected ? std::pair<int, int>{2, 5} : std::pair<int, int>{3, 3};
        editor.whole.clear();
        editor.selected.clear();
        ASSERT_TRUE(test::answerModal<QColorDialog>(
            [&](QColorDialog *dialog) {
                dialog->setCurrentColor(Qt::red);
                dialog->reject();
            },
            [&] { swatch->click(); }));
        const QList<QTextCharFormat> &applied = selected ? editor.selected : editor.whole;
        EXPECT_TRUE((selected ? editor.whole : editor.selected).isEmpty());
        // Nothing is undone through the document here, since editing in place opens no step.
        // Cancelling therefore has to send a second format with the old colour to the same target
        // as the preview.
        ASSERT_EQ(applied.size(), 2) << "the preview, then the colour from before";
        EXPECT_EQ(applied.front().foreground().color(), QColor(Qt::red));
        EXPECT_EQ(applied.back().foreground().color(), QColor(0, 0, 0, 255));
    }
    EXPECT_EQ(int(h.doc.undoStackNames().size()), before) << "in-place edits open no step";
    editor.finish(true);
    EXPECT_EQ(panel.textEditingProvider(), nullptr);
    EXPECT_FALSE(italic->isChecked());
    // The harness and its document end with this test, while the panel lives on in the fixture, so
    // the panel is bound to the fixture's document again.
    panel.setDocument(&t.doc);
}

// Each entry stands for one rule: Watts has no label and falls back to its key, Circuit is
// read-only, Secrets hides its child along with itself, Quiet has only a hidden child and so shows
// no heading, and Loose is no category but its child Notes still shows.
std::vector<AttributeDefinition> rigSchema()
{
    auto leaf = [](const char *key, const char *label, AttributeType type, bool readOnly = false, bool visible = true) {
        AttributeDefinition d;
        d.key = QString::fromLatin1(key);
        d.label = QString::fromLatin1(label);
        d.type = type;
        d.readOnly = readOnly;
        d.editorVisible = visible;
        return d;
    };
    auto group = [](const char *key, bool category, std::vector<AttributeDefinition> children, bool visible = true) {
        AttributeDefinition d;
        d.key = QString::fromLatin1(key);
        d.category = category;
        d.editorVisible = visible;
        d.children = std::move(children);
        return d;
    };
    return {leaf("Gel", "Gel colour", AttributeType::Text),
            group("Power", true, {leaf("Watts", "", AttributeType::Float), leaf("Circuit", "", AttributeType::Text, true)}),
            group("Secrets", true, {leaf("Secret", "", AttributeType::Text)}, false),
            group("Quiet", true, {leaf("Muted", "", AttributeType::Text, false, false)}),
            group("Loose", false, {leaf("Notes", "", AttributeType::Text)})};
}

TEST_F(ObjectAttributesPanelTest, TheSchemaSectionShowsVisibleDefinitionsSharedByEverySelectedObject)
{
    auto *a = add<RectangleObject>();
    auto *b = add<RectangleObject>(QPointF(50, 0));
    auto *plain = add<RectangleObject>();
    for (RectangleObject *object : {a, b})
        object->applySchema(rigSchema());
    // Flushes old rows on each call, so a null result means the label is not in the current rows.
    // The pointer is good until the next rebuild.
    auto labelNamed = [&](const char *text) -> QLabel * {
        dropOldRows();
        for (QLabel *label : panel.findChildren<QLabel *>())
            if (label->text() == QLatin1String(text))
                return label;
        return nullptr;
    };

    panel.setObjects({a});
    struct Shown
    {
        const char *text;
        bool shown;
    } const cases[] = {
        {"Gel colour", true}, {"Power", true},   {"Watts", true},  {"Circuit", true},
        {"Secrets", false},   {"Secret", false}, {"Quiet", false}, {"Notes", true},
    };
    for (const Shown &c : cases)
        EXPECT_EQ(labelNamed(c.text) != nullptr, c.shown) << c.text;
    EXPECT_FALSE(labelNamed("Circuit")->isEnabled()) << "a read-only definition";
    EXPECT_TRUE(labelNamed("Watts")->isEnabled());

    panel.setObjects({a, b});
    QLabel *watts = labelNamed("Watts");
    ASSERT_NE(watts, nullptr);
    // The label and its editor share one row widget, so the box is reached through the label's
    // parent.
    auto *box = watts->parentWidget()->findChild<QDoubleSpinBox *>();
    ASSERT_NE(box, nullptr);
    const int before = steps();
    box->setValue(575);
    ASSERT_EQ(steps(), before + 1);
    for (RectangleObject *object : {a, b})
        EXPECT_DOUBLE_EQ(static_cast<AttributeFloat *>(object->attributeByName(QStringLiteral("Watts")))->value(), 575);

    // The rows come from the primary, which has the definition, but one selected object without it
    // is enough to drop the row, as with the objects' own rows.
    panel.setObjects({a, plain});
    EXPECT_EQ(labelNamed("Watts"), nullptr) << "an object without the definition drops the row";

    a->designLayerLink().setLink(layers[2]);
    layers[2]->setLocked(true);
    panel.setObjects({a});
    EXPECT_FALSE(labelNamed("Watts")->isEnabled()) << "a locked design layer";
    EXPECT_FALSE(labelNamed("Gel colour")->isEnabled());
}

} // namespace

TEST_F(ObjectAttributesPanelTest, ATrussShowsWhatHangsOnItAndItsTotalWeight)
{
    t.doc.openTransaction(QStringLiteral("Setup"));
    RigMemberObject *truss = VRO::testing::makeTruss(&t.doc, QStringLiteral("Square"), 8000);
    VRO::testing::setSchemaValue(truss->equipment(), QStringLiteral("selfWeight"), 20);
    t.doc.commitTransaction();

    // Selects the truss again on each call, so this test checks what a fresh selection shows. The
    // text for a missing row cannot be mistaken for a value in a failure message.
    const auto shown = [&](const char *key) {
        panel.setObjects({truss});
        dropOldRows();
        auto *value = panel.findChild<QLabel *>(QStringLiteral("derived-%1").arg(QLatin1String(key)));
        return value ? value->text() : QStringLiteral("<no row>");
    };
    EXPECT_EQ(shown("totalWeight"), QStringLiteral("20.00"));
    EXPECT_EQ(shown("hungObjects"), QStringLiteral("None"));

    t.doc.openTransaction(QStringLiteral("Hang"));
    // Six fixtures of weight 9 add 54 to the truss's own 20, which gives the 74.00 expected below.
    // Each hangs through a connection from the fixture to the truss.
    for (int i = 1; i <= 6; ++i) {
        EquipmentObject *fixture = VRO::testing::makeEquipment(&t.doc, QStringLiteral("Lighting Accessory"),
                                                          QStringLiteral("Lighting Accessory"));
        fixture->setLabel(QStringLiteral("Spot %1").arg(i));
        VRO::testing::setSchemaValue(fixture, QStringLiteral("weight"), 9);
        auto *connection = t.doc.addObject<Connection>();
        connection->setConnectionType(QStringLiteral("hanging"));
        connection->fromObject().setLink(fixture);
        connection->toObject().setLink(truss);
    }
    t.doc.commitTransaction();
    EXPECT_EQ(shown("totalWeight"), QStringLiteral("74.00"));
    const QString hung = shown("hungObjects");
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(hung.contains(QStringLiteral("Spot %1").arg(i))) << hung.toStdString();

    // All six were hung in one transaction, so a single undo takes them off and the load is back
    // to the truss alone.
    t.doc.undo();
    EXPECT_EQ(shown("totalWeight"), QStringLiteral("20.00"));
}

TEST_F(ObjectAttributesPanelTest, ATrussesLoadRowsFollowWhatHangsOnItWithoutARebuild)
{
    t.doc.openTransaction(QStringLiteral("Setup"));
    RigMemberObject *truss = VRO::testing::makeTruss(&t.doc, QStringLiteral("Square"), 8000);
    VRO::testing::setSchemaValue(truss->equipment(), QStringLiteral("selfWeight"), 20);
    std::vector<EquipmentObject *> fixtures;
    for (int i = 1; i <= 2; ++i) {
        EquipmentObject *fixture = VRO::testing::makeEquipment(&t.doc, QStringLiteral("Lighting Accessory"),
                                                              QStringLiteral("Lighting Accessory"));
        fixture->setLabel(QStringLiteral("Spot %1").arg(i));
        VRO::testing::setSchemaValue(fixture, QStringLiteral("weight"), 9);
        fixtures.push_back(fixture);
    }
    t.doc.commitTransaction();
    panel.setObjects({truss});
    dropOldRows();
    // A QPointer becomes null when its label is deleted, so the checks below fail if the panel
    // replaces the rows instead of updating their text.
    const QPointer<QLabel> weight = panel.findChild<QLabel *>(QStringLiteral("derived-totalWeight"));
    const QPointer<QLabel> hung = panel.findChild<QLabel *>(QStringLiteral("derived-hungObjects"));
    ASSERT_TRUE(weight && hung);

    QList<UniqueId> links;
    const auto step = [&](const char *name, const std::function<void()> &change) {
        t.doc.openTransaction(QString::fromLatin1(name));
        change();
        t.doc.commitTransaction();
    };
    // Keeps the id of the connection and not a pointer, as the later case removes it by id and an
    // undo brings it back.
    const auto hang = [&](EquipmentObject *fixture) {
        auto *connection = t.doc.addObject<Connection>();
        connection->setConnectionType(QStringLiteral("hanging"));
        connection->fromObject().setLink(fixture);
        connection->toObject().setLink(truss);
        links << connection->id();
    };
    // The cases build on one another. The truss weighs 20 and two fixtures of 9 make 38; raising
    // one to 12.5 makes 41.50; taking that one off leaves 20 + 9 = 29. The names are listed in
    // alphabetical order, so renaming Spot 1 to Wash 1 moves it behind Spot 2.
    const struct
    {
        const char *change;
        std::function<void()> act;
        const char *weight;
        const char *hung;
    } cases[] = {
        {"hang two", [&] { step("Hang", [&] { hang(fixtures[0]); hang(fixtures[1]); }); }, "38.00", "Spot 1, Spot 2"},
        {"a heavier fixture",
         [&] { step("Weight", [&] { VRO::testing::setSchemaValue(fixtures[1], QStringLiteral("weight"), 12.5); }); },
         "41.50", "Spot 1, Spot 2"},
        {"a renamed fixture", [&] { step("Rename", [&] { fixtures[0]->setLabel(QStringLiteral("Wash 1")); }); },
         "41.50", "Spot 2, Wash 1"},
        {"unhang one", [&] { step("Unhang", [&] { t.doc.removeObject(links.takeLast()); }); }, "29.00", "Wash 1"},
        {"undo the unhang", [&] { t.doc.undo(); }, "41.50", "Spot 2, Wash 1"},
        {"undo back to nothing hung",
         [&] {
             // The removal is already undone by the case before, so three steps are left: the new
             // name, the new weight and the hanging itself.
             for (int i = 0; i < 3; ++i)
                 t.doc.undo();
         },
         "20.00", "None"},
    };
    for (const auto &c : cases) {
        c.act();
        // The rows the selection showed stay and read the new load.
        EXPECT_TRUE(test::waitUntil([&] { return weight && hung && weight->text() == QLatin1String(c.weight)
                                                 && hung->text() == QLatin1String(c.hung); }))
            << c.change << ": " << (weight ? weight->text().toStdString() : "<row gone>") << " / "
            << (hung ? hung->text().toStdString() : "<row gone>");
    }
}

namespace {

// A rectangle that counts how often it is asked for its rows and offers two
// rows for one attribute (the later one counts) and one row without any.
class AskedRect : public RatedRect
{
public:
    QList<EditableAttribute> editableAttributes() const override
    {
        // The counter is mutable because the method is const. The row added second names the same
        // attribute as the first row, and the last one names none, so the lookup by attribute can
        // be tested for both.
        ++asked;
        QList<EditableAttribute> rows = RatedRect::editableAttributes();
        EditableAttribute again = rows.front();
        again.label = QStringLiteral("Intensity again");
        EditableAttribute bare;
        bare.label = QStringLiteral("Bare");
        rows << again << bare;
        return rows;
    }
    mutable int asked = 0;
};

// The opaquest pixel of an icon drawn at `side`, which carries its ink.
QColor iconInk(const QIcon &icon, int side)
{
    // The icon's edges are blended and have partial alpha, so the most opaque pixel is the best
    // sample of the colour it was drawn in. A fully transparent image gives back a transparent
    // colour, which the caller's alpha check catches.
    const QImage image = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > ink.alpha())
                ink = c;
    return ink;
}

} // namespace

TEST_F(ObjectAttributesPanelTest, TheOrganisationButtonsShowTheMutedPenAndABoldMutedPlusInEveryTheme)
{
    auto *a = add<RectangleObject>();
    for (const char *theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ThemeManager::instance().setTheme(theme);
        panel.setObjects({a});
        dropOldRows();
        const UiTheme::Palette &p = ThemeManager::instance().palette();
        // If both roles had the same colour, the check of the pen's colour could not tell the
        // muted one from the normal one.
        ASSERT_NE(p.foreground.rgb(), p.foregroundMuted.rgb()) << "the two roles must tell apart here";
        for (int which = 0; which < 3; ++which) {
            SCOPED_TRACE(which);
            auto *edit = panel.findChild<QPushButton *>(QStringLiteral("org-edit-%1").arg(which));
            ASSERT_NE(edit, nullptr);
            // The expected sizes come from the style's small icon size, so the test holds for any
            // style: with 16 the button is 20 wide and high and the icon 16.
            const int s = edit->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, edit);
            EXPECT_EQ(edit->size(), QSize(s + 4, s + 4));
            EXPECT_EQ(edit->iconSize(), QSize(s, s));
            ASSERT_FALSE(edit->icon().isNull());
            EXPECT_EQ(edit->icon().availableSizes().value(0), QSize(s, s));
            const QColor ink = iconInk(edit->icon(), s);
            EXPECT_GT(ink.alpha(), 200);
            EXPECT_EQ(ink.rgb(), p.foregroundMuted.rgb()) << ink.name().toStdString();
            // The style sheets are compared as whole strings, so any change to the panel's wording
            // or order of properties has to be made here too.
            EXPECT_EQ(edit->styleSheet(),
                      QStringLiteral("QPushButton { border: 1px solid %1; padding: 0; }QPushButton:hover { "
                                     "background: %2; }")
                          .arg(UiTheme::rgba(p.border), UiTheme::rgba(p.subtle)));
            QPushButton *plus = nullptr;
            for (QPushButton *button : edit->parentWidget()->findChildren<QPushButton *>())
                if (button->text() == QLatin1String("+"))
                    plus = button;
            ASSERT_NE(plus, nullptr);
            EXPECT_EQ(plus->size(), QSize(s + 4, s + 4));
            EXPECT_EQ(plus->styleSheet(),
                      QStringLiteral("QPushButton { border: 1px solid %1; font-weight: bold; color: %2; padding: 0; "
                                     "}QPushButton:hover { background: %3; }")
                          .arg(UiTheme::rgba(p.border), UiTheme::rgba(p.foregroundMuted), UiTheme::rgba(p.subtle)));
        }
    }
    ThemeManager::instance().setTheme("Dark");
}

TEST_F(ObjectAttributesPanelTest, EveryRowAcrossASelectionIsTheObjectsOwnOrACopyWithoutCallables)
{
    auto *a = add<AskedRect>();
    auto *b = add<AskedRect>(QPointF(50, 0));
    for (RectangleObject *object : {static_cast<RectangleObject *>(a), static_cast<RectangleObject *>(b)})
        object->applySchema(rigSchema());

    // The later of two rows naming one attribute is the object's row; a row
    // the object does not offer is none.
    panel.setObjects({a});
    // Two rows name the Intensity attribute, and the later label wins. The Watts attribute exists
    // on the object through its schema but is not among its own rows, so it gives null; so does a
    // missing object.
    const EditableAttribute *own = panel.editableForAttr(a, &a->intensity);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->label, QStringLiteral("Intensity again"));
    EXPECT_EQ(panel.editableForAttr(a, a->attributeByName(QStringLiteral("Watts"))), nullptr);
    EXPECT_EQ(panel.editableForAttr(a, nullptr)->label, QStringLiteral("Bare"));
    EXPECT_EQ(panel.editableForAttr(nullptr, &a->intensity), nullptr);

    // A row that carries callables, as a caller may hand in.
    int called = 0;
    EditableAttribute watts;
    watts.label = QStringLiteral("Watts");
    watts.attribute = a->attributeByName(QStringLiteral("Watts"));
    watts.doubleSetter = [&](double) { ++called; };
    watts.valueAcceptable = [&](double) { return ++called > 0; };
    watts.valueWarning = [&](double) { ++called; return QString(); };
    watts.action = [&] { ++called; };
    panel.setObjects({a, b});
    // The result has to be the same whether the match goes through the schema host or the object
    // itself, with one row per object that points at that object's own attribute.
    for (bool viaSchemaHost : {true, false}) {
        SCOPED_TRACE(viaSchemaHost);
        const QList<EditableAttribute> rows = panel.compatibleEditables(watts, viaSchemaHost);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows.at(0).attribute, a->attributeByName(QStringLiteral("Watts")));
        EXPECT_EQ(rows.at(1).attribute, b->attributeByName(QStringLiteral("Watts")));
        for (const EditableAttribute &row : rows) {
            EXPECT_EQ(row.label, QStringLiteral("Watts"));
            EXPECT_FALSE(row.doubleSetter);
            EXPECT_FALSE(row.valueAcceptable);
            EXPECT_FALSE(row.valueWarning);
            EXPECT_FALSE(row.action);
        }
    }
    // Matching may look at a row but must not run its functions, not even the one that checks a
    // value.
    EXPECT_EQ(called, 0);
}

TEST_F(ObjectAttributesPanelTest, ARebuildAsksEachObjectForItsRowsOnceAndThePrimaryOnceMore)
{
    auto *a = add<AskedRect>();
    auto *b = add<AskedRect>(QPointF(50, 0));
    struct Case
    {
        const char *what;
        QList<DocumentObject *> selection;
        int primaryAsked;
        int otherAsked;
    } const cases[] = {
        {"one object: the walk alone", {a}, 1, 0},
        {"two objects: the walk and the matching", {a, b}, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The counters start afresh here, because earlier selections have asked the objects as
        // well. With one object the walk asks it once; with two, matching asks each of them once
        // more, which makes 2 and 1.
        a->asked = b->asked = 0;
        panel.setObjects(c.selection);
        EXPECT_EQ(a->asked, c.primaryAsked);
        EXPECT_EQ(b->asked, c.otherAsked);
    }
}

// The host follows the primary object and becomes null when the selection is empty, so callers
// have to allow for null. For a plain rectangle the host is the rectangle itself.
TEST_F(ObjectAttributesPanelTest, TheSchemaHostIsTheObjectCarryingTheDefinitions)
{
    auto *a = add<RectangleObject>();
    auto *b = add<RectangleObject>(QPointF(50, 0));
    EXPECT_EQ(panel.schemaHost(), nullptr);
    EXPECT_EQ(panel.schemaHostFor(nullptr), nullptr);
    panel.setObjects({a, b});
    EXPECT_EQ(panel.schemaHost(), a);
    EXPECT_EQ(panel.schemaHostFor(b), b);
    panel.setObjects({});
    EXPECT_EQ(panel.schemaHost(), nullptr);
}

// The expected numbers are whole-number parts of the font height: a half at the sides, a quarter
// for spacing and the header's top, an eighth above and below a row. Height 13 gives 6, 3 and 1,
// and height 21 gives 10, 5 and 2.
TEST(AttributeChrome, RowAndHeaderMarginsGrowWithTheFontHeight)
{
    struct Case
    {
        int height;
        QMargins row;
        int rowSpacing;
        QMargins header;
    } const cases[] = {
        {9, {4, 1, 4, 1}, 2, {4, 2, 4, 1}},
        {13, {6, 1, 6, 1}, 3, {6, 3, 6, 1}},
        {16, {8, 2, 8, 2}, 4, {8, 4, 8, 2}},
        {21, {10, 2, 10, 2}, 5, {10, 5, 10, 2}},
    };
    int checked = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        // A pixel size whose font is exactly this high.
        QWidget widget;
        QFont font = widget.font();
        bool found = false;
        // Font height depends on the font installed, so a pixel size from 1 to 60 is searched that
        // gives exactly the wanted height. The loop ends at the first hit with that size still set
        // in the font.
        for (int pixels = 1; pixels <= 60 && !found; ++pixels) {
            font.setPixelSize(pixels);
            found = QFontMetrics(font).height() == c.height;
        }
        // A height the font cannot give is skipped and not counted as a failure. The check after
        // the loop asks for at least three of the four, so the test cannot pass with nothing
        // compared.
        if (!found)
            continue;
        widget.setFont(font);
        ++checked;
        QHBoxLayout row;
        applyRowChrome(&row, &widget);
        EXPECT_EQ(row.contentsMargins(), c.row);
        EXPECT_EQ(row.spacing(), c.rowSpacing);
        QHBoxLayout header;
        applyHeaderChrome(&header, &widget);
        EXPECT_EQ(header.contentsMargins(), c.header);
        EXPECT_EQ(header.spacing(), 0);
    }
    EXPECT_GE(checked, 3) << "the font offers too few of the heights";
}

namespace {

// Flags split by a number row: two runs of compact toggles.
class SplitFlagsRect : public RatedRect
{
public:
    QList<EditableAttribute> editableAttributes() const override
    {
        const QList<EditableAttribute> rows = RatedRect::editableAttributes();
        // Gives Lit, Intensity, Hung in this order, so the number row stands between the two
        // flags.
        return {rows.at(1), rows.at(0), rows.at(2)};
    }
};

} // namespace

TEST_F(ObjectAttributesPanelTest, FlagRowsJoinInRunsOfSharedFlagsOnly)
{
    auto *joined = add<RatedRect>();
    auto *split = add<SplitFlagsRect>();
    auto *plain = add<RectangleObject>();
    // Looks for checkable buttons only, as flags are drawn as toggles with their name on them. Old
    // rows are flushed first, so null means the flag has no row now.
    const auto toggle = [&](const char *label) -> QPushButton * {
        dropOldRows();
        for (QPushButton *button : panel.findChildren<QPushButton *>())
            if (button->isCheckable() && button->text() == QLatin1String(label))
                return button;
        return nullptr;
    };
    struct Case
    {
        const char *what;
        QList<DocumentObject *> selection;
        bool shown;
        bool oneRow;
    } const cases[] = {
        {"adjacent flags share a row", {joined}, true, true},
        {"a number row between them splits the run", {split}, true, false},
        {"flags some object lacks give no row", {joined, plain}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        panel.setObjects(c.selection);
        QPushButton *lit = toggle("Lit");
        QPushButton *hung = toggle("Hung");
        ASSERT_EQ(lit != nullptr, c.shown);
        ASSERT_EQ(hung != nullptr, c.shown);
        if (c.shown) {
            // Flags in one run are put into the same row widget, so comparing the parents tells
            // whether they were joined.
            EXPECT_EQ(lit->parentWidget() == hung->parentWidget(), c.oneRow);
        }
    }
}

TEST_F(ObjectAttributesPanelTest, ThemeAndUnitChangesRebuildWithTheSameSelectionAndTheSameDocumentDoesNot)
{
    auto *a = add<RatedRect>();
    // The unit in force is remembered, so the test can switch to one that is sure to differ and
    // later return to the same one whatever ran before.
    const SceneUnits::Unit unit = SceneUnits::instance()->unit();
    struct Case
    {
        const char *what;
        std::function<void()> act;
        bool rebuilt;
    } const cases[] = {
        {"the same document again", [&] { panel.setDocument(&t.doc); }, false},
        {"the scene again", [&] { panel.setScene(&scene); }, false},
        {"another theme", [] { ThemeManager::instance().setTheme("Light"); }, true},
        {"back to the first theme", [] { ThemeManager::instance().setTheme("Dark"); }, true},
        {"another display unit",
         [&] { SceneUnits::instance()->setUnit(unit == SceneUnits::Metres ? SceneUnits::Millimetres : SceneUnits::Metres); },
         true},
        {"the unit back", [&] { SceneUnits::instance()->setUnit(unit); }, true},
    };
    panel.setObjects({a});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dropOldRows();
        // The pointer turns null once the old row is deleted, which happens only after a rebuild
        // and a flush. It therefore shows whether the rows were replaced, even where the new ones
        // look the same.
        const QPointer<QComboBox> before = panel.designLayerCombo();
        ASSERT_TRUE(before);
        c.act();
        dropOldRows();
        // Setting the same document or scene again must keep the rows, while a theme or unit
        // change must replace them. In both cases the selection and the organisation rows are
        // still there afterwards.
        EXPECT_EQ(before.isNull(), c.rebuilt);
        EXPECT_EQ(panel.primaryObject(), a);
        EXPECT_NE(panel.designLayerCombo(), nullptr);
    }
}
