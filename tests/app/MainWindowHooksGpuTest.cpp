// Script hooks of the window: sheet exports with their errors and
// resolution limits, and library placement by id.
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/LibrarySource.h"
#include "ops/DrawingOps.h"
#include "scene/data/Document.h"
#include "scene/data/GeneralSceneDescription.h"
#include "scene/data/LightingDevice.h"
#include "scene/data/LineObject.h"
#include "scene/data/PaperProperties.h"

#include "RegisteredTypes.h"
#include "ShownMainWindow.h"
#include "tests/ops/OpsTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace VRO;
using namespace VRO::testing;

namespace {

struct Window : ShownMainWindow
{
    PaperProperties *addSheet(const QString &name, double widthMm, double heightMm)
    {
        auto *sheet = doc->addObject<PaperProperties>();
        sheet->setLabel(name);
        sheet->setPaperSize(PaperProperties::Custom);
        sheet->setCustomSize(widthMm, heightMm);
        return sheet;
    }
    PaperProperties *shownSheet() const
    {
        GeneralSceneDescription *shown = window.paperCanvasView()->contentContainer;
        return shown ? qobject_cast<PaperProperties *>(shown->paperSetupLink().linkedObject()) : nullptr;
    }
};

// Pixel widths of the images a PDF embeds.
QList<int> embeddedImageWidths(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    QList<int> widths;
    static const QRegularExpression image(QStringLiteral("/Subtype\\s*/Image[^>]*/Width\\s+(\\d+)"));
    for (auto it = image.globalMatch(text); it.hasNext();)
        widths << it.next().captured(1).toInt();
    return widths;
}

TEST(ScriptHooks, AWrongSheetIdFailsItsJobOnlyAndTheShownSheetReturns)
{
    Window w;
    QTemporaryDir dir;
    PaperProperties *first = w.addSheet(QStringLiteral("One"), 40, 20);
    PaperProperties *third = w.addSheet(QStringLiteral("Three"), 40, 20);
    PaperProperties *shown = w.addSheet(QStringLiteral("Shown"), 40, 20);
    w.window.showPaperSheet(shown);
    ASSERT_EQ(w.shownSheet(), shown);

    const UniqueId missing;  // a fresh id no object has
    const QList<QPair<UniqueId, QString>> jobs{{first->id(), dir.filePath(QStringLiteral("1.pdf"))},
                                               {missing, dir.filePath(QStringLiteral("2.pdf"))},
                                               {third->id(), dir.filePath(QStringLiteral("3.pdf"))}};
    EXPECT_EQ(w.window.scriptExportSheetsPdf(jobs, 96), QStringLiteral("sheet not found: ") + missing.toString());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("1.pdf"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("2.pdf"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("3.pdf"))));
    EXPECT_EQ(w.shownSheet(), shown);
}

TEST(ScriptHooks, RefusalsNameTheirCause)
{
    Window w;
    EXPECT_EQ(w.window.scriptExportSheetsPdf({}, 150), QStringLiteral("no sheets to export"));
    QTemporaryDir dir;
    PaperProperties *sheet = w.addSheet(QStringLiteral("One"), 40, 20);
    // A folder that does not exist cannot take the file.
    const QString unwritable = dir.filePath(QStringLiteral("missing/out.pdf"));
    EXPECT_FALSE(w.window.scriptExportSheetsPdf({{sheet->id(), unwritable}}, 150).isEmpty());
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST(ScriptHooks, ResolutionIsHeldBetween72And2400)
{
    // Each request writes the same page as the resolution it is held to.
    struct Case
    {
        int requested;
        int heldTo;
    };
    const Case cases[] = {{30, 72}, {5000, 2400}};
    Window w;
    QTemporaryDir dir;
    PaperProperties *sheet = w.addSheet(QStringLiteral("Small"), 20, 10);
    auto widthAt = [&](int dpi) {
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(dpi));
        EXPECT_EQ(w.window.scriptExportSheetsPdf({{sheet->id(), path}}, dpi), QString());
        return embeddedImageWidths(path);
    };
    const QList<int> middle = widthAt(300);
    ASSERT_EQ(middle.size(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        const QList<int> held = widthAt(c.heldTo);
        ASSERT_EQ(held.size(), 1);
        EXPECT_EQ(widthAt(c.requested), held);
        EXPECT_NE(held, middle);
    }
}

TEST(ScriptHooks, RevealPansWhenThereIsRoomAndZoomsOutOtherwise)
{
    Window w;
    Canvas2DView *view = w.window.designCanvasView();
    ASSERT_NE(view, nullptr);
    view->camera.center = QPointF(0, 0);
    view->camera.zoom = 0.1;
    const QRectF visible = view->camera.visibleWorldRect();
    auto *small = Ops::drawLine(w.doc, visible.center() + QPointF(visible.width() * 0.3, 0),
                                visible.center() + QPointF(visible.width() * 0.3 + 100, 100));
    auto *large = Ops::drawLine(w.doc, QPointF(-visible.width() * 3, 0), QPointF(visible.width() * 3, 50));
    QCoreApplication::processEvents();

    w.window.revealObjects({small->id()});
    EXPECT_DOUBLE_EQ(view->camera.zoom, 0.1) << "deferred to the next turn";
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->camera.zoom, 0.1) << "room to spare: pan only";
    EXPECT_NEAR(view->camera.center.x(), small->worldBounds().center().x(), 1e-6);
    EXPECT_NEAR(view->camera.center.y(), small->worldBounds().center().y(), 1e-6);

    w.window.revealObjects({large->id(), UniqueId()});
    QCoreApplication::processEvents();
    EXPECT_LT(view->camera.zoom, 0.1);
    const QRectF shown = view->camera.visibleWorldRect();
    EXPECT_TRUE(shown.contains(large->worldBounds()));
    EXPECT_LT(shown.width(), large->worldBounds().width() * 1.5) << "framed, not zoomed out without end";

    // Gone before the task runs: nothing moves.
    const QPointF centre = view->camera.center;
    const double zoom = view->camera.zoom;
    w.window.revealObjects({small->id()});
    w.doc->removeObjects({small->id()});
    QCoreApplication::processEvents();
    EXPECT_EQ(view->camera.center, centre);
    EXPECT_DOUBLE_EQ(view->camera.zoom, zoom);
}

class FixtureSource : public LibrarySource
{
public:
    FixtureSource()
        : LibrarySource(QStringLiteral("catalogue"))
    {
    }
    DocumentObject *placeItem(const QString &itemId, Document *document, const QPointF &at) override
    {
        if (itemId == QLatin1String("symbol"))
            return Ops::drawLine(document, at, at + QPointF(10, 0));
        return makeFixture(document, {at.x(), at.y(), 0});
    }
};

TEST(ScriptHooks, PlacingReturnsTheFixtureOnly)
{
    Window w;
    w.window.libraryPanel()->addLibrarySource(std::make_shared<FixtureSource>());
    struct Case
    {
        const char *source;
        const char *item;
        bool fixture;
    };
    const Case cases[] = {
        {"catalogue", "spot", true},
        {"catalogue", "symbol", false},
        {"unknown", "spot", false},
        {"catalogue", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const UniqueId id = w.window.scriptPlaceLibraryItem(QString::fromLatin1(c.source),
                                                            QString::fromLatin1(c.item), QPointF(100, 200));
        EXPECT_EQ(!id.isNull(), c.fixture);
        if (c.fixture)
            EXPECT_NE(dynamic_cast<LightingDevice *>(w.doc->objectById(id)), nullptr);
    }
}

} // namespace
