/*
 * Operates the projection debug dialog through its widgets and watches what reaches the views
 * behind it. A real renderer takes the depth settings, while Panel and Edges are small fakes that
 * count repaints, writes and rebuilds. The first test follows seeding, single edits, both resets
 * and closing in one run, so its counters add up from step to step. The second repeats some of the
 * input with null views.
 */
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ProjectionDebugDialog.h"
#include "render2d/providers/ViewSourceInterfaces.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

struct Panel : ViewRepaintTarget
{
    void repaintViewport() override { ++repaints; }
    int repaints = 0;
};

// The setters all go through set, which stores the value and counts the write, and the getters
// read the same slots. The dialog can thus seed itself from values that the test later inspects.
struct Edges : HiddenLineEdgeControls
{
    double silhouetteEdgeThreshold() const override { return values[0]; }
    double creaseFadeStartDeg() const override { return values[1]; }
    double contourThresholdDeg() const override { return values[2]; }
    double edgeWidthPx() const override { return values[3]; }
    double endpointFade() const override { return values[4]; }
    void setSilhouetteEdgeThreshold(double v) override { set(0, v); }
    void setCreaseFadeStartDeg(double v) override { set(1, v); }
    void setContourThresholdDeg(double v) override { set(2, v); }
    void setEdgeWidthPx(double v) override { set(3, v); }
    void setEndpointFade(double v) override { set(4, v); }
    void forceRebuildNow() override { ++rebuilds; }
    void set(int i, double v)
    {
        values[i] = v;
        ++writes;
    }
    // Each value differs from the one a reset writes, so a slot that the reset missed would show.
    double values[5] = {20, 10, 60, 2, 0.5};
    int writes = 0;
    int rebuilds = 0;
};

// Matches the label text exactly, colon included, and follows the label's buddy. The result is
// null if no label matches or if the buddy is not a QDoubleSpinBox; an integer QSpinBox also gives
// null.
QDoubleSpinBox *spinLabelled(QWidget &dialog, const QString &label)
{
    for (QLabel *l : dialog.findChildren<QLabel *>())
        if (l->text() == label)
            return qobject_cast<QDoubleSpinBox *>(l->buddy());
    return nullptr;
}

// Buttons are told apart by their order among the dialog's children: 0 resets the depth settings,
// 1 the edge settings. A push button added ahead of them would shift both.
QPushButton *button(QWidget &dialog, int index)
{
    QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    return index < buttons.size() ? buttons.at(index) : nullptr;
}

TEST(ProjectionDebugDialog, SeedsFromTheRendererAndPushesEveryEditLive)
{
    // Has to be set before the renderer and dialog are constructed to show up as the seeded stroke
    // bias. It is removed straight afterwards so that it can't reach later tests.
    qputenv("VRO_PROJ_STROKE_BIAS", "0.0125");
    Scene2DRenderer renderer;
    Panel panel;
    Edges edges;
    // Created on the heap because closing the dialog deletes it. The guard pointer below turns
    // null when that happens.
    auto *dialog = new ProjectionDebugDialog(nullptr, &renderer, &panel, &edges);
    qunsetenv("VRO_PROJ_STROKE_BIAS");
    QPointer<ProjectionDebugDialog> guard(dialog);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Projection Debug Tools"));
    EXPECT_FALSE(dialog->isModal());

    // Seeding writes nothing back.
    EXPECT_EQ(panel.repaints, 0);
    EXPECT_EQ(edges.writes, 0);
    EXPECT_EQ(edges.rebuilds, 0);
    QDoubleSpinBox *bias = spinLabelled(*dialog, QStringLiteral("Stroke bias:"));
    ASSERT_NE(bias, nullptr);
    EXPECT_DOUBLE_EQ(bias->value(), 0.0125);
    EXPECT_DOUBLE_EQ(spinLabelled(*dialog, QStringLiteral("Contour threshold:"))->value(), 60.0);
    EXPECT_EQ(spinLabelled(*dialog, QStringLiteral("Crease fade start:"))->suffix(), QStringLiteral(" \u00B0"));

    // Lowered first, so that finding it raised after the step proves the edit did it.
    renderer.projDirtyAll = false;
    bias->stepUp();
    EXPECT_EQ(panel.repaints, 1);
    EXPECT_TRUE(renderer.projDirtyAll);
    EXPECT_NEAR(renderer.projectionDepthKnobs().strokeBias, 0.0126, 1e-6);

    dialog->findChild<QCheckBox *>()->setChecked(false);
    EXPECT_FALSE(renderer.projectionDepthKnobs().depthEnabled);
    EXPECT_EQ(panel.repaints, 2);

    // A reset pushes once, with the renderer's plain defaults.
    button(*dialog, 0)->click();
    EXPECT_EQ(panel.repaints, 3);
    const Scene2DRenderer::ProjectionDepthKnobs k = renderer.projectionDepthKnobs();
    EXPECT_TRUE(k.depthEnabled);
    EXPECT_FLOAT_EQ(k.strokeBias, 3e-4f);
    EXPECT_FLOAT_EQ(k.bandMin, 0.001953125f);
    EXPECT_EQ(k.tieCycle, 8);

    spinLabelled(*dialog, QStringLiteral("Edge width:"))->stepUp();
    EXPECT_DOUBLE_EQ(edges.values[3], 2.5);
    // One step writes all five edge values, not just the changed one, and then rebuilds once. The
    // reset below does the same, which brings the counts to 10 and 2.
    EXPECT_EQ(edges.writes, 5);
    EXPECT_EQ(edges.rebuilds, 1);
    button(*dialog, 1)->click();
    EXPECT_EQ(edges.rebuilds, 2);
    EXPECT_EQ(edges.writes, 10);
    const double defaults[5] = {1, 5, 85, 1, 0.15};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(edges.values[i], defaults[i]);

    dialog->close();
    // Closing only posts the deletion. No event loop runs here, so the deferred delete has to be
    // delivered by hand before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(ProjectionDebugDialog, WithoutViewsTheInputsChangeNothing)
{
    ProjectionDebugDialog dialog(nullptr, nullptr, nullptr, nullptr);
    // This dialog lives on the stack, so it must not delete itself.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    spinLabelled(dialog, QStringLiteral("Tie step:"))->stepUp();
    button(dialog, 0)->click();
    EXPECT_DOUBLE_EQ(spinLabelled(dialog, QStringLiteral("Tie step:"))->value(), 0.001);
    spinLabelled(dialog, QStringLiteral("Endpoint fade:"))->stepUp();
    button(dialog, 1)->click(); // the 3D reset does nothing without a viewport
    // The step from 0.15 to 0.2 is still there, whereas a reset that took effect would have gone
    // back to 0.15.
    EXPECT_DOUBLE_EQ(spinLabelled(dialog, QStringLiteral("Endpoint fade:"))->value(), 0.2);
}

} // namespace
