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
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace VRO;

namespace {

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
    QString last() const { return doc.undoStackNames().value(steps() - 1); }
};

SceneGroup *groupOf(Document &doc, const QList<DocumentObject *> &members)
{
    auto *group = doc.addObject<SceneGroup>();
    for (DocumentObject *m : members)
        group->childrenLink().addLink(m);
    return group;
}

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
        DocumentObject *top = d.line;
        for (int i = 0; i < depth; ++i)
            top = groupOf(d.doc, {top});
        return top;
    };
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
    DocumentObject *tooDeep = chain(17);
    d.panel.setObjects({tooDeep});
    EXPECT_EQ(d.panel.objects(), QList<DocumentObject *>{tooDeep});
}

TEST(AttributesPanelTargets, RemovedTargetsGoAfterOneCompactionAndOneRebuild)
{
    Dock d;
    d.panel.setObjects({d.a, d.b, d.line});
    QDoubleSpinBox *before = d.panel.strokeWidthSpin;
    d.doc.removeObjects({d.a->id(), d.b->id()});
    // Nothing is rebuilt inside the document's removal.
    EXPECT_EQ(d.panel.strokeWidthSpin, before);
    ASSERT_TRUE(test::waitUntil([&] { return d.panel.objects() == QList<DocumentObject *>{d.line}; }, 2000));
    EXPECT_NE(d.panel.strokeWidthSpin, before);
    // The line has no fill: the rebuild left the fill section out.
    EXPECT_EQ(d.panel.fillStack, nullptr);
}

TEST(AttributesPanelTargets, AfterTheDocumentClosesEditsDoNothing)
{
    auto doc = std::make_unique<Document>();
    RectangleObject *rect = Ops::drawRectangle(doc.get(), QPointF(0, 0), QPointF(10, 10));
    AttributesPanel panel;
    panel.setDocument(doc.get());
    panel.setObjects({rect});
    ASSERT_NE(panel.fillStack, nullptr);
    doc.reset();
    // A theme change rebuilds and the edits run without reading a freed object.
    panel.onThemeChanged();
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
    QComboBox *filter = d.panel.filterTypeCombo;
    d.panel.setPaperworkContext(true);
    EXPECT_EQ(d.panel.filterTypeCombo, filter);
}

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
        d.panel.strokeWidthUnitCombo->setCurrentIndex(c.unit);
        d.panel.strokeWidthSpin->setValue(c.typed);
        EXPECT_NEAR(d.line->appearance().strokeWidth.value(), c.stored, 1e-5);
        EXPECT_NEAR(d.a->appearance().strokeWidth.value(), c.stored, 1e-5);
        EXPECT_EQ(d.panel.strokeWidthWarning->isVisibleTo(&d.panel), c.warning);
        EXPECT_EQ(d.last(), QStringLiteral("Change Stroke Weight"));
    }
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
    d.a->appearance().strokeColor.setValue(int(0xffff0000u));
    d.b->appearance().strokeColor.setValue(int(0xff0000ffu));
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b});
    QSlider *slider = d.panel.strokeOpacitySlider;
    slider->setSliderDown(true);
    for (int v : {80, 60, 37})
        slider->setValue(v);
    EXPECT_EQ(d.steps(), 0);
    slider->setSliderDown(false);
    ASSERT_EQ(d.steps(), 1);
    EXPECT_EQ(d.last(), QStringLiteral("Change Stroke Opacity"));
    EXPECT_EQ(qRgb(qRed(QRgb(d.a->appearance().strokeColor.value())), 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(QRgb(d.b->appearance().strokeColor.value()) & 0xffffffu, 0x0000ffu);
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
    d.panel.applyFillColor(QColor(10, 20, 30, 128));
    ASSERT_EQ(d.steps(), 1);
    EXPECT_EQ(QRgb(d.a->appearance().fillColor.value()), qRgba(10, 20, 30, 128));
    EXPECT_NEAR(d.b->appearance().fillOpacity.value(), 128 / 255.0, 1e-6);
    EXPECT_EQ(d.panel.fillOpacitySlider->value(), 50);
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Fill).value(0), QColor(10, 20, 30));
    d.panel.applyFillColor(QColor(10, 20, 30, 128));
    EXPECT_EQ(d.steps(), 1);
    RecentColors::instance().add(RecentColors::Fill, Qt::red);
    d.panel.applyFillColor(QColor(10, 20, 30, 128));
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Fill).value(0), QColor(10, 20, 30));
}

