/*
 * Exercises the dialog that sets a viewport's sheet, scale and per-layer, per-type and
 * per-department visibility, driving real widgets in place of mocks. The fixture builds one small
 * document and registers its objects in a scene; each test then makes dialogs from that scene, or
 * from none, and reads the result back through the JSON getters, the row buttons or child widgets.
 * Visibility travels as JSON text from ids to numbers, in which an entry at 1 is left out, so
 * empty text means no overrides. Later tests cover the scale field, the layout of long names and
 * the note on title block fit.
 */
#include "paperwork/ui/CreateViewportDialog.h"
#include "paperwork/ui/ViewportFitNote.h"

#include "ops/SheetOps.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockStarter.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/Scene.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace VRO;

namespace {

// Members are destroyed in reverse order, so the scene goes before the document whose objects it
// was given. The raw pointers are lookups into that document and are not deleted here.
class CreateViewportDialogTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, ahead of the first SetUp that makes objects in
    // a document.
    static void SetUpTestSuite() { registerDocumentTypes(); }

    void SetUp() override
    {
        doc.openTransaction(QStringLiteral("Setup"));
        layer = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Rig")));
        otherLayer = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Set")));
        // The three types form a chain, each made under the one before, which gives the
        // indentation test depths 0, 1 and 2.
        top = qobject_cast<ObjectType *>(doc.addObjectType(QStringLiteral("Lighting")));
        middle = qobject_cast<ObjectType *>(doc.addObjectTypePath(QStringLiteral("Spots"), top));
        deep = qobject_cast<ObjectType *>(doc.addObjectTypePath(QStringLiteral("Profiles"), middle));
        department = qobject_cast<Department *>(doc.addDepartment(QStringLiteral("Sound")));
        viewport = doc.addObject<Viewport>();
        doc.commitTransaction();
        // Adding an object to the document does not list it in the scene here; the dialog is
        // handed the scene, so each object is registered there as well.
        scene.addDesignLayer(layer);
        scene.addDesignLayer(otherLayer);
        for (ObjectType *type : {top, middle, deep})
            scene.registerObjectType(type);
        scene.registerDepartment(department);
    }

    // Reads a dynamic property. One that was never set gives an invalid variant and so false,
    // which means that a renamed property shows up in the checks that expect true.
    static bool selected(QPushButton *button) { return button->property("vroSelected").toBool(); }

    Document doc;
    Scene scene;
    DesignLayer *layer = nullptr;
    DesignLayer *otherLayer = nullptr;
    ObjectType *top = nullptr;
    ObjectType *middle = nullptr;
    ObjectType *deep = nullptr;
    Department *department = nullptr;
    Viewport *viewport = nullptr;
};

// The id in the text form that the visibility JSON uses for its keys.
QString key(const DocumentObject *object)
{
    return object->id().toString();
}

} // namespace

TEST_F(CreateViewportDialogTest, JsonFormWritesOnlyRealOverrides)
{
    // The two ids must differ: if they were equal, the 1.0 given for b would collide with the
    // value under test.
    const UniqueId a;
    const UniqueId b;
    struct Case
    {
        double value;
        bool written;
    };
    // Values a hair from 1 count as 1: 0.9995 and 1.0005 are 0.0005 off and dropped, while 0.998
    // is 0.002 off and written. 0.505 guards against snapping to the 0.5 next to it.
    const Case cases[] = {{1.0, false}, {0.9995, false}, {1.0005, false}, {0.998, true},
                          {0.505, true}, {0.5, true},    {0.0, true},     {0.3, true}};
    for (const Case &c : cases) {
        const QString json = CreateViewportDialog::visMapToJson({{a, c.value}, {b, 1.0}});
        // With b at 1.0 as well nothing is left to write, and the form is then empty text, not an
        // empty JSON object.
        if (!c.written) {
            EXPECT_TRUE(json.isEmpty()) << c.value;
            continue;
        }
        EXPECT_FALSE(json.contains(QLatin1Char(' ')));
        const QHash<QString, double> read = CreateViewportDialog::visibilityMapFromJson(json);
        EXPECT_EQ(read.size(), 1) << c.value;
        // The -1 is returned for a missing key and matches no case, so a lost entry cannot pass as
        // 0.
        EXPECT_DOUBLE_EQ(read.value(a.toString(), -1), c.value);
    }
    EXPECT_EQ(CreateViewportDialog::visMapToJson({{a, 0.0}}), QStringLiteral("{\"%1\":0}").arg(a.toString()));
}

