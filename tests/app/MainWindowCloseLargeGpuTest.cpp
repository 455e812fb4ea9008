// Closing a large drawing in a shown window, as a user closes its tab.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/drawing/RectangleObject.h"
#include "settings/AppConfig.h"
#include "storage/DocumentStore.h"

#include "RegisteredTypes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using VRO::Document;
using VRO::DocumentStore;
using VRO::MainWindow;

// Closing a large drawing, the last tab or one of two, lets go of it while
// the window's event loop goes on turning: a timer fires while the closed
// drawing's objects, some in groups, are still on their way out, and in
// the end every one of them is gone.
TEST(MainWindowCloseLarge, ClosingALargeDrawingKeepsTheEventLoopTurning)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("large.VRO"));
    {
        Document doc;
        for (int i = 0; i < 6000; ++i) {
            std::unique_ptr<VRO::DocumentObject> object(
                VRO::DocumentObjectFactory::create(QStringLiteral("RectangleObject")));
            auto *rect = static_cast<VRO::RectangleObject *>(object.get());
            rect->setLocation({100.0 * (i % 100), 100.0 * (i / 100), 0});
            rect->setCorner2({50.0, 50.0, 0});
            doc.addObject(std::move(object));
        }
        doc.clearUndos();
        DocumentStore store;
        ASSERT_TRUE(store.create(file) && store.save(&doc)) << store.lastError().toStdString();
    }
    const QString small = dir.filePath(QStringLiteral("small.VRO"));
    {
        Document doc;
        VRO::Ops::drawRectangle(&doc, QPointF(0, 0), QPointF(3, 3));
        DocumentStore store;
        ASSERT_TRUE(store.create(small) && store.save(&doc)) << store.lastError().toStdString();
    }
    struct Case
    {
        const char *name;
        bool secondTab;
    };
    for (const Case &c : {Case{"the last tab", false}, Case{"one of two tabs", true}}) {
        SCOPED_TRACE(c.name);
        MainWindow window;
        window.appConfig.autosaveOnClose = false;
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.openFile(file, false));
        Document *doc = window.document();
        VRO::Canvas2DView *view = nullptr;
        ASSERT_TRUE(VRO::test::waitUntil([&] { return (view = window.viewFrames().designCanvas()) != nullptr; }));
        // Groups among them: a group's provider holds its members'.
        for (int g = 0; g < 3; ++g) {
            QList<VRO::DocumentObject *> members;
            for (int i = 0; i < 4; ++i)
                members << doc->objects()[size_t(100 * g + i)].get();
            view->setSelectedObjects(members);
            view->groupSelection();
        }
        view->setSelectedObjects({});
        QCoreApplication::processEvents();
        QList<QPointer<VRO::DocumentObject>> watched;
        for (const auto &object : doc->objects())
            watched << QPointer<VRO::DocumentObject>(object.get());
        const auto anyLeft = [&] {
            return std::any_of(watched.cbegin(), watched.cend(), [](const auto &p) { return !p.isNull(); });
        };
        if (c.secondTab) {
            // The large one goes to the back, parked with its views.
            ASSERT_TRUE(window.openFile(small, false));
            QCoreApplication::processEvents();
        }
        int firedWhileClosing = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] { firedWhileClosing += anyLeft(); });
        ticker.start();
        ASSERT_TRUE(window.closeSession(0));
        EXPECT_TRUE(VRO::test::waitUntil([&] { return !anyLeft(); })) << "objects of the closed drawing are left";
        EXPECT_GT(firedWhileClosing, 0) << "the close held the event loop until the drawing was gone";
        ticker.stop();
        EXPECT_NE(window.document(), nullptr);
    }
}

