// The "Attributes" dock: which objects it edits, which sections it builds,
// and that each edit writes the stored encodings in one undo step.
#include "ui/attributes/AttributesPanel.h"

#include "ops/DrawingOps.h"
#include "ops/defaults/ToolDefaults.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/FilterSpec.h"
#include "storage/DocumentAssetStore.h"
#include "support/WaitUntil.h"
#include "widgets/editors/GradientBar.h"
#include "widgets/editors/RecentColors.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

// The document is declared first because the shapes are drawn into it, and the panel last so that
// it is destroyed while the document still exists. Clearing the undo stack drops the steps of the
// drawing, so `steps` starts at 0 and a test can count what its own edits add.
struct Dock
{
    Document doc;
    RectangleObject *a = Ops::drawRectangle(&doc, QPointF(0, 0), QPointF(100, 50));
    RectangleObject *b = Ops::drawRectangle(&doc, QPointF(0, 0), QPointF(10, 10));
    LineObject *line = Ops::drawLine(&doc, QPointF(0, 0), QPointF(100, 0));
    AttributesPanel panel;
    Dock()
    {
        doc.clearUndos();
        panel.setDocument(&doc);
    }
    int steps() const { return int(doc.undoStackNames().size()); }
    // With an empty stack the index is -1, for which `value` returns an empty string instead of
    // failing.
    QString last() const { return doc.undoStackNames().value(steps() - 1); }
};

// Members are linked in list order, which is also the order in which the target tests expect them
// back.
SceneGroup *groupOf(Document &doc, const QList<DocumentObject *> &members)
{
    auto *group = doc.addObject<SceneGroup>();
    for (DocumentObject *m : members)
        group->childrenLink().addLink(m);
    return group;
}

// Answers the next colour dialog: `answer` sees it, and accepts it with a
// colour or rejects it (an invalid colour). What the dialog showed is kept.
// `meanwhile`, when given, runs while the dialog is open, one turn of its
// event loop before the answer.
struct ColourDialogAnswer
{
    // A click on a swatch blocks in the dialog's own event loop, so the answer has to come from a
    // timer that fires inside that loop. Create this object before the click and let it go out of
    // scope afterwards: its timer dies with it, and the lambda that captures `this` goes too.
    // Check `seen` first, because the other fields keep their defaults if no dialog appeared.
    QString title;
    QColor initial;
    bool alpha = false;
    bool nonNative = false;
    bool seen = false;
    QTimer timer;

    explicit ColourDialogAnswer(const QColor &answer, std::function<void()> meanwhile = {})
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, answer, meanwhile] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            // Ticks before the dialog is up find no modal colour dialog and simply wait for the
            // next one. After the answer, `seen` stops a late tick from answering twice.
            if (!dialog || seen)
                return;
            if (meanwhile && !ranMeanwhile) {
                // The flag is set before the call, so a tick arriving while `meanwhile` runs
                // cannot start it again. Returning here leaves the answer to a later tick, which
                // gives the dialog's loop time to handle what `meanwhile` queued, such as deferred
                // deletions.
                ranMeanwhile = true;
                meanwhile();
                return;
            }
            seen = true;
            // The title, colour and options are read before the answer, since `setCurrentColor`
            // would replace the initial colour.
            title = dialog->windowTitle();
            initial = dialog->currentColor();
            alpha = dialog->testOption(QColorDialog::ShowAlphaChannel);
            nonNative = dialog->testOption(QColorDialog::DontUseNativeDialog);
            // A default constructed QColor is invalid, so `ColourDialogAnswer{QColor()}` means
            // cancel.
            if (answer.isValid()) {
                dialog->setCurrentColor(answer);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        timer.start();
    }

private:
    bool ranMeanwhile = false;
};

} // namespace

