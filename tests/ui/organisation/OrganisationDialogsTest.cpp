/*
 * Exercises the dialogs that create or edit design layers, departments, object types and folders
 * by filling their fields and calling onAccepted() directly, with no event loop of their own. The
 * first three work on the fixture's Document, so the tests compare the stored object, the warning
 * raised and the number of undo steps before and after. Seeding through add() uses transactions of
 * its own, which is why step counts are read after it. Where a warning may appear, the call goes
 * through acceptAnswering, which presses Ok and hands back the wording. Tables of cases share one
 * document, so rows that create something undo it before the next row runs. The folder dialog
 * needs no document, just a location and the names already taken there.
 */
#include "ui/organisation/NewDepartmentDialog.h"
#include "ui/organisation/NewDesignLayerDialog.h"
#include "ui/organisation/NewFolderDialog.h"
#include "ui/organisation/NewObjectTypeDialog.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/Scene.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "tests/support/ModalAnswer.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace VRO;

namespace {

// A default Refusal means that no warning appeared, so accepted cases can compare its title and
// text with empty strings.
struct Refusal
{
    bool shown = false;
    QString title;
    QString text;
};

// Runs `accept` and answers the warning box it may raise.
Refusal acceptAnswering(const std::function<void()> &accept)
{
    // The handler runs while the box is open: it copies the wording first and clicks Ok last,
    // because the click ends the box. `seen` is captured by reference and outlives the call.
    Refusal seen;
    seen.shown = test::answerModal<QMessageBox>(
        [&](QMessageBox *box) {
            seen.title = box->windowTitle();
            seen.text = box->text();
            box->button(QMessageBox::Ok)->click();
        },
        accept);
    return seen;
}

class OrganisationDialogsTest : public ::testing::Test
{
protected:
    // GoogleTest calls this once, before the first fixture object exists, so the types are
    // registered before any `doc` of this suite is constructed.
    static void SetUpTestSuite() { registerDocumentTypes(); }

    void SetUp() override
    {
        // The registry follows the document as the main window keeps it.
        QObject::connect(&doc, &Document::objectAdded, &scene, [this](DocumentObject *object) {
            // The signal carries the base pointer for every kind of object; layers and departments
            // fail the cast and are passed over.
            if (auto *type = dynamic_cast<ObjectType *>(object))
                scene.registerObjectType(type);
        });
        // Unregistering hangs on the signal sent ahead of removal, since the dynamic_cast needs an
        // object that is still a complete ObjectType. Undoing a creation is expected to leave no
        // stale type behind in the scene.
        QObject::connect(&doc, &Document::aboutToRemoveObject, &scene, [this](DocumentObject *object) {
            if (auto *type = dynamic_cast<ObjectType *>(object))
                scene.unregisterObjectType(type);
        });
    }

    // Seeds one object in a transaction of its own and returns a borrowed pointer; the unique_ptr
    // hands ownership to the document. `parent` matters for object types alone and is ignored for
    // the other kinds.
    template <typename T>
    T *add(const QString &name, ObjectType *parent = nullptr)
    {
        doc.openTransaction(QStringLiteral("Setup"));
        auto *made = static_cast<T *>(doc.addObject(std::make_unique<T>()));
        made->setName(name);
        // With `if constexpr` the parentLink() call is compiled for ObjectType alone, so T may be
        // a type that has no such member.
        if constexpr (std::is_same_v<T, ObjectType>)
            made->parentLink().setLink(parent);
        doc.commitTransaction();
        return made;
    }

    // Cast to int so that tests can add and compare without mixing signed and unsigned. Tests
    // check the difference between two readings, not the absolute count, because seeding adds
    // steps too.
    int steps() const { return int(doc.undoStackNames().size()); }

