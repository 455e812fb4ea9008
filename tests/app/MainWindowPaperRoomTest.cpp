// Room for the Stack and Sheets panels, and sheet containers made once.
#include "app/DockArrangement.h"
#include "app/MainWindow.h"
#include "ops/SheetOps.h"
#include "paperwork/ui/CreateViewportDialog.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "app/panels/WindowPanels.h"
#include "tools/Workbench.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPainterPath>
#include <QTimer>

using namespace VRO;

namespace {

// The shares are parts of the total. In the first case that is 1000, so pane 1 wants 300 and gets
// the missing 200 from pane 0, while pane 2 already has its 160. In the second the total is 850:
// the panes grow to 255 and 136, and pane 0 gives 241.
TEST(PaperworkPanelRoom, StackedPanesGrowOnlyFromWhatTheOthersCanGive)
{
    struct Case
    {
        const char *name;
        QList<int> sizes;
        QList<QPair<int, double>> wanted;
        QList<int> expected;
        bool changed;
    };
    const QList<QPair<int, double>> stackAndSheets{{1, 0.3}, {2, 0.16}};
    const Case cases[] = {
        {"stack squeezed", {700, 100, 200}, stackAndSheets, {500, 300, 200}, true},
        {"both squeezed", {700, 100, 50}, stackAndSheets, {459, 255, 136}, true},
        {"already roomy", {400, 300, 300}, stackAndSheets, {400, 300, 300}, false},
        {"growth not below what the rest holds", {100, 100, 100}, {{0, 0.9}, {1, 0.5}}, {100, 100, 100}, false},
        {"side-by-side unit takes half", {800, 100}, {{1, 0.5}}, {450, 450}, true},
        {"nothing laid out yet", {0, 0, 0}, stackAndSheets, {0, 0, 0}, false},
        {"index outside the splitter", {700, 300}, {{5, 0.3}}, {700, 300}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The function changes the list in place, so it works on a copy and the table stays const.
        QList<int> sizes = c.sizes;
        EXPECT_EQ(DockArrangement::growPanelShares(sizes, c.wanted), c.changed);
        EXPECT_EQ(sizes, c.expected);
    }
}

// Of 600 a third is 200, so 100 beside 500 becomes 300 each and 250 beside 350 stays. A total of
// 601 cannot be halved, and the odd pixel goes to the stack. Two zero sizes stay as they are.
TEST(PaperworkPanelRoom, SideBySidePanesShareWhenOneIsUnderAThird)
{
    struct Case
    {
        int stack, sheets;
        int expectedStack, expectedSheets;
        bool changed;
    };
    const Case cases[] = {
        {100, 500, 300, 300, true},
        {250, 350, 250, 350, false},
        {501, 100, 301, 300, true},
        {0, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stack << " " << c.sheets);
        int stack = c.stack, sheets = c.sheets;
        EXPECT_EQ(DockArrangement::balanceSideBySide(stack, sheets), c.changed);
        EXPECT_EQ(stack, c.expectedStack);
        EXPECT_EQ(sheets, c.expectedSheets);
    }
}

TEST(SheetContainers, ASheetGetsOneContainerMadeOnFirstRequest)
{
    MainWindow window;
    Document *doc = window.document();
    ASSERT_NE(doc, nullptr);
    auto *sheet = doc->addObject<PaperProperties>();
    sheet->setLabel(QStringLiteral("Plot"));
    // Counted after the sheet is added, so the one further object is the container alone.
    const size_t before = doc->objects().size();
    GeneralSceneDescription *first = window.sheetContainerFor(sheet);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(doc->objects().size(), before + 1);
    EXPECT_EQ(first->paperSetupLink().linkedObject(), sheet);
    EXPECT_EQ(first->label(), QStringLiteral("Plot"));
    EXPECT_EQ(window.sheetContainerFor(sheet), first);
    // The second request must find the container through its link to the sheet and not add another
    // object to the document.
    EXPECT_EQ(doc->objects().size(), before + 1);
    EXPECT_EQ(window.sheetContainerFor(nullptr), nullptr);
}

// Accepts every modal dialog that opens while it lives; counts them.
struct DialogAccepter
{
    // A modal dialog blocks its caller, so the test cannot press a button itself. The timer keeps
    // firing in the dialog's own event loop and accepts it from there. It has to be running before
    // the call that opens the dialog, and it stops when the struct goes.
    DialogAccepter()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++opened;
                // The values are copied before accept(), because the caller goes on after that and
                // the dialog may be gone when the test looks at them.
                if (auto *create = qobject_cast<CreateViewportDialog *>(dialog)) {
                    fitNote = create->fitNoteText();
                    scale = create->scaleDenominator();
                }
                dialog->accept();
            }
        });
        timer.start();
    }
    QTimer timer;
    int opened = 0;
    QString fitNote; // what the create-viewport dialog said about the fit
    double scale = 0.0; // the scale it proposed
};

int viewportCount(const Document *doc)
{
    int count = 0;
    for (const auto &object : doc->objects())
        if (qobject_cast<Viewport *>(object.get()))
            ++count;
    return count;
}

// Each refused request must leave no dialog, no viewport, no undo entry and no change of mode. The
// first three outlines enclose no area, and the last is a proper box without a sheet to go on.
TEST(ViewportFromCrop, DegenerateOutlinesOrNoSheetOpenNoDialog)
{
    QPainterPath point;
    point.moveTo(100, 100);
    point.lineTo(100, 100);
    QPainterPath flat;
    flat.moveTo(0, 0);
    flat.lineTo(1000, 0);
    QPainterPath box;
    box.addRect(0, 0, 1000, 500);
    struct Case
    {
        const char *name;
        QPainterPath path;
        bool withSheet;
    };
    const Case cases[] = {
        {"empty", QPainterPath(), true},
        {"single point", point, true},
        {"no height", flat, true},
        {"no sheet", box, false},
    };
    // One window serves every case: each refusal leaves it as it was.
    MainWindow window;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document *doc = window.document();
        if (c.withSheet) {
            doc->addObject<PaperProperties>();
        } else {
            // The ids are collected first and removed in one call, so the document is not changed
            // while its sheets are being walked.
            QList<UniqueId> sheets;
            for (PaperProperties *sheet : PaperProperties::all(doc))
                sheets << sheet->id();
            doc->removeObjects(sheets);
        }
        // Setting up the sheets may leave undo entries. Clearing them means that any entry found
        // below comes from the request.
        doc->clearUndos();
        DialogAccepter accepter;
        window.onCreateViewportRequested(c.path, {});
        EXPECT_EQ(accepter.opened, 0);
        EXPECT_EQ(viewportCount(doc), 0);
        EXPECT_TRUE(doc->undoStackNames().isEmpty());
        EXPECT_FALSE(window.isPaperworkMode());
    }
}

TEST(ViewportFromCrop, AcceptedOutlineEndsInPaperworkOnItsSheet)
{
    MainWindow window;
    Document *doc = window.document();
    doc->addObject<PaperProperties>()->setLabel(QStringLiteral("First"));
    auto *second = doc->addObject<PaperProperties>();
    second->setLabel(QStringLiteral("Second"));
    doc->clearUndos();
    ASSERT_NE(window.sidePanels().documentControls(), nullptr);
    // The second sheet is made active so that a dialog that simply took the first one would fail.
    window.sidePanels().documentControls()->sheetControls()->setActiveSheetExternally(second);
    QPainterPath box;
    box.addRect(0, 0, 4000, 2000);
    DialogAccepter accepter;
    window.onCreateViewportRequested(box, {});
    EXPECT_EQ(accepter.opened, 1);
    EXPECT_EQ(viewportCount(doc), 1);
    // The whole request is one undo step, however many objects it adds or changes.
    EXPECT_EQ(doc->undoStackNames().size(), 1);
    EXPECT_TRUE(window.isPaperworkMode());
    EXPECT_EQ(window.sidePanels().documentControls()->sheetControls()->activeSheet(), second)
        << "the dialog starts on the active sheet";
}

// A crop that 1:50 would put under the standard title block is proposed at
// the first common scale that fits, with nothing to warn of; one that fits
// nowhere stays at 1:50 and is told so; one that fits at 1:50 is told nothing.
TEST(ViewportFromCrop, TheDialogProposesAScaleThatFitsBesideTheTitleBlock)
{
    MainWindow window;
    Document *doc = window.document();
    doc->openTransaction(QStringLiteral("Sheet"));
    PaperProperties *sheet = Ops::addSheet(doc, QStringLiteral("Plot"));
    Ops::applySheetTitleBlock(doc, sheet, TitleBlockStarter::build(doc), QString());
    doc->commitTransaction();
    window.sidePanels().documentControls()->sheetControls()->setActiveSheetExternally(sheet);
    struct Case
    {
        QRectF crop;
        double scale;
        const char *says; // empty: nothing
    };
    // At 1:50 the first crop would be 1000 by 2400 on paper, and at 1:75 about 667 by 1600. The
    // second is only 80 by 40 at 1:50. The third is still two million on each side at 1:50, so it
    // keeps that scale and gets the note.
    const Case cases[] = {{{0, 0, 50000, 120000}, 75, ""},
                          {{0, 0, 4000, 2000}, 50, ""},
                          {{0, 0, 1e8, 1e8}, 50, "does not fit beside the title block"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.crop.height());
        QPainterPath crop;
        crop.addRect(c.crop);
        DialogAccepter accepter;
        window.onCreateViewportRequested(crop, {});
        ASSERT_EQ(accepter.opened, 1);
        EXPECT_EQ(accepter.scale, c.scale);
        if (*c.says == 0)
            EXPECT_TRUE(accepter.fitNote.isEmpty()) << accepter.fitNote.toStdString();
        else
            EXPECT_TRUE(accepter.fitNote.contains(QString::fromUtf8(c.says))) << accepter.fitNote.toStdString();
        // Takes the viewport back out, so each case meets the same sheet with nothing but its
        // title block.
        doc->undo();
    }
}

} // namespace
