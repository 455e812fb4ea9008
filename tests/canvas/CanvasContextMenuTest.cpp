/*
 * Checks the canvas context menu: which entries appear for which selection, in what order, and
 * what choosing one does. MenuProbe queues a look at the popup, opens the menu through the view
 * and copies the entries before it may trigger one; the tests then compare that copy with tables
 * of expected results. Effects are read from undo step names, view signals and the text of
 * documentState taken before and after. Some state lives outside the document, such as the active
 * data tag style and the category filter, and the tests that use it set it themselves.
 */
#include "CanvasSheetSupport.h"
#include "canvas/CanvasParts.h"
#include "support/DocumentState.h"

#include "canvas/AttachmentRepair.h"
#include "canvas/ViewportViewEdit.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/Renderable2D.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/TitleBlockParts.h"
#include "tools/MoveNudgeTool.h"
#include "tools/PaperworkTools.h"
#include "tools/SelectTool.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::documentState;

namespace {

} // namespace

// Stands in the global namespace, outside the unnamed one, because gtest finds PrintTo through the
// namespace of the argument's type and QString is declared globally. Inside the unnamed namespace
// it would not be picked up for failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A copy of what one menu action showed. The values are taken while the menu is open, so tests can
// read them after it has closed.
struct Entry
{
    QString text;
    bool separator = false;
    bool enabled = true;
    QString toolTip;
    QString shortcut;
};

// Opens the menu, reads its entries, optionally triggers one, and closes it.
struct MenuProbe
{
    QList<Entry> entries;
    // Set by the queued look once it finds a popup menu, so a test can check that nothing opened
    // in addition to checking the return value of open().
    bool shown = false;
    // Owns the pending look at the menu: when no menu opens, the timer would
    // otherwise fire in a later test's menu with this probe long gone.
    QObject pending;

    // Queues the look first and opens the menu second, because the view's call runs the menu and
    // comes back after it has closed; the look has to be waiting by then. filtered is passed on to
    // the view, trigger is the exact text of the entry to choose, and beforeTrigger runs once all
    // entries are read, just ahead of that choice.
    bool open(Canvas2DView &view, const UniqueId &filtered = UniqueId::createNull(),
              const QString &trigger = QString(), const std::function<void()> &beforeTrigger = {})
    {
        entries.clear();
        // trigger and beforeTrigger are captured by value: if no menu opens, the lambda stays
        // queued after open() has returned, and references to its arguments would dangle.
        QTimer::singleShot(0, &pending, [this, trigger, beforeTrigger] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = true;
            QAction *toTrigger = nullptr;
            for (QAction *a : menu->actions()) {
                Entry e;
                e.separator = a->isSeparator();
                e.text = a->text();
                e.enabled = a->isEnabled();
                e.toolTip = a->toolTip();
                e.shortcut = a->shortcut().toString();
                entries.append(e);
                // Remembered here and triggered after the loop, so that all entries are read
                // before the action can change the document or the menu. If two entries had the
                // same text, the later one would be taken.
                if (!trigger.isEmpty() && a->text() == trigger)
                    toTrigger = a;
            }
            // Runs with the menu built and still open, which lets a test change the document
            // between showing an entry and choosing it. It is skipped when no entry matched.
            if (toTrigger && beforeTrigger)
                beforeTrigger();
            if (toTrigger)
                toTrigger->trigger();
            // Ends the menu whether or not an entry was triggered; otherwise the view's call would
            // go on waiting for the user.
            menu->close();
        });
        // Resetting the flag after queueing the timer is fine: the timer needs an event loop to
        // fire, and none runs before the menu opens.
        shown = false;
        return view.showSelectionContextMenu(QPoint(10, 10), filtered);
    }

    // The entry texts with "-" for separators.
    QStringList texts() const
    {
        QStringList out;
        for (const Entry &e : entries)
            out << (e.separator ? QStringLiteral("-") : e.text);
        return out;
    }

    // Matches the full text and passes over separators. The pointer leads into entries, so it
    // holds until the next open() clears the list; nullptr means the menu has no such entry.
    const Entry *find(const QString &text) const
    {
        for (const Entry &e : entries)
            if (!e.separator && e.text == text)
                return &e;
        return nullptr;
    }
};

// Never two separators in a row, none first or last.
void expectTidySeparators(const QStringList &texts)
{
    // Starts at 1 because each entry is compared with the one before it. The list must hold at
    // least one entry, since last() below needs an element.
    for (qsizetype i = 1; i < texts.size(); ++i)
        EXPECT_FALSE(texts[i] == QStringLiteral("-") && texts[i - 1] == QStringLiteral("-"));
    EXPECT_NE(texts.value(0), QStringLiteral("-"));
    EXPECT_NE(texts.last(), QStringLiteral("-"));
}

struct SheetDoc : VRO::test::SheetCanvas
{
    Viewport *viewport(const QRectF &r) { return addViewport(r); }
};

// Places an actor linked to the given asset at (x, 0, 0); different x values keep several
// instances apart. The document takes ownership, and the returned pointer is for use while the
// object is in it.
Actor *symbol(CanvasDoc &t, Asset *asset, double x)
{
    auto a = std::make_unique<Actor>();
    a->assetDef().setLink(asset);
    a->setLocation({x, 0, 0});
    return t.add(std::move(a));
}

} // namespace

