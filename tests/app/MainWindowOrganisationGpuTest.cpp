#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/DesignLayer.h"
#include "tests/support/WaitUntil.h"
#include "ui/organisation/OrganisationDelegates.h"
#include "ui/organisation/OrganisationModels.h"
#include "ui/organisation/UndoRedoPanel.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <QTest>

using namespace VRO;

namespace {

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

QStringList undoRows(MainWindow &window)
{
    QStringList out;
    QListWidget *list = window.undoRedoPanel()->list();
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text().trimmed();
    return out;
}

} // namespace

TEST(MainWindowOrganisation, TheLayerEyeHidesItsObjectsOnTheCanvasAndUndoBringsThemBack)
{
    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Document *doc = window.document();
    Canvas2DView *design = window.designCanvasView();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(design, nullptr);
    auto *layer = dynamic_cast<DesignLayer *>(doc->activeDesignLayer());
    ASSERT_NE(layer, nullptr);

    design->frameVisibleContent();
    QApplication::processEvents();
    const QImage empty = design->grabFramebuffer();
    VRO::Ops::drawRectangle(doc, QPointF(0, 0), QPointF(2000, 1000));
    // View All frames the drawing: the rectangle shows.
    emit window.documentControlsPanel()->viewEverythingRequested();
    QImage drawn;
    ASSERT_TRUE(test::waitUntil([&] {
        drawn = design->grabFramebuffer();
        return differingPixels(empty, drawn) > 200;
    })) << differingPixels(empty, drawn);

    ObjectOrganizationPanel *organisation = window.objectOrganizationPanel();
    organisation->toggleView(true);
    organisation->raise();
    QListView *layers = organisation->designLayerView();
    ASSERT_TRUE(test::waitUntil([&] { return layers->isVisible() && layers->model()->rowCount() > 0; }));
    QModelIndex row;
    for (int i = 0; i < layers->model()->rowCount(); ++i)
        if (organisationObjectAt<DesignLayer>(layers->model()->index(i, 0)) == layer)
            row = layers->model()->index(i, 0);
    ASSERT_TRUE(row.isValid());
    const QPoint eye = DesignLayerRowDelegate::layout(layers->visualRect(row), layers).visibility.center();
    // Visible, then half, then hidden: two clicks, two steps.
    QTest::mouseClick(layers->viewport(), Qt::LeftButton, Qt::NoModifier, eye);
    QTest::mouseClick(layers->viewport(), Qt::LeftButton, Qt::NoModifier, eye);
    EXPECT_DOUBLE_EQ(layer->visibility(), 0.0);
    EXPECT_EQ(undoRows(window).value(1), QStringLiteral("Set Design Layer Visibility"));
    EXPECT_EQ(undoRows(window).value(0), QStringLiteral("\u2500\u2500 current \u2500\u2500"));
    QImage hidden;
    EXPECT_TRUE(test::waitUntil([&] {
        hidden = design->grabFramebuffer();
        return differingPixels(drawn, hidden) > 200;
    })) << differingPixels(drawn, hidden);

    // One undo brings the layer back (greyed), a second fully.
    doc->undo();
    EXPECT_DOUBLE_EQ(layer->visibility(), 0.5);
    EXPECT_EQ(undoRows(window).value(0), QStringLiteral("\u2191  Set Design Layer Visibility"));
    QImage greyed;
    EXPECT_TRUE(test::waitUntil([&] {
        greyed = design->grabFramebuffer();
        return differingPixels(hidden, greyed) > 200;
    })) << differingPixels(hidden, greyed);
    doc->undo();
    EXPECT_TRUE(test::waitUntil([&] { return differingPixels(drawn, design->grabFramebuffer()) == 0; }));
    // Hidden looked exactly like the same view without the rectangle.
    doc->undo();
    EXPECT_TRUE(test::waitUntil([&] { return differingPixels(hidden, design->grabFramebuffer()) == 0; }))
        << differingPixels(hidden, design->grabFramebuffer());
    doc->redo();
    doc->redo();
    doc->redo();

    if (qEnvironmentVariableIsSet("VRO_DOCKS_SCREENSHOT"))
        window.grab().save(qEnvironmentVariable("VRO_DOCKS_SCREENSHOT"));
}
