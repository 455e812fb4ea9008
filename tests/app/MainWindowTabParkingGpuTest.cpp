// A tab at the back keeps its canvas providers and records: coming back shows
// the same document, selection and view, and no tab sees another's edits.
#include "app/CommandMenus.h"
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "storage/DocumentStore.h"

#include "RegisteredTypes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using VRO::Canvas2DView;
using VRO::Document;
using VRO::DocumentObject;
using VRO::MainWindow;
using VRO::UniqueId;

namespace {

QString writeLines(const QString &path, int count, double y)
{
    Document doc;
    for (int i = 0; i < count; ++i)
        VRO::Ops::drawLine(&doc, QPointF(i * 10.0, y), QPointF(i * 10.0 + 5.0, y));
    doc.clearUndos();
    VRO::DocumentStore store;
    EXPECT_TRUE(store.create(path));
    EXPECT_TRUE(store.save(&doc));
    return path;
}

// The lines a canvas draws, by id.
QSet<UniqueId> shownLines(const Canvas2DView *canvas)
{
    QSet<UniqueId> ids;
    for (auto it = canvas->viewProviders.cbegin(); it != canvas->viewProviders.cend(); ++it)
        if (qobject_cast<VRO::LineObject *>(it.value()->object()))
            ids.insert(it.key());
    return ids;
}

QSet<UniqueId> documentLines(const Document *doc)
{
    QSet<UniqueId> ids;
    for (const auto &object : doc->objects())
        if (qobject_cast<VRO::LineObject *>(object.get()))
            ids.insert(object->id());
    return ids;
}

VRO::LineObject *firstLine(const Document *doc)
{
    for (const auto &object : doc->objects())
        if (auto *line = qobject_cast<VRO::LineObject *>(object.get()))
            return line;
    return nullptr;
}

class TabParking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.appConfig.autosaveOnClose = false;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.openFile(writeLines(dir.filePath(QStringLiteral("a.VRO")), 3, 0.0), false));
        QApplication::processEvents();
        docA = window.document();
        design = window.viewFrames().designCanvas();
        ASSERT_NE(design, nullptr);
        ASSERT_TRUE(window.openFile(writeLines(dir.filePath(QStringLiteral("b.VRO")), 2, 500.0), false));
        QApplication::processEvents();
        docB = window.document();
        ASSERT_NE(docA, docB);
        ASSERT_EQ(shownLines(design), documentLines(docB));
    }

    QTemporaryDir dir;
    MainWindow window;
    Document *docA = nullptr;
    Document *docB = nullptr;
    Canvas2DView *design = nullptr;
};

} // namespace

TEST_F(TabParking, SwitchingBackShowsTheSameProvidersSelectionAndView)
{
    window.activateSession(0);
    ASSERT_EQ(window.document(), docA);
    VRO::LineObject *line = firstLine(docA);
    ASSERT_NE(line, nullptr);
    design->setSelectedObjects({line});
    design->applyViewState(QPointF(30.0, -12.0), 3.0, 0.5);
    // Guarded: a provider built again could reuse the address.
    QPointer<VRO::ViewProvider> provider = design->viewProviderFor(line);
    ASSERT_NE(provider, nullptr);
    const int records = int(design->renderer.records.size());

    window.activateSession(1);
    EXPECT_EQ(shownLines(design), documentLines(docB));
    EXPECT_TRUE(design->selectedObjects().isEmpty());
    EXPECT_EQ(design->viewProviderFor(line), nullptr);

    window.activateSession(0);
    EXPECT_EQ(shownLines(design), documentLines(docA));
    // The kept provider, not one built again.
    ASSERT_FALSE(provider.isNull());
    EXPECT_EQ(design->viewProviderFor(line), provider.data());
    EXPECT_EQ(int(design->renderer.records.size()), records);
    EXPECT_EQ(design->selectedObjects(), QList<DocumentObject *>{line});
    EXPECT_NEAR(design->camera.center.x(), 30.0, 1e-6);
    EXPECT_NEAR(design->camera.center.y(), -12.0, 1e-6);
    EXPECT_NEAR(design->camera.zoom, 3.0, 1e-9);
    EXPECT_NEAR(design->camera.rotation, 0.5, 1e-9);
    // The records are drawn again from the kept ones.
    design->repaint();
    QApplication::processEvents();
    EXPECT_TRUE(design->renderer.records.contains(line->id()));
}

