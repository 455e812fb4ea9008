// The dialogs and the panel of the Tools menu's editing commands, and the
// rescale they drive.
#include "tools/AlignDistributePanel.h"
#include "tools/DuplicateArrayDialog.h"
#include "tools/RescaleDialog.h"
#include "tools/RescaleTool.h"
#include "tools/TransformDialog.h"

#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/TextObject.h"
#include "widgets/editors/Vec3Editor.h"
#include "widgets/help/ToolButton.h"

#include "support/WaitUntil.h"

#include "ToolTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>

#include <cmath>
#include <limits>

using namespace VRO;
using VRO::testing::ToolTestBase;

namespace {

// Sets the display unit for one test and puts the old one back.
struct UnitScope
{
    // The member initialiser reads the current unit before the body replaces it, so old holds the
    // caller's unit. Swapping the two steps would save the new unit and restore nothing.
    explicit UnitScope(SceneUnits::Unit unit)
        : old(SceneUnits::instance()->unit())
    {
        SceneUnits::instance()->setUnit(unit);
    }
    // Runs also when a failed ASSERT leaves the test early, so the shared SceneUnits instance does
    // not carry a test's unit into the next one.
    ~UnitScope() { SceneUnits::instance()->setUnit(old); }
    SceneUnits::Unit old;
};

// Adds nothing of its own. The name groups these tests, and the base supplies the document they
// work on.
class EditDialogs : public ToolTestBase
{
};

} // namespace

// The rows go through the operations as 2, 1, 0, so each row selects another index than the one
// before it. A combo box reports a change only when its index really changes, and the reset
// checked here hangs on that change.
TEST_F(EditDialogs, TransformDialogFieldsFollowTheOperation)
{
    UnitScope unit(SceneUnits::Centimetres);
    TransformDialog dialog(2);
    struct Case
    {
        int operation;
        TransformTool::NumericTransformKind kind;
        int decimals;
        QString suffix;
        double reset;
        QString title;
    };
    const Case cases[] = {
        {2, TransformTool::NumericTransformKind::Scale, 3, QString(), 1.0, "Transform \u2014 Scale"},
        {1, TransformTool::NumericTransformKind::Rotate, 2, " \u00B0", 0.0, "Transform \u2014 Rotate"},
        {0, TransformTool::NumericTransformKind::Translate, 2, " cm", 0.0, "Transform \u2014 Translate"},
    };
    for (const Case &c : cases) {
        // 7 is neither of the reset values 0 and 1, so a field that shows its reset value
        // afterwards must have been written by the switch of operation.
        dialog.valueEditor()->setValue(7, 7, 7);
        dialog.operationBox()->setCurrentIndex(c.operation);
        EXPECT_EQ(dialog.kind(), c.kind);
        for (int axis = 0; axis < 3; ++axis) {
            QDoubleSpinBox *field = dialog.valueEditor()->field(axis);
            EXPECT_EQ(field->decimals(), c.decimals) << c.operation;
            EXPECT_EQ(field->suffix(), c.suffix) << c.operation;
            EXPECT_DOUBLE_EQ(field->value(), c.reset) << c.operation;
        }
        EXPECT_EQ(dialog.windowTitle(), c.title);
    }
    // 1.5 cm is 150 scene units; rotations and factors pass unchanged.
    dialog.valueEditor()->setValue(1.5, 0, -2);
    // The loop ended on Translate, so the fields hold centimetres here: 1.5 * 100 = 150 and -2 *
    // 100 = -200.
    EXPECT_EQ(dialog.values(), glm::dvec3(150, 0, -200));
    // The operation is switched before the values are typed, because the switch resets the fields
    // and would wipe them.
    dialog.operationBox()->setCurrentIndex(1);
    dialog.valueEditor()->setValue(0, 0, 90);
    EXPECT_EQ(dialog.values(), glm::dvec3(0, 0, 90));
    EXPECT_EQ(dialog.applyMode(), TransformTool::ApplyMode::World);
    // Index 0 of the space box is World, which is what a new dialog starts with; index 1 is Local.
    dialog.spaceBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog.applyMode(), TransformTool::ApplyMode::Local);
}