TEST(CanvasContextMenu, RefusedWithoutSelectionOrWithAnotherTool)
{
    CanvasDoc t;
    MenuProbe probe;
    EXPECT_FALSE(probe.open(*t.view));
    EXPECT_FALSE(probe.shown);
    RectangleObject *r = t.rect(QRectF(0, 0, 10, 10));
    t.view->setSelectedObjects({r});
    // The selection stays the same from here on, so the tool alone decides: with MoveNudgeTool
    // active the menu is refused, with SelectTool it opens.
    MoveNudgeTool move;
    t.view->activeTool = &move;
    EXPECT_FALSE(probe.open(*t.view));
    EXPECT_FALSE(probe.shown);
    SelectTool select;
    t.view->activeTool = &select;
    EXPECT_TRUE(probe.open(*t.view));
    EXPECT_TRUE(probe.shown);
    // select and move live on this stack and are destroyed before t, so the view must let go of
    // the tool pointer first.
    t.view->activeTool = nullptr;
}

TEST(CanvasContextMenu, GroupingEntriesFollowTheSelection)
{
    CanvasDoc t;
    auto *layer = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
    RectangleObject *c = t.rect(QRectF(40, 0, 10, 10));
    RectangleObject *d = t.rect(QRectF(60, 0, 10, 10));
    for (RectangleObject *r : {a, b, c, d})
        r->designLayerLink().setLink(layer);
    auto *group = t.add(std::make_unique<SceneGroup>());
    group->designLayerLink().setLink(layer);
    // d becomes a member of the group, so a, b and d do not share one parent. That is what
    // disables Group in the third case.
    group->childrenLink().addLink(d);
    d->parentGroupLink().setLink(group);
    Asset *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    Actor *s1 = symbol(t, asset, 100);
    s1->designLayerLink().setLink(layer);

    const QStringList stacking{QStringLiteral("Bring to Front"), QStringLiteral("Bring Forward"),
                               QStringLiteral("Send Backward"), QStringLiteral("Send to Back")};
    struct Case
    {
        const char *name;
        QList<DocumentObject *> selection;
        bool group;
        bool groupEnabled;
        bool ungroup;
    };
    // The flags stand for Group shown, Group enabled and Ungroup shown. A single shape offers
    // neither entry, and a symbol is not treated as a group although it stands for several
    // objects' worth of content in an asset.
    const Case cases[] = {
        {"one shape", {a}, false, false, false},
        {"two top-level shapes", {a, b}, true, true, false},
        {"two top-level and a group member", {a, b, d}, true, false, false},
        {"one plain group", {group}, false, false, true},
        {"a symbol never ungroups", {s1}, false, false, false},
    };
    MenuProbe probe;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.view->setSelectedObjects(c.selection);
        ASSERT_TRUE(probe.open(*t.view));
        const QStringList texts = probe.texts();
        EXPECT_EQ(texts.mid(0, 4), stacking);
        const Entry *g = probe.find(QStringLiteral("Group"));
        EXPECT_EQ(g != nullptr, c.group);
        if (g) {
            // Both sides are booleans: the explaining tool tip must be there when Group is
            // disabled and must be absent when it is enabled.
            EXPECT_EQ(g->enabled, c.groupEnabled);
            EXPECT_EQ(g->toolTip == QStringLiteral("Selected objects do not share the same parent"),
                      !c.groupEnabled);
        }
        EXPECT_EQ(probe.find(QStringLiteral("Ungroup")) != nullptr, c.ungroup);
        // A separator between stacking and grouping, never two in a row.
        if (c.group || c.ungroup) {
            // The stacking entries fill places 0 to 3, so the separator before Group or Ungroup is
            // at 4. value() gives an empty string past the end, so a menu that is too short fails
            // the check without reading outside the list.
            EXPECT_EQ(texts.value(4), QStringLiteral("-"));
        }
        expectTidySeparators(texts);
    }
}