    Document doc;
    // Declared after `doc`, so it is destroyed first. As the context object of both connections it
    // takes them down with it, and the document's own teardown can no longer call into a dead
    // scene.
    Scene scene;
};

TEST_F(OrganisationDialogsTest, DefaultNamesTakeTheLowestFreeNumberPerKindAndPerParent)
{
    // The dialog proposes its name while it is constructed, so each check builds a fresh temporary
    // after the objects it should take into account have been added.
    EXPECT_EQ(NewDesignLayerDialog(&doc, nullptr).nameField()->text(), QStringLiteral("New Design Layer"));
    EXPECT_EQ(NewDepartmentDialog(&doc, nullptr).nameField()->text(), QStringLiteral("New Department"));
    EXPECT_EQ(uniqueDefaultObjectTypeName(&doc, nullptr), QStringLiteral("New Object Type"));
    add<DesignLayer>(QStringLiteral("New Design Layer"));
    add<DesignLayer>(QStringLiteral("New Design Layer 2"));
    add<Department>(QStringLiteral("New Department"));
    // The bare name and number 2 are taken, so the gap at 1 is filled; counting on from the
    // highest number would give 3.
    EXPECT_EQ(NewDesignLayerDialog(&doc, nullptr).nameField()->text(), QStringLiteral("New Design Layer 1"));
    EXPECT_EQ(NewDepartmentDialog(&doc, nullptr).nameField()->text(), QStringLiteral("New Department 1"));

    ObjectType *top = add<ObjectType>(QStringLiteral("New Object Type"));
    add<ObjectType>(QStringLiteral("New Object Type 1"));
    // At top level the bare name and number 1 are taken, which leaves 2 as the lowest free number.
    EXPECT_EQ(uniqueDefaultObjectTypeName(&doc, nullptr), QStringLiteral("New Object Type 2"));
    // Counted per parent: the first child of a type takes the bare name.
    EXPECT_EQ(uniqueDefaultObjectTypeName(&doc, top), QStringLiteral("New Object Type"));
    // The fourth argument is the parent chosen at the start. The dialog must count among that
    // parent's children, as the free function does when given `top`.
    EXPECT_EQ(NewObjectTypeDialog(&doc, &scene, nullptr, top).nameField()->text(), QStringLiteral("New Object Type"));
}

TEST_F(OrganisationDialogsTest, LayerAndDepartmentNamesAreTrimmedAndRefusedWhenBlankOrTaken)
{
    DesignLayer *stage = add<DesignLayer>(QStringLiteral("Stage"));
    Department *lighting = add<Department>(QStringLiteral("Lighting"));
    struct Case
    {
        const char *what;
        bool layer;
        bool editExisting;
        const char *typed;
        const char *title; // empty: accepted
        const char *text;
        // Read on accepted rows alone, which is why refused rows can leave it null.
        const char *stored;
    } const cases[] = {
        {"layer: empty", true, false, "", "Name Required", "Please enter a name for the design layer.", nullptr},
        {"layer: spaces only", true, false, "   ", "Name Required", "Please enter a name for the design layer.", nullptr},
        {"layer: taken after trimming", true, false, "  Stage ", "Name Already In Use",
         "A design layer named \"Stage\" already exists. Please choose a different name.", nullptr},
        {"layer: letter case differs", true, false, "stage", "", "", "stage"},
        {"layer: trimmed", true, false, "  Truss  ", "", "", "Truss"},
        {"layer: edit keeps its own name", true, true, "Stage", "", "", "Stage"},
        {"department: empty", false, false, " ", "Name Required", "Please enter a name for the department.", nullptr},
        {"department: taken", false, false, "Lighting", "Name Already In Use",
         "A department named \"Lighting\" already exists. Please choose a different name.", nullptr},
        {"department: letter case differs", false, false, "LIGHTING", "", "", "LIGHTING"},
        {"department: edit keeps its own name", false, true, " Lighting", "", "", "Lighting"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = steps();
        // The shared base gives access to the name field and the dialog result for both kinds;
        // onAccepted() and the result getter are reached by casting back to the concrete dialog.
        std::unique_ptr<OrganisationItemDialog> dialog;
        if (c.layer)
            dialog = std::make_unique<NewDesignLayerDialog>(&doc, c.editExisting ? stage : nullptr);
        else
            dialog = std::make_unique<NewDepartmentDialog>(&doc, c.editExisting ? lighting : nullptr);
        // "  Stage " is trimmed to "Stage", clashes with the seeded layer, and the warning quotes
        // the trimmed form. "stage" is accepted, because the comparison of these names respects
        // letter case.
        dialog->nameField()->setText(QString::fromUtf8(c.typed));
        const Refusal refusal = acceptAnswering([&] {
            if (auto *l = dynamic_cast<NewDesignLayerDialog *>(dialog.get()))
                l->onAccepted();
            else
                static_cast<NewDepartmentDialog *>(dialog.get())->onAccepted();
        });
        // The first arm is cast to DocumentObject because a DesignLayer pointer and a Department
        // pointer have no common type that the conditional operator could find by itself.
        DocumentObject *result = c.layer ? static_cast<DocumentObject *>(
                                               static_cast<NewDesignLayerDialog *>(dialog.get())->resultLayer())
                                         : static_cast<NewDepartmentDialog *>(dialog.get())->resultDepartment();
        if (*c.title) {
            EXPECT_TRUE(refusal.shown);
            EXPECT_EQ(refusal.title, QString::fromUtf8(c.title));
            EXPECT_EQ(refusal.text, QString::fromUtf8(c.text));
            // QDialog::result() is 0 until the dialog is accepted, so a refusal must leave it
            // there, with no object made and no undo step added.
            EXPECT_EQ(dialog->result(), 0) << "stays open";
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(steps(), before);
        } else {
            EXPECT_FALSE(refusal.shown) << refusal.title.toStdString();
            // ASSERT rather than EXPECT, because the pointer is dereferenced just below; a failure
            // ends the whole test, not just this row.
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
            // Read through the generic attribute, since `result` is a base pointer that may stand
            // for a layer or a department.
            EXPECT_EQ(result->attributeByName(QStringLiteral("Name"))->toVariant().toString(),
                      QString::fromUtf8(c.stored));
            // An edit that changes nothing leaves no step.
            EXPECT_EQ(steps(), before + (c.editExisting ? 0 : 1));
            // Takes back the object this row created, so later rows meet just "Stage" and
            // "Lighting". The edit rows added no step, and an undo there would revert the seeding
            // instead.
            if (!c.editExisting)
                doc.undo();
        }
    }
}

// A custom scale typed as a scale is written, over the selected number,
// is that scale.
TEST_F(OrganisationDialogsTest, ACustomScaleTypedWholeIsTheScaleTyped)
{
    NewDesignLayerDialog dialog(&doc, nullptr);
    dialog.nameField()->setText(QStringLiteral("Rig"));
    // The custom entry is the last in the list; choosing it is what makes the number box count.
    dialog.scaleList()->setCurrentIndex(dialog.scaleList()->count() - 1);
    QSpinBox *scale = dialog.customScaleBox();
    // Selects the present number so that the keystrokes replace it instead of being inserted next
    // to it.
    QTest::keyClick(scale, Qt::Key_A, Qt::ControlModifier);
    // The keys arrive one at a time, so the box must let the unfinished forms "1", "1:" and "1:7"
    // stand on the way to "1:75".
    QTest::keyClicks(scale, QStringLiteral("1:75"));
    // Makes the box parse what was typed, as it would on losing focus, before the value is read.
    // The part after the colon is the scale, so "1:75" gives 75.
    scale->interpretText();
    EXPECT_EQ(scale->value(), 75) << scale->text().toStdString();
    // Called without acceptAnswering, as no warning is expected; one raised here would find nobody
    // to answer it.
    dialog.onAccepted();
    ASSERT_NE(dialog.resultLayer(), nullptr);
    EXPECT_DOUBLE_EQ(dialog.resultLayer()->designLayerScale(), 75.0);
}

TEST_F(OrganisationDialogsTest, ANewLayerIsOneStepWithEveryFieldAndBecomesActive)
{
    NewDesignLayerDialog dialog(&doc, nullptr);
    dialog.nameField()->setText(QStringLiteral("Rig"));
    // The description is stored with its surrounding spaces, unlike names, which are trimmed.
    dialog.descriptionField()->setText(QStringLiteral("  hung  "));
    // Button 1 stands for half visibility and must end up as 0.5 in the layer; button 2, used for
    // the edit further down, stands for 0.0.
    dialog.visibilitySelector()->button(1)->click();
    dialog.lockBox()->setChecked(true);
    dialog.scaleList()->setCurrentIndex(dialog.scaleList()->count() - 1);
    dialog.customScaleBox()->setValue(75);
    const int before = steps();
    dialog.onAccepted();
    DesignLayer *rig = dialog.resultLayer();
    ASSERT_NE(rig, nullptr);
    // Name, description, visibility, lock, scale and the creation itself must share one
    // transaction, so that a single undo removes the layer completely.
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("New Design Layer"));
    EXPECT_EQ(doc.activeDesignLayer(), rig);
    EXPECT_EQ(rig->description(), QStringLiteral("  hung  "));
    EXPECT_DOUBLE_EQ(rig->visibility(), 0.5);
    EXPECT_TRUE(rig->isLocked());
    EXPECT_DOUBLE_EQ(rig->designLayerScale(), 75.0);
    // The id is saved before the undo, because the layer leaves the document then and `rig` should
    // not be used to look for it.
    const UniqueId id = rig->id();
    doc.undo();
    EXPECT_EQ(doc.objectById(id), nullptr);

    // An edit reverts as a whole.
    DesignLayer *stage = add<DesignLayer>(QStringLiteral("Stage"));
    NewDesignLayerDialog edit(&doc, stage);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Edit Design Layer"));
    edit.nameField()->setText(QStringLiteral("Deck"));
    edit.lockBox()->setChecked(true);
    edit.visibilitySelector()->button(2)->click();
    // Three fields change in this one call. The single undo below must bring back all of them: the
    // old name, unlocked, and visibility 1.0.
    edit.onAccepted();
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Edit Design Layer"));
    EXPECT_EQ(stage->name(), QStringLiteral("Deck"));
    EXPECT_DOUBLE_EQ(stage->visibility(), 0.0);
    doc.undo();
    EXPECT_EQ(stage->name(), QStringLiteral("Stage"));
    EXPECT_FALSE(stage->isLocked());
    EXPECT_DOUBLE_EQ(stage->visibility(), 1.0);
}

TEST_F(OrganisationDialogsTest, StoredScalesOpenOnTheirEntryAndWriteBackWhatIsShown)
{
    struct Case
    {
        double stored;
        int index; // 11 is "Custom"
        bool spinShown;
        int spin;
        // The scale found in the layer after accepting without touching anything. It can differ
        // from `stored`, because the dialog writes what it shows.
        double written;
    } const cases[] = {
        {1, 0, false, 1, 1},           {50, 5, false, 1, 50},      {150, 11, true, 150, 150},
        {99.6, 6, false, 1, 100},      {0.5, 0, false, 1, 1},      {2.5e6, 11, true, 1000000, 1000000},
        {std::nan(""), 0, false, 1, 1}, {-3, 0, false, 1, 1},
    };
    DesignLayer *layer = add<DesignLayer>(QStringLiteral("Stage"));
    // 99.6 opens on the entry for 100 and is written back as 100. 150 has no entry, so it opens on
    // Custom with 150 in the box. 2.5e6 is held to the box's limit of 1000000. The values 0.5, -3
    // and NaN open on the first entry and are written as 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // Each row overwrites the scale of the same layer, so no row depends on what the one
        // before wrote.
        layer->setDesignLayerScale(c.stored);
        NewDesignLayerDialog dialog(&doc, layer);
        EXPECT_EQ(dialog.scaleList()->currentIndex(), c.index);
        EXPECT_EQ(dialog.scaleList()->count(), 12);
        // isHidden() is asked because the dialog is never shown: isVisible() would be false for
        // every child widget, whichever entry is selected.
        EXPECT_EQ(!dialog.customScaleBox()->isHidden(), c.spinShown);
        EXPECT_EQ(dialog.customScaleBox()->value(), c.spin);
        dialog.onAccepted();
        EXPECT_DOUBLE_EQ(layer->designLayerScale(), c.written);
    }
    NewDesignLayerDialog dialog(&doc, nullptr);
    EXPECT_EQ(dialog.scaleList()->itemText(3), QStringLiteral("1:10"));
    dialog.scaleList()->setCurrentIndex(11);
    EXPECT_FALSE(dialog.customScaleBox()->isHidden());
    dialog.customScaleBox()->setValue(300);
    // The 300 stays behind in the hidden box, while entry 2 has to store 5.
    dialog.scaleList()->setCurrentIndex(2);
    EXPECT_TRUE(dialog.customScaleBox()->isHidden());
    dialog.onAccepted();
    ASSERT_NE(dialog.resultLayer(), nullptr);
    EXPECT_DOUBLE_EQ(dialog.resultLayer()->designLayerScale(), 5.0) << "the box counts only while Custom is chosen";
}