TEST(AttributesPanelTargets, GroupsGiveTheirMembersOnceAndDimensionsStayWhole)
{
    Dock d;
    CircleObject *circle = Ops::drawCircle(&d.doc, QPointF(0, 0), 5);
    SceneGroup *inner = groupOf(d.doc, {d.a});
    SceneGroup *outer = groupOf(d.doc, {circle, inner});
    SceneGroup *empty = d.doc.addObject<SceneGroup>();
    auto *dimension = d.doc.addObject<DimensionLinearObject>();
    dimension->childrenLink().addLink(d.b);
    // A chain of groups: the member lies as deep as the chain is long.
    const auto chain = [&](int depth) {
        // Wraps the line in `depth` groups and returns the outermost: `chain(2)` is a group
        // holding a group holding the line, and `chain(0)` would be the line itself.
        DocumentObject *top = d.line;
        for (int i = 0; i < depth; ++i)
            top = groupOf(d.doc, {top});
        return top;
    };
    // The expected lists fix the order as well as the content. In the second row `d.a` is met
    // first as a selected object and again inside `outer`; the first meeting decides its place, so
    // the result is `d.a`, then the circle.
    const struct
    {
        const char *name;
        QList<DocumentObject *> selection;
        QList<DocumentObject *> targets;
    } cases[] = {
        {"nested groups give their members", {outer}, {circle, d.a}},
        {"the same object twice is one target", {d.a, outer}, {d.a, circle}},
        {"an empty group is its own target", {empty}, {empty}},
        {"a dimension, not its generated parts", {dimension}, {dimension}},
        {"depth 16 is collected", {chain(16)}, {d.line}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        d.panel.setObjects(c.selection);
        EXPECT_EQ(d.panel.objects(), c.targets);
    }
    // One level more than the deepest case above. The line is no longer reached, and the outermost
    // group becomes the target itself, as an empty group does.
    DocumentObject *tooDeep = chain(17);
    d.panel.setObjects({tooDeep});
    EXPECT_EQ(d.panel.objects(), QList<DocumentObject *>{tooDeep});
}

TEST(AttributesPanelTargets, RemovedTargetsGoAfterOneCompactionAndOneRebuild)
{
    Dock d;
    d.panel.setObjects({d.a, d.b, d.line});
    // Kept to compare addresses, which shows whether the section was rebuilt. It is not
    // dereferenced after the removal, because the rebuild retires the widget.
    QDoubleSpinBox *before = d.panel.strokeWidthSpin;
    // Both objects go in one call, and the list is expected to catch up later from the event loop,
    // not from inside this call.
    d.doc.removeObjects({d.a->id(), d.b->id()});
    // Nothing is rebuilt inside the document's removal.
    EXPECT_EQ(d.panel.strokeWidthSpin, before);
    ASSERT_TRUE(test::waitUntil([&] { return d.panel.objects() == QList<DocumentObject *>{d.line}; }, 2000));
    EXPECT_NE(d.panel.strokeWidthSpin, before);
    // The line has no fill: the rebuild left the fill section out.
    EXPECT_EQ(d.panel.fillStack, nullptr);
}

// A target the document has just deleted stays in the list until the
// compaction; a change of another target in the same turn must not read it.
// (The build runs with the address sanitizer, which reports such a read.)
TEST(AttributesPanelTargets, ATargetDeletedThisTurnIsNotReadBeforeTheCompaction)
{
    const struct
    {
        const char *name;
        bool byUndo;
    } cases[] = {
        {"undo of a step that drew it and widened another target", true},
        {"a deletion and an edit in one turn, as a script makes them", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dock d;
        // The new dimension and the wider stroke share one transaction, so a single `undo` both
        // deletes the first target and changes the second. That puts the deletion and the change
        // notice into the same turn.
        d.doc.openTransaction(QStringLiteral("Draw"));
        auto *dimension = d.doc.addObject<DimensionLinearObject>();
        d.a->appearance().strokeWidth.setValue(6.0);
        d.doc.commitTransaction();
        // The clip label checked at the end exists in the paperwork context, so this must be on.
        d.panel.setPaperworkContext(true);
        // The dimension comes first, so every look for the first 2D target
        // passes it.
        d.panel.setObjects({dimension, d.a});
        ASSERT_EQ(d.panel.objects(), (QList<DocumentObject *>{dimension, d.a}));
        if (c.byUndo) {
            d.doc.undo();
        } else {
            d.doc.removeObjects({dimension->id()});
            // Follows the deletion without returning to the event loop, so the panel hears of this
            // change while its list still holds the deleted dimension.
            d.a->appearance().fillClip.setValue(QStringLiteral("{\"path\":[]}"));
        }
        ASSERT_TRUE(test::waitUntil([&] { return d.panel.objects() == QList<DocumentObject *>{d.a}; }, 2000));
        ASSERT_NE(d.panel.strokeWidthSpin, nullptr);
        // Weights are stored in pixels and shown in points, at 0.75 pt to the pixel. The edit case
        // keeps 6 px, shown as 4.5; the undo case returns to the rectangle's original 1 px, shown
        // as 0.75.
        EXPECT_DOUBLE_EQ(d.panel.strokeWidthSpin->value(), c.byUndo ? 0.75 : 4.5);
        ASSERT_NE(d.panel.clipStatusLabel, nullptr);
        EXPECT_EQ(d.panel.clipStatusLabel->text(), c.byUndo ? QStringLiteral("None") : QStringLiteral("Clipped to shape"));
    }
}

TEST(AttributesPanelTargets, AfterTheDocumentClosesEditsDoNothing)
{
    // Held by pointer so that the document can be destroyed while the panel lives on, the reverse
    // of the order in `Dock`. After the reset `rect` dangles and must not be used.
    auto doc = std::make_unique<Document>();
    RectangleObject *rect = Ops::drawRectangle(doc.get(), QPointF(0, 0), QPointF(10, 10));
    AttributesPanel panel;
    panel.setDocument(doc.get());
    panel.setObjects({rect});
    ASSERT_NE(panel.fillStack, nullptr);
    doc.reset();
    // A theme change rebuilds and the edits run without reading a freed object.
    panel.onThemeChanged();
    // The slots are called directly because the rebuild has already removed the widgets that would
    // trigger them. The three gradient calls follow the order of a real drag, so opening, changing
    // and closing a step are each tried without a document.
    panel.applyFillColor(Qt::red);
    panel.onStrokeWidthChanged(3);
    panel.onFillTypeGradient();
    panel.onGradientBarPressed();
    panel.onGradientHandlesChanged(0.1, 0.9);
    panel.onGradientBarReleased();
    EXPECT_TRUE(panel.objects().isEmpty());
    EXPECT_EQ(panel.fillStack, nullptr);
}

TEST(AttributesPanelSections, FitTheSelectionAndTheContext)
{
    Dock d;
    // With no selection the panel shows the tool defaults instead of the stroke and fill sections.
    // Their widgets have no member pointer in these tests and are found by object name.
    d.panel.setObjects({});
    EXPECT_EQ(d.panel.strokeColorButton, nullptr);
    EXPECT_EQ(d.panel.fillStack, nullptr);
    EXPECT_NE(d.panel.findChild<QDoubleSpinBox *>(QStringLiteral("default-weight")), nullptr);
    d.panel.setObjects({d.line});
    EXPECT_NE(d.panel.strokeColorButton, nullptr);
    EXPECT_EQ(d.panel.fillClassToggle, nullptr);
    EXPECT_EQ(d.panel.filterTypeCombo, nullptr);
    d.panel.setObjects({d.a});
    EXPECT_NE(d.panel.fillStack, nullptr);
    EXPECT_EQ(d.panel.clipStatusLabel, nullptr);
    d.panel.setPaperworkContext(true);
    ASSERT_NE(d.panel.filterTypeCombo, nullptr);
    ASSERT_NE(d.panel.clipStatusLabel, nullptr);
    // Setting the context to the value it already has must not rebuild. The unchanged pointer
    // shows that, and it matters because a rebuild would discard whatever the user was doing in
    // the widgets.
    QComboBox *filter = d.panel.filterTypeCombo;
    d.panel.setPaperworkContext(true);
    EXPECT_EQ(d.panel.filterTypeCombo, filter);
    // Without a 2D object no filter or clip can apply, even on paperwork.
    d.panel.setObjects({d.doc.addObject<SceneGroup>()});
    EXPECT_NE(d.panel.strokeColorButton, nullptr);
    EXPECT_EQ(d.panel.filterTypeCombo, nullptr);
    EXPECT_EQ(d.panel.clipStatusLabel, nullptr);
}

// Points become pixels at 4/3, so 12 pt is stored as 16 and 10 pt as 13.33. The warning compares
// points, not pixels: 12 px is 9 pt and stays quiet, and exactly 10 pt does not warn either.
TEST(AttributesPanelStroke, WeightIsStoredInPixelsAndWarnsAboveTenPoints)
{
    const struct
    {
        const char *name;
        int unit;
        double typed;
        double stored;
        bool warning;
    } cases[] = {
        {"12 pt", 0, 12, 16, true},
        {"12 px", 1, 12, 12, false},
        {"10 pt exactly", 0, 10, 13.333333333333332, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dock d;
        d.panel.setObjects({d.line, d.a});
        // The unit is chosen before the number, because the typed value is read in the unit shown
        // at that moment.
        d.panel.strokeWidthUnitCombo->setCurrentIndex(c.unit);
        d.panel.strokeWidthSpin->setValue(c.typed);
        EXPECT_NEAR(d.line->appearance().strokeWidth.value(), c.stored, 1e-5);
        EXPECT_NEAR(d.a->appearance().strokeWidth.value(), c.stored, 1e-5);
        // The panel is not shown in this test, so `isVisible` would be false in either case.
        // `isVisibleTo` asks whether the label would appear if the panel did.
        EXPECT_EQ(d.panel.strokeWidthWarning->isVisibleTo(&d.panel), c.warning);
        EXPECT_EQ(d.last(), QStringLiteral("Change Stroke Weight"));
    }
    // Switching the unit converts the number on show, 0.75 pt to 1 px for the same stored weight,
    // and must not count as an edit.
    Dock d;
    d.line->appearance().strokeWidth.setValue(1.0);
    d.panel.setObjects({d.line});
    EXPECT_DOUBLE_EQ(d.panel.strokeWidthSpin->value(), 0.75);
    d.panel.strokeWidthUnitCombo->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(d.panel.strokeWidthSpin->value(), 1.0);
    EXPECT_EQ(d.steps(), 0);
}

TEST(AttributesPanelStroke, OpacityDragIsOneStepAndChangesOnlyEachAlpha)
{
    Dock d;
    // The two colours differ so that copying the first target's whole colour to the second would
    // be noticed; the drag may replace the alpha bits and nothing else.
    d.a->appearance().strokeColor.setValue(int(0xffff0000u));
    d.b->appearance().strokeColor.setValue(int(0xff0000ffu));
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b});
    QSlider *slider = d.panel.strokeOpacitySlider;
    // Pressing the handle opens the step and releasing it closes it. The values set in between
    // belong to that open step, so the undo stack stays empty until the release.
    slider->setSliderDown(true);
    for (int v : {80, 60, 37})
        slider->setValue(v);
    EXPECT_EQ(d.steps(), 0);
    slider->setSliderDown(false);
    ASSERT_EQ(d.steps(), 1);
    EXPECT_EQ(d.last(), QStringLiteral("Change Stroke Opacity"));
    EXPECT_EQ(qRgb(qRed(QRgb(d.a->appearance().strokeColor.value())), 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(QRgb(d.b->appearance().strokeColor.value()) & 0xffffffu, 0x0000ffu);
    // 0.37 * 255 = 94.35, which rounds to an alpha of 94; intermediate values of 80 and 60 leave
    // no trace.
    EXPECT_EQ(qAlpha(QRgb(d.a->appearance().strokeColor.value())), qRound(0.37 * 255));
    EXPECT_EQ(d.panel.strokeOpacityLabel->text(), QStringLiteral("37%"));
    // A step without the handle is its own step.
    slider->setValue(50);
    EXPECT_EQ(d.steps(), 2);
}

TEST(AttributesPanelFill, ColourKeepsItsAlphaAndANoChangeLeavesNoStep)
{
    Dock d;
    d.panel.setObjects({d.a, d.b});
    // One colour carries both parts of the fill: its alpha goes into `fillColor` and also into
    // `fillOpacity` as 128 / 255, about 0.502, which the slider shows as 50.
    d.panel.applyFillColor(QColor(10, 20, 30, 128));
    ASSERT_EQ(d.steps(), 1);
    EXPECT_EQ(QRgb(d.a->appearance().fillColor.value()), qRgba(10, 20, 30, 128));
    EXPECT_NEAR(d.b->appearance().fillOpacity.value(), 128 / 255.0, 1e-6);
    EXPECT_EQ(d.panel.fillOpacitySlider->value(), 50);
    // The recent colours drop the alpha, so the entry equals the opaque colour.
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Fill).value(0), QColor(10, 20, 30));
    d.panel.applyFillColor(QColor(10, 20, 30, 128));
    EXPECT_EQ(d.steps(), 1);
    // Red pushes the colour off the front of the list. Applying the fill again changes no object,
    // yet it still counts as a use and brings the colour back to the front.
    RecentColors::instance().add(RecentColors::Fill, Qt::red);
    d.panel.applyFillColor(QColor(10, 20, 30, 128));
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Fill).value(0), QColor(10, 20, 30));
}