TEST(AttributesPanelFill, GradientDragIsOneStepOverEveryTarget)
{
    Dock d;
    RectangleObject *c = Ops::drawRectangle(&d.doc, QPointF(0, 0), QPointF(5, 5));
    const QString other = GradientSpec::makeDefault(Qt::red, Qt::green).toJson();
    d.b->appearance().fillGradient.setValue(other);
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b, c});
    d.panel.onFillTypeGradient();
    EXPECT_EQ(d.last(), QStringLiteral("Set Fill Type: Gradient"));
    EXPECT_EQ(d.b->appearance().fillGradient.value(), other);
    const QString before = d.a->appearance().fillGradient.value();
    GradientBar *bar = d.panel.gradientBar;
    bar->resize(240, 28);
    const int y = int(bar->stripRect().center().y());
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
    d.panel.gradientSpreadCombo->setCurrentIndex(2);
    EXPECT_EQ(d.steps(), 1);
    EXPECT_EQ(d.last(), QStringLiteral("Edit Gradient Fill"));
    GradientSpec expected = linear;
    expected.spread = GradientSpec::Repeat;
    for (RectangleObject *r : {d.a, d.b}) {
        EXPECT_EQ(r->appearance().fillGradient.value(), expected.toJson());
        EXPECT_EQ(r->appearance().fillType.value(), 2);
    }

    // A radius drag keeps the focal point of a radial gradient.
    d.b->appearance().fillGradient.setValue(radial.toJson());
    d.doc.clearUndos();
    d.panel.setObjects({d.b});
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
    d.a->appearance().fillFilter.setValue(blur);
    d.b->appearance().fillFilter.setValue(shadow.toJson());
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b});
    d.panel.onFilterShadowOffsetXChanged(33);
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
    d.panel.onFilterShadowOffsetYChanged(7);
    const FilterSpec first = FilterSpec::fromJson(d.a->appearance().fillFilter.value());
    FilterSpec alone = first;
    alone.type = FilterSpec::DropShadow;
    alone.dx = 1;
    alone.dy = 7;
    alone.blur = 3;
    EXPECT_EQ(d.a->appearance().fillFilter.value(), alone.toJson());
    EXPECT_FALSE(d.a->appearance().fillFilter.value().contains(QStringLiteral("radius")));
}

TEST(AttributesPanelFilter, TypesStartFromTheDefaultsAndValuesNeedTheirType)
{
    Dock d;
    d.panel.setPaperworkContext(true);
    d.panel.setObjects({d.a, d.b});
    d.panel.filterTypeCombo->setCurrentIndex(1);
    d.panel.shadowOffsetXSpin->setValue(40);
    EXPECT_EQ(FilterSpec::fromJson(d.b->appearance().fillFilter.value()).dx, 40);
    d.panel.filterTypeCombo->setCurrentIndex(2);
    d.panel.onFilterShadowOffsetXChanged(99);
    EXPECT_EQ(FilterSpec::fromJson(d.a->appearance().fillFilter.value()).type, FilterSpec::Blur);
    d.panel.filterTypeCombo->setCurrentIndex(1);
    const FilterSpec shadow = FilterSpec::fromJson(d.a->appearance().fillFilter.value());
    EXPECT_EQ(shadow.dx, 6);
    EXPECT_EQ(shadow.dy, 6);
    EXPECT_EQ(shadow.blur, 12);
    EXPECT_EQ(shadow.colour, QColor(0, 0, 0, 160));
    EXPECT_EQ(d.last(), QStringLiteral("Edit Filter"));
    d.panel.filterTypeCombo->setCurrentIndex(0);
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
    d.a->objectTypeLink().setLink(type);
    d.b->objectTypeLink().setLink(type);
    d.line->objectTypeLink().setLink(other);
    d.a->appearance().useClassStrokeColor.setValue(true);
    d.doc.clearUndos();
    d.panel.setObjects({d.a, d.b});
    EXPECT_TRUE(d.panel.strokeClassToggle->isEnabled());
    EXPECT_FALSE(d.panel.strokeClassToggle->isChecked());
    EXPECT_EQ(d.panel.strokeClassToggle->text(), QStringLiteral("Mixed"));
    QSignalSpy info(&d.panel, &AttributesPanel::infoRequested);
    d.panel.onStrokeColorClicked();
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info.first().first().toString(), QStringLiteral("Stroke colour is currently controlled by class."));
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
    d.a->appearance().fillTextureId.setValue(QStringLiteral("kept"));
    d.doc.clearUndos();
    d.panel.setObjects({d.a});
    QSignalSpy info(&d.panel, &AttributesPanel::infoRequested);
    QSignalSpy assets(&d.panel, &AttributesPanel::assetsChanged);
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.png"));
    d.panel.importImageTexture(missing);
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(info.first().first().toString().startsWith(QStringLiteral("Image import failed: ")));
    EXPECT_EQ(d.a->appearance().fillTextureId.value(), QStringLiteral("kept"));
    EXPECT_EQ(assets.size(), 0);
    EXPECT_EQ(d.steps(), 0);
    EXPECT_EQ(d.panel.texturePreview->text(), QStringLiteral("Asset not found"));
}

TEST(AttributesPanelDefaults, EditTheToolDefaultsWithoutUndo)
{
    ToolDefaults *defaults = ToolDefaults::instance();
    defaults->setFillOpacity(0.875);
    Dock d;
    d.panel.setObjects({});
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
    const bool was = defaults->isClosed();
    closed->setChecked(!was);
    EXPECT_EQ(defaults->isClosed(), !was);
    EXPECT_EQ(d.steps(), 0);
    // Saved at once: a fresh load reads the same values.
    defaults->load();
    EXPECT_DOUBLE_EQ(defaults->strokeWidth(), 3.5);
    EXPECT_DOUBLE_EQ(defaults->fillOpacity(), 0.4);
}