// A key shown in the menu has to work when pressed on the canvas. An enabled, application-wide
// action in another visible window that uses the same key competes for it, so the menu then shows
// no key for that entry.
TEST(CanvasContextMenu, StackingShowsOnlyKeysThatReachTheCanvas)
{
    CanvasDoc t;
    auto *layer = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    a->designLayerLink().setLink(layer);
    t.view->setSelectedObjects({a});

    struct Case
    {
        const char *name;
        const char *windowKey; // an action of another window; empty: none
        Qt::ShortcutContext context;
        bool enabled;
        bool windowShown;
        QStringList shown; // Bring to Front, Bring Forward, Send Backward, Send to Back
    };
    // The keys follow the order of the texts looked up in the loop below, so a place in the list
    // stands for a fixed entry.
    const QStringList all{"Ctrl+Shift+F", "Ctrl+F", "Ctrl+B", "Ctrl+Shift+B"};
    const Case cases[] = {
        {"no other window", "", Qt::ApplicationShortcut, true, true, all},
        {"an application-wide Ctrl+F", "Ctrl+F", Qt::ApplicationShortcut, true, true,
         {"Ctrl+Shift+F", "", "Ctrl+B", "Ctrl+Shift+B"}},
        {"an application-wide Ctrl+B", "Ctrl+B", Qt::ApplicationShortcut, true, true,
         {"Ctrl+Shift+F", "Ctrl+F", "", "Ctrl+Shift+B"}},
        {"a disabled application-wide Ctrl+F", "Ctrl+F", Qt::ApplicationShortcut, false, true, all},
        {"Ctrl+F of a hidden window", "Ctrl+F", Qt::ApplicationShortcut, true, false, all},
        {"Ctrl+F of that window alone", "Ctrl+F", Qt::WindowShortcut, true, true, all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A separate top-level window for this case alone. The action is its child, so both go at
        // the end of the pass and leave no shortcut behind to affect the next case.
        QWidget other;
        if (*c.windowKey) {
            auto *action = new QAction(QStringLiteral("Other"), &other);
            action->setShortcut(QKeySequence(QString::fromLatin1(c.windowKey)));
            action->setShortcutContext(c.context);
            action->setEnabled(c.enabled);
            other.addAction(action);
        }
        // Left hidden in one case to show that an action of a window that is not visible does not
        // take the key away.
        if (c.windowShown)
            other.show();
        MenuProbe probe;
        ASSERT_TRUE(probe.open(*t.view));
        QStringList shown;
        for (const char *text : {"Bring to Front", "Bring Forward", "Send Backward", "Send to Back"}) {
            const Entry *e = probe.find(QString::fromLatin1(text));
            ASSERT_TRUE(e) << text;
            shown << e->shortcut;
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(CanvasContextMenu, ModelSpaceOffersLibraryAndViewportEntries)
{
    CanvasDoc t;
    Asset *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    Actor *s1 = symbol(t, asset, 0);
    Actor *s2 = symbol(t, asset, 50);
    Actor *s3 = symbol(t, asset, 100);
    RectangleObject *r = t.rect(QRectF(0, 0, 40, 20));
    MenuProbe probe;

    // The label counts the selected symbols: three give "Replace 3 Symbols…", while the single one
    // further down gives "Replace Symbol…".
    t.view->setSelectedObjects({s1, s2, s3});
    ASSERT_TRUE(probe.open(*t.view));
    EXPECT_TRUE(probe.find(QStringLiteral("Replace 3 Symbols…")));
    const Entry *find = probe.find(QStringLiteral("Find in Library"));
    ASSERT_TRUE(find);
    EXPECT_EQ(find->shortcut, QStringLiteral("Ctrl+B"));

    t.view->setSelectedObjects({s1});
    // The spies are made after the first menu has closed and before an entry is triggered, so the
    // counts cover just the triggers that follow.
    QSignalSpy findSpy(t.view.get(), &Canvas2DView::findInLibraryRequested);
    QSignalSpy replaceSpy(t.view.get(), &Canvas2DView::replaceSymbolRequested);
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Find in Library")));
    EXPECT_TRUE(probe.find(QStringLiteral("Replace Symbol…")));
    ASSERT_EQ(findSpy.count(), 1);
    EXPECT_EQ(findSpy.first().first().toString(), asset->id().toString());
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Replace Symbol…")));
    ASSERT_EQ(replaceSpy.count(), 1);

    QSignalSpy createSpy(t.view.get(), &Canvas2DView::createViewportRequested);
    t.view->setSelectedObjects({r});
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Create Viewport")));
    ASSERT_EQ(createSpy.count(), 1);
    const QPainterPath outline = createSpy.first().at(0).value<QPainterPath>();
    // The outline handed over with the signal has to match the selected shape in world
    // coordinates, which is checked through its bounds.
    EXPECT_EQ(outline.boundingRect(), r->worldBounds());
    // These entries belong to sheets, as the next test shows, and must stay out of a model space
    // menu.
    EXPECT_FALSE(probe.find(QStringLiteral("Clip to Top Shape")));
    EXPECT_FALSE(probe.find(QStringLiteral("Release Clip")));
    EXPECT_FALSE(probe.find(QStringLiteral("Edit View")));
}

TEST(CanvasContextMenu, SheetEntriesViewportsAndClipping)
{
    SheetDoc t;
    Viewport *v = t.viewport(QRectF(100, 100, 200, 100));
    MenuProbe probe;
    t.view->setSelectedObjects({v});
    ASSERT_TRUE(probe.open(*t.view));
    // On a sheet the viewport entries lead the menu, ahead of a separator, and Create Viewport
    // from model space is not offered.
    EXPECT_EQ(probe.texts().mid(0, 3),
              (QStringList{QStringLiteral("Edit View"), QStringLiteral("Viewport Setup…"), QStringLiteral("-")}));
    EXPECT_FALSE(probe.find(QStringLiteral("Create Viewport")));
    QSignalSpy setup(t.view.get(), &Canvas2DView::viewportSetupRequested);
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Viewport Setup…")));
    ASSERT_EQ(setup.count(), 1);
    // Edit View starts the crop edit of a 2D viewport; while it runs the
    // entries are gone.
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Edit View")));
    EXPECT_EQ(t.view->owners().viewportViewEdit.cropViewport(), v->id());
    ASSERT_TRUE(probe.open(*t.view));
    EXPECT_FALSE(probe.find(QStringLiteral("Edit View")));
    // Ended explicitly because the menu leaves entries out while a crop edit runs; the clipping
    // checks below need the ordinary menu.
    t.view->finishViewportCropEdit(false);

    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(5, 5, 10, 10));
    // Both shapes get a clip outline before the menu opens, so Release Clip has something to
    // release.
    a->appearance().fillClip.setValue(QStringLiteral("[[0,0],[1,0],[1,1]]"));
    b->appearance().fillClip.setValue(QStringLiteral("[[0,0],[1,0],[1,1]]"));
    t.view->setSelectedObjects({a, b});
    ASSERT_TRUE(probe.open(*t.view));
    const QStringList texts = probe.texts();
    const qsizetype clip = texts.indexOf(QStringLiteral("Clip to Top Shape"));
    // indexOf gives -1 for a missing text, so this bound covers two things: the entry exists, and
    // clip - 1 is a valid place to look for the separator.
    ASSERT_GE(clip, 1);
    EXPECT_EQ(texts.value(clip - 1), QStringLiteral("-"));
    EXPECT_EQ(texts.value(clip + 1), QStringLiteral("Release Clip")) << "no separator between the two";
    EXPECT_FALSE(probe.find(QStringLiteral("Find in Library")));
}

TEST(CanvasContextMenu, RepairAttachmentArmsTheBrokenEnd)
{
    SheetDoc t;
    Viewport *v = t.viewport(QRectF(100, 100, 200, 100));
    auto dim = std::make_unique<DimensionLinearObject>();
    DimensionObject *d = t.add(std::move(dim));
    d->endpoint1ViewportLink().setLink(v);
    d->endpoint2ViewportLink().setLink(v);
    // Sets the flag of one end by attribute name. The name must be that of a bool attribute of the
    // dimension, since the cast result is used directly.
    auto setValid = [d](const char *name, bool valid) {
        dynamic_cast<AttributeBool *>(d->attributeByName(QLatin1String(name)))->setValue(valid);
    };
    struct Case
    {
        const char *name;
        bool end1Valid;
        bool end2Valid;
        int kind; // -1 no entry
    };
    // kind() is 1 for the first end and 2 for the second. With both ends broken the first one is
    // armed, so the last row expects 1 again.
    const Case cases[] = {{"both valid", true, true, -1},
                          {"first broken", false, true, 1},
                          {"second broken", true, false, 2},
                          {"both broken", false, false, 1}};
    MenuProbe probe;
    t.view->setSelectedObjects({d});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setValid("Endpoint1Valid", c.end1Valid);
        setValid("Endpoint2Valid", c.end2Valid);
        // The cases share one view, so whatever the previous case armed is cleared first;
        // otherwise a case could pass on an end armed before it.
        t.view->owners().attachmentRepair.disarm();
        probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Repair Attachment"));
        const Entry *repair = probe.find(QStringLiteral("Repair Attachment"));
        EXPECT_EQ(repair != nullptr, c.kind >= 0);
        if (c.kind < 0) {
            EXPECT_TRUE(t.view->owners().attachmentRepair.armedId().isNull());
            continue;
        }
        EXPECT_EQ(repair->toolTip, QStringLiteral("Click a replacement object in a viewport"));
        EXPECT_EQ(t.view->owners().attachmentRepair.armedId(), d->id());
        EXPECT_EQ(t.view->owners().attachmentRepair.kind(), c.kind);
    }
    // A press that finds no object keeps the repair armed and changes nothing.
    const QStringList stack = t.doc.undoStackNames();
    // (150, 150) is inside the viewport, which covers 100 to 300 by 100 to 200. The press is
    // therefore refused for finding no object and not for missing the viewport.
    const QPointF paper(150, 150);
    EXPECT_FALSE(t.view->owners().attachmentRepair.repairAt(t.view->document, t.view->viewportAtPaperPoint(paper), paper));
    EXPECT_EQ(t.view->owners().attachmentRepair.armedId(), d->id());
    EXPECT_EQ(t.doc.undoStackNames(), stack);
}

TEST(CanvasContextMenu, RepairWithAShownObjectIsOneUndoStep)
{
    SheetDoc t;
    // The model object lives in another space; the viewport shows it.
    auto *model = static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    RectangleObject *target = t.rect(QRectF(-10, -10, 20, 20), model);
    Viewport *v = t.viewport(QRectF(100, 100, 200, 100));
    // With scale 1 and the source centre at the origin, the middle of the viewport, paper point
    // (200, 150), shows source point (0, 0). The target runs from -10 to 10 on both axes, so a
    // press there falls inside it.
    v->setSourceScale(1.0);
    v->setSourceCenter({0, 0, 0});
    Viewport::ScopeSnapshot snapshot;
    Viewport::ScopeRecord record;
    record.objectId = target->id();
    record.featureId = QStringLiteral("edge:1");
    // The record names the target by id, which puts the model object among those the viewport
    // shows. It is filled in before the snapshot is handed over.
    snapshot.records = {record};
    v->setScopeSnapshot(snapshot);
    auto tag = std::make_unique<DataTagInstance>();
    DataTagInstance *instance = t.add(std::move(tag));
    instance->viewportLink().setLink(v);
    // A broken attachment is what brings up Repair Attachment; the dimension with both ends valid
    // in the test above got no such entry.
    instance->setAttachmentValid(false);
    t.view->setSelectedObjects({instance});
    MenuProbe probe;
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Repair Attachment")));
    // A data tag is armed as kind 0, where the two ends of a dimension are 1 and 2.
    ASSERT_EQ(t.view->owners().attachmentRepair.kind(), 0);
    const QStringList stack = t.doc.undoStackNames();
    // The viewport's centre shows the source origin, inside the target.
    const QPoint at = t.view->camera.worldToScreen(QPointF(200, 150)).toPoint();
    // Sent through the view's own event handling, so the armed repair has to take up an ordinary
    // left press. The test above calls repairAt directly instead.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(t.view->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t.view.get(), &press);
    EXPECT_TRUE(t.view->owners().attachmentRepair.armedId().isNull());
    EXPECT_TRUE(instance->attachmentValid());
    EXPECT_EQ(instance->targetLink().linkedObject(), target);
    // The list read while the repair was armed, plus one name: the new target and the valid flag
    // belong to a single step, and one undo takes the flag back.
    QStringList expected = stack;
    expected << QStringLiteral("Repair Data Tag Attachment");
    EXPECT_EQ(t.doc.undoStackNames(), expected);
    t.doc.undo();
    EXPECT_FALSE(instance->attachmentValid());
}

TEST(CanvasContextMenu, ForceSelectAloneForAFilteredObject)
{
    CanvasDoc t;
    auto *active = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    auto *faded = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    t.doc.setActiveDesignLayer(active);
    RectangleObject *r = t.rect(QRectF(0, 0, 100, 100));
    // r lies on the layer that is not active, so the mode set below filters it out of band
    // selection.
    r->designLayerLink().setLink(faded);
    CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                CategoryFilterSettings::ActiveAndTranslucentOthers);
    ASSERT_TRUE(t.view->isBandUnselectable(r->id()));
    MenuProbe probe;
    // Nothing is selected here. The id of the filtered object is enough to open the menu, and
    // Force Select is then its whole content.
    ASSERT_TRUE(probe.open(*t.view, r->id()));
    EXPECT_EQ(probe.texts(), QStringList{QStringLiteral("Force Select")});
    EXPECT_EQ(probe.entries.first().toolTip, QStringLiteral("Make this object's organization active, then select it"));
    // An object that is not filtered gives nothing to force.
    CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                CategoryFilterSettings::AllVisible);
    EXPECT_FALSE(probe.open(*t.view, r->id()));
}