TEST(AttributesPanelFill, GradientDragIsOneStepOverEveryTarget)
{
    Dock d;
    RectangleObject *c = Ops::drawRectangle(&d.doc, QPointF(0, 0), QPointF(5, 5));
    const QString other = GradientSpec::makeDefault(Qt::red, Qt::green).toJson();
    // The second target gets a gradient of its own, so the test can see that choosing the gradient
    // type keeps an existing one, while a later edit of the stops overwrites it.
    d.b->appearance().fillGradient.setValue(other);
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b, c});
    d.panel.onFillTypeGradient();
    EXPECT_EQ(d.last(), QStringLiteral("Set Fill Type: Gradient"));
    EXPECT_EQ(d.b->appearance().fillGradient.value(), other);
    const QString before = d.a->appearance().fillGradient.value();
    GradientBar *bar = d.panel.gradientBar;
    // The panel has not been shown or laid out, so the bar is given a known size before handle
    // fractions are turned into positions.
    bar->resize(240, 28);
    const int y = int(bar->stripRect().center().y());
    // Starts on the end handle and finishes at the middle of the strip, going through a point
    // halfway. The coordinates are whole pixels, which is precise enough for a drag that is meant
    // to move the handle.
    const QPoint from(int(bar->fractionToX(bar->end())), y);
    const QPoint to(int(bar->fractionToX(0.5)), y);
    const int steps = d.steps();
    // A click right on the handle, without a drag.
    const QPointF onHandle(bar->fractionToX(bar->end()), y);
    QMouseEvent press(QEvent::MouseButtonPress, onHandle, bar->mapToGlobal(onHandle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, onHandle, bar->mapToGlobal(onHandle), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    EXPECT_EQ(d.steps(), steps);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, (from + to) / 2);
    QTest::mouseMove(bar, to);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    ASSERT_EQ(d.steps(), steps + 1);
    EXPECT_EQ(d.last(), QStringLiteral("Edit Gradient Fill"));
    // All three targets end with the first one's gradient, and one undo gives each its own back,
    // which is why `other` reappears on the second rectangle.
    for (RectangleObject *r : {d.b, c})
        EXPECT_EQ(r->appearance().fillGradient.value(), d.a->appearance().fillGradient.value());
    d.doc.undo();
    EXPECT_EQ(d.a->appearance().fillGradient.value(), before);
    EXPECT_EQ(d.b->appearance().fillGradient.value(), other);
}