TEST_F(CreateViewportDialogTest, ReaderTakesAnyTextAndKeepsOnlyNumbers)
{
    struct Case
    {
        const char *text;
        QHash<QString, double> expected;
    };
    // Broken text and a top-level array give an empty map. Inside an object, values that are not
    // JSON numbers are dropped one by one, even the text "0.5", and the rest survive. Numbers are
    // not clamped: 7 and -2.5 come through as they are.
    const Case cases[] = {
        {"", {}},
        {"not json", {}},
        {"[0.5]", {}},
        {"{\"a\":", {}},
        {"{\"a\":0.5,\"b\":\"0.5\",\"c\":true,\"d\":null,\"e\":[1],\"f\":{}}", {{"a", 0.5}}},
        {"{\"x\":7,\"y\":-2.5}", {{"x", 7.0}, {"y", -2.5}}},
        {"{\"{braces}\":0}", {{"{braces}", 0.0}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CreateViewportDialog::visibilityMapFromJson(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(CreateViewportDialogTest, SeededFromTheViewportAndEditedByTheButtons)
{
    // One value between the button steps, and one id that matches no layer of the scene.
    QJsonObject layers{{key(layer), 0.505}, {QStringLiteral("gone-layer"), 0.0}};
    viewport->setDesignLayerVisibility(QString::fromUtf8(QJsonDocument(layers).toJson(QJsonDocument::Compact)));
    // The second value is the text "0", not a number, so the reader skips it and the type falls
    // back to 1.
    viewport->setObjectTypeVisibility(QStringLiteral("{\"%1\":0.3,\"%2\":\"0\"}").arg(key(middle), key(deep)));
    viewport->setDepartmentVisibility(QStringLiteral("[1,2]"));
    CreateViewportDialog dialog(&scene, viewport);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Viewport Setup"));

    // 0.505 shows grey; 0.3 shows nothing selected; a text value counts as 1.
    const QList<QPushButton *> rig = dialog.rowButtons(layer->id());
    ASSERT_EQ(rig.size(), 3);
    // The buttons stand for 1, 0.5 and 0 in that order, so 0.505 lights the middle one.
    EXPECT_EQ((QList<bool>{selected(rig[0]), selected(rig[1]), selected(rig[2])}), (QList<bool>{false, true, false}));
    const QList<QPushButton *> spots = dialog.rowButtons(middle->id());
    EXPECT_EQ((QList<bool>{selected(spots[0]), selected(spots[1]), selected(spots[2])}), (QList<bool>{false, false, false}));
    const QList<QPushButton *> profiles = dialog.rowButtons(deep->id());
    EXPECT_TRUE(selected(profiles[0]));

    // Stale ids are dropped; untouched odd values are written back unchanged.
    EXPECT_EQ(CreateViewportDialog::visibilityMapFromJson(dialog.designLayerVisibilityJson()),
              (QHash<QString, double>{{key(layer), 0.505}}));
    // The deepest type is absent because its unreadable value became 1, which is not written.
    EXPECT_EQ(CreateViewportDialog::visibilityMapFromJson(dialog.objectTypeVisibilityJson()),
              (QHash<QString, double>{{key(middle), 0.3}}));
    EXPECT_TRUE(dialog.departmentVisibilityJson().isEmpty());

    // Three kinds of click: replacing an odd value (0.505 becomes 0), setting a row that had no
    // entry (0.5), and choosing 1 where 1 already stood, which must leave the department text
    // empty.
    rig[2]->click();
    dialog.rowButtons(otherLayer->id())[1]->click();
    dialog.rowButtons(department->id())[0]->click();
    EXPECT_TRUE(selected(rig[2]));
    EXPECT_FALSE(selected(rig[1]));
    EXPECT_EQ(CreateViewportDialog::visibilityMapFromJson(dialog.designLayerVisibilityJson()),
              (QHash<QString, double>{{key(layer), 0.0}, {key(otherLayer), 0.5}}));
    EXPECT_TRUE(dialog.departmentVisibilityJson().isEmpty());
}

TEST_F(CreateViewportDialogTest, TypesAreIndentedByDepthAndNoSceneListsNothing)
{
    CreateViewportDialog dialog(&scene, nullptr);
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Lighting")));
    EXPECT_TRUE(labels.contains(QStringLiteral("  Spots")));
    EXPECT_TRUE(labels.contains(QStringLiteral("    Profiles")));
    EXPECT_TRUE(dialog.designLayerVisibilityJson().isEmpty());

    // Rows come from the scene, so without one there are none to write out, even though a viewport
    // is given.
    CreateViewportDialog empty(nullptr, viewport);
    EXPECT_TRUE(empty.rowButtons(layer->id()).isEmpty());
    EXPECT_TRUE(empty.designLayerVisibilityJson().isEmpty());
    EXPECT_TRUE(empty.objectTypeVisibilityJson().isEmpty());
    EXPECT_TRUE(empty.departmentVisibilityJson().isEmpty());
}

TEST_F(CreateViewportDialogTest, NewViewportStartsFromDocumentVisibility)
{
    doc.openTransaction(QStringLiteral("Visibility"));
    layer->setVisibility(0.0);
    middle->setVisibility(0.3);
    department->setVisibility(0.5);
    PaperProperties *first = doc.addObject<PaperProperties>();
    PaperProperties *second = doc.addObject<PaperProperties>();
    first->setLabel(QStringLiteral("Plot"));
    // An empty label must reach the combo box as it is, with no substitute name, and the sheet
    // must still be selectable.
    second->setLabel(QString());
    doc.commitTransaction();
    CreateViewportDialog dialog(&scene, {first, second}, second, 50.0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create Viewport"));
    EXPECT_EQ(dialog.selectedSheet(), second);

    const QList<QPushButton *> rig = dialog.rowButtons(layer->id());
    ASSERT_EQ(rig.size(), 3);
    EXPECT_TRUE(selected(rig[2]));
    // The other layer was left at its default and so has no entry.
    EXPECT_EQ(CreateViewportDialog::visibilityMapFromJson(dialog.designLayerVisibilityJson()),
              (QHash<QString, double>{{key(layer), 0.0}}));
    // A type's own value, not the one it inherits.
    EXPECT_EQ(CreateViewportDialog::visibilityMapFromJson(dialog.objectTypeVisibilityJson()),
              (QHash<QString, double>{{key(middle), 0.3}}));
    EXPECT_EQ(CreateViewportDialog::visibilityMapFromJson(dialog.departmentVisibilityJson()),
              (QHash<QString, double>{{key(department), 0.5}}));

    // Found by type alone, so a second check box in the dialog could make this pick the wrong one.
    auto *crop = dialog.findChild<QCheckBox *>();
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->text(), QStringLiteral("Delete crop shape"));
    EXPECT_EQ(crop->toolTip(), QStringLiteral("Remove the object(s) used to define this viewport's crop when it is created."));
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Sheet:")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Scale:")));
    auto *sheets = dialog.findChild<QComboBox *>();
    ASSERT_TRUE(sheets);
    EXPECT_EQ(sheets->itemText(0), QStringLiteral("Plot"));
    EXPECT_EQ(sheets->itemText(1), QString());
}

TEST_F(CreateViewportDialogTest, InitialScaleIsRoundedAndClamped)
{
    struct Case
    {
        double initial;
        double shown;
    };
    // Halves round up: 12.5 gives 13 and 2.5 gives 3, where rounding to even would give 2. 0.4 is
    // lifted to the minimum of 1, but zero, negative and NaN input falls back to 50 instead of
    // being clamped.
    const Case cases[] = {{12.5, 13.0},      {2.5, 3.0},       {0.4, 1.0},
                          {2000000.0, 1000000.0}, {0.0, 50.0}, {-4.0, 50.0},
                          {std::nan(""), 50.0},   {100.0, 100.0}};
    for (const Case &c : cases) {
        CreateViewportDialog dialog(&scene, {}, nullptr, c.initial);
        EXPECT_DOUBLE_EQ(dialog.scaleDenominator(), c.shown) << c.initial;
        // With no sheets to offer the selection is null, which callers have to expect.
        EXPECT_EQ(dialog.selectedSheet(), nullptr);
        auto *box = dialog.findChild<QDoubleSpinBox *>();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->prefix(), QStringLiteral("1 : "));
    }
}

// The scale is typed as a scale is written, over the selected number or an
// emptied field, and the dialog gives that scale.
TEST_F(CreateViewportDialogTest, TypedScaleIsTheScaleTyped)
{
    struct Row
    {
        const char *name;
        bool selectAll;
        const char *keys;
        double scale;
    };
    // The typed "1:75" is not spelled like the field's own "1 : " prefix, so the field has to
    // accept the scale without the spaces, and also a bare number.
    const Row rows[] = {
        {"over the selected number", true, "1:75", 75},
        {"into an emptied field", false, "1:75", 75},
        {"the number alone", true, "200", 200},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CreateViewportDialog dialog(&scene, {}, nullptr, 50.0);
        auto *scale = dialog.findChild<QDoubleSpinBox *>();
        ASSERT_NE(scale, nullptr);
        if (row.selectAll) {
            QTest::keyClick(scale, Qt::Key_A, Qt::ControlModifier);
        } else {
            // Deletes backwards from the end, so that typing starts without a selection to
            // replace.
            QTest::keyClick(scale, Qt::Key_End);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(scale, Qt::Key_Backspace);
        }
        QTest::keyClicks(scale, QString::fromLatin1(row.keys));
        // No Enter or loss of focus follows the keys, so the text is turned into a value here
        // before it is read.
        scale->interpretText();
        EXPECT_EQ(dialog.scaleDenominator(), row.scale) << scale->text().toStdString();
    }
}

// A row's three buttons stay whole in its column whatever the name's length;
// a long name gives way, shortened, and keeps its whole text in the tooltip.
TEST_F(CreateViewportDialogTest, LongNamesNeverPushTheButtonsOutOfTheirColumn)
{
    const QString longName = QStringLiteral("Lighting Device - Generic Example Fixture With A Long Name");
    doc.openTransaction(QStringLiteral("Long"));
    auto *wide = qobject_cast<ObjectType *>(doc.addObjectType(longName));
    auto *wideLayer = qobject_cast<DesignLayer *>(doc.addDesignLayer(longName));
    doc.commitTransaction();
    scene.registerObjectType(wide);
    scene.addDesignLayer(wideLayer);
    CreateViewportDialog dialog(&scene, viewport);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Climbs from the button to its row and on to the widget whose rectangle bounds the visible
    // column. The count of three parents mirrors the dialog's nesting and must change with it.
    const auto columnOf = [](QPushButton *button) { return button->parentWidget()->parentWidget()->parentWidget(); };
    // The display server may size the shown dialog once more: wait for the rows to settle in it.
    const QList<QPushButton *> wideButtons = dialog.rowButtons(wide->id());
    ASSERT_EQ(wideButtons.size(), 3);
    // The outcome is not checked here; if the layout never settles, the expectations below fail
    // and say where.
    test::waitUntil([&] {
        QWidget *column = columnOf(wideButtons.last());
        const auto *name = wideButtons.last()->parentWidget()->findChild<QLabel *>();
        return name && name->text().endsWith(QChar(0x2026))
            && column->rect().contains(QRect(wideButtons.last()->mapTo(column, QPoint(0, 0)), wideButtons.last()->size()));
    }, 5000);
    // One long and one short name from each of the two lists, since a long row must not disturb
    // its neighbours either. The casts give the braced list a single element type.
    for (const DocumentObject *item : {static_cast<DocumentObject *>(wide), static_cast<DocumentObject *>(top),
                                       static_cast<DocumentObject *>(wideLayer), static_cast<DocumentObject *>(layer)}) {
        const QList<QPushButton *> buttons = dialog.rowButtons(item->id());
        ASSERT_EQ(buttons.size(), 3);
        for (QPushButton *button : buttons) {
            QWidget *viewportWidget = columnOf(button);
            // Mapped into the column's coordinates, because a button's own position is relative to
            // its parent.
            const QRect inViewport(button->mapTo(viewportWidget, QPoint(0, 0)), button->size());
            EXPECT_TRUE(viewportWidget->rect().contains(inViewport))
                << "button at " << inViewport.x() << " of a " << viewportWidget->width() << " px column";
        }
    }
    // Without this flag the loop would pass silently if no label carried the full name.
    bool tipped = false;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->toolTip() == longName) {
            tipped = true;
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        }
    EXPECT_TRUE(tipped);
}

