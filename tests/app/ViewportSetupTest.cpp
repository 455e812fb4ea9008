/*
 * Drives the window's Viewport Setup request through its real dialog: a timer armed beforehand
 * answers the dialog while the test body waits inside the request. The same row button is clicked
 * twice, the dialog first rejected and then accepted, and the undo stack and the viewport's layer
 * visibility are compared after each. The answer has to be armed before the request, because
 * nothing else here closes the dialog.
 */
#include "app/MainWindow.h"
#include "paperwork/ui/CreateViewportDialog.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Scene.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/Viewport.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using VRO::MainWindow;

namespace {

// Runs `act` on the next modal Viewport Setup dialog, then accepts or
// rejects it.
void onNextSetup(std::function<void(VRO::CreateViewportDialog *)> act, bool accept)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    // Polls, since the dialog exists only once the later request has opened it. The timer ticks
    // inside the dialog's own event loop.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, accept] {
        if (auto *dialog = qobject_cast<VRO::CreateViewportDialog *>(QApplication::activeModalWidget())) {
            // Stopped before acting, so no further tick can answer a second time; deleted later
            // because this is its own slot running.
            timer->stop();
            timer->deleteLater();
            act(dialog);
            accept ? dialog->accept() : dialog->reject();
        }
    });
    timer->start();
}

} // namespace

TEST(ViewportSetup, AcceptedSetupIsOneUndoStepAndCancelWritesNothing)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    doc->openTransaction(QStringLiteral("Setup"));
    auto *layer = qobject_cast<VRO::DesignLayer *>(doc->addDesignLayer(QStringLiteral("Truss")));
    auto *viewport = doc->addObject<VRO::Viewport>();
    doc->commitTransaction();
    ASSERT_TRUE(window.scene()->designLayers().contains(layer));
    const QStringList before = doc->undoStackNames();

    onNextSetup([layer](VRO::CreateViewportDialog *d) { d->rowButtons(layer->id()).value(2)->click(); }, false);
    window.onViewportSetupRequested(viewport);
    EXPECT_EQ(doc->undoStackNames(), before);
    EXPECT_TRUE(viewport->designLayerVisibility().isEmpty());

    onNextSetup([layer](VRO::CreateViewportDialog *d) { d->rowButtons(layer->id()).value(2)->click(); }, true);
    window.onViewportSetupRequested(viewport);
    EXPECT_EQ(doc->undoStackNames().constLast(), QStringLiteral("Viewport Setup"));
    // Only the clicked layer is written, keyed by its id, and the third button stands for 0.
    EXPECT_EQ(viewport->designLayerVisibility(), QStringLiteral("{\"%1\":0}").arg(layer->id().toString()));
    doc->undo();
    EXPECT_TRUE(viewport->designLayerVisibility().isEmpty());

    // A viewport of another document is left alone: no dialog comes up.
    VRO::Document other;
    other.openTransaction(QStringLiteral("Setup"));
    auto *foreign = other.addObject<VRO::Viewport>();
    other.commitTransaction();
    window.onViewportSetupRequested(foreign);
    // No answer is armed for these two requests, so both must return without opening a dialog.
    window.onViewportSetupRequested(nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