// Every gradient and filter edit starts from the first target's gradient or
// filter and writes the whole of it to every target.
TEST(AttributesPanelFill, GradientAndFilterEditsCopyTheFirstTargetsValues)
{
    Dock d;
    GradientSpec linear = GradientSpec::makeDefault(Qt::red, Qt::green);
    GradientSpec radial = GradientSpec::makeDefault(Qt::blue, Qt::yellow);
    // Every radial value set here differs from the linear gradient's type or is unusual enough to
    // be recognised, so a copy that lost a field would show in the comparisons below.
    radial.type = GradientSpec::Radial;
    radial.focalX = 0.3;
    radial.focalY = 0.7;
    radial.radius = 0.4;

    // A spread change over differing gradients.
    d.a->appearance().fillGradient.setValue(linear.toJson());
    d.b->appearance().fillGradient.setValue(radial.toJson());
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b});
    ASSERT_NE(d.panel.gradientSpreadCombo, nullptr);
    // Index 2 of the combo is Repeat.
    d.panel.gradientSpreadCombo->setCurrentIndex(2);
    EXPECT_EQ(d.steps(), 1);
    EXPECT_EQ(d.last(), QStringLiteral("Edit Gradient Fill"));
    // The expected result is the first target's linear gradient with the new spread. The radial
    // gradient of the second target is replaced as a whole, not merged.
    GradientSpec expected = linear;
    expected.spread = GradientSpec::Repeat;
    for (RectangleObject *r : {d.a, d.b}) {
        EXPECT_EQ(r->appearance().fillGradient.value(), expected.toJson());
        // The setup wrote the gradients but not the fill type, so the 2 found here comes from the
        // edit itself, which also makes the fill a gradient.
        EXPECT_EQ(r->appearance().fillType.value(), 2);
    }

    // A radius drag keeps the focal point of a radial gradient.
    d.b->appearance().fillGradient.setValue(radial.toJson());
    d.doc.clearUndos();
    d.panel.setObjects({d.b});
    // The press opens the step and the release closes it, so two radius changes in between make
    // one step holding the last value, 0.8.
    d.panel.onGradientBarPressed();
    d.panel.onGradientRadiusChanged(0.6);
    d.panel.onGradientRadiusChanged(0.8);
    d.panel.onGradientBarReleased();
    EXPECT_EQ(d.steps(), 1);
    const GradientSpec dragged = GradientSpec::fromJson(d.b->appearance().fillGradient.value());
    EXPECT_EQ(dragged.type, GradientSpec::Radial);
    EXPECT_DOUBLE_EQ(dragged.radius, 0.8);
    EXPECT_DOUBLE_EQ(dragged.focalX, 0.3);
    EXPECT_DOUBLE_EQ(dragged.focalY, 0.7);
    // Moves outside a press write nothing.
    d.panel.onGradientRadiusChanged(0.2);
    EXPECT_DOUBLE_EQ(GradientSpec::fromJson(d.b->appearance().fillGradient.value()).radius, 0.8);
    EXPECT_EQ(d.steps(), 1);

    // Shadow values need the first target's filter to be a drop shadow.
    FilterSpec shadow = FilterSpec::makeDefault(FilterSpec::DropShadow);
    shadow.dx = 2;
    const QString blur = FilterSpec::makeDefault(FilterSpec::Blur).toJson();
    // The first target has a blur and the second a shadow. The shadow edits below would fit the
    // second one, but the first decides, so neither filter may change.
    d.a->appearance().fillFilter.setValue(blur);
    d.b->appearance().fillFilter.setValue(shadow.toJson());
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b});
    d.panel.onFilterShadowOffsetXChanged(33);
    // Has to return before it opens a dialog. No `ColourDialogAnswer` is waiting here, so an open
    // dialog would block the test.
    d.panel.onFilterShadowColorClicked();
    EXPECT_EQ(d.steps(), 0);
    EXPECT_EQ(d.a->appearance().fillFilter.value(), blur);
    EXPECT_EQ(d.b->appearance().fillFilter.value(), shadow.toJson());
    // ... and a blur radius needs a blur, which then reaches every target.
    d.panel.onFilterBlurRadiusChanged(9);
    EXPECT_EQ(d.steps(), 1);
    for (RectangleObject *r : {d.a, d.b}) {
        const FilterSpec written = FilterSpec::fromJson(r->appearance().fillFilter.value());
        EXPECT_EQ(written.type, FilterSpec::Blur);
        EXPECT_DOUBLE_EQ(written.radius, 9);
    }

    // A filter list of two is rewritten with its first entry alone.
    d.a->appearance().fillFilter.setValue(QStringLiteral(
        R"([{"type":"dropShadow","dx":1,"dy":2,"blur":3,"color":"#a0000000"},{"type":"blur","radius":4}])"));
    d.panel.setObjects({d.a});
    // Only the shadow entry is the first of the list, so `dy` changes from 2 to 7 and the blur
    // entry after it is lost in the rewrite.
    d.panel.onFilterShadowOffsetYChanged(7);
    const FilterSpec first = FilterSpec::fromJson(d.a->appearance().fillFilter.value());
    // The comparison is on the JSON text, so a leftover second entry would fail it. The colour is
    // carried over from what was written, while type, offsets and blur are set from the input
    // values.
    FilterSpec alone = first;
    alone.type = FilterSpec::DropShadow;
    alone.dx = 1;
    alone.dy = 7;
    alone.blur = 3;
    EXPECT_EQ(d.a->appearance().fillFilter.value(), alone.toJson());
    // `radius` is the key of the blur entry in the input, so its absence confirms that the entry
    // is gone.
    EXPECT_FALSE(d.a->appearance().fillFilter.value().contains(QStringLiteral("radius")));
}

// The stop colours and the shadow colour are chosen in a colour dialog that
// starts from the first target's value and reaches every target; a cancel
// changes nothing, and none of these colours joins the recent colours.
TEST(AttributesPanelFill, StopAndShadowColourDialogsStartFromTheFirstTarget)
{
    Dock d;
    // Without the paperwork context there is no filter section, and `shadowColorButton` would be
    // null.
    d.panel.setPaperworkContext(true);
    const GradientSpec gradient = GradientSpec::makeDefault(QColor(10, 20, 30), QColor(200, 210, 220));
    FilterSpec shadow = FilterSpec::makeDefault(FilterSpec::DropShadow);
    shadow.colour = QColor(5, 6, 7, 99);
    // Only the first target is given a gradient and a filter. What the second one holds afterwards
    // must therefore have come from the edits.
    d.a->appearance().fillGradient.setValue(gradient.toJson());
    d.a->appearance().fillType.setValue(2);
    d.a->appearance().fillFilter.setValue(shadow.toJson());
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b});
    ASSERT_NE(d.panel.gradientStartButton, nullptr);
    ASSERT_NE(d.panel.shadowColorButton, nullptr);
    // The recent colours are shared between tests and may already hold entries, so the lists are
    // compared with this snapshot and not with an empty one.
    const QList<QColor> recentStroke = RecentColors::instance().colors(RecentColors::Stroke);
    const QList<QColor> recentFill = RecentColors::instance().colors(RecentColors::Fill);
    const auto stop = [](RectangleObject *r, bool end) {
        const GradientSpec spec = GradientSpec::fromJson(r->appearance().fillGradient.value());
        // A gradient without stops gives an invalid colour, which matches no accepted answer, so
        // the check fails instead of reading past the list.
        return spec.stops.isEmpty() ? QColor() : end ? spec.stops.last().colour : spec.stops.first().colour;
    };
    const auto shadowOf = [](RectangleObject *r) {
        return FilterSpec::fromJson(r->appearance().fillFilter.value()).colour;
    };
    // A null `written` marks the cancelled row. The button pointers are taken once for the whole
    // table, so the edits of earlier rows must not rebuild the panel. The end colour is expected
    // unchanged after the start colour was edited, which shows that the two stops are written
    // separately.
    const struct
    {
        const char *name;
        QPushButton *button;
        QString title;
        QColor initial;
        bool nonNative;
        QColor answer;
        QString step;
        std::function<QColor(RectangleObject *)> written;
    } cases[] = {
        {"start", d.panel.gradientStartButton, QStringLiteral("Gradient Start Colour"), QColor(10, 20, 30), false,
         QColor(1, 2, 3, 40), QStringLiteral("Edit Gradient Fill"), [&](RectangleObject *r) { return stop(r, false); }},
        {"end cancelled", d.panel.gradientEndButton, QStringLiteral("Gradient End Colour"), QColor(200, 210, 220),
         false, QColor(), QString(), nullptr},
        {"end", d.panel.gradientEndButton, QStringLiteral("Gradient End Colour"), QColor(200, 210, 220), false,
         QColor(90, 80, 70), QStringLiteral("Edit Gradient Fill"), [&](RectangleObject *r) { return stop(r, true); }},
        {"shadow", d.panel.shadowColorButton, QStringLiteral("Shadow Colour"), QColor(5, 6, 7, 99), true,
         QColor(50, 60, 70, 120), QStringLiteral("Edit Filter"), shadowOf},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = d.steps();
        const QString gradientBefore = d.b->appearance().fillGradient.value();
        {
            // The inner scope ends the timer before the stored values are checked, so it cannot
            // reach the dialog of the next row.
            ColourDialogAnswer answer{c.answer};
            c.button->click();
            ASSERT_TRUE(answer.seen);
            EXPECT_EQ(answer.title, c.title);
            EXPECT_EQ(answer.initial, c.initial);
            EXPECT_TRUE(answer.alpha);
            EXPECT_EQ(answer.nonNative, c.nonNative);
        }
        if (!c.written) {
            EXPECT_EQ(d.steps(), before);
            EXPECT_EQ(d.b->appearance().fillGradient.value(), gradientBefore);
            continue;
        }
        EXPECT_EQ(d.steps(), before + 1);
        EXPECT_EQ(d.last(), c.step);
        for (RectangleObject *r : {d.a, d.b})
            EXPECT_EQ(c.written(r), c.answer);
    }
    // The second target began with the default fill type; the stop edits turned it into a gradient
    // along with the first.
    EXPECT_EQ(d.b->appearance().fillType.value(), 2);
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Stroke), recentStroke);
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Fill), recentFill);
}

