/*
 * Drives an ObjectOrganizationPanel against a real document and canvas, and judges deletion,
 * creation, editing, clicks and painting mostly by what they leave in the document, its undo stack
 * and the panel's views. The fixture commits a small setup, then connects the scene to the
 * document and hands canvas, document and scene to the panel. A call that opens a modal dialog
 * blocks until the dialog closes, so a test arms a ModalAnswer before the call; its timer fires
 * inside the dialog's event loop, notes the title and answers. After an undone deletion the
 * deleted item is looked up again by identifier.
 */
#include "ui/organisation/ObjectOrganizationPanel.h"

#include "canvas/Canvas2DView.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Scene.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "tests/canvas/CanvasTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/appearance/AppearanceEditors.h"
#include "ui/organisation/NewDepartmentDialog.h"
#include "ui/organisation/NewObjectTypeDialog.h"
#include "ui/organisation/OrganisationDelegates.h"
#include "ui/organisation/OrganisationModels.h"
#include "widgets/editors/AppearancePopover.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QDialog>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace VRO;

namespace {

// Answers the next modal dialog once it is up; the flag says it was seen.
struct ModalAnswer
{
    // Must be constructed before the call that opens the dialog, because that call does not return
    // until the dialog is closed. The timer polls every 10 ms and keeps running in the dialog's
    // nested event loop, which is where act gets its chance.
    explicit ModalAnswer(std::function<void(QWidget *)> act)
    {
        timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [act, this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // The title is read and the timer stopped before act runs: act normally closes the
                // dialog, and it may let another one open, which a running timer would then answer
                // as well.
                seen = modal->windowTitle();
                timer->stop();
                timer->deleteLater();
                act(modal);
            } else if (++ticks > 500) {
                // Gives up on the 501st poll without a dialog, after about five seconds. seen
                // stays empty, so the title comparison in the test fails instead of the timer
                // running on.
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start();
    }
    // The timer's handler captures this, so the timer must not outlive the object. If its deferred
    // deletion has already run, the QPointer reads null and delete does nothing.
    ~ModalAnswer() { delete timer.data(); }
    QPointer<QTimer> timer;
    QString seen;
    int ticks = 0;
};

// ASSERT_NE needs a function that returns void, and a failure leaves only this helper, not the
// test whose dialog it answers.
void clickMessageBox(QWidget *modal, QMessageBox::StandardButton which)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    ASSERT_NE(box, nullptr);
    box->button(which)->click();
}

// In the choice dialog: check "Delete all" or pick a target, then OK or Cancel.
void answerChoice(QWidget *modal, bool deleteAll, int comboIndex, bool accept)
{
    auto *dialog = qobject_cast<QDialog *>(modal);
    ASSERT_NE(dialog, nullptr);
    // Radio buttons under one parent are exclusive by default, and setChecked(false) does not
    // clear the checked one. Moving the objects is therefore chosen by checking the other button,
    // not merely by passing false to "Delete all".
    for (QRadioButton *radio : dialog->findChildren<QRadioButton *>())
        if (radio->text() == QStringLiteral("Delete all objects using it"))
            radio->setChecked(deleteAll);
        else if (!deleteAll)
            radio->setChecked(true);
    // A negative index keeps whatever target the dialog has preselected, so a test can check that
    // preset too.
    if (comboIndex >= 0)
        dialog->findChild<QComboBox *>()->setCurrentIndex(comboIndex);
    accept ? dialog->accept() : dialog->reject();
}

// The cast is unchecked, so the name must be that of a link attribute the object really has. A
// null result means the link is empty, which is what the department test expects after a move to
// "None".
DocumentObject *linkOf(DocumentObject *object, const char *name)
{
    return static_cast<AttributeLink *>(object->attributeByName(QString::fromLatin1(name)))->linkedObject();
}

class ObjectOrganizationPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The theme manager is one instance for the whole process and a test below switches it, so
        // each test starts by choosing its theme.
        ThemeManager::instance().setTheme("Dark");
        t.doc.openTransaction(QStringLiteral("Setup"));
        stage = addLayer("Stage");
        rig = addLayer("Rig");
        lighting = add<Department>("Lighting");
        sound = add<Department>("Sound");
        // The handlers that register items from document signals are connected only after the
        // commit, so everything made during setup has to be registered by hand.
        scene.registerDepartment(lighting);
        scene.registerDepartment(sound);
        parentType = add<ObjectType>("Fixtures");
        spots = add<ObjectType>("Spots");
        washes = add<ObjectType>("Washes");
        // Distinct orders: equal ones fall back to the random identifiers.
        spots->setStackOrder(1);
        spots->parentLink().setLink(parentType);
        washes->parentLink().setLink(parentType);
        for (ObjectType *type : {parentType, spots, washes})
            scene.registerObjectType(type);
        // The rectangles stand at x = 0, 20 and 40 and all belong to Stage, Lighting and Spots.
        // Rig, Sound and Washes stay without objects, and the tests for unused items depend on
        // that.
        for (int i = 0; i < 3; ++i) {
            RectangleObject *r = t.rect(QRectF(i * 20, 0, 10, 10));
            static_cast<AttributeLink *>(r->attributeByName(QStringLiteral("DesignLayer")))->setLink(stage);
            static_cast<AttributeLink *>(r->attributeByName(QStringLiteral("Department")))->setLink(lighting);
            static_cast<AttributeLink *>(r->attributeByName(QStringLiteral("ObjectType")))->setLink(spots);
            onStage << r;
        }
        t.doc.commitTransaction();
        // The registry follows the document as the main window keeps it.
        QObject::connect(&t.doc, &Document::aboutToRemoveObject, &scene, [this](DocumentObject *object) {
            // The casts sort the objects by kind; a rectangle matches none of the three and leaves
            // the scene's lists untouched.
            if (auto *layer = dynamic_cast<DesignLayer *>(object))
                scene.removeDesignLayer(layer);
            if (auto *type = dynamic_cast<ObjectType *>(object))
                scene.unregisterObjectType(type);
            if (auto *department = dynamic_cast<Department *>(object))
                scene.unregisterDepartment(department);
        });
        QObject::connect(&t.doc, &Document::objectAdded, &scene, [this](DocumentObject *object) {
            // A layer the scene already lists is not added twice: || stops at a true left side.
            // The comma expression only gives the call a bool value so that it can stand on the
            // right.
            if (auto *layer = dynamic_cast<DesignLayer *>(object))
                scene.designLayers().contains(layer) || (scene.addDesignLayer(layer), true);
            if (auto *type = dynamic_cast<ObjectType *>(object))
                scene.registerObjectType(type);
            if (auto *department = dynamic_cast<Department *>(object))
                scene.registerDepartment(department);
        });
        // The panel is connected last, when the document and scene already hold the whole setup.
        panel.setCanvas(t.view.get());
        panel.setDocument(&t.doc);
        panel.setScene(&scene);
        // The painting test compares the panel's body with stored pictures, so another size here
        // would change what is compared there.
        panel.resize(720, 260);
    }

    template <typename T>
    T *add(const char *name)
    {
        // Ownership moves into the document with the unique pointer; the returned pointer is
        // borrowed and must not be deleted. SetUp calls this inside its open transaction, so all
        // the additions belong to one step.
        auto *made = static_cast<T *>(t.doc.addObject(std::make_unique<T>()));
        made->setName(QString::fromLatin1(name));
        return made;
    }
    DesignLayer *addLayer(const char *name)
    {
        DesignLayer *layer = add<DesignLayer>(name);
        scene.addDesignLayer(layer);
        return layer;
    }

    // Members are destroyed in reverse order. The panel goes first, then the scene, which takes
    // with it the registry connections that have it as their context, and the canvas document goes
    // last.
    test::CanvasDoc t;
    Scene scene;
    ObjectOrganizationPanel panel;
    DesignLayer *stage = nullptr;
    DesignLayer *rig = nullptr;
    Department *lighting = nullptr;
    Department *sound = nullptr;
    ObjectType *parentType = nullptr;
    ObjectType *spots = nullptr;
    ObjectType *washes = nullptr;
    QList<RectangleObject *> onStage;
};

} // namespace