TEST(CanvasContextMenu, RightClickSelectsTheObjectUnlessAlreadySelected)
{
    CanvasDoc t;
    auto *layer = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    RectangleObject *a = t.rect(QRectF(0, 0, 40, 40));
    RectangleObject *b = t.rect(QRectF(100, 0, 40, 40));
    RectangleObject *c = t.rect(QRectF(200, 0, 40, 40));
    for (RectangleObject *r : {a, b, c}) {
        r->designLayerLink().setLink(layer);
        Renderable2D *rec = t.view->renderer.renderable(r->id(), false);
        ASSERT_TRUE(rec);
        // The clicks land in the middle of 40 by 40 shapes, 20 units from the nearest edge, so the
        // records get a solid fill to be hit in their interior.
        rec->fillKind = Renderable2D::FillSolid;
    }
    // Takes a world point and turns it into the widget position that the event carries. The
    // closing timer is queued before the event is sent, because the handler runs the menu until it
    // closes and code after sendEvent would come too late.
    auto rightClick = [&](QPointF world) {
        QTimer::singleShot(0, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        const QPoint at = t.view->camera.worldToScreen(world).toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, t.view->mapToGlobal(at));
        QCoreApplication::sendEvent(t.view.get(), &event);
    };
    // b spans x from 100 to 140 and c from 200 to 240. So (120, 20) falls on the selected b and
    // keeps both objects, while (220, 20) falls on the unselected c, which replaces them.
    t.view->setSelectedObjects({a, b});
    rightClick(QPointF(120, 20));
    EXPECT_EQ(t.view->selectedObjects().size(), 2) << "a member of the selection keeps it";
    rightClick(QPointF(220, 20));
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{c});
}