TEST_F(TabParking, EditsAndUndoStayInTheirOwnTab)
{
    // Tab B (shown) gets a line and an undo step; tab A must see neither.
    VRO::LineObject *added = VRO::Ops::drawLine(docB, QPointF(0.0, 900.0), QPointF(50.0, 900.0));
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(docB->canUndo());
    const UniqueId addedId = added->id();

    window.activateSession(0);
    EXPECT_EQ(shownLines(design), documentLines(docA));
    EXPECT_FALSE(shownLines(design).contains(addedId));
    EXPECT_FALSE(design->renderer.records.contains(addedId));
    EXPECT_FALSE(docA->canUndo());
    EXPECT_FALSE(window.commandMenus()->undoAction()->isEnabled());

    // An edit in A while shown, then back to B: B's undo removes only B's line.
    VRO::LineObject *ownLine = VRO::Ops::drawLine(docA, QPointF(0.0, -300.0), QPointF(20.0, -300.0));
    ASSERT_NE(ownLine, nullptr);
    const UniqueId ownId = ownLine->id();
    window.activateSession(1);
    EXPECT_EQ(shownLines(design), documentLines(docB));
    EXPECT_TRUE(shownLines(design).contains(addedId));
    EXPECT_FALSE(shownLines(design).contains(ownId));
    ASSERT_TRUE(window.commandMenus()->undoAction()->isEnabled());
    docB->undo();
    EXPECT_EQ(docB->objectById(addedId), nullptr);
    EXPECT_FALSE(shownLines(design).contains(addedId));

    window.activateSession(0);
    EXPECT_NE(docA->objectById(ownId), nullptr);
    EXPECT_TRUE(shownLines(design).contains(ownId));
    ASSERT_TRUE(docA->canUndo());
    docA->undo();
    EXPECT_FALSE(shownLines(design).contains(ownId));
    EXPECT_EQ(shownLines(design), documentLines(docA));
}

TEST_F(TabParking, ChangesMadeToAParkedDocumentShowWhenItComesBack)
{
    // A is parked now. A geometry change reaches its kept records, an added
    // object is drawn once A shows again.
    Document *parked = window.sessions().all()[0]->parkedDocument.get();
    ASSERT_EQ(parked, docA);
    VRO::LineObject *line = firstLine(docA);
    ASSERT_NE(line, nullptr);
    docA->openTransaction(QStringLiteral("Move"));
    line->setEndPoint(glm::dvec3(5.0, 400.0, 0.0));
    docA->commitTransaction();
    EXPECT_FALSE(design->renderer.records.contains(line->id()));

    window.activateSession(0);
    const VRO::Renderable2D *record = design->renderer.renderable(line->id(), false);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(VRO::test::waitUntil([&] { return record->worldBounds.bottom() >= 399.0; }))
        << "bottom " << record->worldBounds.bottom();

    window.activateSession(1);
    VRO::LineObject *added = VRO::Ops::drawLine(docA, QPointF(0.0, -700.0), QPointF(10.0, -700.0));
    ASSERT_NE(added, nullptr);
    window.activateSession(0);
    EXPECT_EQ(shownLines(design), documentLines(docA));
    EXPECT_TRUE(shownLines(design).contains(added->id()));
}

TEST_F(TabParking, ClosingAParkedTabAndTheWindowLeaveNothingBehind)
{
    window.activateSession(0);
    ASSERT_TRUE(window.closeSession(1));
    EXPECT_EQ(window.document(), docA);
    EXPECT_EQ(shownLines(design), documentLines(docA));
    ASSERT_TRUE(window.openFile(dir.filePath(QStringLiteral("b.VRO")), false));
    EXPECT_EQ(window.sessions().all().size(), 2u);
    // The window goes with a tab parked; sanitizers see what it leaves.
}

TEST_F(TabParking, TheFrameAfterComingBackIsTheFrameBefore)
{
    // What the device kept of the other tab (tiles, depths, batches) must
    // not show in the frame of the tab that comes back.
    window.activateSession(0);
    ASSERT_TRUE(design->frameVisibleContent());
    design->setSelectedObjects({firstLine(docA)});
    QImage before;
    ASSERT_TRUE(VRO::test::waitUntil([&] {
        before = design->grabFramebuffer();
        return !before.isNull() && before == design->grabFramebuffer();
    }));
    window.activateSession(1);
    ASSERT_TRUE(design->frameVisibleContent());
    const QImage other = design->grabFramebuffer();
    EXPECT_NE(other, before);

    window.activateSession(0);
    QImage after;
    EXPECT_TRUE(VRO::test::waitUntil([&] {
        after = design->grabFramebuffer();
        return after == before;
    })) << "the frame differs after coming back";
}

TEST_F(TabParking, SwitchingPaintsTheCanvasBeforeReturning)
{
    ASSERT_TRUE(VRO::test::waitUntil([&] { return design->isVisible(); }));
    int frames = 0;
    int whole = 0;
    QObject::connect(design, &Canvas2DView::frameSubmitted, design, [&frames] { ++frames; });
    QObject::connect(design, &Canvas2DView::framePainted, design, [&whole] { ++whole; });
    // No events run in between: the frame comes from the switch itself. On a
    // loaded machine its redraw may be spread over frames, the first of them
    // drawn by the switch; the frames after it finish the drawing.
    for (const auto &[index, doc] : {std::pair{0, docA}, std::pair{1, docB}}) {
        SCOPED_TRACE(index);
        frames = 0;
        whole = 0;
        window.activateSession(index);
        ASSERT_EQ(window.document(), doc);
        EXPECT_GE(frames, 1);
        EXPECT_TRUE(VRO::test::waitUntil([&] { return whole > 0; })) << "the switched-to drawing was never drawn whole";
        EXPECT_EQ(shownLines(design), documentLines(doc));
    }
}