// With Stage gone Rig is the only possible target, so the dialog's preset is enough to predict
// where the three rectangles go. The active layer has to follow as well, since it would otherwise
// point at a deleted layer.
TEST_F(ObjectOrganizationPanelTest, DeletingTheActiveLayerMovesItsObjectsAsOneStepThatUndoRestores)
{
    t.doc.setActiveDesignLayer(stage);
    EXPECT_EQ(panel.objectsLinkedTo(stage).size(), 3);
    // Taken before the deletion, because stage is not to be read afterwards. The identifier is
    // what finds the layer again once the undo has restored it.
    const UniqueId stageId = stage->id();
    const int steps = t.doc.undoStackNames().size();
    ModalAnswer answer([](QWidget *m) { answerChoice(m, false, -1, true); });
    panel.deleteDesignLayer(stage);
    EXPECT_EQ(answer.seen, QStringLiteral("Delete Design Layer"));
    ASSERT_EQ(t.doc.undoStackNames().size(), steps + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Delete Design Layer"));
    for (RectangleObject *r : onStage)
        EXPECT_EQ(linkOf(r, "DesignLayer"), rig);
    EXPECT_EQ(t.doc.activeDesignLayer(), rig);
    EXPECT_EQ(panel.designLayerView()->model()->rowCount(), 1);

    t.doc.undo();
    DocumentObject *back = t.doc.objectById(stageId);
    ASSERT_NE(back, nullptr);
    for (RectangleObject *r : onStage)
        EXPECT_EQ(linkOf(r, "DesignLayer"), back);
    EXPECT_EQ(panel.designLayerView()->model()->rowCount(), 2);
}

TEST_F(ObjectOrganizationPanelTest, TheChoiceDecidesWhereTheObjectsOfADeletedItemGo)
{
    // The cases share one document. Each accepted deletion is undone at the end of its round, so
    // the next case again starts with Lighting and three rectangles linked to it.
    struct Case
    {
        const char *what;
        bool deleteAll;
        int combo; // -1 leaves the first entry ("None" for departments and types)
        bool accept;
        int objectsLeft;
        bool itemGone;
    } const cases[] = {
        {"unchanged: None clears the link", false, -1, true, 3, true},
        {"delete all objects", true, -1, true, 0, true},
        {"cancel", false, -1, false, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const UniqueId lightingId = lighting->id();
        const int objectsBefore = int(t.doc.objects().size());
        const int steps = t.doc.undoStackNames().size();
        ModalAnswer answer([&c](QWidget *m) { answerChoice(m, c.deleteAll, c.combo, c.accept); });
        panel.deleteDepartment(lighting);
        EXPECT_EQ(answer.seen, QStringLiteral("Delete Department"));
        EXPECT_EQ(t.doc.objectById(lightingId) == nullptr, c.itemGone);
        int left = 0;
        for (const auto &owned : t.doc.objects())
            left += dynamic_cast<RectangleObject *>(owned.get()) ? 1 : 0;
        EXPECT_EQ(left, c.objectsLeft);
        if (c.itemGone && !c.deleteAll) {
            for (RectangleObject *r : onStage)
                EXPECT_EQ(linkOf(r, "Department"), nullptr);
        }
        // However many objects a deletion touches, it counts as one step: "delete all" takes out
        // three rectangles and the department and still adds one. Cancel adds none.
        EXPECT_EQ(t.doc.undoStackNames().size(), steps + (c.itemGone ? 1 : 0));
        if (c.itemGone) {
            t.doc.undo();
            EXPECT_EQ(int(t.doc.objects().size()), objectsBefore);
            // The member is pointed at the restored department because the next round passes it to
            // deleteDepartment. The old pointer was to a deleted item.
            lighting = static_cast<Department *>(t.doc.objectById(lightingId));
            ASSERT_NE(lighting, nullptr);
            for (const auto &owned : t.doc.objects())
                if (auto *r = dynamic_cast<RectangleObject *>(owned.get())) {
                    EXPECT_EQ(linkOf(r, "Department"), lighting);
                }
        }
        // "Delete all" removed the rectangles themselves, so the list is filled again from the
        // document rather than kept across the undo.
        onStage.clear();
        for (const auto &owned : t.doc.objects())
            if (auto *r = dynamic_cast<RectangleObject *>(owned.get()))
                onStage << r;
    }
}

// The awkward case is a target that is itself a child of the deleted type. Spots must receive the
// objects and lose its parent in the same deletion; since Fixtures has no parent, both children
// end up with a null one.
TEST_F(ObjectOrganizationPanelTest, ATypeMovesToItsDescendantAndItsChildrenMoveUp)
{
    // Objects of "Fixtures" moved to its own child "Spots" (entry 2 after
    // None: Fixtures is left out, so Spots is entry 1).
    for (RectangleObject *r : onStage)
        static_cast<AttributeLink *>(r->attributeByName(QStringLiteral("ObjectType")))->setLink(parentType);
    const UniqueId parentId = parentType->id();
    ModalAnswer answer([](QWidget *m) { answerChoice(m, false, 1, true); });
    panel.deleteObjectType(parentType);
    EXPECT_EQ(answer.seen, QStringLiteral("Delete Object Type"));
    for (RectangleObject *r : onStage)
        EXPECT_EQ(linkOf(r, "ObjectType"), spots);
    EXPECT_EQ(spots->parentType(), nullptr);
    EXPECT_EQ(washes->parentType(), nullptr);
    EXPECT_FALSE(panel.objectTypeView()->model()->index(0, 0).parent().isValid());
    // One undo takes back the deletion alone. The rectangles therefore return to Fixtures, linked
    // at the top of this test, and not to Spots, which SetUp gave them.
    t.doc.undo();
    ObjectType *back = static_cast<ObjectType *>(t.doc.objectById(parentId));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(spots->parentType(), back);
    EXPECT_EQ(washes->parentType(), back);
    for (RectangleObject *r : onStage)
        EXPECT_EQ(linkOf(r, "ObjectType"), back);
}

// An item without objects needs no target, so the panel asks a plain Yes or No in a message box
// instead of showing the choice dialog. The last layer gets no question at all, only a refusal.
TEST_F(ObjectOrganizationPanelTest, QuestionsGuardUnusedItemsAndTheLastLayer)
{
    // A type with two children and no objects: the question names both.
    for (RectangleObject *r : onStage)
        static_cast<AttributeLink *>(r->attributeByName(QStringLiteral("ObjectType")))->setLink(nullptr);
    QString text;
    UniqueId rigId;
    {
        // The block ends this answer's life, and with it the timer, before the next answer is
        // armed. The text is copied before the click, while the box is still up.
        ModalAnswer answer([&text](QWidget *m) {
            text = static_cast<QMessageBox *>(m)->text();
            clickMessageBox(m, QMessageBox::No);
        });
        panel.deleteObjectType(parentType);
        EXPECT_EQ(answer.seen, QStringLiteral("Delete Object Type"));
    }
    // Spots and Washes make the count of two. The text says "the top level" because Fixtures has
    // no parent to name.
    EXPECT_EQ(text, QStringLiteral("2 child type(s) will move under the top level. Delete object type \"Fixtures\"?"));
    EXPECT_NE(t.doc.objectById(parentType->id()), nullptr);

    // Rig is unused: Yes deletes it; then Stage is the only layer left.
    {
        ModalAnswer answer([](QWidget *m) { clickMessageBox(m, QMessageBox::Yes); });
        rigId = rig->id();
        panel.deleteDesignLayer(rig);
        EXPECT_EQ(answer.seen, QStringLiteral("Delete Design Layer"));
    }
    EXPECT_EQ(t.doc.objectById(rigId), nullptr);
    const int steps = t.doc.undoStackNames().size();
    // Closing the window is enough here, because the warning offers no choice that could change
    // the result: the layer stays and no step is added.
    ModalAnswer warning([](QWidget *m) { m->close(); });
    panel.deleteDesignLayer(stage);
    EXPECT_EQ(warning.seen, QStringLiteral("Cannot Delete Design Layer"));
    EXPECT_NE(t.doc.objectById(stage->id()), nullptr);
    EXPECT_EQ(t.doc.undoStackNames().size(), steps);

    // Select All with an unused item clears the canvas selection.
    t.view->setSelectedObjects({onStage.front()});
    panel.selectAllLinkedTo(sound);
    EXPECT_TRUE(t.view->selectedObjects().isEmpty());
    // Only the type links were cleared above, so all three rectangles still belong to Lighting
    // although their type is gone.
    panel.selectAllLinkedTo(lighting);
    EXPECT_EQ(t.view->selectedObjects().size(), 3);
}

// The clicks go through the view's viewport to the row delegate, so position, hit area, undo label
// and resulting state are tested together.
TEST_F(ObjectOrganizationPanelTest, EyeAndLockClicksAreUndoStepsAndAltSetsEveryLayer)
{
    panel.show();
    QListView *view = panel.designLayerView();
    // The click positions come from the rows' rectangles, and those are valid only once the view
    // is shown and laid out.
    ASSERT_TRUE(test::waitUntil([&] { return view->isVisible() && view->visualRect(view->model()->index(0, 0)).isValid(); }));
    // Looks the row up by its layer, so the cases do not depend on the order of rows. A layer that
    // is not listed gives an empty rectangle.
    auto rowRect = [&](DesignLayer *layer) {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (organisationObjectAt<DesignLayer>(view->model()->index(row, 0)) == layer)
                return view->visualRect(view->model()->index(row, 0));
        return QRect();
    };
    // Each case starts from the state the one before it left. Stage goes from 1.0 to 0.5 to 0.0;
    // then Alt on Rig, still at 1.0, takes Rig's next value, 0.5, for all layers. Stage thus rises
    // from 0.0 to 0.5 instead of stepping to 1.0 by its own cycle.
    struct Case
    {
        const char *what;
        DesignLayer *layer;
        bool lock;
        Qt::KeyboardModifiers modifiers;
        const char *label;
        double stageVisibility, rigVisibility;
        bool stageLocked;
    } const cases[] = {
        {"eye: visible to half", stage, false, Qt::NoModifier, "Set Design Layer Visibility", 0.5, 1.0, false},
        {"eye: half to hidden", stage, false, Qt::NoModifier, "Set Design Layer Visibility", 0.0, 1.0, false},
        {"alt eye of visible rig sets all to half", rig, false, Qt::AltModifier, "Set All Design Layer Visibility",
         0.5, 0.5, false},
        {"lock", stage, true, Qt::NoModifier, "Lock Design Layer", 0.5, 0.5, true},
        {"unlock", stage, true, Qt::NoModifier, "Unlock Design Layer", 0.5, 0.5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The layout is worked out afresh for each click, from the same function the delegate
        // offers for placing its buttons. visualRect gives viewport coordinates, so the click must
        // be sent to the viewport and not to the view.
        const auto layout = DesignLayerRowDelegate::layout(rowRect(c.layer), view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, c.modifiers,
                          (c.lock ? layout.lock : layout.visibility).center());
        EXPECT_EQ(t.doc.undoStackNames().last(), QString::fromLatin1(c.label));
        EXPECT_DOUBLE_EQ(stage->visibility(), c.stageVisibility);
        EXPECT_DOUBLE_EQ(rig->visibility(), c.rigVisibility);
        EXPECT_EQ(stage->isLocked(), c.stageLocked);
    }
    // The click on a row's button also made its layer the active one.
    EXPECT_EQ(t.doc.activeDesignLayer(), stage);
    // The unlock is the last step, since making the layer active put none on top of it. Undoing it
    // therefore locks Stage again.
    t.doc.undo();
    EXPECT_TRUE(stage->isLocked());
}

TEST_F(ObjectOrganizationPanelTest, SwatchClicksOpenOneColourEditorAtATimeForTheClickedType)
{
    panel.show();
    QTreeView *view = panel.objectTypeView();
    ASSERT_TRUE(test::waitUntil([&] { return view->isVisible() && view->visualRect(view->model()->index(0, 0)).isValid(); }));
    auto *types = static_cast<ObjectTypeTreeModel *>(view->model());
    const auto layout = ObjectTypeRowDelegate::layout(view->visualRect(types->indexOf(washes)), view);
    // Popover positions are in screen coordinates, hence the mapping. The same point, the lower
    // left corner of the stroke swatch, is later compared with the popover's top left corner.
    const QPoint strokeCorner = view->viewport()->mapToGlobal(layout.stroke.bottomLeft());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, layout.stroke.center());
    ASSERT_NE(panel.strokePopover(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return panel.strokePopover()->isVisible(); }));
    // A popover is made when it is first needed, so the fill one does not exist yet. Once made, it
    // is hidden rather than deleted, which is why later checks can ask either one whether it is
    // visible.
    EXPECT_EQ(panel.fillPopover(), nullptr);
    EXPECT_EQ(panel.strokePopover()->anchor(), nullptr);
    EXPECT_EQ(panel.strokeEditor()->parentWidget(), panel.strokePopover());
    EXPECT_EQ(panel.strokePopover()->geometry().topLeft(), strokeCorner);

    // The editors write the clicked type's colours as undo steps.
    panel.strokeEditor()->commitStrokeColor(QColor(10, 200, 30));
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Change Object Type Stroke Colour"));
    // The type keeps the colour as an int, so it is cast back to the unsigned QRgb. qRgb sets
    // alpha to 255, which makes the expected value 0xFF0AC81E and lets the comparison cover
    // opacity too.
    EXPECT_EQ(QRgb(washes->strokeColour()), qRgb(10, 200, 30));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, layout.fill.center());
    ASSERT_NE(panel.fillPopover(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return panel.fillPopover()->isVisible(); }));
    EXPECT_FALSE(panel.strokePopover()->isVisible());
    panel.fillEditor()->commitFillColor(QColor(200, 60, 40));
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Change Object Type Fill Colour"));
    EXPECT_EQ(QRgb(washes->fillColour()), qRgb(200, 60, 40));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, layout.stroke.center());
    ASSERT_TRUE(test::waitUntil([&] { return panel.strokePopover()->isVisible(); }));
    EXPECT_FALSE(panel.fillPopover()->isVisible());

    // A new document hides the editors of the old one.
    panel.setDocument(nullptr);
    EXPECT_FALSE(panel.strokePopover()->isVisible());
    EXPECT_FALSE(panel.fillPopover()->isVisible());
    // With no document set, a direct request to open the editor must also be ignored. washes is
    // still a valid pointer, as the fixture's document owns it and not the panel.
    panel.openTypeFillEditor(washes, strokeCorner);
    EXPECT_FALSE(panel.fillPopover()->isVisible());
}