TEST(CanvasContextMenu, TagStyleEntriesForTagsAndTheirParts)
{
    CanvasDoc t;
    auto *style = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    style->setDataTagStyle(true);
    RectangleObject *target = t.rect(QRectF(0, 0, 20, 20));
    DataTagInstance *tag = t.add(std::make_unique<DataTagInstance>());
    tag->styleLink().setLink(style);
    tag->targetLink().setLink(target);
    RectangleObject *part = t.rect(QRectF(40, 0, 10, 10));
    // Just the parent link of the part is set; the menu has to find its way from the part to the
    // tag through that link.
    part->parentGroupLink().setLink(tag);
    MenuProbe probe;

    // A plain shape offers neither entry.
    t.view->setSelectedObjects({target});
    ASSERT_TRUE(probe.open(*t.view));
    EXPECT_FALSE(probe.find(QStringLiteral("Edit Style")));
    EXPECT_FALSE(probe.find(QStringLiteral("Select Detached Tags")));

    // A part of a tag edits the tag's style with its target previewed.
    QList<Asset *> edited;
    QObject::connect(t.view.get(), &Canvas2DView::editAssetRequested, [&edited](Asset *a) { edited.append(a); });
    t.view->setSelectedObjects({part});
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Edit Style")));
    EXPECT_FALSE(probe.find(QStringLiteral("Select Detached Tags"))) << "no tag is detached";
    // The style arrives although the part was selected and not the tag. The preview is stored
    // under the style's id and points to the target of this tag.
    EXPECT_EQ(edited, QList<Asset *>{style});
    EXPECT_EQ(DataTagPreviewState::instance()->previewObject(style->id()), target->id());

    // A tag without a target is detached: the entry selects all such tags.
    DataTagInstance *lost = t.add(std::make_unique<DataTagInstance>());
    // Same style as tag, but the target link is left unset, which is what makes this one detached.
    lost->styleLink().setLink(style);
    t.view->setSelectedObjects({tag});
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Select Detached Tags")));
    EXPECT_TRUE(probe.find(QStringLiteral("Edit Style")));
    // tag was selected but has a target, so it drops out: the entry replaces the selection with
    // the detached tags and does not add to it.
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{lost});
}

