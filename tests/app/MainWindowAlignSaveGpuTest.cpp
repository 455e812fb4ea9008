// Saving while the align panel previews: every route that writes the drawing
// writes where the objects really are, never where the preview put them, and
// the panel is left whole.
#include "app/CommandMenus.h"
#include "app/MainWindow.h"
#include "app/SelectionEdits.h"
#include "canvas/Canvas2DView.h"
#include "ops/AlignOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "settings/AppConfig.h"
#include "storage/DocumentStore.h"
#include "tools/AlignDistributePanel.h"

#include "RegisteredTypes.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <vector>

using VRO::Document;
using VRO::DocumentStore;
using VRO::MainWindow;
using VRO::SceneObject;

namespace {

QList<SceneObject *> rectanglesOf(const Document *doc)
{
    QList<SceneObject *> found;
    for (const auto &object : doc->objects())
        if (object->typeName() == QLatin1String("RectangleObject"))
            found << static_cast<SceneObject *>(object.get());
    return found;
}

QAction *toolsEntry(MainWindow &window, const QString &text)
{
    for (QAction *action : window.commandMenus()->toolsMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

struct Placed
{
    VRO::UniqueId id;
    glm::dvec3 at;
};

enum class Route {
    SaveCommand,      // File > Save (Ctrl+S)
    SaveAs,           // File > Save As to a new file
    CloseActiveTab,   // closing the shown tab of two: autosave
    CloseOnlyTab,     // closing the last tab: autosave, a fresh drawing follows
    CloseParkedTab,   // switching away, then closing that tab from the other
    CloseWindow,      // closing the window: autosave of every tab
};

// What the panel does once the drawing is written.
enum class After {
    Applies,   // still up on the same drawing; Apply makes one undo step
    Closed,    // the drawing left the window: the panel is closed
    StaysIdle, // kept, nothing previewed, off the screen with the window
};

} // namespace

TEST(MainWindowAlignSave, EverySaveRouteWritesTheUnpreviewedPositions)
{
    struct Case
    {
        const char *name;
        Route route;
        bool secondTab;      // a fresh drawing opened next to the file
        After after;
    };
    const Case cases[] = {
        {"save command", Route::SaveCommand, false, After::Applies},
        {"save as", Route::SaveAs, false, After::Applies},
        {"close active tab", Route::CloseActiveTab, true, After::Closed},
        {"close only tab", Route::CloseOnlyTab, false, After::Closed},
        {"close parked tab", Route::CloseParkedTab, true, After::Closed},
        {"close window", Route::CloseWindow, true, After::StaysIdle},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Stage.VRO"));
        {
            Document doc;
            addRect(&doc, 0, 0);
            addRect(&doc, 300, 80);
            doc.clearUndos();
            DocumentStore store;
            ASSERT_TRUE(store.create(path) && store.save(&doc)) << store.lastError().toStdString();
        }

        MainWindow window;
        window.appConfig.autosaveOnClose = true;
        ASSERT_TRUE(window.openFile(path, false));
        if (c.secondTab) {
            window.onNewDocument();
            ASSERT_EQ(window.sessions().all().size(), 2u);
            window.activateSession(0);
        }
        Document *doc = window.document();
        const QList<SceneObject *> pair = rectanglesOf(doc);
        ASSERT_EQ(pair.size(), 2);
        std::vector<Placed> original;
        for (SceneObject *object : pair)
            original.push_back({object->id(), object->location()});
        // A real edit, so that the autosaving routes have something to write
        // and the file read back below is proven to be the new one.
        addRect(doc, 2000, 2000);
        ASSERT_TRUE(doc->isModified());

        window.viewFrames().designCanvas()->setSelectedObjects({pair[0], pair[1]});
        QAction *launcher = toolsEntry(window, QStringLiteral("Align && Distribute\u2026"));
        ASSERT_TRUE(launcher);
        launcher->trigger();
        VRO::AlignDistributePanel *panel = window.selectionEdits()->alignDistributePanel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->isVisible());
        ASSERT_TRUE(panel->livePreviewBox()->isChecked());
        // Bottom edges on Y: the higher rectangle comes down, the other stays.
        panel->setAxisOp(1, VRO::Ops::AlignOp::MinEdge);
        ASSERT_TRUE(panel->previewShown());
        ASSERT_EQ(pair[0]->location(), original[0].at);
        ASSERT_NE(pair[1]->location(), original[1].at);
        const glm::dvec3 previewed = pair[1]->location();
        const QStringList stepsBefore = doc->undoStackNames();

        QString written = path;
        QString error;
        switch (c.route) {
        case Route::SaveCommand:
            ASSERT_TRUE(window.commandMenus()->saveAction()->isEnabled());
            window.commandMenus()->saveAction()->trigger();
            break;
        case Route::SaveAs:
            written = dir.filePath(QStringLiteral("Copy.VRO"));
            ASSERT_TRUE(window.saveDocumentAs(written, &error)) << error.toStdString();
            break;
        case Route::CloseActiveTab:
            ASSERT_TRUE(window.closeSession(0));
            EXPECT_EQ(window.sessions().all().size(), 1u);
            break;
        case Route::CloseOnlyTab:
            ASSERT_TRUE(window.closeSession(0));
            EXPECT_NE(window.document(), doc);
            break;
        case Route::CloseParkedTab:
            window.activateSession(1);
            ASSERT_NE(window.document(), doc);
            // Left open over the other tab, the panel would preview into the
            // parked drawing, which its tab close below saves unsettled.
            EXPECT_FALSE(panel->isVisible());
            EXPECT_FALSE(panel->previewShown());
            ASSERT_TRUE(window.closeSession(0));
            break;
        case Route::CloseWindow: {
            QCloseEvent event;
            QApplication::sendEvent(&window, &event);
            EXPECT_TRUE(event.isAccepted());
            break;
        }
        }

        Document reread;
        DocumentStore store;
        ASSERT_TRUE(store.open(written)) << written.toStdString();
        ASSERT_TRUE(store.load(&reread, false, false)) << store.lastError().toStdString();
        EXPECT_EQ(rectanglesOf(&reread).size(), 3);
        for (const Placed &p : original) {
            auto *back = qobject_cast<SceneObject *>(reread.objectById(p.id));
            ASSERT_TRUE(back);
            EXPECT_EQ(back->location(), p.at);
        }

        // Nothing is left half done: no preview, no open transaction.
        EXPECT_FALSE(window.document()->hasActiveTransaction());
        VRO::AlignDistributePanel *now = window.selectionEdits()->alignDistributePanel();
        if (c.after != After::Applies) {
            // Closing a tab ends the arrangement; closing the window only
            // puts the objects back, and takes the panel off the screen with it.
            EXPECT_FALSE(now && now->isVisible());
            if (c.after == After::StaysIdle)
                EXPECT_EQ(now, panel);
            if (now) {
                EXPECT_FALSE(now->previewShown());
            }
            if (c.after == After::StaysIdle) {
                EXPECT_EQ(pair[0]->location(), original[0].at);
                EXPECT_EQ(pair[1]->location(), original[1].at);
            }
            continue;
        }

        // The drawing shown is the saved one, and the panel still does its
        // job: Apply makes the previewed arrangement one undo step.
        ASSERT_EQ(window.document(), doc);
        EXPECT_FALSE(doc->isModified());
        EXPECT_EQ(pair[0]->location(), original[0].at);
        EXPECT_EQ(pair[1]->location(), original[1].at);
        ASSERT_EQ(now, panel);
        ASSERT_TRUE(panel->isVisible());
        EXPECT_FALSE(panel->previewShown());
        EXPECT_EQ(panel->axisOpFor(1), VRO::Ops::AlignOp::MinEdge);
        panel->applyButton()->click();
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(doc->undoStackNames(), stepsBefore + QStringList{QStringLiteral("Align & Distribute")});
        EXPECT_EQ(pair[0]->location(), original[0].at);
        EXPECT_EQ(pair[1]->location(), previewed);
        EXPECT_TRUE(doc->isModified());
        doc->undo();
        EXPECT_EQ(pair[1]->location(), original[1].at);
    }
}