// The values between the three stops show how the cycle rounds: 0.75 counts as half and goes on to
// 0.0, 0.25 counts as hidden and goes on to 1.0, and 1.5 is treated like fully visible.
TEST_F(ObjectOrganizationPanelTest, VisibilityCycleAndIcons)
{
    struct Case
    {
        double value, next;
        const char *icon;
    } const cases[] = {
        {1.0, 0.5, "EyeOpen"}, {0.75, 0.0, "EyeHalf"}, {0.5, 0.0, "EyeHalf"},
        {0.25, 1.0, "VisOff"}, {0.0, 1.0, "VisOff"},   {1.5, 0.5, "EyeOpen"},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(RowDelegateBase::nextVisibility(c.value), c.next) << c.value;
        EXPECT_TRUE(RowDelegateBase::visibilityIcon(c.value).contains(QLatin1String(c.icon))) << c.value;
    }
}

// The three eyes drawn in the theme's colour: open (outline and pupil ring),
// half (only their right halves) and crossed out (the open eye and a
// diagonal from lower left to upper right).
TEST_F(ObjectOrganizationPanelTest, EyeIconsShowTheirState)
{
    const QColor ink(200, 30, 40);
    // Points are given on a 16-unit grid and the picture is 64 pixels wide, hence the factor 4:
    // (8.75, 5.6) becomes pixel (35, 22). The strongest alpha in the 3 by 3 block around it
    // decides, so a thin line may lie one pixel off.
    auto inked = [&](const QImage &image, QPointF iconPoint) {
        const QPoint c = (iconPoint * 4).toPoint();
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor px = image.pixelColor(c + QPoint(dx, dy));
                // Colour is compared only where a pixel is nearly opaque. On faint edge pixels the
                // rounding of premultiplied colour could exceed the tolerance of 3.
                if (px.alpha() > 200) {
                    EXPECT_NEAR(px.red(), ink.red(), 3) << iconPoint.x() << "," << iconPoint.y();
                    EXPECT_NEAR(px.green(), ink.green(), 3) << iconPoint.x() << "," << iconPoint.y();
                    EXPECT_NEAR(px.blue(), ink.blue(), 3) << iconPoint.x() << "," << iconPoint.y();
                }
                best = std::max(best, px.alpha());
            }
        return best > 100;
    };
    struct Case
    {
        const char *path;
        bool outlineLeft, outlineRight, pupilLeft, pupilRight, pupilTop, diagonal;
    } const cases[] = {
        {":/icons/ui/EyeOpen.svg", true, true, true, true, true, false},
        {":/icons/ui/EyeHalf.svg", false, true, false, true, true, false},
        {":/icons/ui/VisOff.svg", true, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        const QImage image = themedIcon(QString::fromLatin1(c.path), ink, 64)
                                 .pixmap(64, 64)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        // The factor 4 in inked holds for a 64-pixel picture only. With a missing icon or a scaled
        // pixmap the samples would fall in the wrong place or outside the image.
        ASSERT_EQ(image.size(), QSize(64, 64)) << c.path;
        EXPECT_EQ(inked(image, {2.0, 8.0}), c.outlineLeft) << c.path;
        EXPECT_EQ(inked(image, {14.0, 8.0}), c.outlineRight) << c.path;
        EXPECT_EQ(inked(image, {5.5, 8.0}), c.pupilLeft) << c.path;
        EXPECT_EQ(inked(image, {10.5, 8.0}), c.pupilRight) << c.path;
        // This point lies just right of the centre line at x = 8, so the half eye, which keeps its
        // right half, must show ink here as well.
        EXPECT_EQ(inked(image, {8.75, 5.6}), c.pupilTop) << c.path;
        EXPECT_EQ(inked(image, {3.0, 13.0}), c.diagonal) << c.path;
        EXPECT_EQ(inked(image, {13.0, 13.0}), false) << c.path << ": the other diagonal stays clear";
    }
}