namespace {

// The tests below use these texts both to find entries and to trigger them. MenuProbe compares
// full texts, so a new wording in the menu has to be followed here.
const QString kSaveAsAsset = QStringLiteral("Save as Asset");
const QString kCreatePart = QStringLiteral("Create Title Block Part");
const QString kCreateStyle = QStringLiteral("Create Data Tag Style");
const QString kSaveTagStyle = QStringLiteral("Save as Data Tag Style");

// Makes a 40 by 10 tag showing a single field. Its top left corner at (300, 10) keeps it clear of
// the shapes in the tests that use it.
DataTag *legacyTag(CanvasDoc &t, const QString &field)
{
    auto tag = std::make_unique<DataTag>();
    tag->setAttributeName(field);
    tag->setTopLeft({300, 10, 0});
    tag->setWidth(40);
    tag->setHeight(10);
    return t.add(std::move(tag));
}

} // namespace

TEST(CanvasContextMenu, NewAssetEntriesFollowTheSelection)
{
    CanvasDoc t;
    Asset *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    Actor *s1 = symbol(t, asset, 0);
    Actor *s2 = symbol(t, asset, 50);
    RectangleObject *r = t.rect(QRectF(0, 0, 40, 20));
    DataTag *tag = legacyTag(t, QStringLiteral("Channel"));
    const QStringList trio{kSaveAsAsset, kCreatePart, kCreateStyle};

    struct Case
    {
        const char *name;
        QList<DocumentObject *> selection;
        bool trio;
        bool saveTagStyle;
    };
    // The three entries need at least one object that is not a symbol, so a symbol with a shape
    // gets them and two symbols do not. Save as Data Tag Style needs the tag to be the whole
    // selection.
    const Case cases[] = {
        {"one shape", {r}, true, false},
        {"only symbols", {s1, s2}, false, false},
        {"a symbol and a shape", {s1, r}, true, false},
        {"one single-field tag", {tag}, true, true},
        {"a tag among others", {tag, r}, true, false},
    };
    MenuProbe probe;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.view->setSelectedObjects(c.selection);
        ASSERT_TRUE(probe.open(*t.view));
        const QStringList texts = probe.texts();
        const qsizetype first = texts.indexOf(kSaveAsAsset);
        EXPECT_EQ(first >= 0, c.trio);
        if (c.trio) {
            EXPECT_EQ(texts.mid(first, 3), trio) << "together and in this order";
            // At place 0 there is nothing to be separated from, so the separator is required just
            // for later places.
            EXPECT_TRUE(first == 0 || texts.value(first - 1) == QStringLiteral("-")) << "after a separator";
        }
        // Counting also catches an entry listed twice, and in the case without the three it makes
        // sure that none of them slipped in.
        for (const QString &text : trio)
            EXPECT_EQ(texts.count(text), c.trio ? 1 : 0);
        const qsizetype save = texts.indexOf(kSaveTagStyle);
        EXPECT_EQ(save >= 0, c.saveTagStyle);
        if (c.saveTagStyle) {
            EXPECT_EQ(texts.value(save - 1), QStringLiteral("-"));
            // first + 2 is the place of the last of the three, so the save entry has to come after
            // the complete block.
            EXPECT_GT(save, first + 2) << "after the three";
        }
        // indexOf gives -1 for a missing text, so the larger of the two results is negative
        // exactly when neither library entry is shown, and the order check is then skipped.
        const qsizetype replace = std::max(texts.indexOf(QStringLiteral("Replace Symbol…")),
                                           texts.indexOf(QStringLiteral("Find in Library")));
        if (c.trio && replace >= 0) {
            EXPECT_LT(first, replace) << "before the library entries";
        }
        expectTidySeparators(texts);
    }
}

TEST(CanvasContextMenu, NewAssetEntriesOnASheetComeBeforeClipping)
{
    SheetDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 40, 20));
    RectangleObject *b = t.rect(QRectF(10, 10, 40, 20));
    t.view->setSelectedObjects({a, b});
    MenuProbe probe;
    ASSERT_TRUE(probe.open(*t.view));
    const QStringList texts = probe.texts();
    // Create Data Tag Style closes the block of three, so the two places after it must hold a
    // separator and the first clipping entry. Looking relative to it keeps the check independent
    // of what comes earlier in the menu.
    const qsizetype style = texts.indexOf(kCreateStyle);
    ASSERT_NE(texts.indexOf(kSaveAsAsset), -1);
    ASSERT_NE(style, -1);
    EXPECT_EQ(texts.value(style + 1), QStringLiteral("-"));
    EXPECT_EQ(texts.value(style + 2), QStringLiteral("Clip to Top Shape"));
}