TEST_F(EditDialogs, TransformNoteIsSingularOnlyForOne)
{
    const std::pair<int, const char *> cases[] = {{0, "Apply to 0 selected objects."},
                                                  {1, "Apply to 1 selected object."},
                                                  {2, "Apply to 2 selected objects."}};
    for (const auto &[count, text] : cases) {
        // The count goes in through the constructor, so each row needs a dialog of its own. Zero
        // takes the plural like two does.
        TransformDialog dialog(count);
        EXPECT_EQ(dialog.noteLabel()->text(), QString::fromUtf8(text));
    }
}

TEST_F(EditDialogs, TransformDialogRowsButtonsAndSpaceHelp)
{
    UnitScope unit(SceneUnits::FeetInches);
    TransformDialog dialog(3);
    EXPECT_TRUE(dialog.isModal());
    // The suffix is a space followed by the unit's symbol, as in " cm" above. With an empty symbol
    // just the space is left.
    EXPECT_EQ(dialog.valueEditor()->field(0)->suffix(), QStringLiteral(" ")) << "feet-and-inches has no suffix";
    EXPECT_EQ(dialog.valueEditor()->field(0)->decimals(), 2);
    // Collects the texts of the labels that share an object name, in the order findChildren meets
    // them. The comparisons below are therefore sensitive to the order of the rows as well as to
    // their wording.
    const auto named = [&](const char *name) {
        QStringList texts;
        for (QLabel *label : dialog.findChildren<QLabel *>(QString::fromLatin1(name)))
            texts << label->text();
        return texts;
    };
    EXPECT_EQ(named("vro-section-header"), QStringList{"Transform"});
    EXPECT_EQ(named("vro-form-label"), (QStringList{"Operation", "Apply", "Values"}));
    EXPECT_EQ(named("vro-small-label"), QStringList{"Apply to 3 selected objects."});
    EXPECT_TRUE(dialog.noteLabel()->wordWrap());
    // The mnemonic ampersands are removed and the texts sorted, so neither a platform's shortcut
    // letters nor its button order can change the result.
    QStringList buttons;
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        buttons << button->text().remove(QLatin1Char('&'));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Apply", "Cancel"}));
    EXPECT_EQ(dialog.spaceBox()->toolTip(),
              QStringLiteral("World: transform the selection as one group about a shared pivot.\nLocal: transform "
                             "each object about its own origin."));

    ToolButton *help = dialog.spaceHelpButton();
    ASSERT_NE(help, nullptr);
    // The side is derived from the running style and not written as a number, so the test holds on
    // every platform: a small icon of 16 pixels gives a button of 20.
    const int side = help->style()->pixelMetric(QStyle::PM_SmallIconSize) + 4;
    EXPECT_FALSE(help->isCheckable());
    EXPECT_EQ(help->text(), QStringLiteral("?"));
    EXPECT_EQ(help->toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_EQ(help->minimumSize(), QSize(side, side));
    EXPECT_EQ(help->maximumSize(), QSize(side, side));
    EXPECT_EQ(help->iconSize(), QSize(side, side));
    EXPECT_EQ(help->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(help->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(help->demoKey(), QStringLiteral("help:transform-space"));
    EXPECT_EQ(help->demoName(), QStringLiteral("Local vs World"));
    EXPECT_EQ(help->demoDescription(),
              QStringLiteral("Local transforms each object about its own origin; World transforms the whole selection "
                             "as one group about a shared pivot."));
    EXPECT_EQ(help->demoOpenDelayMs(), 350);

    // Shown, the dialog hands the keyboard to the values.
    dialog.show();
    // focusWidget() names the child that has, or would get, the focus in this dialog, so the
    // window need not be active. The focus may sit on a spin box inside the editor, hence the
    // ancestor check, and it may arrive after show() returns, hence the wait.
    ASSERT_TRUE(VRO::test::waitUntil([&] {
        QWidget *focus = dialog.focusWidget();
        return focus && (focus == dialog.valueEditor() || dialog.valueEditor()->isAncestorOf(focus));
    }));
}

// Each row fills either the two distances or the factor, then checks the three things that must
// agree: the stored factor, the label and the OK button.
TEST_F(EditDialogs, RescaleFactorFromDistancesOrTypedFactor)
{
    UnitScope unit(SceneUnits::Millimetres);
    struct Case
    {
        // Chooses which fields the row fills; the texts of the other way of input stay empty.
        bool byFactor;
        const char *oldText;
        const char *newText;
        const char *factorText;
        double factor; // 0: invalid
        const char *label;
    };
    // With distances the factor is new divided by old, so 900 / 1000 gives 0.9, and an old
    // distance of zero or less has no valid factor. The label rounds to six significant digits
    // while the factor keeps all of them, as the 0.3333333333 row shows. 1e400 is too large for a
    // double and counts as invalid, like inf and nan.
    const Case cases[] = {
        {false, "1000", "900", "", 0.9, "\u00D7 0.9"},
        {false, "1000 mm", "2000", "", 2.0, "\u00D7 2"},
        {false, "0", "900", "", 0.0, "\u2014"},
        {false, "-5", "900", "", 0.0, "\u2014"},
        {false, "abc", "900", "", 0.0, "\u2014"},
        {false, "1000", "", "", 0.0, "\u2014"},
        {true, "", "", "0.5", 0.5, "\u00D7 0.5"},
        {true, "", "", "0.3333333333", 0.3333333333, "\u00D7 0.333333"},
        {true, "", "", " 3 ", 3.0, "\u00D7 3"},
        {true, "", "", "0", 0.0, "\u2014"},
        {true, "", "", "-2", 0.0, "\u2014"},
        {true, "", "", "two", 0.0, "\u2014"},
        {true, "", "", "inf", 0.0, "\u2014"},
        {true, "", "", "nan", 0.0, "\u2014"},
        {true, "", "", "1e400", 0.0, "\u2014"},
    };
    for (const Case &c : cases) {
        // A new dialog per row keeps the mode and texts of one row out of the next. A measured
        // distance of 0.0 leaves the old distance for the row to fill.
        RescaleDialog dialog(0.0, true);
        if (c.byFactor) {
            dialog.factorEdit()->setText(QString::fromUtf8(c.factorText));
            // setText() does not emit textEdited, which Qt keeps for typing by the user. The
            // signal is sent by hand here so that the dialog switches to the factor mode as it
            // would under a user's hands.
            emit dialog.factorEdit()->textEdited(dialog.factorEdit()->text());
            EXPECT_TRUE(dialog.byFactorButton()->isChecked());
            EXPECT_FALSE(dialog.oldDistanceEdit()->isEnabled());
        } else {
            dialog.oldDistanceEdit()->setText(QString::fromUtf8(c.oldText));
            dialog.newDistanceEdit()->setText(QString::fromUtf8(c.newText));
        }
        EXPECT_NEAR(dialog.factor, c.factor, 1e-12) << c.oldText << c.factorText;
        EXPECT_EQ(dialog.factorLabel()->text(), QString::fromUtf8(c.label)) << c.oldText << c.factorText;
        // 0 stands for an invalid factor, so the button must be enabled exactly for the rows with
        // a factor above zero.
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.factor > 0.0) << c.oldText << c.factorText;
    }
}

TEST_F(EditDialogs, RescaleDialogStartState)
{
    UnitScope unit(SceneUnits::Metres);
    // With neither a measured distance nor a selection, the dialog has to fall back to the whole
    // document and cannot be accepted yet.
    RescaleDialog without(0.0, false);
    EXPECT_FALSE(without.selectionButton()->isEnabled());
    EXPECT_EQ(without.selectionButton()->toolTip(), QStringLiteral("Nothing is selected."));
    EXPECT_TRUE(without.wholeDocument());
    EXPECT_TRUE(without.scaleTextSizes());
    EXPECT_EQ(without.oldDistanceEdit()->placeholderText(), QStringLiteral("e.g. 1000 mm"));
    EXPECT_FALSE(without.okButton()->isEnabled());
    // Typed with and without the unit's suffix, both in metres.
    without.oldDistanceEdit()->setText(QStringLiteral("2 m"));
    without.newDistanceEdit()->setText(QStringLiteral("1"));
    // "2 m" and a bare "1" are read in the same unit, so the factor is 1 / 2.
    EXPECT_DOUBLE_EQ(without.factor, 0.5);

    // 20000 scene units are 2 metres. The measured distance is filled in as the old one and
    // repeated as the placeholder of the new one.
    RescaleDialog with(20000.0, true);
    EXPECT_TRUE(with.selectionButton()->isEnabled());
    EXPECT_FALSE(with.oldDistanceEdit()->text().isEmpty());
    EXPECT_EQ(with.newDistanceEdit()->placeholderText(), with.oldDistanceEdit()->text());
}

TEST_F(EditDialogs, RescaleRefusesFactorsThatChangeNothingOrBreak)
{
    RectangleObject *r = rect({100, 50, 0});
    RescaleTool tool;
    tool.setSelection({r});
    // A factor of 1 would leave every object as it is, and the others are no usable scale. For
    // each of them nullptr tells expectStep that no undo step may appear.
    for (const double factor : {1.0, 0.0, -2.0, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()}) {
        expectStep(nullptr, [&] { tool.applyRescale(factor, RescaleTool::Scope::Selection, true, &doc, {0, 0}); });
    }
    // The factor and the selection are valid here, so the missing document is the sole reason to
    // refuse.
    expectStep(nullptr, [&] { tool.applyRescale(2.0, RescaleTool::Scope::Selection, true, nullptr, {0, 0}); });
}

TEST_F(EditDialogs, RescaleMovesAndScalesAboutTheCentre)
{
    RectangleObject *r = rect({100, 50, 0});
    auto *text = doc.addObject<TextObject>();
    text->setLocation({100, 0, 0});
    // The ids are kept because undo and redo inside expectStep can recreate objects, after which a
    // pointer taken earlier may be stale.
    const UniqueId rectId = r->id();
    const UniqueId textId = text->id();
    struct Case
    {
        bool scaleText;
        glm::dvec3 textScale;
    };
    for (const Case &c : {Case{false, {1, 1, 1}}, Case{true, {2, 2, 2}}}) {
        RescaleTool tool;
        // The objects are looked up again in each round for the same reason, and the tool is built
        // anew around them.
        tool.setSelection({byId<SceneObject>(rectId), byId<SceneObject>(textId)});
        expectStep("Rescale Selection",
                   [&] { tool.applyRescale(2.0, RescaleTool::Scope::Selection, c.scaleText, &doc, {0, 0}); });
        // Positions are scaled about the centre (0, 0): 100 * 2 = 200 and 50 * 2 = 100. The text
        // moves in both rows; just its own scale depends on the option.
        EXPECT_EQ(byId<SceneObject>(rectId)->location(), glm::dvec3(200, 100, 0));
        EXPECT_EQ(byId<SceneObject>(rectId)->scale(), glm::dvec3(2, 2, 2));
        EXPECT_EQ(byId<SceneObject>(textId)->location(), glm::dvec3(200, 0, 0));
        EXPECT_EQ(byId<SceneObject>(textId)->scale(), c.textScale) << c.scaleText;
        // Takes the rescale back so that the second row starts from the same positions. Without it
        // the rectangle would end at 400 instead of 200.
        doc.undo();
    }
}

TEST_F(EditDialogs, RescaleDimensionKeepsTextSizesUnlessAsked)
{
    auto *dimension = doc.addObject<DimensionLinearObject>();
    dimension->setPoint1({-100, 0, 0});
    dimension->setPoint2({100, 0, 0});
    dimension->setLinePoint({0, 40, 0});
    // 0 is kept as a special value that scaling must not disturb, while the arrow size below has a
    // real value to scale.
    dimension->setFontSize(0.0);
    dimension->setArrowSize(30.0);
    for (const bool scaleText : {false, true}) {
        // rescaleDimension() is called directly here, without applyRescale() around it, so the
        // test opens the transaction that makes the change one undoable step.
        doc.openTransaction(QStringLiteral("Rescale"));
        RescaleTool::rescaleDimension(dimension, 0.5, 0, 0, scaleText);
        doc.commitTransaction();
        EXPECT_EQ(dimension->point1(), glm::dvec3(-50, 0, 0));
        EXPECT_EQ(dimension->point2(), glm::dvec3(50, 0, 0));
        EXPECT_EQ(dimension->linePoint(), glm::dvec3(0, 20, 0));
        EXPECT_DOUBLE_EQ(dimension->fontSize(), 0.0); // a size of 0 stays 0
        // With text scaling asked for, 30 * 0.5 = 15; otherwise the arrow keeps its 30 although
        // the points have moved.
        EXPECT_DOUBLE_EQ(dimension->arrowSize(), scaleText ? 15.0 : 30.0);
        // Restores the points to -100 and 100 for the second pass, which would otherwise halve
        // them again to -25 and 25.
        doc.undo();
    }
}

TEST_F(EditDialogs, DuplicateArrayLinearCopiesAsOneStep)
{
    RectangleObject *source = rect({0, 0, 0});
    DuplicateArrayDialog::Params params;
    // The count includes the source: 3 stands for the source and two copies, at one and two
    // offsets, 1000 and 2000.
    params.count = 3;
    params.offset = {1000, 0, 0};
    QList<SceneObject *> copies;
    expectStep("Duplicate Array", [&] { copies = DuplicateArrayDialog::apply({source}, params, &doc); });
    // Undo and redo recreated them: found again by position.
    QList<double> xs;
    for (const auto &object : doc.objects())
        if (auto *r = qobject_cast<RectangleObject *>(object.get()); r && r != source)
            xs << r->location().x;
    // The order of the objects in the document is not what is tested, so the positions are sorted
    // before the comparison.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (QList<double>{1000, 2000}));

    // A count of one still makes its one copy.
    DuplicateArrayDialog::Params single;
    single.count = 1;
    single.offset = {0, 500, 0};
    expectStep("Duplicate Array", [&] { copies = DuplicateArrayDialog::apply({source}, single, &doc); });
    // Just the size of the list is read. Its pointers may be stale after the undo and redo, so the
    // copy itself is looked for by position below.
    EXPECT_EQ(copies.size(), 1);
    int atOffset = 0;
    for (const auto &object : doc.objects())
        if (auto *r = qobject_cast<RectangleObject *>(object.get()); r && r->location() == glm::dvec3(0, 500, 0))
            ++atOffset;
    EXPECT_EQ(atOffset, 1);
    // Without a document there is nowhere to put copies, and the call has to return without a
    // step.
    expectStep(nullptr, [&] { DuplicateArrayDialog::apply({source}, params, nullptr); });
}

TEST_F(EditDialogs, DuplicateArrayFollowsTheSelectionAndForgetsDeletedObjects)
{
    RectangleObject *a = rect({0, 0, 0});
    RectangleObject *b = rect({500, 0, 0});
    DuplicateArrayDialog dialog({a}, &doc);
    EXPECT_EQ(dialog.selection(), QList<DocumentObject *>{a});
    dialog.setSelection({a, b});
    EXPECT_EQ(dialog.selection(), (QList<DocumentObject *>{a, b}));
    doc.openTransaction(QStringLiteral("Delete"));
    // The object is deleted while the dialog still lists it. The dialog must drop it by itself,
    // since nobody calls setSelection() again before the next check.
    doc.removeObject(a->id());
    doc.commitTransaction();
    EXPECT_EQ(dialog.selection(), QList<DocumentObject *>{b});
    // A typed infinity never becomes an offset.
    dialog.offsetEditor()->field(0)->setRange(-std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::infinity());
    // A spin box clamps values to its range, so the range of the first field was opened to
    // infinity beforehand. Otherwise the infinite value would be cut there and params() would not
    // be put to the test.
    dialog.offsetEditor()->setValue(std::numeric_limits<double>::infinity(), 10, 0);
    const DuplicateArrayDialog::Params params = dialog.params();
    EXPECT_TRUE(std::isfinite(params.offset.x));
    // The field holds display units and the parameter scene units. The expected value is converted
    // with whichever unit is current, so the test needs no UnitScope.
    EXPECT_DOUBLE_EQ(params.offset.y, SceneUnits::displayToSu(10, SceneUnits::instance()->unit()));
}

TEST_F(EditDialogs, AlignPanelTakesOnlyUnlockedVisibleObjects)
{
    RectangleObject *a = rect({0, 0, 0});
    RectangleObject *b = rect({300, 80, 0});
    RectangleObject *locked = rect({600, 0, 0});
    locked->setLocked(true);
    AlignDistributePanel panel(nullptr);
    int closed = 0;
    // Counts the closed signals. A refused open() has to send one, so that whoever opened the
    // panel learns that it did not stay open.
    QObject::connect(&panel, &AlignDistributePanel::closed, [&closed] { ++closed; });
    struct Case
    {
        QList<DocumentObject *> objects;
        bool opens;
    };
    // Two different unlocked objects are the minimum. The same object twice counts once, and a
    // locked one is left out of the count, so {a, locked} is refused while {a, b, locked} opens
    // for the other two.
    const Case cases[] = {
        {{}, false},
        {{a}, false},
        {{a, locked}, false},
        {{a, a}, false},
        {{a, b}, true},
        {{a, b, locked}, true},
    };
    for (const Case &c : cases) {
        // The count is taken just before open(), so whatever hide() did at the end of the previous
        // row cannot disturb the comparison.
        const int closedBefore = closed;
        EXPECT_EQ(panel.open(&doc, c.objects), c.opens) << c.objects.size();
        EXPECT_EQ(closed, closedBefore + (c.opens ? 0 : 1));
        EXPECT_EQ(panel.isVisible(), c.opens);
        // Hides the panel again, so the visibility checked in the next row comes from that row's
        // own open().
        panel.hide();
    }
    EXPECT_FALSE(panel.open(nullptr, {a, b}));
}

TEST_F(EditDialogs, AlignPanelAppliesOneStepAndSkipsRemovedObjects)
{
    RectangleObject *a = rect({0, 0, 0});
    RectangleObject *b = rect({300, 80, 0});
    RectangleObject *c = rect({700, 20, 0});
    AlignDistributePanel panel(nullptr);
    ASSERT_TRUE(panel.open(&doc, {a, b, c}));
    // The live preview has its own tests; here only Apply may move anything.
    panel.livePreviewBox()->setChecked(false);
    // Axis 1 is y. Setting it must leave axis 0 alone, and asking for an axis that does not exist,
    // such as 7, gives None.
    panel.setAxisOp(1, Ops::AlignOp::MinEdge);
    EXPECT_EQ(panel.axisOpFor(0), Ops::AlignOp::None);
    EXPECT_EQ(panel.axisOpFor(1), Ops::AlignOp::MinEdge);
    EXPECT_EQ(panel.axisOpFor(7), Ops::AlignOp::None);
    // Nothing moves before Apply.
    EXPECT_EQ(panel.computeNewLocations().size(), 3);
    EXPECT_EQ(b->location(), glm::dvec3(300, 80, 0));
    doc.openTransaction(QStringLiteral("Delete"));
    // Removes an object the panel has already taken in. Apply must pass over it and still align
    // the remaining two in one step.
    doc.removeObject(c->id());
    doc.commitTransaction();
    const UniqueId aId = a->id();
    const UniqueId bId = b->id();
    expectStep("Align & Distribute", [&] { panel.onApply(); });
    // The two rectangles are made alike except for their position, so equal lower edges in y mean
    // equal y locations.
    EXPECT_DOUBLE_EQ(byId<SceneObject>(aId)->location().y, byId<SceneObject>(bId)->location().y);
    EXPECT_FALSE(panel.isVisible());
    // Cancel moves nothing.
    ASSERT_TRUE(panel.open(&doc, {byId<DocumentObject>(aId), byId<DocumentObject>(bId)}));
    // Gives Cancel a pending choice to discard; with no operation chosen, the check for no step
    // would prove nothing.
    panel.setAxisOp(0, Ops::AlignOp::MaxEdge);
    expectStep(nullptr, [&] { panel.onCancel(); });
}