TEST_F(ObjectOrganizationPanelTest, RowsPaintInTheThemeAndDimByTheCategoryMode)
{
    t.doc.setActiveDesignLayer(rig);
    t.doc.setActiveObjectType(spots);
    rig->setLocked(true);
    stage->setVisibility(0.5);
    washes->setFillColour(int(qRgba(200, 60, 40, 255)));
    // The filter settings are one shared instance, so this mode outlasts the panel unless it is
    // changed. The end of the test sets AllVisible and the Dark theme again.
    CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers, CategoryFilterSettings::ActiveOnly);
    panel.show();
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible(); }));
    for (const char *theme : {"Dark", "Light"}) {
        ThemeManager::instance().setTheme(theme);
        // Lets the work queued by the theme switch run before the body is compared with its
        // reference, organisation_panel_Dark or organisation_panel_Light.
        QApplication::processEvents();
        EXPECT_TRUE(matchesReference(panel.bodyWidget(), QStringLiteral("organisation_panel_%1").arg(QLatin1String(theme))))
            << theme;
    }
    // A mode changed elsewhere moves the combo without a second write.
    CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers, CategoryFilterSettings::AllVisible);
    EXPECT_EQ(panel.modeCombo(CategoryFilterSettings::DesignLayers)->currentIndex(), 2);
    ThemeManager::instance().setTheme("Dark");
}