TEST(CanvasContextMenu, NewAssetEntriesAreOneUndoStepEach)
{
    struct Case
    {
        const char *name;
        QString entry;
        QString step;
        bool edits;             // asks for the new asset to be edited
        bool becomesActiveStyle; // the data tag tool places it next
        bool reportsPart;
    };
    const Case cases[] = {
        {"save as asset", kSaveAsAsset, QStringLiteral("Create Actor from Selection"), true, false, false},
        {"title block part", kCreatePart, QStringLiteral("Create Title Block Part"), false, false, true},
        {"data tag style", kCreateStyle, QStringLiteral("Create Data Tag Style"), true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document per case lets the undo list be compared as a whole with the one
        // expected step.
        CanvasDoc t;
        auto *layer = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
        Asset *symbolAsset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
        Actor *s1 = symbol(t, symbolAsset, 500);
        RectangleObject *a = t.rect(QRectF(0, 0, 40, 20));
        RectangleObject *b = t.rect(QRectF(60, 40, 40, 20));
        a->designLayerLink().setLink(layer);
        b->designLayerLink().setLink(layer);
        // The active style is static state of the tool and would outlive this document, so it is
        // cleared before the case and again after it.
        DataTagsTool::setActiveStyle(UniqueId::createNull());
        const std::string before = documentState(t.doc);

        QList<Asset *> edited;
        QList<QPair<Asset *, Actor *>> parts;
        QObject::connect(t.view.get(), &Canvas2DView::editAssetRequested, [&edited](Asset *x) { edited.append(x); });
        QObject::connect(t.view.get(), &Canvas2DView::titleBlockPartCreated,
                         [&parts](Asset *p, Actor *placed) { parts.append({p, placed}); });
        // The symbol sits between the two shapes, so leaving it out must not disturb the order of
        // the others.
        t.view->setSelectedObjects({a, s1, b});
        // Read back from the view and not copied from the list above, because the asset's children
        // are compared in the order in which the view holds the selection.
        std::vector<UniqueId> shapesInSelectionOrder;
        for (DocumentObject *o : t.view->selectedObjects())
            if (o != s1)
                shapesInSelectionOrder.push_back(o->id());
        MenuProbe probe;
        ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), c.entry));
        EXPECT_EQ(t.doc.undoStackNames(), QStringList{c.step});

        // The new asset holds the shapes, never the symbol instance.
        Asset *made = qobject_cast<Asset *>(a->parentAssetLink().linkedObject());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->childObjects().ids(), shapesInSelectionOrder);
        EXPECT_TRUE(s1->parentAssetLink().linkedId().isNull());
        EXPECT_EQ(edited, c.edits ? QList<Asset *>{made} : QList<Asset *>{});
        // Where the entry leaves the active style alone, activeStyle() is still null and the
        // comparison gives false, as the flag expects.
        EXPECT_EQ(DataTagsTool::activeStyle() == made->id(), c.becomesActiveStyle);
        EXPECT_EQ(DataTagStyle::isStyle(made), c.entry == kCreateStyle);
        EXPECT_EQ(isTitleBlockPartAsset(made), c.entry == kCreatePart);
        ASSERT_EQ(parts.size(), c.reportsPart ? 1 : 0);
        if (c.reportsPart) {
            EXPECT_EQ(parts.first().first, made);
            ASSERT_TRUE(parts.first().second);
            EXPECT_EQ(parts.first().second->assetDef().linkedObject(), made);
        }

        // Undo and redo are both compared with the full state, so a change that the step made but
        // did not record shows up as a difference.
        const std::string after = documentState(t.doc);
        t.doc.undo();
        EXPECT_EQ(documentState(t.doc), before);
        t.doc.redo();
        EXPECT_EQ(documentState(t.doc), after);
        DataTagsTool::setActiveStyle(UniqueId::createNull());
    }
}

TEST(CanvasContextMenu, SaveAsDataTagStyleMakesTheNewStyleActive)
{
    CanvasDoc t;
    DataTag *tag = legacyTag(t, QStringLiteral("Purpose"));
    tag->setFormatString(QStringLiteral("P: {value}"));
    DataTagsTool::setActiveStyle(UniqueId::createNull());
    const std::string before = documentState(t.doc);
    QSignalSpy edits(t.view.get(), &Canvas2DView::editAssetRequested);

    t.view->setSelectedObjects({tag});
    MenuProbe probe;
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), kSaveTagStyle));
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Save Data Tag Style")});
    // The entry makes the new style the active one, so that id is the way to reach it here.
    auto *style = qobject_cast<Asset *>(t.doc.objectById(DataTagsTool::activeStyle()));
    ASSERT_TRUE(style);
    EXPECT_TRUE(DataTagStyle::isGraphic(style));
    EXPECT_EQ(style->name(), QStringLiteral("Data Tag \u2014 Purpose"));
    EXPECT_EQ(edits.count(), 0) << "the style is not opened for editing";
    EXPECT_EQ(tag->parentAssetLink().linkedId().isNull(), true) << "the tag itself stays";

    t.doc.undo();
    EXPECT_EQ(documentState(t.doc), before);
    // Whatever id the tool holds after the undo, it must lead to no object. The next line clears
    // it so that later tests start without an active style.
    EXPECT_EQ(t.doc.objectById(DataTagsTool::activeStyle()), nullptr);
    DataTagsTool::setActiveStyle(UniqueId::createNull());
}