TEST_F(OrganisationDialogsTest, AVisibilityNoButtonMatchesIsKeptUntilAButtonIsClicked)
{
    Department *lighting = add<Department>(QStringLiteral("Lighting"));
    // 0.3 lies between the values the buttons stand for, so the dialog has to open with none of
    // the three marked.
    lighting->setVisibility(0.3);
    NewDepartmentDialog keep(&doc, lighting);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(keep.visibilitySelector()->isMarked(i));
    // Accepting untouched must write the 0.3 back as it was, not the value of the nearest button.
    keep.onAccepted();
    EXPECT_DOUBLE_EQ(lighting->visibility(), 0.3);

    // A second dialog, since the first has been accepted. It also opens on 0.3, so the mark on
    // button 1 can come from the click alone.
    NewDepartmentDialog change(&doc, lighting);
    change.visibilitySelector()->button(1)->click();
    EXPECT_TRUE(change.visibilitySelector()->isMarked(1));
    // The mark is visible to the user through the style sheet: the clicked button gets the
    // half-open eye and a grey background, while the others stay transparent.
    EXPECT_TRUE(change.visibilitySelector()->button(1)->styleSheet().contains(QStringLiteral("EyeHalf.svg")));
    EXPECT_TRUE(change.visibilitySelector()->button(1)->styleSheet().contains(QStringLiteral("rgba(200,200,200,200)")));
    EXPECT_TRUE(change.visibilitySelector()->button(0)->styleSheet().contains(QStringLiteral("transparent")));
    change.onAccepted();
    EXPECT_DOUBLE_EQ(lighting->visibility(), 0.5);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Edit Department"));
}

