// The window's own answers to canvas and frame signals: one message of each
// kind, title block drops onto the active sheet, and F4 on the active frame.
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockLayout.h"

#include "RegisteredTypes.h"
#include "ShownMainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTest>

using namespace VRO;

namespace {

struct Window : ShownMainWindow
{
    QString shown() const { return window.statusOverlay()->shownTextValue(); }
};

TEST(PanelWiring, EachMessageKindShowsOnlyItsLatest)
{
    Window w;
    Canvas2DView *design = w.window.designCanvasView();
    Canvas2DView *paper = w.window.paperCanvasView();
    ASSERT_TRUE(design && paper);

    emit design->toolWarningChanged(QStringLiteral("Pick a fixture first"));
    emit paper->toolWarningChanged(QStringLiteral("Sheets take 2D objects only"));
    EXPECT_EQ(w.shown(), QStringLiteral("Sheets take 2D objects only"));
    emit design->toolWarningChanged(QString());
    EXPECT_NE(w.shown(), QStringLiteral("Sheets take 2D objects only"));
    EXPECT_NE(w.shown(), QStringLiteral("Pick a fixture first")) << "the earlier warning was cleared, not hidden";

    emit design->selectionBlockedByViewMode(QStringLiteral("Greyed out"));
    emit paper->selectionBlockedByViewMode(QStringLiteral("Still greyed out"));
    EXPECT_EQ(w.shown(), QStringLiteral("Still greyed out"));
    EXPECT_EQ(w.window.statusOverlay()->shownDetailKeyValue(), QStringLiteral("object-greyed-not-selectable"));

    emit paper->newObjectFilteredByObjectType(QStringLiteral("Hidden by the class filter"));
    EXPECT_EQ(w.window.statusOverlay()->shownDetailKeyValue(), QStringLiteral("new-object-class-filtered"));
}

TEST(PanelWiring, TitleBlockDropNeedsASheetAndALayout)
{
    Window w;
    Canvas2DView *paper = w.window.paperCanvasView();
    auto *layout = w.doc->addObject<TitleBlockLayout>();
    auto *sheet = w.doc->addObject<PaperProperties>();
    w.doc->clearUndos();
    const QString layoutId = layout->id().toString();

    struct Case
    {
        const char *name;
        bool activeSheet;
        QString source;
        QStringList expectedSteps;
    };
    const Case cases[] = {
        {"no active sheet", false, QStringLiteral("document"), {}},
        {"layout from an unknown library", true, QStringLiteral("elsewhere"), {}},
        {"applied", true, QStringLiteral("document"), {QStringLiteral("Sheet Title Block")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.doc->clearUndos();
        // A bar bound to a document always has a sheet active while one exists.
        SheetControlsWidget *bar = w.window.documentControlsPanel()->sheetControls();
        bar->setDocument(c.activeSheet ? w.doc : nullptr);
        bar->setActiveSheetExternally(c.activeSheet ? sheet : nullptr);
        emit paper->titleBlockLayoutDropRequested(c.source, layoutId);
        EXPECT_EQ(w.doc->undoStackNames(), c.expectedSteps);
        if (c.expectedSteps.isEmpty())
            EXPECT_EQ(w.shown(), QStringLiteral("Couldn't apply that title block to the sheet."));
        else
            EXPECT_EQ(sheet->titleBlockLayout().linkedObject(), layout);
    }
}

TEST(PanelWiring, PickingASheetShowsItWithoutTouchingTheDocument)
{
    Window w;
    auto *layout = w.doc->addObject<TitleBlockLayout>();
    auto *sheet = w.doc->addObject<PaperProperties>();
    SheetControlsWidget *controls = w.window.documentControlsPanel()->sheetControls();
    // Its container exists from the first request on, as every sheet's does.
    GeneralSceneDescription *container = w.window.sheetContainerFor(sheet);
    w.doc->clearUndos();
    const size_t before = w.doc->objects().size();
    controls->setActiveSheetExternally(sheet);
    emit w.window.paperCanvasView()->titleBlockLayoutDropRequested(QStringLiteral("document"), layout->id().toString());
    ASSERT_EQ(w.doc->undoStackNames(), QStringList{QStringLiteral("Sheet Title Block")});
    const size_t withTitleBlock = w.doc->objects().size();
    auto ids = [&w] {
        QSet<UniqueId> all;
        for (const auto &object : w.doc->objects())
            all.insert(object->id());
        return all;
    };
    const QSet<UniqueId> shownBefore = ids();

    emit controls->activeSheetChanged(sheet);
    EXPECT_EQ(ids(), shownBefore) << "the title block keeps its parts";
    EXPECT_EQ(w.window.paperCanvasView()->contentContainer, container);
    EXPECT_EQ(w.doc->objects().size(), withTitleBlock) << "no title block regenerated on a click";
    EXPECT_EQ(w.doc->undoStackNames(), QStringList{QStringLiteral("Sheet Title Block")});

    // Undoing the step takes everything it made; nothing unrecorded stays.
    w.doc->undo();
    EXPECT_EQ(w.doc->objects().size(), before);
}

TEST(PanelWiring, F4ReachesTheToggleWhereverTheFocusIs)
{
    // The frames of this build have no 3D view, so the toggle is seen at the
    // action: F4 pressed over a canvas triggers it once.
    Window w;
    QAction *toggle = w.window.toggle2D3DAction();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_F4));
    QSignalSpy triggered(toggle, &QAction::triggered);
    // Windows of suites running beside this one on the same X server can take
    // the activation away; a press that found the window inactive is tried
    // again.
    QWidget *target = w.window.designCanvasView();
    bool pressedWhileActive = false;
    for (int attempt = 0; attempt < 10 && triggered.isEmpty(); ++attempt) {
        w.window.activateWindow();
        if (!QTest::qWaitForWindowActive(&w.window, 2000))
            continue;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_F4);
        QCoreApplication::processEvents();
        pressedWhileActive = true;
    }
    ASSERT_TRUE(pressedWhileActive);
    EXPECT_EQ(triggered.count(), 1);
}

} // namespace