TEST(CanvasContextMenu, NewAssetEntriesForObjectsGoneMeanwhileChangeNothing)
{
    const QString entries[] = {kSaveAsAsset, kCreatePart, kCreateStyle, kSaveTagStyle};
    for (const QString &entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        CanvasDoc t;
        RectangleObject *r = t.rect(QRectF(0, 0, 40, 20));
        DataTag *tag = legacyTag(t, QStringLiteral("Channel"));
        // Save as Data Tag Style is offered for a lone tag, so it is tried on the tag and the
        // other entries on the rectangle. The cast gives both branches a common type.
        DocumentObject *chosen = entry == kSaveTagStyle ? static_cast<DocumentObject *>(tag) : r;
        // Copied while the object still exists; chosen must not be used once the callback below
        // has removed it.
        const UniqueId gone = chosen->id();
        t.view->setSelectedObjects({chosen});
        DataTagsTool::setActiveStyle(UniqueId::createNull());
        QSignalSpy edits(t.view.get(), &Canvas2DView::editAssetRequested);
        QSignalSpy parts(t.view.get(), &Canvas2DView::titleBlockPartCreated);
        std::string before;
        MenuProbe probe;
        // The callback runs while the menu is open, so the entry is chosen for an object that has
        // just gone. before is taken after the removal, so the comparison shows what the entry did
        // and leaves the removal itself out.
        ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), entry, [&] {
            t.doc.removeObject(gone);
            before = documentState(t.doc);
        }));
        EXPECT_EQ(documentState(t.doc), before);
        // The removal is made outside a transaction and leaves nothing to undo, so a step found
        // here would come from the entry.
        EXPECT_FALSE(t.doc.canUndo());
        EXPECT_EQ(edits.count(), 0);
        EXPECT_EQ(parts.count(), 0);
        EXPECT_TRUE(DataTagsTool::activeStyle().isNull());
    }
}

TEST(CanvasContextMenu, RightClickingAShapeSavesItAsAnAsset)
{
    CanvasDoc t;
    RectangleObject *kept = t.rect(QRectF(0, 0, 40, 40));
    RectangleObject *clicked = t.rect(QRectF(100, 0, 40, 40));
    for (RectangleObject *r : {kept, clicked}) {
        Renderable2D *rec = t.view->renderer.renderable(r->id(), false);
        ASSERT_TRUE(rec);
        // Filled so that the click at (120, 20) hits the inside of clicked, which covers 100 to
        // 140 by 0 to 40.
        rec->fillKind = Renderable2D::FillSolid;
    }
    t.view->setSelectedObjects({kept});
    QList<Asset *> edited;
    QObject::connect(t.view.get(), &Canvas2DView::editAssetRequested, [&edited](Asset *x) { edited.append(x); });
    // MenuProbe calls the view directly, while here the menu comes from a context menu event, so
    // the look is queued by hand. It has to be waiting before sendEvent, which returns after the
    // menu has closed.
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->text() == kSaveAsAsset)
                a->trigger();
        menu->close();
    });
    const QPoint at = t.view->camera.worldToScreen(QPointF(120, 20)).toPoint();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, t.view->mapToGlobal(at));
    QCoreApplication::sendEvent(t.view.get(), &event);

    // The click replaced the selection, so only the clicked shape moves in.
    auto *asset = qobject_cast<Asset *>(clicked->parentAssetLink().linkedObject());
    ASSERT_TRUE(asset);
    EXPECT_EQ(edited, QList<Asset *>{asset});
    EXPECT_EQ(asset->childObjects().ids(), std::vector<UniqueId>{clicked->id()});
    EXPECT_TRUE(kept->parentAssetLink().linkedId().isNull());
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Create Actor from Selection")});
}

// Each stacking and grouping entry runs its own command on the canvas: the
// one undo step it leaves is named as the entry.
TEST(CanvasContextMenu, EachCommandEntryRunsItsOwnCommand)
{
    const char *entries[] = {"Bring to Front", "Bring Forward", "Send Backward", "Send to Back", "Group"};
    for (const char *text : entries) {
        SCOPED_TRACE(text);
        CanvasDoc t;
        auto *layer = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
        QList<RectangleObject *> rects;
        for (int i = 0; i < 3; ++i) {
            RectangleObject *r = t.rect(QRectF(20.0 * i, 0, 10, 10));
            r->designLayerLink().setLink(layer);
            // The keys k0, k1 and k2 give the shapes a fixed order. The stacking entries act on
            // the middle one, which has a neighbour on either side, so moving it in either
            // direction changes something and leaves an undo step.
            r->setSortKey(QStringLiteral("k%1").arg(i));
            rects.append(r);
        }
        const QString entry = QString::fromLatin1(text);
        const bool grouping = entry == QStringLiteral("Group");
        // Group is enabled for two shapes with the same parent, so it gets a pair; the stacking
        // commands are run on a single shape.
        t.view->setSelectedObjects(grouping ? QList<DocumentObject *>{rects[0], rects[1]}
                                            : QList<DocumentObject *>{rects[1]});
        MenuProbe probe;
        ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), entry));
        EXPECT_EQ(t.doc.undoStackNames(), QStringList{entry});
    }
}