namespace {

// The three dialogs share a base class with a name field and a button box, so one answer serves
// all the plus buttons. The undo label must equal the dialog's title.
TEST_F(ObjectOrganizationPanelTest, PlusButtonsAndItemMenusOpenTheDialogsAndEachMakesOneStep)
{
    struct Case
    {
        int category;
        const char *title;
        const char *typeName;
    } const cases[] = {
        {CategoryFilterSettings::DesignLayers, "New Design Layer", "DesignLayer"},
        {CategoryFilterSettings::ObjectTypes, "New Object Type", "ObjectType"},
        {CategoryFilterSettings::Departments, "New Department", "Department"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const int steps = t.doc.undoStackNames().size();
        ModalAnswer answer([](QWidget *m) {
            auto *dialog = qobject_cast<OrganisationItemDialog *>(m);
            ASSERT_NE(dialog, nullptr);
            // The blanks around the name check trimming: the count below looks for exactly
            // "Added".
            dialog->nameField()->setText(QStringLiteral("  Added  "));
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        panel.addButton(c.category)->click();
        EXPECT_EQ(answer.seen, QString::fromUtf8(c.title));
        ASSERT_EQ(t.doc.undoStackNames().size(), steps + 1);
        EXPECT_EQ(t.doc.undoStackNames().last(), QString::fromUtf8(c.title));
        int named = 0;
        // Every round uses the same name, so by the last one the document holds three items called
        // "Added". Only the type name keeps the count at one.
        for (const auto &object : t.doc.objects())
            named += object->typeName() == QLatin1String(c.typeName)
                     && object->attributeByName(QStringLiteral("Name"))->toVariant() == QStringLiteral("Added");
        EXPECT_EQ(named, 1);
    }

    // "New Child Object Type" proposes the clicked type and opens its row.
    panel.objectTypeView()->collapseAll();
    {
        // The tree was collapsed just before, so if the row of Spots is open afterwards,
        // newChildObjectType must have opened it.
        ModalAnswer answer([this](QWidget *m) {
            auto *dialog = qobject_cast<NewObjectTypeDialog *>(m);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->selectedParent(), spots);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        panel.newChildObjectType(spots);
        EXPECT_EQ(answer.seen, QStringLiteral("New Object Type"));
    }
    // Looked up after the new type is in, because a QModelIndex taken earlier need not survive a
    // change to the model.
    const QModelIndex spotsRow = static_cast<ObjectTypeTreeModel *>(panel.objectTypeView()->model())->indexOf(spots);
    EXPECT_TRUE(panel.objectTypeView()->isExpanded(spotsRow));
    EXPECT_EQ(static_cast<ObjectTypeTreeModel *>(panel.objectTypeView()->model())->rowCount(spotsRow), 1);

    // The edit entries open the dialog on the item; Cancel changes nothing.
    const int steps = t.doc.undoStackNames().size();
    {
        // The step count was taken once for both edits. The cancelled one adds nothing, so the
        // renaming of Sound alone must account for the single new step.
        ModalAnswer answer([](QWidget *m) { static_cast<QDialog *>(m)->reject(); });
        panel.editObjectType(washes);
        EXPECT_EQ(answer.seen, QStringLiteral("Edit Object Type"));
    }
    {
        ModalAnswer answer([](QWidget *m) {
            auto *dialog = qobject_cast<NewDepartmentDialog *>(m);
            ASSERT_NE(dialog, nullptr);
            dialog->nameField()->setText(QStringLiteral("Rigging"));
            dialog->onAccepted();
        });
        panel.editDepartment(sound);
        EXPECT_EQ(answer.seen, QStringLiteral("Edit Department"));
    }
    EXPECT_EQ(sound->name(), QStringLiteral("Rigging"));
    ASSERT_EQ(t.doc.undoStackNames().size(), steps + 1);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Edit Department"));
}

TEST_F(ObjectOrganizationPanelTest, ADeletionFailingPartWayLeavesTheDocumentAsItWas)
{
    // The second object moved to Rig fails, after the first has moved.
    int moved = 0;
    QList<QMetaObject::Connection> failing;
    // The handler runs directly inside the change, so its exception comes out in the middle of the
    // running deletion. It counts only changes that find the rectangle on Rig, and throws at the
    // second of them.
    for (RectangleObject *r : onStage)
        failing << QObject::connect(r, &DocumentObject::objectChanged, r, [this, r, &moved] {
            if (linkOf(r, "DesignLayer") == rig && ++moved == 2)
                throw std::runtime_error("disk full");
        });
    const int steps = t.doc.undoStackNames().size();
    QString warning;
    std::unique_ptr<ModalAnswer> failure;
    {
        // The choice first; the failure's box comes once it is answered.
        ModalAnswer choice([&](QWidget *m) {
            // Armed from inside the first answer, since two timers started together would both
            // find the choice dialog. Its timer cannot fire before this callback is back in an
            // event loop, and by then the choice is made. The pointer lives outside the block so
            // that the result can be read later.
            failure = std::make_unique<ModalAnswer>([&warning](QWidget *box) {
                auto *message = qobject_cast<QMessageBox *>(box);
                ASSERT_NE(message, nullptr);
                warning = message->text();
                message->button(QMessageBox::Ok)->click();
            });
            answerChoice(m, false, -1, true);
        });
        panel.deleteDesignLayer(stage);
        EXPECT_EQ(choice.seen, QStringLiteral("Delete Design Layer"));
    }
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->seen, QStringLiteral("Delete Design Layer"));
    // The handlers refer to the local counter, while the rectangles outlive the test body, so they
    // are disconnected before it ends.
    for (const auto &connection : failing)
        QObject::disconnect(connection);
    // Still two after the rollback: a rectangle going back to Stage fails the handler's test for
    // Rig and is not counted. The first rectangle had really moved, so the final loop proves that
    // its link was restored.
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(warning, QStringLiteral("The deletion failed and was undone: disk full"));
    EXPECT_EQ(t.doc.undoStackNames().size(), steps);
    EXPECT_FALSE(t.doc.hasActiveTransaction());
    EXPECT_NE(t.doc.objectById(stage->id()), nullptr);
    for (RectangleObject *r : onStage)
        EXPECT_EQ(linkOf(r, "DesignLayer"), stage);
}

} // namespace