TEST(AttributesPanelFilter, TypesStartFromTheDefaultsAndValuesNeedTheirType)
{
    Dock d;
    d.panel.setPaperworkContext(true);
    d.panel.setObjects({d.a, d.b});
    // Index 0 of the combo is no filter, 1 the drop shadow and 2 the blur.
    d.panel.filterTypeCombo->setCurrentIndex(1);
    d.panel.shadowOffsetXSpin->setValue(40);
    EXPECT_EQ(FilterSpec::fromJson(d.b->appearance().fillFilter.value()).dx, 40);
    d.panel.filterTypeCombo->setCurrentIndex(2);
    // Called directly, as a late signal from the hidden shadow page might arrive. The filter is
    // now a blur, so the offset has nowhere to go and the type must stay a blur.
    d.panel.onFilterShadowOffsetXChanged(99);
    EXPECT_EQ(FilterSpec::fromJson(d.a->appearance().fillFilter.value()).type, FilterSpec::Blur);
    // Coming back to the shadow starts again from the default offset of 6, not from the 40 typed
    // earlier: the change to blur did not keep the old shadow.
    d.panel.filterTypeCombo->setCurrentIndex(1);
    const FilterSpec shadow = FilterSpec::fromJson(d.a->appearance().fillFilter.value());
    EXPECT_EQ(shadow.dx, 6);
    EXPECT_EQ(shadow.dy, 6);
    EXPECT_EQ(shadow.blur, 12);
    EXPECT_EQ(shadow.colour, QColor(0, 0, 0, 160));
    EXPECT_EQ(d.last(), QStringLiteral("Edit Filter"));
    d.panel.filterTypeCombo->setCurrentIndex(0);
    // No filter is stored as an empty string, not as a JSON value for none.
    EXPECT_TRUE(d.b->appearance().fillFilter.value().isEmpty());

    // The clip state, and its release.
    d.a->appearance().fillClip.setValue(QStringLiteral("{\"path\":[]}"));
    d.panel.setObjects({d.a});
    EXPECT_EQ(d.panel.clipStatusLabel->text(), QStringLiteral("Clipped to shape"));
    ASSERT_TRUE(d.panel.clipReleaseButton->isEnabled());
    d.panel.clipReleaseButton->click();
    EXPECT_TRUE(d.a->appearance().fillClip.value().isEmpty());
    EXPECT_EQ(d.last(), QStringLiteral("Release Clip"));
    EXPECT_EQ(d.panel.clipStatusLabel->text(), QStringLiteral("None"));
}

TEST(AttributesPanelClassLink, ShowsMixedStatesAndGuardsClassColours)
{
    Dock d;
    auto *type = d.doc.addObject<ObjectType>();
    auto *other = d.doc.addObject<ObjectType>();
    // The first two rectangles share a type and the line has another. The toggle is usable for the
    // shared type and disabled for the selection of two different ones at the end.
    d.a->objectTypeLink().setLink(type);
    d.b->objectTypeLink().setLink(type);
    d.line->objectTypeLink().setLink(other);
    // Just one of the two rectangles takes its stroke colour from the type, which makes the state
    // mixed.
    d.a->appearance().useClassStrokeColor.setValue(true);
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b});
    EXPECT_TRUE(d.panel.strokeClassToggle->isEnabled());
    EXPECT_FALSE(d.panel.strokeClassToggle->isChecked());
    EXPECT_EQ(d.panel.strokeClassToggle->text(), QStringLiteral("Mixed"));
    QSignalSpy info(&d.panel, &AttributesPanel::infoRequested);
    // One class controlled target is enough to refuse the edit. The panel reports the reason
    // through `infoRequested` and opens no dialog, so no answer is needed here.
    d.panel.onStrokeColorClicked();
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info.first().first().toString(), QStringLiteral("Stroke colour is currently controlled by class."));
    // A click on the mixed toggle, which is shown unchecked, links both targets. The recent
    // colours are then disabled, since a click on one would be refused as well.
    d.panel.strokeClassToggle->click();
    EXPECT_TRUE(d.b->appearance().useClassStrokeColor.value());
    EXPECT_EQ(d.last(), QStringLiteral("Stroke: Use Object Type Colour"));
    EXPECT_TRUE(d.panel.strokeClassToggle->isChecked());
    EXPECT_FALSE(d.panel.strokeRecentsRow->isEnabled());
    d.panel.setObjects({d.a, d.line});
    EXPECT_FALSE(d.panel.strokeClassToggle->isEnabled());
}

TEST(AttributesPanelTexture, FailedImportLeavesTheTextureAndSaysWhy)
{
    Dock d;
    DocumentAssetStore store;
    d.panel.setAssetStore(&store);
    // No such asset is in the store. The id must survive the failed import untouched, and the
    // preview reports it as not found.
    d.a->appearance().fillTextureId.setValue(QStringLiteral("kept"));
    d.doc.clearUndos();
    d.panel.setObjects({d.a});
    QSignalSpy info(&d.panel, &AttributesPanel::infoRequested);
    QSignalSpy assets(&d.panel, &AttributesPanel::assetsChanged);
    QTemporaryDir dir;
    // The directory is new and empty, so the path is certain not to exist.
    const QString missing = dir.filePath(QStringLiteral("none.png"));
    d.panel.importImageTexture(missing);
    ASSERT_EQ(info.size(), 1);
    // Only the prefix is compared, because the text after it is the reason given by the import.
    EXPECT_TRUE(info.first().first().toString().startsWith(QStringLiteral("Image import failed: ")));
    EXPECT_EQ(d.a->appearance().fillTextureId.value(), QStringLiteral("kept"));
    EXPECT_EQ(assets.size(), 0);
    EXPECT_EQ(d.steps(), 0);
    EXPECT_EQ(d.panel.texturePreview->text(), QStringLiteral("Asset not found"));
}

TEST(AttributesPanelDefaults, EditTheToolDefaultsWithoutUndo)
{
    ToolDefaults *defaults = ToolDefaults::instance();
    // Shown as a whole percentage: 87.5 rounds to 88. The other way, the slider's 40 is stored as
    // 0.4.
    defaults->setFillOpacity(0.875);
    // The first build shows the defaults; a later one would leave the widgets
    // of this one waiting for deletion, where `findChild` finds them first.
    Dock d;
    auto *opacity = d.panel.findChild<QSlider *>(QStringLiteral("default-opacity"));
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->value(), 88);
    opacity->setValue(40);
    EXPECT_DOUBLE_EQ(defaults->fillOpacity(), 0.4);
    auto *weight = d.panel.findChild<QDoubleSpinBox *>(QStringLiteral("default-weight"));
    ASSERT_NE(weight, nullptr);
    weight->setValue(3.5);
    EXPECT_DOUBLE_EQ(defaults->strokeWidth(), 3.5);
    auto *closed = d.panel.findChild<QCheckBox *>(QStringLiteral("default-closed"));
    ASSERT_NE(closed, nullptr);
    // The defaults are shared by the process, so the test flips whatever state it finds instead of
    // assuming one.
    const bool was = defaults->isClosed();
    closed->setChecked(!was);
    EXPECT_EQ(defaults->isClosed(), !was);
    // The tool defaults are not part of the document, so changing them leaves nothing to undo.
    EXPECT_EQ(d.steps(), 0);
    // Saved at once: a fresh load reads the same values.
    defaults->load();
    EXPECT_DOUBLE_EQ(defaults->strokeWidth(), 3.5);
    EXPECT_DOUBLE_EQ(defaults->fillOpacity(), 0.4);
}