TEST_F(OrganisationDialogsTest, ATypedPathCreatesTheMissingLevelsInOneStep)
{
    ObjectType *fixtures = add<ObjectType>(QStringLiteral("Fixtures"));
    fixtures->setStrokeColour(int(0xff112233));
    fixtures->setFillColour(int(0xff445566));
    NewObjectTypeDialog dialog(&doc, &scene, nullptr, nullptr);
    // A dash in a new name separates levels: neither "Spots" nor "Moving" exists, so the dialog
    // creates "Spots" at top level and "Moving" beneath it.
    dialog.nameField()->setText(QStringLiteral("Spots-Moving"));
    dialog.descriptionField()->setText(QStringLiteral("heads"));
    const int before = steps();
    // The count covers both levels, so comparing it after one undo would reveal a parent left
    // behind.
    const int objects = int(doc.objects().size());
    dialog.onAccepted();
    ObjectType *moving = dialog.resultType();
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(moving->parentType(), nullptr);
    EXPECT_EQ(moving->displayPath(), QStringLiteral("Spots-Moving"));
    // No parent was chosen in the dialog, so the created "Spots" must itself be a top-level type.
    EXPECT_EQ(moving->parentType()->parentType(), nullptr);
    EXPECT_EQ(moving->description(), QStringLiteral("heads"));
    EXPECT_TRUE(moving->parentType()->description().isEmpty()) << "only the last level takes the fields";
    EXPECT_EQ(doc.activeObjectType(), moving);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("New Object Type"));
    doc.undo();
    EXPECT_EQ(int(doc.objects().size()), objects) << "one undo removes both levels";

    struct Case
    {
        const char *what;
        const char *typed;
        // Marks the row that is typed a second time, once its path exists.
        bool underFixtures;
        const char *refusedQuoting; // empty: created
        const char *createdPath;
    } const cases[] = {
        {"trailing dash and spaces", "Solo - ", false, "", "Solo"},
        {"only dashes and spaces", " - - ", false, "", "- -"},
        {"taken under the chosen parent", "Fixtures", false, "Fixtures", ""},
        {"letter case differs", "fixtures", false, "", "fixtures"},
        {"path whose last level exists", "Fixtures-Wash", true, "", "Fixtures-Wash"},
    };
    // "Solo - " loses its dangling dash and becomes "Solo", whereas " - - " is not refused and
    // comes out as "- -". In "Fixtures-Wash" the existing "Fixtures" is no clash; what counts is
    // whether the last level is free beneath it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NewObjectTypeDialog d(&doc, &scene, nullptr, nullptr);
        d.nameField()->setText(QString::fromUtf8(c.typed));
        const int at = steps();
        const Refusal refusal = acceptAnswering([&] { d.onAccepted(); });
        if (*c.refusedQuoting) {
            EXPECT_EQ(refusal.title, QStringLiteral("Name Already In Use"));
            EXPECT_TRUE(refusal.text.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.refusedQuoting))));
            EXPECT_EQ(steps(), at);
            // Skips the undo at the end of the loop: a refusal created nothing, so undoing would
            // revert an earlier step.
            continue;
        }
        EXPECT_FALSE(refusal.shown);
        ASSERT_NE(d.resultType(), nullptr);
        EXPECT_EQ(d.resultType()->displayPath(), QString::fromUtf8(c.createdPath));
        if (c.underFixtures) {
            // Typed a second time: the last level now exists under Fixtures.
            NewObjectTypeDialog again(&doc, &scene, nullptr, nullptr);
            again.nameField()->setText(QString::fromUtf8(c.typed));
            const Refusal second = acceptAnswering([&] { again.onAccepted(); });
            // The clash is reported with the last level alone, "Wash", not with the typed path.
            EXPECT_EQ(second.title, QStringLiteral("Name Already In Use"));
            EXPECT_TRUE(second.text.contains(QStringLiteral("\"Wash\"")));
        }
        // One undo is enough even for the path typed twice, because the second attempt was refused
        // and only the first created anything.
        doc.undo();
    }
}

