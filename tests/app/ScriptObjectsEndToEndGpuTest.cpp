// A script run from the Scripts menu of the real window draws a circle
// through vro.ops.draw and moves it; the design canvas shows it and one
// Edit > Undo takes both away.
#include "app/CommandMenus.h"
#include "app/FramelessTitleBar.h"
#include "app/GraphicalStart.h"
#include "app/MainWindow.h"
#include "app/ShippedTemplates.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "settings/AppConfig.h"
#include "settings/ConfigFile.h"
#include "scripting/ScriptManager.h"
#include "support/LogCapture.h"
#include "support/PrivateHome.h"

#include "ScriptMenuHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace VRO;

namespace {

using namespace scriptwindow;

// The real start-up runs on this thread and blocks in its event loop, so the work happens in a
// timer callback there. The callback leaves its findings in the locals declared first, and the
// checks read them once the loop has ended.
TEST(ScriptObjectsEndToEnd, MenuScriptDrawsAndMovesACircleThatOneUndoTakesAway)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    prepareScriptedStart(dir.filePath(QStringLiteral("scripts")));
    Scripting::ScriptManager &scripts = Scripting::ScriptManager::instance();
    writeFile(scripts.scriptsDir + QStringLiteral("/circle_move.py"),
              "c = vro.ops.draw.circle((0, 0), 300)\n"
              "c.move(200, 0)\n");

    // The starting values fail the checks if the callback never fills them in. The two object
    // counts start at -1 and -2, so that even they don't match by accident.
    bool done = false;
    QStringList undoAfterMenu;
    glm::dvec3 circleLocation(-1.0);
    bool circleShown = false;
    int circleInk = -1;
    int sameFrameDiffers = -1;
    bool circleGoneAfterUndo = false;
    int objectsBefore = -1;
    int objectsAfterUndo = -2;
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The timer can also fire from a processEvents() call outside any running loop, where
        // loopLevel() is 0; the work waits for a real loop.
        if (done || QThread::currentThread()->loopLevel() == 0)
            return;
        MainWindow *window = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *main = qobject_cast<MainWindow *>(widget); main && main->isVisible())
                window = main;
        if (!window || !window->document() || !window->viewFrames().designCanvas())
            return;
        // Set before the work begins, because the processEvents() calls below can fire this timer
        // again while the first call is still under way.
        done = true;
        Document *doc = window->document();
        Canvas2DView *design = window->viewFrames().designCanvas();
        objectsBefore = int(doc->objects().size());
        if (QAction *run = scriptAction(window, QStringLiteral("circle_move")))
            run->trigger();
        undoAfterMenu = doc->undoStackNames();
        UniqueId circleId;
        for (const auto &object : doc->objects())
            if (auto *circle = qobject_cast<CircleObject *>(object.get())) {
                circleId = circle->id();
                circleLocation = circle->location();
                circleShown = design->viewProviders.contains(circle->id());
            }
        design->frameVisibleContent();
        QApplication::processEvents();
        const QImage withCircle = design->grabFramebuffer();
        // Two grabs with nothing changed between them must be equal. Only then can the pixels
        // counted after the undo be put down to the undo and not to drawing noise.
        sameFrameDiffers = differingPixels(withCircle, design->grabFramebuffer());
        window->commandMenus()->undoAction()->trigger();
        QApplication::processEvents();
        circleInk = differingPixels(withCircle, design->grabFramebuffer());
        // A null id means the script left no circle, which must not pass for one that the undo
        // removed.
        circleGoneAfterUndo = !circleId.isNull() && !doc->objectById(circleId);
        objectsAfterUndo = int(doc->objects().size());
        window->close();
    });
    driver.start();
    const int code = runGraphicalStart(*qApp);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(done) << "the window never came up";

    ASSERT_FALSE(undoAfterMenu.isEmpty());
    EXPECT_EQ(undoAfterMenu.last(), QStringLiteral("Script: circle_move")) << "drawing and moving are one step";
    // The script moves by 200 and the location reads 2000, so ten scene units make a millimetre.
    EXPECT_EQ(circleLocation, glm::dvec3(2000.0, 0.0, 0.0)) << "moved 200 mm east, in scene units";
    EXPECT_TRUE(circleShown) << "the design canvas has a view of the circle";
    EXPECT_EQ(sameFrameDiffers, 0);
    // Grabs of different sizes count as -1, so a resized canvas fails here too.
    EXPECT_GT(circleInk, 50) << "the circle is drawn, and the undo takes it away";
    EXPECT_TRUE(circleGoneAfterUndo);
    EXPECT_EQ(objectsAfterUndo, objectsBefore);
}

} // namespace