// Section titles and the weight warning are the application font made
// smaller, a fraction of a point included, never below one point or pixel.
TEST(AttributesPanelChrome, SmallFontsFollowTheApplicationFont)
{
    const QFont saved = QApplication::font();
    // Headers are 2 smaller than the application font and the warning 1 smaller, so 9.5 gives 7.5
    // and 8.5, and a size of 2 gives 1 for both, the header by the floor. A `points` of 0 marks a
    // font sized in pixels, which must stay in pixels.
    const struct
    {
        const char *name;
        double points;
        int pixels;
        double headerSize;
        double warningSize;
    } cases[] = {
        {"whole points", 10, 0, 8, 9},
        {"a fraction of a point", 9.5, 0, 7.5, 8.5},
        {"floor of one point", 2, 0, 1, 1},
        {"pixels", 0, 13, 11, 12},
        {"floor of one pixel", 0, 2, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFont font = saved;
        if (c.points > 0)
            font.setPointSizeF(c.points);
        else
            font.setPixelSize(c.pixels);
        // Must come before the widgets are made, since they take their sizes from the application
        // font while being built; the dock is created inside the loop for the same reason.
        QApplication::setFont(font);
        QWidget parent;
        QFrame *header = makeSectionHeader(QStringLiteral("STROKE"), &parent, nullptr);
        auto *title = header->findChild<QLabel *>();
        ASSERT_NE(title, nullptr);
        Dock d;
        d.panel.setObjects({d.line});
        ASSERT_NE(d.panel.strokeWidthWarning, nullptr);
        const QFont warning = d.panel.strokeWidthWarning->font();
        if (c.points > 0) {
            EXPECT_DOUBLE_EQ(title->font().pointSizeF(), c.headerSize);
            EXPECT_DOUBLE_EQ(warning.pointSizeF(), c.warningSize);
        } else {
            EXPECT_EQ(title->font().pixelSize(), int(c.headerSize));
            EXPECT_EQ(warning.pixelSize(), int(c.warningSize));
        }
        EXPECT_EQ(title->font().weight(), QFont::Bold);
        EXPECT_EQ(warning.weight(), QFont::Normal);
    }
    // The font applies to the whole application, so it is put back for the tests that follow.
    QApplication::setFont(saved);
}

// The link glyph on a linked swatch is black on a chip lighter than half,
// white on one of half lightness or darker.
TEST(AttributesPanelChrome, LinkGlyphContrastsWithTheChip)
{
    // Lightness is the mean of the largest and smallest channel. Pure red gives (255 + 0) / 2 =
    // 127.5, exactly half, so its glyph is white, as is that of (200, 100, 55) with the same mean.
    // Grey 127 and 128 lie on either side of the limit. The last row shows that the chip's alpha
    // plays no part.
    const struct
    {
        QColor chip;
        QColor glyph;
    } cases[] = {
        {QColor(255, 0, 0), Qt::white},     {QColor(0, 0, 255), Qt::white},
        {QColor(200, 100, 55), Qt::white},   {QColor(127, 127, 127), Qt::white},
        {QColor(128, 128, 128), Qt::black}, {QColor(255, 255, 200), Qt::black},
        {QColor(0, 0, 0), Qt::white},       {QColor(255, 255, 255, 0), Qt::black},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chip.name(QColor::HexArgb).toStdString());
        QPushButton swatch;
        swatch.setFixedSize(32, 24);
        setSwatchClassLink(&swatch, true, c.chip);
        ASSERT_FALSE(swatch.icon().isNull());
        EXPECT_EQ(swatch.iconSize(), QSize(32, 32));
        const QImage glyph = swatch.icon().pixmap(32, 32).toImage();
        int inked = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                const QColor pixel = glyph.pixelColor(x, y);
                // Skips the background and the blended edges of the glyph, whose colours are not
                // exact, and compares the nearly opaque pixels.
                if (pixel.alpha() < 250)
                    continue;
                ++inked;
                EXPECT_EQ(pixel.rgb(), c.glyph.rgb()) << x << "," << y;
            }
        // Without a minimum of inked pixels, an empty icon would pass the loop above with no
        // comparison made.
        EXPECT_GT(inked, 20);
        setSwatchClassLink(&swatch, false, c.chip);
        EXPECT_TRUE(swatch.icon().isNull());
    }
}

// A click on a recent colour, delivered as the window system delivers it,
// applies the colour and moves it to the front, which rebuilds the row under
// the pointer: the row then holds one chip per recent colour, newest first.
TEST(AttributesPanelChrome, ClickOnARecentColourAppliesItAndRebuildsTheRow)
{
    Dock d;
    // Red is added last and so stands first. The green one, #0ac81e, is behind it, and clicking it
    // must therefore reorder the row.
    RecentColors::instance().add(RecentColors::Stroke, QColor(10, 200, 30));
    RecentColors::instance().add(RecentColors::Stroke, QColor(220, 20, 40));
    d.panel.setObjects({d.line});
    d.panel.resize(400, 600);
    d.panel.show();
    // The click goes to the native window, so the window has to be on screen before the event can
    // find a widget.
    ASSERT_TRUE(test::waitUntil([&] { return d.panel.windowHandle() && d.panel.windowHandle()->isExposed(); }, 5000));
    ASSERT_NE(d.panel.strokeRecentsRow, nullptr);
    // Reads the chips from the layout and not with `findChildren`, so they come in the order shown
    // and retired chips that still await deletion are not counted. The row is looked up again on
    // each call.
    const auto chips = [&] {
        QList<QPushButton *> inRow;
        QLayout *layout = d.panel.strokeRecentsRow->layout();
        for (int i = 0; i < layout->count(); ++i)
            if (auto *chip = qobject_cast<QPushButton *>(layout->itemAt(i)->widget()))
                inRow << chip;
        return inRow;
    };
    const int count = int(RecentColors::instance().colors(RecentColors::Stroke).size());
    ASSERT_GE(count, 2);
    // The click deletes this chip in the end, and QPointer turns null when that happens, which is
    // what the wait below looks for.
    QPointer<QPushButton> second;
    for (QPushButton *chip : chips())
        if (chip->toolTip() == QStringLiteral("#0ac81e"))
            second = chip;
    ASSERT_FALSE(second.isNull());
    ASSERT_TRUE(test::waitUntil([&] { return second->isVisible(); }, 5000));
    QWindow *window = d.panel.windowHandle();
    // The panel is the top level widget, so a position mapped to it is also a position in its
    // window.
    const QPoint at = second->mapTo(&d.panel, second->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(QRgb(d.line->appearance().strokeColor.value()), qRgb(10, 200, 30));
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Stroke).value(0), QColor(10, 200, 30));
    // The chip is still handling its own click when the row is rebuilt, so its deletion is
    // deferred and has to be waited for.
    EXPECT_TRUE(test::waitUntil([&] { return second.isNull(); }, 5000));
    const QList<QPushButton *> after = chips();
    // The colour was moved and not added, so the number of chips stays the same.
    ASSERT_EQ(int(after.size()), count);
    EXPECT_EQ(after.value(0)->toolTip(), QStringLiteral("#0ac81e"));
}