// A crop that would reach under the sheet's title block at the proposed scale
// is said to, with the scale that fits; the note follows the scale and the
// sheet and goes once the viewport fits.
TEST_F(CreateViewportDialogTest, AScaleThatDoesNotFitBesideTheTitleBlockIsSaid)
{
    doc.openTransaction(QStringLiteral("Sheets"));
    PaperProperties *plot = Ops::addSheet(&doc, QStringLiteral("Plot"));
    PaperProperties *bare = Ops::addSheet(&doc, QStringLiteral("Bare"));
    Ops::applySheetTitleBlock(&doc, plot, TitleBlockStarter::build(&doc), QString());
    doc.commitTransaction();
    const QRectF block = sheetTitleBlock(&doc, plot)->worldBounds();
    ASSERT_GT(block.top(), 1600.0) << "1:75 of the crop below fits above the standard block";
    ASSERT_LT(block.top(), 2400.0) << "1:50 of it does not";
    // Lengths are in tenths of a millimetre: 120000 / 50 = 2400 on paper, and 120000 / 75 = 1600.
    // The two assertions above keep the block's top edge between these, which the steps below rely
    // on.
    const QSizeF crop(50000, 120000); // 5 x 12 m: 100 x 240 mm at 1:50

    CreateViewportDialog dialog(&scene, {plot, bare}, plot, 50.0);
    EXPECT_TRUE(dialog.fitNoteText().isEmpty()) << "nothing is said before anyone asks";
    // Captures the document and the crop by reference; both outlive the dialog.
    dialog.setFitNote([&](PaperProperties *sheet, double scale) { return viewportFitNote(&doc, sheet, crop, scale); });
    auto *scale = dialog.findChild<QDoubleSpinBox *>();
    auto *sheets = dialog.findChild<QComboBox *>();
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(sheets, nullptr);
    struct Step
    {
        const char *what;
        int sheet;
        double scale;
        const char *says; // empty: nothing
    };
    // The steps share one dialog, so order matters. The first sets the sheet and scale already
    // shown, which emits no change signal, so the note has to be there from setFitNote on. Later
    // steps change the scale alone or the sheet alone, and each must refresh it. At 1:10 the crop
    // would be 12000 high, yet the suggested scale stays 1:75.
    const Step steps[] = {
        {"the proposed 1:50 under the block", 0, 50, "At 1 : 50 the viewport is 100 × 240 mm"},
        {"the scale that fits", 0, 75, ""},
        {"back to 1:50", 0, 50, "1 : 75 fits."},
        {"a sheet without a block", 1, 50, ""},
        {"the block's sheet again", 0, 50, "does not fit beside the title block"},
        {"far too close for the paper", 0, 10, "1 : 75 fits."},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        sheets->setCurrentIndex(step.sheet);
        scale->setValue(step.scale);
        const QString note = dialog.fitNoteText();
        // Empty needs its own branch: every string contains the empty one, so the check below
        // would accept a note that should be gone.
        if (*step.says == 0)
            EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        else
            EXPECT_TRUE(note.contains(QString::fromUtf8(step.says))) << note.toStdString();
    }
}
