#include "CanvasSheetSupport.h"

#include "render2d/providers/CategoryVisibility.h"
#include "render2d/Renderable2D.h"
#include "scene/data/Actor.h"
#include "scene/data/Asset.h"
#include "paperwork/model/DataTagPreviewState.h"
#include "scene/data/DataTagInstance.h"
#include "scene/data/DesignLayer.h"
#include "scene/data/DimensionLinearObject.h"
#include "scene/data/PaperProperties.h"
#include "scene/data/Viewport.h"
#include "tools/MoveNudgeTool.h"
#include "tools/SelectTool.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

} // namespace

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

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
    bool shown = false;

    bool open(Canvas2DView &view, const UniqueId &filtered = UniqueId::createNull(),
              const QString &trigger = QString())
    {
        entries.clear();
        QTimer::singleShot(0, [this, trigger] {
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
                if (!trigger.isEmpty() && a->text() == trigger)
                    toTrigger = a;
            }
            if (toTrigger)
                toTrigger->trigger();
            menu->close();
        });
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

    const Entry *find(const QString &text) const
    {
        for (const Entry &e : entries)
            if (!e.separator && e.text == text)
                return &e;
        return nullptr;
    }
};

struct SheetDoc : VRO::test::SheetCanvas
{
    Viewport *viewport(const QRectF &r) { return addViewport(r); }
};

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
    MoveNudgeTool move;
    t.view->activeTool = &move;
    EXPECT_FALSE(probe.open(*t.view));
    EXPECT_FALSE(probe.shown);
    SelectTool select;
    t.view->activeTool = &select;
    EXPECT_TRUE(probe.open(*t.view));
    EXPECT_TRUE(probe.shown);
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
            EXPECT_EQ(g->enabled, c.groupEnabled);
            EXPECT_EQ(g->toolTip == QStringLiteral("Selected objects do not share the same parent"),
                      !c.groupEnabled);
        }
        EXPECT_EQ(probe.find(QStringLiteral("Ungroup")) != nullptr, c.ungroup);
        // A separator between stacking and grouping, never two in a row.
        if (c.group || c.ungroup) {
            EXPECT_EQ(texts.value(4), QStringLiteral("-"));
        }
        for (qsizetype i = 1; i < texts.size(); ++i)
            EXPECT_FALSE(texts[i] == QStringLiteral("-") && texts[i - 1] == QStringLiteral("-"));
        EXPECT_NE(texts.last(), QStringLiteral("-"));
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

    t.view->setSelectedObjects({s1, s2, s3});
    ASSERT_TRUE(probe.open(*t.view));
    EXPECT_TRUE(probe.find(QStringLiteral("Replace 3 Symbols…")));
    const Entry *find = probe.find(QStringLiteral("Find in Library"));
    ASSERT_TRUE(find);
    EXPECT_EQ(find->shortcut, QStringLiteral("Ctrl+B"));

    t.view->setSelectedObjects({s1});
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
    EXPECT_EQ(outline.boundingRect(), r->worldBounds());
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
    EXPECT_EQ(probe.texts().mid(0, 3),
              (QStringList{QStringLiteral("Edit View"), QStringLiteral("Viewport Setup…"), QStringLiteral("-")}));
    EXPECT_FALSE(probe.find(QStringLiteral("Create Viewport")));
    QSignalSpy setup(t.view.get(), &Canvas2DView::viewportSetupRequested);
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Viewport Setup…")));
    ASSERT_EQ(setup.count(), 1);
    // Edit View starts the crop edit of a 2D viewport; while it runs the
    // entries are gone.
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Edit View")));
    EXPECT_EQ(t.view->cropEditViewportId, v->id());
    ASSERT_TRUE(probe.open(*t.view));
    EXPECT_FALSE(probe.find(QStringLiteral("Edit View")));
    t.view->finishViewportCropEdit(false);

    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(5, 5, 10, 10));
    a->appearance().fillClip.setValue(QStringLiteral("[[0,0],[1,0],[1,1]]"));
    b->appearance().fillClip.setValue(QStringLiteral("[[0,0],[1,0],[1,1]]"));
    t.view->setSelectedObjects({a, b});
    ASSERT_TRUE(probe.open(*t.view));
    const QStringList texts = probe.texts();
    const qsizetype clip = texts.indexOf(QStringLiteral("Clip to Top Shape"));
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
        t.view->pendingRepairId = UniqueId::createNull();
        probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Repair Attachment"));
        const Entry *repair = probe.find(QStringLiteral("Repair Attachment"));
        EXPECT_EQ(repair != nullptr, c.kind >= 0);
        if (c.kind < 0) {
            EXPECT_TRUE(t.view->pendingRepairId.isNull());
            continue;
        }
        EXPECT_EQ(repair->toolTip, QStringLiteral("Click a replacement object in a viewport"));
        EXPECT_EQ(t.view->pendingRepairId, d->id());
        EXPECT_EQ(t.view->pendingRepairKind, c.kind);
    }
    // A press that finds no object keeps the repair armed and changes nothing.
    const QStringList stack = t.doc.undoStackNames();
    EXPECT_FALSE(t.view->repairAttachmentAt(QPointF(150, 150)));
    EXPECT_EQ(t.view->pendingRepairId, d->id());
    EXPECT_EQ(t.doc.undoStackNames(), stack);
}