// The separators before FILL, FILTER and CLIP, in content order, and the
// weight unit, which no rebuild keeps.
TEST(AttributesPanelSections, SeparatorsAndTheWeightUnitOfEachRebuild)
{
    Dock d;
    d.panel.setPaperworkContext(true);
    d.panel.setObjects({d.a});
    // Collects the horizontal line frames lying directly in the body's layout. The separator
    // before FILL is 4 px high, those before FILTER and CLIP 2 px.
    QList<int> heights;
    QLayout *content = d.panel.bodyWidget()->layout();
    for (int i = 0; i < content->count(); ++i)
        if (auto *frame = qobject_cast<QFrame *>(content->itemAt(i)->widget()); frame && frame->frameShape() == QFrame::HLine)
            heights << frame->maximumHeight();
    EXPECT_EQ(heights, (QList<int>{4, 2, 2}));
    // Pixels are chosen and then the selection grows, which rebuilds the section and returns the
    // unit to points.
    d.panel.strokeWidthUnitCombo->setCurrentIndex(1);
    d.panel.setObjects({d.a, d.b});
    EXPECT_EQ(d.panel.strokeWidthUnitCombo->currentText(), QStringLiteral("pt"));

    d.panel.setObjects({});
    // The array copies the pointer values, so it has to be filled after the selection was cleared.
    // A pointer left set would refer to a widget of the old build that is due for deletion.
    const QObject *pointers[] = {
        d.panel.strokeClassToggle,   d.panel.strokeColorButton,  d.panel.strokeOpacitySlider,
        d.panel.strokeOpacityLabel,  d.panel.strokeRecentsRow,   d.panel.strokeWidthSpin,
        d.panel.strokeWidthUnitCombo, d.panel.strokeStyleCombo,  d.panel.strokeWidthWarning,
        d.panel.fillClassToggle,     d.panel.fillSolidButton,    d.panel.fillGradientButton,
        d.panel.fillTextureButton,   d.panel.fillStack,          d.panel.fillColorButton,
        d.panel.fillOpacitySlider,   d.panel.fillOpacityLabel,   d.panel.fillRecentsRow,
        d.panel.texturePreview,      d.panel.textureNameLabel,   d.panel.textureFitCombo,
        d.panel.textureLibraryButton, d.panel.textureImportButton, d.panel.gradientTypeCombo,
        d.panel.gradientSpreadCombo, d.panel.gradientStartButton, d.panel.gradientEndButton,
        d.panel.gradientBar,         d.panel.gradientAngleRow,   d.panel.gradientAngleSpin,
        d.panel.filterTypeCombo,     d.panel.filterStack,        d.panel.shadowOffsetXSpin,
        d.panel.shadowOffsetYSpin,   d.panel.shadowBlurSpin,     d.panel.blurRadiusSpin,
        d.panel.shadowColorButton,   d.panel.clipStatusLabel,    d.panel.clipReleaseButton,
    };
    for (const QObject *pointer : pointers)
        EXPECT_EQ(pointer, nullptr);
}

// Stored values out of the controls' ranges are shown clamped or as no
// choice, and showing them writes nothing.
TEST(AttributesPanelValues, OutOfRangeStylesAndFillTypes)
{
    // The style list ends at index 4, so 9 is shown as 4 and -3 as 0. A fill type of 3 falls back
    // to page 0, but no type button is checked, so it is not mistaken for a solid fill.
    const struct
    {
        const char *name;
        int style;
        int fillType;
        int styleShown;
        int page;
        bool solid, texture, gradient;
    } cases[] = {
        {"style beyond the list", 9, 0, 4, 0, true, false, false},
        {"negative style", -3, 1, 0, 1, false, true, false},
        {"gradient", 2, 2, 2, 2, false, false, true},
        {"unknown fill type", 0, 3, 0, 0, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dock d;
        d.a->appearance().strokeStyle.setValue(c.style);
        d.a->appearance().fillType.setValue(c.fillType);
        d.doc.clearUndos();
        d.panel.setObjects({d.a});
        EXPECT_EQ(d.panel.strokeStyleCombo->currentIndex(), c.styleShown);
        EXPECT_EQ(d.panel.fillStack->currentIndex(), c.page);
        EXPECT_EQ(d.panel.fillSolidButton->isChecked(), c.solid);
        EXPECT_EQ(d.panel.fillTextureButton->isChecked(), c.texture);
        EXPECT_EQ(d.panel.fillGradientButton->isChecked(), c.gradient);
        // The clamped index must stay in the combo; written back, it would change the object
        // merely because it was selected.
        EXPECT_EQ(d.a->appearance().strokeStyle.value(), c.style);
        EXPECT_EQ(d.steps(), 0);
    }
}

// While a gradient drag holds its step, changes of the object do not reach
// the gradient, filter and clip controls; after the release they do.
TEST(AttributesPanelValues, ObjectChangesWaitForTheGradientDrag)
{
    Dock d;
    d.panel.setPaperworkContext(true);
    d.panel.setObjects({d.a});
    d.panel.onGradientBarPressed();
    // Stored at once in the object, but the combo still shows no filter, because refreshing the
    // controls is held back until the press is released.
    d.a->appearance().fillFilter.setValue(FilterSpec::makeDefault(FilterSpec::Blur).toJson());
    EXPECT_EQ(d.panel.filterTypeCombo->currentIndex(), 0);
    d.panel.onGradientBarReleased();
    // This change after the release brings the controls up to date, and the filter written during
    // the drag then appears together with the clip.
    d.a->appearance().fillClip.setValue(QStringLiteral("{\"path\":[]}"));
    EXPECT_EQ(d.panel.filterTypeCombo->currentIndex(), 2);
    EXPECT_EQ(d.panel.clipStatusLabel->text(), QStringLiteral("Clipped to shape"));
}

TEST(AttributesPanelTexture, TheTextureTypeAloneChoosesNoTexture)
{
    Dock d;
    d.panel.setObjects({d.a, d.b});
    d.panel.fillTextureButton->click();
    EXPECT_EQ(d.last(), QStringLiteral("Set Fill Type: Texture"));
    // The fill type is set on both targets while the texture id stays empty; choosing an image is
    // a separate edit.
    for (RectangleObject *r : {d.a, d.b}) {
        EXPECT_EQ(r->appearance().fillType.value(), 1);
        EXPECT_TRUE(r->appearance().fillTextureId.value().isEmpty());
    }
    EXPECT_EQ(d.panel.fillStack->currentIndex(), 1);
    EXPECT_FALSE(d.panel.fillSolidButton->isChecked());
    EXPECT_TRUE(d.panel.fillTextureButton->isChecked());
    EXPECT_EQ(d.panel.texturePreview->text(), QStringLiteral("No texture"));
    EXPECT_EQ(d.panel.textureNameLabel->text(), QStringLiteral("None"));
}

// The defaults' colour dialogs: the toolkit's own, titled, starting from the
// default of the moment, with alpha for the stroke only; a cancel changes
// nothing, a choice is stored and shown opaque.
TEST(AttributesPanelDefaults, ColourDialogsStartFromTheDefaultAndCancelKeepsIt)
{
    ToolDefaults *defaults = ToolDefaults::instance();
    // The member pointers let one loop body test both defaults through their own getter and
    // setter.
    const struct
    {
        const char *swatch;
        const char *title;
        bool alpha;
        int (ToolDefaults::*get)() const;
        void (ToolDefaults::*set)(int);
    } cases[] = {
        {"default-stroke", "Default Stroke Colour", true, &ToolDefaults::strokeColor, &ToolDefaults::setStrokeColor},
        {"default-fill", "Default Fill Colour", false, &ToolDefaults::fillColor, &ToolDefaults::setFillColor},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.swatch);
        // The dock's first build shows the defaults: one section, no widgets
        // of an earlier build waiting for deletion.
        Dock d;
        auto *swatch = d.panel.findChild<QPushButton *>(QString::fromLatin1(c.swatch));
        ASSERT_NE(swatch, nullptr);
        // Changed after the section was built: the dialog starts from it.
        (defaults->*c.set)(int(qRgba(10, 20, 30, 128)));
        // The style sheet is taken after the default was changed behind the swatch's back, so the
        // comparison after the cancel shows that cancelling does not restyle it.
        const QString shown = swatch->styleSheet();
        {
            ColourDialogAnswer cancel{QColor()};
            swatch->click();
            ASSERT_TRUE(cancel.seen);
            EXPECT_EQ(cancel.title, QString::fromLatin1(c.title));
            EXPECT_TRUE(cancel.nonNative);
            EXPECT_EQ(cancel.alpha, c.alpha);
            if (c.alpha) {
                EXPECT_EQ(cancel.initial, QColor(10, 20, 30, 128));
            } else {
                // The fill dialog offers no alpha, so its initial colour is compared without it.
                EXPECT_EQ(cancel.initial.rgb(), qRgb(10, 20, 30));
            }
        }
        EXPECT_EQ(QRgb((defaults->*c.get)()), qRgba(10, 20, 30, 128));
        EXPECT_EQ(swatch->styleSheet(), shown);
        {
            ColourDialogAnswer choose{QColor(200, 100, 50, 255)};
            swatch->click();
            ASSERT_TRUE(choose.seen);
        }
        // The mask leaves the alpha out, since the two defaults treat it differently; 0xc86432 is
        // (200, 100, 50).
        EXPECT_EQ(QRgb((defaults->*c.get)()) & 0xffffffu, 0xc86432u);
        EXPECT_TRUE(swatch->styleSheet().startsWith(QStringLiteral("background-color: #c86432;")));
        EXPECT_EQ(d.steps(), 0);
    }
}