TEST_F(OrganisationDialogsTest, NewChildStartsWithItsParentAndUnpickedColoursFollowTheParent)
{
    ObjectType *spots = add<ObjectType>(QStringLiteral("Spots"));
    ObjectType *washes = add<ObjectType>(QStringLiteral("Washes"));
    // Colours are stored as an int packed as 0xAARRGGBB: 0xff102030 is opaque with red 10, green
    // 20 and blue 30 in hex. The literal does not fit a signed int, hence the cast, and the checks
    // at the end cast back to quint32.
    spots->setStrokeColour(int(0xff102030));
    spots->setFillColour(int(0xff405060));
    washes->setStrokeColour(int(0xffa0b0c0));
    washes->setFillColour(int(0xffd0e0f0));
    // The third argument is the type to edit, null for a new one; the fourth is the parent a new
    // type starts under.
    NewObjectTypeDialog dialog(&doc, &scene, nullptr, spots);
    EXPECT_EQ(dialog.selectedParent(), spots);
    EXPECT_EQ(dialog.strokeColour(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(dialog.fillColour(), QColor(0x40, 0x50, 0x60));
    EXPECT_EQ(dialog.fillButton()->styleSheet(), QStringLiteral("background-color: #405060; border: 1px solid #888;"));

    const int washesIndex = dialog.parentList()->findText(QStringLiteral("Washes"));
    // findText() returns -1 when nothing matches, and entry 0 is the one for no parent, so a real
    // type must have an index above 0.
    ASSERT_GT(washesIndex, 0);
    // Neither colour has been picked yet, so both must switch from those of "Spots" to those of
    // "Washes".
    dialog.parentList()->setCurrentIndex(washesIndex);
    EXPECT_EQ(dialog.strokeColour(), QColor(0xa0, 0xb0, 0xc0));
    EXPECT_EQ(dialog.fillColour(), QColor(0xd0, 0xe0, 0xf0));

    // A picked fill stays; a cancelled picker changes nothing.
    EXPECT_TRUE(test::answerModal<QColorDialog>(
        [](QColorDialog *picker) {
            EXPECT_EQ(picker->windowTitle(), QStringLiteral("Fill Colour"));
            // Sets the colour and accepts, which turns the fill into a picked one that later
            // changes of parent must leave alone.
            picker->setCurrentColor(QColor(1, 2, 3));
            picker->accept();
        },
        [&] { dialog.fillButton()->click(); }));
    // Rejecting the picker must not count as a pick: the stroke has to go on following the parent.
    EXPECT_TRUE(test::answerModal<QColorDialog>([](QColorDialog *picker) { picker->reject(); },
                                                [&] { dialog.strokeButton()->click(); }));
    EXPECT_EQ(dialog.strokeColour(), QColor(0xa0, 0xb0, 0xc0));
    // Without a parent the unpicked stroke falls back to white, while the picked fill remains 1,
    // 2, 3.
    dialog.parentList()->setCurrentIndex(0);
    EXPECT_EQ(dialog.strokeColour(), QColor(Qt::white));
    EXPECT_EQ(dialog.fillColour(), QColor(1, 2, 3));
    // Back under "Spots", the stored stroke is that parent's 0xff102030, and the fill is the
    // picked colour packed with full alpha, 0xff010203.
    dialog.parentList()->setCurrentIndex(dialog.parentList()->findText(QStringLiteral("Spots")));
    dialog.onAccepted();
    ASSERT_NE(dialog.resultType(), nullptr);
    EXPECT_EQ(dialog.resultType()->parentType(), spots);
    EXPECT_EQ(quint32(dialog.resultType()->strokeColour()), 0xff102030u);
    EXPECT_EQ(quint32(dialog.resultType()->fillColour()), 0xff010203u);
}

TEST_F(OrganisationDialogsTest, EditingATypeRefusesDashesAndSiblingClashesAndMovesItInOneStep)
{
    ObjectType *top = add<ObjectType>(QStringLiteral("Top"));
    ObjectType *middle = add<ObjectType>(QStringLiteral("Middle"), top);
    ObjectType *own = add<ObjectType>(QStringLiteral("Own"), middle);
    ObjectType *other = add<ObjectType>(QStringLiteral("Other"));
    // Two types may both be called "Own" because they have different parents; this one becomes the
    // clash when the first is moved under "Other".
    add<ObjectType>(QStringLiteral("Own"), other);

    NewObjectTypeDialog create(&doc, &scene, nullptr, nullptr);
    // The match is on the whole text, indentation included. Four spaces mean two levels down,
    // which tells this entry from the "Own" under "Other" with its two spaces.
    const int ownIndex = create.parentList()->findText(QStringLiteral("    Own"));
    ASSERT_GT(ownIndex, 0) << "indented two spaces per level";
    EXPECT_EQ(create.parentList()->itemData(ownIndex, Qt::ToolTipRole).toString(), QStringLiteral("Top-Middle-Own"));
    EXPECT_EQ(create.parentList()->itemText(0), QStringLiteral("(none \u2014 top level)"));

    NewObjectTypeDialog edit(&doc, &scene, middle, nullptr);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Edit Object Type"));
    EXPECT_EQ(edit.selectedParent(), top);
    // Neither the edited type nor anything below it is offered as a parent, since choosing one
    // would make the type its own ancestor.
    EXPECT_EQ(edit.parentList()->findText(QStringLiteral("  Middle")), -1);
    EXPECT_EQ(edit.parentList()->findText(QStringLiteral("    Own")), -1) << "its subtree is left out";

    // One dialog serves both refusals and the final success, so it also has to remain usable after
    // each warning.
    NewObjectTypeDialog editOwn(&doc, &scene, own, nullptr);
    struct Case
    {
        const char *typed;
        const char *parentText;
        const char *title;
    } const cases[] = {
        {"Own-Two", "  Middle", "Invalid Name"},
        {"Own", "Other", "Name Already In Use"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // While editing, a dash is refused instead of being read as a path. "Own" fails for
        // another reason: "Other" already has a child of that name.
        editOwn.nameField()->setText(QString::fromUtf8(c.typed));
        editOwn.parentList()->setCurrentIndex(editOwn.parentList()->findText(QString::fromUtf8(c.parentText)));
        const int at = steps();
        // Without a warning the title would be empty, so this comparison also proves that one was
        // raised.
        EXPECT_EQ(acceptAnswering([&] { editOwn.onAccepted(); }).title, QString::fromUtf8(c.title));
        EXPECT_EQ(steps(), at);
        // The parent chosen in the list must not reach the type when the dialog refuses.
        EXPECT_EQ(own->parentType(), middle);
    }
    // The parent list still stands on "Other" from the last row. "OWN" differs in letter case from
    // the "Own" there, so it is accepted, and this one call both renames and moves the type.
    editOwn.nameField()->setText(QStringLiteral("OWN"));
    const int at = steps();
    editOwn.onAccepted();
    ASSERT_EQ(steps(), at + 1);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Edit Object Type"));
    EXPECT_EQ(own->parentType(), other);
    EXPECT_EQ(own->name(), QStringLiteral("OWN"));
    // A single undo must restore the old parent and the old name together.
    doc.undo();
    EXPECT_EQ(own->parentType(), middle);
    EXPECT_EQ(own->name(), QStringLiteral("Own"));
}

// A plain TEST without the fixture, because this dialog touches neither a document nor a scene.
TEST(NewFolderDialogTest, NamesAreTrimmedAndRefusedWhenBlankSlashedOrTakenInAnyCase)
{
    struct Case
    {
        const char *typed;
        const char *title; // empty: accepted
        const char *text;
        const char *result;
    } const cases[] = {
        {"", "Name Required", "Please enter a name for the folder.", ""},
        {"   ", "Name Required", "Please enter a name for the folder.", ""},
        {"a/b", "Invalid Name", "A folder name cannot contain '/'.", ""},
        {"/a", "Invalid Name", "A folder name cannot contain '/'.", ""},
        {"a/", "Invalid Name", "A folder name cannot contain '/'.", ""},
        {"props", "Name Already In Use", "A folder named \"props\" already exists here.", ""},
        {" PROPS ", "Name Already In Use", "A folder named \"PROPS\" already exists here.", ""},
        {"  Gobos  ", "", "", "Gobos"},
        {"a\\b", "", "", "a\\b"},
    };
    // Unlike the other dialogs, this one ignores letter case: "props" clashes with "Props", and
    // the warning quotes the spelling as typed, trimmed. A slash is refused at the start, in the
    // middle or at the end, while a backslash is allowed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new dialog for each row keeps the results apart; the second argument lists the names
        // already present in that folder.
        NewFolderDialog dialog(QStringLiteral("Lights/Spots"), {QStringLiteral("Props"), QStringLiteral("Cables")});
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create Folder"));
        EXPECT_EQ(dialog.locationLabel()->text(), QStringLiteral("Create in: Lights/Spots"));
        EXPECT_EQ(dialog.nameField()->placeholderText(), QStringLiteral("Folder name"));
        dialog.nameField()->setText(QString::fromUtf8(c.typed));
        const Refusal refusal = acceptAnswering([&] { dialog.onAccepted(); });
        EXPECT_EQ(refusal.title, QString::fromUtf8(c.title));
        EXPECT_EQ(refusal.text, QString::fromUtf8(c.text));
        // The name is available after acceptance only; a refused dialog reports an empty one, even
        // though its field still holds text.
        EXPECT_EQ(dialog.folderName(), QString::fromUtf8(c.result));
        EXPECT_EQ(dialog.result(), *c.title ? 0 : int(QDialog::Accepted));
    }
    NewFolderDialog root(QString(), {});
    EXPECT_EQ(root.locationLabel()->text(), QStringLiteral("Create in: Library root"));
    EXPECT_EQ(root.locationLabel()->objectName(), QStringLiteral("vro-small-label"));
    root.nameField()->setText(QStringLiteral("Anything"));
    root.onAccepted();
    EXPECT_EQ(root.folderName(), QStringLiteral("Anything"));
}

} // namespace

namespace {

// What a create or edit dialog shows as it opens.
struct Opening
{
    QString title;
    // Row labels from top to bottom; the order is part of what is compared.
    QStringList rows;
    QString name;
};

// Reads title and rows from the layout, then shows the dialog for a moment to check focus and
// selection. It takes any QDialog plus its name field, so it serves the folder dialog too.
Opening openAndRead(QDialog &dialog, QLineEdit *name)
{
    Opening seen;
    seen.title = dialog.windowTitle();
    auto *form = dialog.findChild<QFormLayout *>();
    EXPECT_NE(form, nullptr);
    // A function that returns a value cannot use ASSERT, so a missing form is reported by the
    // EXPECT above and then stepped around here.
    if (form) {
        EXPECT_EQ(form->contentsMargins(), QMargins(12, 12, 12, 4));
        EXPECT_EQ(form->spacing(), 8);
        for (int row = 0; row < form->rowCount(); ++row)
            if (auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
                seen.rows << label->text();
    }
    EXPECT_TRUE(dialog.isModal());
    // show() returns at once, where exec() would block until somebody closed the dialog.
    dialog.show();
    // Typing replaces what the field proposes.
    EXPECT_EQ(dialog.focusWidget(), name);
    // Equal only when the whole proposed text is selected, so that the first key typed replaces
    // it.
    EXPECT_EQ(name->selectedText(), name->text());
    seen.name = name->text();
    dialog.hide();
    return seen;
}

} // namespace

TEST_F(OrganisationDialogsTest, EveryDialogOpensWithItsTitleItsRowsAndTheProposedNameSelected)
{
    DesignLayer *stage = add<DesignLayer>(QStringLiteral("Stage"));
    Department *lighting = add<Department>(QStringLiteral("Lighting"));
    ObjectType *spots = add<ObjectType>(QStringLiteral("Spots"));
    const QStringList layerRows{QStringLiteral("Name:"), QStringLiteral("Description:"), QStringLiteral("Visibility:"),
                                QStringLiteral("Locked:"), QStringLiteral("Design Layer Scale:")};
    const QStringList departmentRows{QStringLiteral("Name:"), QStringLiteral("Description:"),
                                     QStringLiteral("Visibility:")};
    const QStringList typeRows{QStringLiteral("Name:"),        QStringLiteral("Parent:"),
                               QStringLiteral("Description:"), QStringLiteral("Visibility:"),
                               QStringLiteral("StrokeColour:"), QStringLiteral("FillColour:")};
    struct Case
    {
        const char *what;
        // A factory instead of a finished dialog, so each one is built when its row runs and is
        // destroyed at the end of that row. The lambdas capture by reference, which holds because
        // the table does not outlive this test.
        std::function<std::unique_ptr<OrganisationItemDialog>()> make;
        const char *title;
        QStringList rows;
        const char *name;
    } const cases[] = {
        {"new layer", [&] { return std::make_unique<NewDesignLayerDialog>(&doc, nullptr); }, "New Design Layer",
         layerRows, "New Design Layer"},
        {"edit layer", [&] { return std::make_unique<NewDesignLayerDialog>(&doc, stage); }, "Edit Design Layer",
         layerRows, "Stage"},
        {"new department", [&] { return std::make_unique<NewDepartmentDialog>(&doc, nullptr); }, "New Department",
         departmentRows, "New Department"},
        {"edit department", [&] { return std::make_unique<NewDepartmentDialog>(&doc, lighting); }, "Edit Department",
         departmentRows, "Lighting"},
        {"new type", [&] { return std::make_unique<NewObjectTypeDialog>(&doc, &scene, nullptr, nullptr); },
         "New Object Type", typeRows, "New Object Type"},
        {"edit type", [&] { return std::make_unique<NewObjectTypeDialog>(&doc, &scene, spots, nullptr); },
         "Edit Object Type", typeRows, "Spots"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<OrganisationItemDialog> dialog = c.make();
        // Nothing is accepted in this loop, so the document stays as seeded: no undo is needed and
        // every new dialog still finds its bare default name free.
        const Opening seen = openAndRead(*dialog, dialog->nameField());
        EXPECT_EQ(seen.title, QString::fromUtf8(c.title));
        EXPECT_EQ(seen.rows, c.rows);
        EXPECT_EQ(seen.name, QString::fromUtf8(c.name));
        EXPECT_TRUE(dialog->descriptionField()->placeholderText().isEmpty());
    }
    NewFolderDialog folder(QString(), {});
    // The name is filled in before opening so that the selection check has some text to compare.
    folder.nameField()->setText(QStringLiteral("Gobos"));
    const Opening seen = openAndRead(folder, folder.nameField());
    EXPECT_EQ(seen.title, QStringLiteral("Create Folder"));
    EXPECT_EQ(seen.rows, QStringList{QStringLiteral("Name:")});
}