TEST(CanvasContextMenu, RepairWithAShownObjectIsOneUndoStep)
{
    SheetDoc t;
    // The model object lives in another space; the viewport shows it.
    auto *model = static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    RectangleObject *target = t.rect(QRectF(-10, -10, 20, 20), model);
    Viewport *v = t.viewport(QRectF(100, 100, 200, 100));
    v->setSourceScale(1.0);
    v->setSourceCenter({0, 0, 0});
    Viewport::ScopeSnapshot snapshot;
    Viewport::ScopeRecord record;
    record.objectId = target->id();
    record.featureId = QStringLiteral("edge:1");
    snapshot.records = {record};
    v->setScopeSnapshot(snapshot);
    auto tag = std::make_unique<DataTagInstance>();
    DataTagInstance *instance = t.add(std::move(tag));
    instance->viewportLink().setLink(v);
    instance->setAttachmentValid(false);
    t.view->setSelectedObjects({instance});
    MenuProbe probe;
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Repair Attachment")));
    ASSERT_EQ(t.view->pendingRepairKind, 0);
    const QStringList stack = t.doc.undoStackNames();
    // The viewport's centre shows the source origin, inside the target.
    const QPoint at = t.view->camera.worldToScreen(QPointF(200, 150)).toPoint();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(t.view->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t.view.get(), &press);
    EXPECT_TRUE(t.view->pendingRepairId.isNull());
    EXPECT_TRUE(instance->attachmentValid());
    EXPECT_EQ(instance->targetLink().linkedObject(), target);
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
    r->designLayerLink().setLink(faded);
    CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                CategoryFilterSettings::ActiveAndTranslucentOthers);
    ASSERT_TRUE(t.view->isBandUnselectable(r->id()));
    MenuProbe probe;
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
        rec->fillKind = Renderable2D::FillSolid;
    }
    auto rightClick = [&](QPointF world) {
        QTimer::singleShot(0, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        const QPoint at = t.view->camera.worldToScreen(world).toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, t.view->mapToGlobal(at));
        QCoreApplication::sendEvent(t.view.get(), &event);
    };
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
    EXPECT_EQ(edited, QList<Asset *>{style});
    EXPECT_EQ(DataTagPreviewState::instance()->previewObject(style->id()), target->id());

    // A tag without a target is detached: the entry selects all such tags.
    DataTagInstance *lost = t.add(std::make_unique<DataTagInstance>());
    lost->styleLink().setLink(style);
    t.view->setSelectedObjects({tag});
    ASSERT_TRUE(probe.open(*t.view, UniqueId::createNull(), QStringLiteral("Select Detached Tags")));
    EXPECT_TRUE(probe.find(QStringLiteral("Edit Style")));
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{lost});
}