// The dock can be rebuilt while a default's colour dialog is open (a script
// selects something, the theme changes): the colour chosen is still stored,
// and the swatch that went with the old build is not touched.
TEST(AttributesPanelDefaults, AColourChosenAfterTheDockWasRebuiltIsStillStored)
{
    ToolDefaults *defaults = ToolDefaults::instance();
    const struct
    {
        const char *swatch;
        int (ToolDefaults::*get)() const;
    } cases[] = {
        {"default-stroke", &ToolDefaults::strokeColor},
        {"default-fill", &ToolDefaults::fillColor},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.swatch);
        Dock d;
        QPointer<QPushButton> swatch = d.panel.findChild<QPushButton *>(QString::fromLatin1(c.swatch));
        ASSERT_FALSE(swatch.isNull());
        {
            // Selecting a rectangle while the dialog is open replaces the defaults section, and
            // with it the swatch whose click handler is still waiting for the dialog to return.
            ColourDialogAnswer choose{QColor(12, 34, 56), [&] { d.panel.setObjects({d.a}); }};
            swatch->click();
            ASSERT_TRUE(choose.seen);
        }
        // The swatch is gone by now, so the handler must store the colour without touching it.
        // 0x0c2238 is the chosen (12, 34, 56).
        EXPECT_TRUE(swatch.isNull());
        EXPECT_EQ(QRgb((defaults->*c.get)()) & 0xffffffu, 0x0c2238u);
        ASSERT_NE(d.panel.strokeColorButton, nullptr);
    }
}

// The swatches of the selection open the toolkit's own dialog with alpha,
// from the first target's colour; a chosen colour reaches every target.
TEST(AttributesPanelStroke, ColourDialogsStartFromTheFirstTarget)
{
    Dock d;
    // The first target's colours differ from those of the second, so the dialog's initial colour
    // tells whose value was used.
    d.a->appearance().strokeColor.setValue(int(qRgba(1, 2, 3, 128)));
    d.a->appearance().fillColor.setValue(int(qRgba(40, 50, 60, 255)));
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b});
    {
        ColourDialogAnswer answer{QColor(9, 8, 7, 200)};
        d.panel.strokeColorButton->click();
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.title, QStringLiteral("Stroke Colour"));
        EXPECT_EQ(answer.initial, QColor(1, 2, 3, 128));
        EXPECT_TRUE(answer.alpha);
        EXPECT_TRUE(answer.nonNative);
    }
    for (RectangleObject *r : {d.a, d.b})
        EXPECT_EQ(QRgb(r->appearance().strokeColor.value()), qRgba(9, 8, 7, 200));
    EXPECT_EQ(d.last(), QStringLiteral("Change Stroke Colour"));
    // The chosen alpha of 200 is 78.4 percent, shown as 78.
    EXPECT_EQ(d.panel.strokeOpacitySlider->value(), 78);
    {
        ColourDialogAnswer answer{QColor()};
        d.panel.fillColorButton->click();
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.title, QStringLiteral("Fill Colour"));
        EXPECT_EQ(answer.initial, QColor(40, 50, 60));
        EXPECT_TRUE(answer.alpha);
        EXPECT_TRUE(answer.nonNative);
    }
    // The second target still has its original opaque white fill, and the single step on the stack
    // is the stroke's: the cancelled dialog added none.
    EXPECT_EQ(QRgb(d.b->appearance().fillColor.value()), 0xffffffffu);
    EXPECT_EQ(d.steps(), 1);
}

// Deleting an object the dock does not edit leaves its widgets and targets;
// a filter value being typed is not overwritten by a change of the object.
TEST(AttributesPanelValues, UnrelatedRemovalsAndFocusedFiltersStay)
{
    Dock d;
    d.panel.setPaperworkContext(true);
    d.panel.setObjects({d.a});
    QDoubleSpinBox *before = d.panel.strokeWidthSpin;
    d.doc.removeObjects({d.line->id()});
    // Lets the event loop run, so that a rebuild queued by the removal would have taken place
    // before the pointers are compared.
    ASSERT_TRUE(test::waitPast(1));
    EXPECT_EQ(d.panel.strokeWidthSpin, before);
    EXPECT_EQ(d.panel.objects(), QList<DocumentObject *>{d.a});

    FilterSpec shadow = FilterSpec::makeDefault(FilterSpec::DropShadow);
    d.a->appearance().fillFilter.setValue(shadow.toJson());
    ASSERT_EQ(d.panel.filterTypeCombo->currentIndex(), 1);
    // The panel is put into a host window to receive keyboard focus, which also makes the host its
    // parent.
    QWidget host;
    auto *hostLayout = new QVBoxLayout(&host);
    hostLayout->addWidget(&d.panel);
    // `d.panel` is a member and not a heap object, so the host must not delete it as a child.
    // Declared after `host`, this guard is destroyed first and takes the panel out again before
    // the host's destructor runs.
    struct GiveBack
    {
        AttributesPanel &panel;
        ~GiveBack() { panel.setParent(nullptr); }
    } giveBack{d.panel};
    host.show();
    // Keyboard focus goes to a widget of the active window, so the host is activated before the
    // spin box asks for it.
    QApplication::setActiveWindow(&host);
    QDoubleSpinBox *typing = d.panel.shadowOffsetXSpin;
    typing->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return typing->hasFocus(); }, 5000));
    const double typed = typing->value();
    shadow.dx = 30;
    shadow.dy = 40;
    // Both offsets change in one write. The focused X box keeps the number it had, while the Y box
    // beside it takes the new 40, so the refresh skips just the field in use.
    d.a->appearance().fillFilter.setValue(shadow.toJson());
    EXPECT_EQ(typing->value(), typed);
    EXPECT_EQ(d.panel.shadowOffsetYSpin->value(), 40);
}
