// The layout canvas's look in both themes against reference grabs: the
// sheet and its zone, slots with their badges, the selected slot's handles
// and anchor, a referenced slot's highlight, a fill's arrow and, mid-drag,
// the snap guides. VRO_WRITE_REFERENCE=1 writes new references.
#include "EditorRig.h"

#include "paperwork/editor/LayoutCanvasWidget.h"
#include "widgets/theme/ThemeManager.h"

#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>
#include <string>

using namespace VRO;
using VRO::test::EditorRig;

namespace {

// Runs each test once per theme, with the theme's name as the parameter. The theme belongs to the
// whole process, so it is switched in SetUp and put back in TearDown.
class LayoutCanvasLook : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        original = std::string(ThemeManager::instance().palette().name);
        ThemeManager::instance().setTheme(GetParam());
        // Stops here if the theme did not take effect, rather than comparing a grab in the wrong
        // colours.
        ASSERT_EQ(std::string(ThemeManager::instance().palette().name), GetParam());
        rig.otherPart->setStretchEnabled(true);
        rig.otherPart->setStretchAxis(0);
        editor = rig.open(rig.layout);
        editor->resize(1180, 660);
        editor->show();
        // Lets the show and layout events run, so that the canvas has its final size before its
        // mapping is worked out.
        QApplication::processEvents();
        canvas = static_cast<LayoutCanvasWidget *>(editor->findChild<QWidget *>(QStringLiteral("vro-layout-canvas")));
        ASSERT_NE(canvas, nullptr);
        canvas->updateMapping();
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so SetUp has to store the
    // original name before its first assertion.
    void TearDown() override { ThemeManager::instance().setTheme(original); }

    // Logo pinned in the zone; Logo again, anchored below the first; Notes
    // filling across the zone at the bottom.
    void layOut()
    {
        QList<tbl::Slot> slotList;
        tbl::Slot logo;
        logo.id = QStringLiteral("A");
        logo.part = rig.part->id().toString();
        logo.rule.offX = 20;
        logo.rule.offY = 20;
        slotList << logo;
        // Starts as a copy of the first slot and so shares its part; the id, the mode and both
        // offsets have to be set again.
        tbl::Slot below = logo;
        below.id = QStringLiteral("B");
        below.rule.mode = 1;
        below.rule.anchorRef = {1, QStringLiteral("A")};
        below.rule.fx = 0.0;
        below.rule.fy = 1.0;
        below.rule.offX = 0;
        below.rule.offY = 6;
        slotList << below;
        tbl::Slot notes;
        notes.id = QStringLiteral("DC");
        notes.part = rig.otherPart->id().toString();
        notes.rule.mode = 2;
        notes.rule.fillH = true;
        notes.rule.hStart = {0, QString()};
        notes.rule.hStartE = 0;
        notes.rule.hEnd = {0, QString()};
        notes.rule.hEndE = 2;
        notes.rule.fy = 1.0;
        notes.rule.offY = -12;
        slotList << notes;
        editor->setSlotsLive(slotList);
        // Row 1 is slot B, so the grab shows its handles and anchor together with the highlight on
        // slot A, which it refers to.
        editor->selectRow(1);
    }

    QString name(const char *what) const
    {
        // "slots" under Dark gives layout_canvas_slots_dark, so each theme has its own reference.
        return QStringLiteral("layout_canvas_%1_%2").arg(QString::fromLatin1(what), QString::fromLatin1(GetParam()).toLower());
    }

    void mouse(QEvent::Type type, const QPoint &at)
    {
        // Qt's button is the one that changed and buttons are those still held: a move changes
        // none while the left is held, a release changes the left and holds none.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }

    std::string original;
    EditorRig rig;
    // Declared after the rig, so the dialog is destroyed before the document it works on.
    std::unique_ptr<LayoutEditorDialog> editor;
    LayoutCanvasWidget *canvas = nullptr;
};

} // namespace

TEST_P(LayoutCanvasLook, AnEmptySheetInvitesADrop)
{
    EXPECT_TRUE(matchesReference(canvas, name("empty")));
}

TEST_P(LayoutCanvasLook, SlotsBadgesHandlesAndTheAnchor)
{
    layOut();
    // Checked first, so that a slot left unplaced fails with a clear cause and not as a difference
    // between images.
    ASSERT_TRUE(editor->lastResult().placements.at(2).placed);
    EXPECT_TRUE(matchesReference(canvas, name("slots")));
}

TEST_P(LayoutCanvasLook, AFillingSlotShowsItsEdgeHandles)
{
    layOut();
    editor->selectRow(2);
    ASSERT_EQ(canvas->handlesFor(2).size(), 2);
    EXPECT_TRUE(matchesReference(canvas, name("fill")));
}

TEST_P(LayoutCanvasLook, GuidesWhileASlotIsDragged)
{
    layOut();
    // Slot B dragged right until its left edge lands 2 px off A's centre,
    // where it snaps and the guide shows.
    const QRectF a = editor->lastResult().placements.at(0).rect;
    const QRectF b = editor->lastResult().placements.at(1).rect;
    // The 2 px are turned into millimetres. With A's centre at 100, B's left edge at 50 and 4 px
    // per mm, the shift is 100 + 0.5 - 50 = 50.5 mm.
    const QPointF shift(a.center().x() + 2.0 / canvas->pixelsPerMm() - b.left(), 0.0);
    const QPoint from = canvas->toWidget(b.center()).toPoint();
    const QPoint to = canvas->toWidget(b.center() + shift).toPoint();
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, (from + to) / 2);
    mouse(QEvent::MouseMove, to);
    ASSERT_FALSE(canvas->guideLines().isEmpty());
    // Grabbed while the button is still down, as the guides belong to a drag in progress; the
    // release follows.
    EXPECT_TRUE(matchesReference(canvas, name("guides")));
    mouse(QEvent::MouseButtonRelease, to);
}

// The last argument names each run after its theme, so a failure reads Dark or Light and not an
// index.
INSTANTIATE_TEST_SUITE_P(Themes, LayoutCanvasLook, ::testing::Values("Dark", "Light"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });
