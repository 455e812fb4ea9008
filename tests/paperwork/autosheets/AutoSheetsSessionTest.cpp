/*
 * Drives an Auto Sheets session from start to accept or cancel and checks the document, the undo
 * stack, the sheet on show and the overlay. SessionRig ties a design, a canvas and a host widget
 * together through the session's hooks and records what was shown and how the session finished.
 * Sets of object ids taken before and after tell whether preview objects stayed behind. Clicks on
 * the overlay's check boxes only schedule a rebuild, so a test either waits for it or ends the
 * session while it is pending. The closing tests use the overlay alone, with summaries made by
 * hand.
 */
#include "AutoSheetsFixture.h"

#include "canvas/Canvas2DView.h"
#include "paperwork/autosheets/AutoSheetsOverlay.h"
#include "paperwork/autosheets/AutoSheetsSession.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

#include <set>

using namespace VRO;
using VRO::test::AutoSheetsDesign;
using VRO::test::waitUntil;

namespace {

// Holds ids, not pointers, so a snapshot can still be compared after objects were removed or
// brought back by undo and redo. As a set it ignores the order of the objects.
std::set<UniqueId> idsOf(const Document &doc)
{
    std::set<UniqueId> ids;
    for (const auto &object : doc.objects())
        ids.insert(object->id());
    return ids;
}

// Matches the whole visible label, so a reworded check box comes back as null. Labels carry state
// too, such as the object count in "Detail 2 (5 object(s))".
QCheckBox *boxNamed(AutoSheetsOverlay *overlay, const QString &text)
{
    for (QCheckBox *box : overlay->cardWidget()->findChildren<QCheckBox *>())
        if (box->text() == text)
            return box;
    return nullptr;
}

void sendKey(QObject *receiver, int key)
{
    // Sent, not posted: delivery, event filters included, is over when sendEvent returns. The
    // event can therefore live on the stack, and callers can check the outcome on the next line.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(receiver, &press);
}

// A session that is built but not started, on two rectangles that lie apart. The session gets
// plain pointers to the document, canvas and host, so all three have to outlive it.
struct SessionRig
{
    explicit SessionRig(bool withTemplate = true)
    {
        design.rect(QRectF(0, 0, 1000, 500));
        design.rect(QRectF(2000, 0, 300, 300));
        if (withTemplate) {
            templateSheet = Ops::addSheet(&design.doc, QStringLiteral("Start"));
            templateSheet->setPaperSize(PaperProperties::A3);
            templateSheet->setOrientation(PaperProperties::Landscape);
        }
        // The setup itself counts as edits. Clearing the undo stack and the modified flag lets a
        // test read an empty stack and an unmodified document as proof that the session left
        // nothing.
        design.doc.clearUndos();
        design.doc.setModified(false);
        canvas = std::make_unique<Canvas2DView>();
        canvas->resize(800, 600);
        canvas->setDocument(&design.doc);
        host = std::make_unique<QWidget>();
        hostChild = new QPushButton(host.get());
        menuBar = new QMenuBar(host.get());
        if (templateSheet)
            canvas->setContentContainer(design.containerFor(templateSheet));
        AutoSheetsSession::Hooks hooks;
        hooks.sceneForSheet = [this](PaperProperties *sheet) { return design.containerFor(sheet); };
        // Logs each call, null included, so shown.last() is the latest sheet asked for and
        // shown.size() tells whether a call was made at all. A null sheet takes the container off
        // the canvas.
        hooks.showSheet = [this](PaperProperties *sheet) {
            shown << sheet;
            canvas->setContentContainer(sheet ? design.containerFor(sheet) : nullptr);
        };
        session = std::make_unique<AutoSheetsSession>(&design.doc, design.space, templateSheet, canvas.get(),
                                                      host.get(), hooks);
        // Connected before any test calls start(), so no finished signal is missed. The signal's
        // first argument tells whether the preview was accepted.
        finished = std::make_unique<QSignalSpy>(session.get(), &AutoSheetsSession::finished);
    }

    ~SessionRig()
    {
        // The session goes while the canvas, host and document it was given still exist, then the
        // canvas before the document it displays.
        session.reset();
        canvas.reset();
    }

    AutoSheetsOverlay *overlay() const { return session->overlayWidget(); }

    AutoSheetsDesign design;
    PaperProperties *templateSheet = nullptr;
    std::unique_ptr<Canvas2DView> canvas;
    std::unique_ptr<QWidget> host;
    QPushButton *hostChild = nullptr;
    QMenuBar *menuBar = nullptr;
    QList<PaperProperties *> shown;
    std::unique_ptr<AutoSheetsSession> session;
    std::unique_ptr<QSignalSpy> finished;
};

} // namespace

// Each case breaks one condition for starting: the first has no object to lay out, the second has
// a transaction open already. A refused start must leave no overlay and no new object.
TEST(AutoSheetsSession, StartIsRefusedWithoutSomethingToLayOut)
{
    struct Case
    {
        const char *name;
        bool emptyDesign;
        bool openTransaction;
    };
    for (const Case &c : {Case{"empty design", true, false}, Case{"open transaction", false, true}}) {
        AutoSheetsDesign design;
        if (!c.emptyDesign)
            design.rect(QRectF(0, 0, 10, 10));
        Canvas2DView canvas;
        canvas.setDocument(&design.doc);
        if (c.openTransaction)
            design.doc.openTransaction(QStringLiteral("Script"));
        // Taken after the rectangle and the open transaction are in place, so any difference later
        // comes from start().
        const std::set<UniqueId> before = idsOf(design.doc);
        AutoSheetsSession::Hooks hooks;
        hooks.sceneForSheet = [&design](PaperProperties *sheet) { return design.containerFor(sheet); };
        // The host is null and showSheet is unset, since a refused start has no sheet to show and
        // no overlay to place.
        AutoSheetsSession session(&design.doc, design.space, nullptr, &canvas, nullptr, hooks);
        EXPECT_FALSE(session.start()) << c.name;
        EXPECT_FALSE(session.isActive()) << c.name;
        EXPECT_EQ(session.overlayWidget(), nullptr) << c.name;
        EXPECT_EQ(idsOf(design.doc), before) << c.name;
        // Closes the case's own transaction before the document is destroyed at the end of the
        // loop body.
        if (c.openTransaction)
            design.doc.abortTransaction();
    }
}

// Cancel has to undo more than the objects: the undo stack stays empty, the document stays
// unmodified, the template is back on show and the overlay is gone.
TEST(AutoSheetsSession, CancelLeavesTheDocumentAsBefore)
{
    SessionRig rig;
    const std::set<UniqueId> before = idsOf(rig.design.doc);
    ASSERT_TRUE(rig.session->start());
    // Four views by default (no trades): four sheets, each with a viewport.
    ASSERT_EQ(rig.session->previewSheets().size(), 4);
    // The preview comes out in the A3 that the rig gave the template sheet.
    EXPECT_EQ(rig.session->previewSheets().first()->paperSize(), int(PaperProperties::A3));
    EXPECT_GT(rig.design.doc.objects().size(), before.size());
    EXPECT_EQ(rig.shown.last(), rig.session->previewSheets().first());
    EXPECT_EQ(rig.overlay()->sheetText()->text(), QStringLiteral("Sheet 1 of 4"));

    rig.session->cancel();
    EXPECT_EQ(idsOf(rig.design.doc), before);
    EXPECT_TRUE(rig.design.doc.undoStackNames().isEmpty());
    EXPECT_FALSE(rig.design.doc.isModified());
    EXPECT_EQ(rig.shown.last(), rig.templateSheet);
    ASSERT_EQ(rig.finished->size(), 1);
    EXPECT_FALSE(rig.finished->first().first().toBool());
    EXPECT_EQ(rig.overlay(), nullptr);
    // Ended: nothing more happens.
    rig.session->cancel();
    rig.session->accept();
    EXPECT_EQ(rig.finished->size(), 1);
}

TEST(AutoSheetsSession, AcceptKeepsEverythingAsOneUndoStep)
{
    SessionRig rig;
    const std::set<UniqueId> before = idsOf(rig.design.doc);
    ASSERT_TRUE(rig.session->start());
    // Ids are kept because undo and redo below take the objects out and bring them back, and
    // pointers from before that need not hold.
    const QList<UniqueId> made = rig.session->previewObjectIds();
    const std::set<UniqueId> during = idsOf(rig.design.doc);
    rig.session->accept();
    ASSERT_EQ(rig.finished->size(), 1);
    EXPECT_TRUE(rig.finished->first().first().toBool());
    EXPECT_EQ(rig.design.doc.undoStackNames(), QStringList{QStringLiteral("Auto Sheets")});
    // Accepting keeps exactly the objects of the preview; it neither adds any nor makes the sheets
    // anew.
    EXPECT_EQ(idsOf(rig.design.doc), during);

    // The canvas stays on the last preview sheet; the host moves it off
    // before the sheet can go.
    rig.canvas->setContentContainer(rig.design.containerFor(rig.templateSheet));
    rig.design.doc.undo();
    // One undo takes out all that the session made, sheets and viewports alike, which is what a
    // single step on the stack promises.
    EXPECT_EQ(idsOf(rig.design.doc), before);
    rig.design.doc.redo();
    EXPECT_EQ(idsOf(rig.design.doc), during);
    // The kept sheets hold their viewports again after the redo.
    int viewports = 0;
    for (const UniqueId &id : made)
        viewports += qobject_cast<Viewport *>(rig.design.doc.objectById(id)) != nullptr;
    EXPECT_EQ(viewports, 4);
    for (PaperProperties *sheet : PaperProperties::all(&rig.design.doc)) {
        if (sheet == rig.templateSheet)
            continue;
        auto *space = GeneralSceneDescription::findForSheet(&rig.design.doc, sheet);
        ASSERT_NE(space, nullptr);
        int held = 0;
        // Counts through the container's member link, so it proves that the links came back along
        // with the objects. The total of four above would also hold for viewports that no sheet
        // contains.
        for (DocumentObject *member : space->objectsLink().linkedObjects())
            held += qobject_cast<Viewport *>(member) != nullptr;
        EXPECT_EQ(held, 1) << sheet->label().toStdString();
        EXPECT_NE(sheetTitleBlock(&rig.design.doc, sheet), nullptr) << sheet->label().toStdString();
    }
}

// Checks that a rebuild is put off and merged, and that it keeps the sheets whose page did not
// change.
TEST(AutoSheetsSession, OptionBurstsRebuildOnceAndReuseUnchangedPages)
{
    SessionRig rig;
    ASSERT_TRUE(rig.session->start());
    const QList<PaperProperties *> first = rig.session->previewSheets();
    const UniqueId overall = first.at(0)->id();
    const UniqueId iso = first.at(1)->id();
    const int rebuilds = rig.session->rebuildCount();
    QCheckBox *isometric = boxNamed(rig.overlay(), QStringLiteral("Isometric"));
    ASSERT_NE(isometric, nullptr);
    // The box starts ticked, so three clicks take it off, on and off again. The net change is one
    // view fewer, and four sheets become three.
    isometric->click();
    isometric->click();
    isometric->click();
    EXPECT_TRUE(rig.session->rebuildPending());
    ASSERT_TRUE(waitUntil([&] { return !rig.session->rebuildPending(); }));
    // Three option changes cost one rebuild, because the clicks only leave a rebuild pending and
    // the waiting lets it run.
    EXPECT_EQ(rig.session->rebuildCount(), rebuilds + 1);

    const QList<PaperProperties *> second = rig.session->previewSheets();
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(second.at(0)->id(), overall); // same page, same key: kept
    // The isometric sheet is gone from the document itself, not merely from the preview list.
    EXPECT_EQ(rig.design.doc.objectById(iso), nullptr);
    // The list of preview ids has to be trimmed with the sheets, otherwise it would name objects
    // that no longer exist.
    for (const UniqueId &id : rig.session->previewObjectIds())
        EXPECT_NE(rig.design.doc.objectById(id), nullptr);
    EXPECT_EQ(rig.overlay()->statusText()->text(), QStringLiteral("\u00b7 3 viewport(s)"));
}

// An accept that comes while a rebuild is pending has to apply the latest options first. Keeping
// the preview as it stood would leave four sheets, two of them for views just cleared.
TEST(AutoSheetsSession, AcceptBeforeTheTimerKeepsTheLastOptions)
{
    SessionRig rig;
    ASSERT_TRUE(rig.session->start());
    boxNamed(rig.overlay(), QStringLiteral("Front elevation"))->click();
    boxNamed(rig.overlay(), QStringLiteral("Left elevation"))->click();
    ASSERT_TRUE(rig.session->rebuildPending());
    rig.session->accept();
    QStringList labels;
    for (PaperProperties *sheet : PaperProperties::all(&rig.design.doc))
        if (sheet != rig.templateSheet)
            labels << sheet->label();
    EXPECT_EQ(labels, (QStringList{"Overall Plan", "Isometric"}));
}

TEST(AutoSheetsSession, SteppingStaysWithinThePreview)
{
    SessionRig rig;
    ASSERT_TRUE(rig.session->start());
    const QList<PaperProperties *> sheets = rig.session->previewSheets();
    auto buttons = rig.overlay()->bannerWidget()->findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 2);
    // The two buttons are told apart by their text, so the test does not depend on the order in
    // which findChildren returns them.
    QToolButton *previous = buttons.at(0)->text() == QStringLiteral("\u2039") ? buttons.at(0) : buttons.at(1);
    QToolButton *next = previous == buttons.at(0) ? buttons.at(1) : buttons.at(0);
    EXPECT_FALSE(previous->isEnabled());
    // Emits the overlay's signal directly, which gets past the disabled button and puts the
    // session's own lower limit to the test.
    emit rig.overlay()->stepSheet(-1);
    EXPECT_EQ(rig.session->currentSheetIndex(), 0);
    // Six steps over four sheets: the first three move the index from 0 to 3, the other three must
    // leave it there.
    for (int i = 0; i < 6; ++i)
        emit rig.overlay()->stepSheet(1);
    EXPECT_EQ(rig.session->currentSheetIndex(), 3);
    EXPECT_EQ(rig.shown.last(), sheets.at(3));
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(rig.overlay()->sheetText()->text(), QStringLiteral("Sheet 4 of 4"));

    // A rebuild with fewer pages clamps the index to the new last sheet.
    boxNamed(rig.overlay(), QStringLiteral("Left elevation"))->click();
    ASSERT_TRUE(waitUntil([&] { return !rig.session->rebuildPending(); }));
    // Index 3 pointed at the fourth sheet; with three sheets left the last valid index is 2.
    EXPECT_EQ(rig.session->currentSheetIndex(), 2);
    EXPECT_EQ(rig.shown.last(), rig.session->previewSheets().at(2));
}

// With every view cleared the session stays active but has an empty preview, and ending it must
// count as a cancel.
TEST(AutoSheetsSession, NoViewsLeavesNothingToKeep)
{
    SessionRig rig;
    const std::set<UniqueId> before = idsOf(rig.design.doc);
    ASSERT_TRUE(rig.session->start());
    for (const char *text : {"Overall plan", "Isometric", "Front elevation", "Left elevation"})
        boxNamed(rig.overlay(), QLatin1String(text))->click();
    ASSERT_TRUE(waitUntil([&] { return !rig.session->rebuildPending(); }));
    EXPECT_TRUE(rig.session->previewSheets().isEmpty());
    EXPECT_EQ(rig.overlay()->sheetText()->text(), QStringLiteral("No sheets"));
    EXPECT_EQ(rig.overlay()->statusText()->text(), QStringLiteral("\u00b7 pick at least one view"));
    EXPECT_FALSE(rig.overlay()->acceptControl()->isEnabled());
    // No preview sheet is left to show, so the canvas goes back to the template while the session
    // is still running.
    EXPECT_EQ(rig.shown.last(), rig.templateSheet);
    EXPECT_EQ(idsOf(rig.design.doc), before);
    // The count is taken before the key so that the check after it can tell a repeated showSheet
    // call from none. The last sheet alone would be the template in both cases.
    const qsizetype shownBefore = rig.shown.size();
    sendKey(rig.canvas.get(), Qt::Key_Return);
    EXPECT_EQ(rig.shown.size(), shownBefore) << "the template is on show already";
    ASSERT_EQ(rig.finished->size(), 1);
    // Return is the accept key, yet with nothing to keep the session reports false and adds no
    // undo step.
    EXPECT_FALSE(rig.finished->first().first().toBool());
    EXPECT_TRUE(rig.design.doc.undoStackNames().isEmpty());
}

TEST(AutoSheetsSession, KeysEndTheSession)
{
    struct Case
    {
        const char *name;
        int key;
        bool accepted;
    };
    for (const Case &c : {Case{"escape cancels", Qt::Key_Escape, false}, Case{"return accepts", Qt::Key_Return, true},
                          Case{"enter accepts", Qt::Key_Enter, true}}) {
        // Each key ends its session, so each case needs a fresh rig.
        SessionRig rig;
        ASSERT_TRUE(rig.session->start());
        // The key goes to the canvas, as it would when the canvas has focus, and the session picks
        // it up through its event filter.
        sendKey(rig.canvas.get(), c.key);
        ASSERT_EQ(rig.finished->size(), 1) << c.name;
        EXPECT_EQ(rig.finished->first().first().toBool(), c.accepted) << c.name;
        EXPECT_EQ(rig.design.doc.undoStackNames().size(), c.accepted ? 1 : 0) << c.name;
    }
    // Other keys reach nothing outside the overlay.
    SessionRig rig;
    ASSERT_TRUE(rig.session->start());
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // A filter that returns true stops the event, one that returns false lets it go on to its
    // receiver. The same letter is stopped at the canvas and passed on to a box in the overlay.
    EXPECT_TRUE(rig.session->eventFilter(rig.canvas.get(), &letter));
    QCheckBox *box = boxNamed(rig.overlay(), QStringLiteral("Isometric"));
    EXPECT_FALSE(rig.session->eventFilter(box, &letter));
    QKeyEvent shortcut(QEvent::Shortcut, Qt::Key_S, Qt::ControlModifier);
    // The host's button may take mouse presses, as the next test shows, but a shortcut is stopped
    // even there, and it does not end the session.
    EXPECT_TRUE(rig.session->eventFilter(rig.hostChild, &shortcut));
    EXPECT_TRUE(rig.session->isActive());
}

TEST(AutoSheetsSession, OnlyTheOverlayTitleBarAndPanningTakeInput)
{
    SessionRig rig;
    ASSERT_TRUE(rig.session->start());
    QWidget stranger;
    const auto press = [](Qt::MouseButton button) {
        return std::make_shared<QMouseEvent>(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button,
                                             Qt::NoModifier);
    };
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5));
    struct Case
    {
        const char *name;
        QWidget *widget;
        QEvent *event;
        bool allowed;
    };
    // The three events are held here for the whole test, because the cases below store only bare
    // pointers to them.
    const auto left = press(Qt::LeftButton);
    const auto middle = press(Qt::MiddleButton);
    const auto right = press(Qt::RightButton);
    // Overlay widgets and children of the host pass, except the menu bar, whose actions could
    // change the document. On the canvas only the middle button passes, which pans; a widget that
    // belongs to none of these is refused. An event without a widget is let through.
    const QList<Case> cases = {
        {"no widget", nullptr, left.get(), true},
        {"overlay button", rig.overlay()->acceptControl(), left.get(), true},
        {"title bar child", rig.hostChild, left.get(), true},
        {"menu bar in the title bar", rig.menuBar, left.get(), false},
        {"canvas left button", rig.canvas.get(), left.get(), false},
        {"canvas right button", rig.canvas.get(), right.get(), false},
        {"canvas middle button", rig.canvas.get(), middle.get(), true},
        {"canvas context menu", rig.canvas.get(), &menu, false},
        {"any other widget", &stranger, left.get(), false},
    };
    // Asks the session for its verdict only; no event is delivered, so no case can affect the
    // next.
    for (const Case &c : cases)
        EXPECT_EQ(rig.session->allowsInput(c.widget, c.event), c.allowed) << c.name;
}

TEST(AutoSheetsSession, SteppingOntoAVanishedSheetKeepsTheShownOne)
{
    SessionRig rig;
    ASSERT_TRUE(rig.session->start());
    const QList<PaperProperties *> sheets = rig.session->previewSheets();
    ASSERT_EQ(sheets.size(), 4);
    ASSERT_EQ(rig.shown.last(), sheets.at(0));
    // Removes the second sheet without telling the session, whose preview list still counts four.
    rig.design.doc.removeObjects({sheets.at(1)->id()});

    const qsizetype shownBefore = rig.shown.size();
    emit rig.overlay()->stepSheet(1);
    // The index and the "Sheet 2 of 4" text move on, but showSheet is not called, so the canvas
    // stays on the first sheet.
    EXPECT_EQ(rig.session->currentSheetIndex(), 1);
    EXPECT_EQ(rig.shown.size(), shownBefore);
    EXPECT_EQ(rig.overlay()->sheetText()->text(), QStringLiteral("Sheet 2 of 4"));
    // The gap can be stepped across: index 2 is a sheet that still exists, and it is shown as
    // usual.
    emit rig.overlay()->stepSheet(1);
    EXPECT_EQ(rig.shown.last(), sheets.at(2));
    rig.session->cancel();
}

// The rig has no template to go back to, so cancel has to ask for a null sheet. Otherwise the
// canvas would keep the container of a preview sheet that has been removed.
TEST(AutoSheetsSession, WithoutATemplateSheetThePreviewIsNotLeftOnShow)
{
    SessionRig rig(false);
    const std::set<UniqueId> before = idsOf(rig.design.doc);
    ASSERT_TRUE(rig.session->start());
    ASSERT_FALSE(rig.shown.isEmpty());
    EXPECT_NE(rig.shown.last(), nullptr);
    rig.session->cancel();
    EXPECT_EQ(rig.shown.last(), nullptr);
    EXPECT_EQ(rig.canvas->contentContainer, nullptr);
    EXPECT_EQ(idsOf(rig.design.doc), before);
}

// Another step is opened while the preview is up, and the session ends inside it. The preview was
// made before that step, so its removal must not become part of what the step undoes.
TEST(AutoSheetsSession, EndingInsideAnotherStepLeavesNoPreviewInIt)
{
    struct Case
    {
        bool rollback;
        bool viaAccept; // an accept inside someone's step discards
    };
    for (const Case &c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        const bool rollback = c.rollback;
        SessionRig rig;
        const std::set<UniqueId> before = idsOf(rig.design.doc);
        ASSERT_TRUE(rig.session->start());
        rig.design.doc.openTransaction(QStringLiteral("Script"));
        // The other step's own change, which has to survive the end of the session.
        rig.design.rect(QRectF(5000, 5000, 10, 10));
        if (c.viaAccept)
            rig.session->accept();
        else
            rig.session->cancel();
        ASSERT_EQ(rig.finished->size(), 1);
        EXPECT_FALSE(rig.finished->first().first().toBool());
        if (rollback) {
            rig.design.doc.rollbackTransaction();
        } else {
            rig.design.doc.commitTransaction();
            // If the step had recorded the removal of the preview, this undo would bring the
            // preview sheets back and the id sets would differ.
            rig.design.doc.undo();
        }
        EXPECT_EQ(idsOf(rig.design.doc), before) << rollback;
        if (!rollback) {
            rig.design.doc.redo();
            // Redo returns the one rectangle of the other step and nothing else.
            EXPECT_EQ(idsOf(rig.design.doc).size(), before.size() + 1);
        }
    }
}

TEST(AutoSheetsOverlay, CardFollowsTheSummaryAndOptions)
{
    AutoSheetLayout::SceneSummary noTrades;
    noTrades.empty = false;
    noTrades.bounds = QRectF(0, 0, 100, 100);
    noTrades.objectRects << noTrades.bounds;
    // A copy of the first summary, so the two cases differ only in their trades.
    AutoSheetLayout::SceneSummary twoTrades = noTrades;
    twoTrades.tradesAreDepartments = true;
    twoTrades.trades = {AutoSheetLayout::Trade{UniqueId(), QStringLiteral("Sound"), 3},
                        AutoSheetLayout::Trade{UniqueId(), QStringLiteral("Video"), 2}};
    struct Case
    {
        const char *name;
        const AutoSheetLayout::SceneSummary *summary;
        QString tradeText;
        bool tradeEnabled;
    };
    const QList<Case> cases = {
        {"no trades", &noTrades, QStringLiteral("Plan per trade (fewer than two found)"), false},
        {"departments", &twoTrades, QStringLiteral("Plan per department"), true},
        {"no summary", nullptr, QStringLiteral("Plan per trade (fewer than two found)"), false},
    };
    for (const Case &c : cases) {
        QWidget host;
        host.resize(900, 400);
        AutoSheetLayout::Options options;
        options.planPerTrade = c.summary && !c.summary->trades.isEmpty();
        options.paperSize = -1;
        AutoSheetsOverlay overlay(&host, c.summary, options);
        // Connected once the card is built, so the counts below start from a finished card.
        QSignalSpy changed(&overlay, &AutoSheetsOverlay::optionsChanged);
        QCheckBox *trade = boxNamed(&overlay, c.tradeText);
        ASSERT_NE(trade, nullptr) << c.name;
        EXPECT_EQ(trade->isEnabled(), c.tradeEnabled) << c.name;
        EXPECT_EQ(changed.size(), 0) << c.name;
        auto *spin = overlay.cardWidget()->findChild<QSpinBox *>();
        ASSERT_NE(spin, nullptr);
        EXPECT_FALSE(spin->isEnabled()) << c.name;
        // The placeholder is the only detail box and counts for nothing.
        EXPECT_NE(boxNamed(&overlay, QStringLiteral("None at this size")), nullptr) << c.name;
        boxNamed(&overlay, QStringLiteral("Detail areas (auto-detected)"))->click();
        EXPECT_TRUE(overlay.currentOptions().excludedDetails.isEmpty()) << c.name;
        EXPECT_EQ(overlay.currentOptions().planPerTrade, c.tradeEnabled) << c.name;
        // The first read stores the paper combo's first entry (A4) for -1.
        EXPECT_EQ(overlay.currentOptions().paperSize, 0) << c.name;
        // The single click above gives a single signal; reading the options several times in
        // between gives none.
        EXPECT_EQ(changed.size(), 1) << c.name;
        // Packed sheets enable the per-sheet count.
        QList<QComboBox *> combos = overlay.cardWidget()->findChildren<QComboBox *>();
        // The combo is recognised by one of its entries, as findChildren returns all the combos of
        // the card.
        for (QComboBox *combo : combos)
            if (combo->findText(QStringLiteral("Packed sheets")) >= 0)
                combo->setCurrentIndex(combo->findText(QStringLiteral("Packed sheets")));
        EXPECT_TRUE(spin->isEnabled()) << c.name;
        EXPECT_EQ(overlay.currentOptions().pageMode, 1) << c.name;
        // The card stays inside the host: 12 px from the right edge.
        EXPECT_EQ(overlay.cardWidget()->geometry().right(), 900 - 12 - 1) << c.name;
        // The card may fill what the banner and 32 px of spacing leave, but the limit never drops
        // below 120. A banner 40 px high would allow 400 - 40 - 32 = 328 px.
        EXPECT_LE(overlay.cardWidget()->height(), std::max(120, 400 - overlay.bannerWidget()->height() - 32));
    }
}

TEST(AutoSheetsOverlay, StatusTexts)
{
    QWidget host;
    host.resize(900, 600);
    AutoSheetsOverlay overlay(&host, nullptr, AutoSheetLayout::Options());
    struct Case
    {
        int index, sheets, views;
        QString sheetText, statusText;
        bool accept;
    };
    const QList<Case> cases = {
        {0, 3, 5, QStringLiteral("Sheet 1 of 3"), QStringLiteral("\u00b7 5 viewport(s)"), true},
        {2, 3, 1, QStringLiteral("Sheet 3 of 3"), QStringLiteral("\u00b7 1 viewport(s)"), true},
        {0, 0, 0, QStringLiteral("No sheets"), QStringLiteral("\u00b7 pick at least one view"), false},
    };
    for (const Case &c : cases) {
        // The index counts from 0 and the text from 1, so index 2 of three sheets reads "Sheet 3
        // of 3". With no sheets the index plays no part and accept is disabled.
        overlay.setStatus(c.index, c.sheets, c.views);
        EXPECT_EQ(overlay.sheetText()->text(), c.sheetText);
        EXPECT_EQ(overlay.statusText()->text(), c.statusText);
        EXPECT_EQ(overlay.acceptControl()->isEnabled(), c.accept);
    }
    EXPECT_TRUE(overlay.owns(overlay.acceptControl()));
    EXPECT_FALSE(overlay.owns(&host));
    EXPECT_FALSE(overlay.owns(nullptr));
}

TEST(AutoSheetsOverlay, DetailListComesBackWithItsChoicesAfterDetailAreasIsTurnedOffAndOn)
{
    AutoSheetLayout::SceneSummary summary;
    summary.empty = false;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 5; ++i)
            summary.objectRects << QRectF(k * 1000 + (i % 5) * 4, 0, 2, 2);
    summary.bounds = QRectF(0, 0, 3000, 1000);
    // The labels and indexes below rest on there being exactly three areas at this size.
    ASSERT_EQ(AutoSheetLayout::detailAreas(summary, 12).size(), 3);
    QWidget host;
    host.resize(900, 600);
    AutoSheetLayout::Options options;
    options.detailAreas = true;
    options.detailSize = 12;
    AutoSheetsOverlay overlay(&host, &summary, options);
    QCheckBox *areas = boxNamed(&overlay, QStringLiteral("Detail areas (auto-detected)"));
    QCheckBox *second = boxNamed(&overlay, QStringLiteral("Detail 2 (5 object(s))"));
    ASSERT_NE(areas, nullptr);
    ASSERT_NE(second, nullptr);
    QWidget *list = second->parentWidget();
    EXPECT_TRUE(list->isEnabled());
    second->click();
    // Labels count from 1 and the excluded set from 0, so clearing "Detail 2" stores 1.
    EXPECT_EQ(overlay.currentOptions().excludedDetails, (QSet<int>{1}));

    struct Step
    {
        const char *name;
        bool listEnabled;
    };
    // Goes off and on twice, so that a choice lost only on the second round is caught as well.
    for (const Step &step : {Step{"off", false}, Step{"on again", true}, Step{"off", false}, Step{"on again", true}}) {
        areas->click();
        EXPECT_EQ(list->isEnabled(), step.listEnabled) << step.name;
        EXPECT_EQ(overlay.currentOptions().detailAreas, step.listEnabled) << step.name;
        // The box the user cleared stays excluded while the list is greyed.
        EXPECT_EQ(overlay.currentOptions().excludedDetails, (QSet<int>{1})) << step.name;
    }
}
