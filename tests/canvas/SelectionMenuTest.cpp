/*
 * Builds menus from small documents and compares what each triggered entry asks of a recording
 * host with the expected text. A fixture owns the document, the host and the context object; a
 * test adds objects, builds a menu over a selection, finds an entry by its text and triggers it.
 * The host writes its calls as strings, so comparing one list checks the call, its arguments and
 * the absence of others. That log lives as long as the fixture, so loops that trigger entries
 * clear it or start with a new fixture.
 */
#include "canvas/SelectionMenu.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"

#include <QAction>
#include <QMenu>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// Writes down each call the menu makes, one line a call.
struct RecordingHost final : SelectionMenu::Host
{
    // Read anew at each call, so a test that sets shown to null after the build makes the entries
    // meet a host without a document.
    Document *document() const override { return shown; }
    void editViewportView(Viewport *v) override { calls << QStringLiteral("editView %1").arg(v->id().toString()); }
    void setUpViewport(Viewport *v) override { calls << QStringLiteral("setUp %1").arg(v->id().toString()); }
    void repairAttachment(const UniqueId &id, int kind) override
    {
        calls << QStringLiteral("repair %1 %2").arg(id.toString()).arg(kind);
    }
    void forceSelect(const UniqueId &id) override { calls << QStringLiteral("force %1").arg(id.toString()); }
    // Written as the enumerator's number, so the stacking cases below depend on the order of the
    // enum: Bring to Front must give 0 and Send to Back 3.
    void restack(SelectionMenu::Stacking s) override { calls << QStringLiteral("restack %1").arg(int(s)); }
    void group() override { calls << QStringLiteral("group"); }
    void ungroup() override { calls << QStringLiteral("ungroup"); }
    void select(const QList<DocumentObject *> &o) override { calls << QStringLiteral("select %1").arg(o.size()); }
    void selectDetachedTags() override { calls << QStringLiteral("detached"); }
    void editAsset(Asset *) override { calls << QStringLiteral("editAsset"); }
    void titleBlockPartMade(Asset *, Actor *placed) override
    {
        calls << QStringLiteral("part %1").arg(placed ? "placed" : "unplaced");
    }
    void findInLibrary(const QString &key) override { calls << QStringLiteral("find %1").arg(key); }
    void replaceSymbols(const QList<Actor *> &a) override { calls << QStringLiteral("replace %1").arg(a.size()); }
    void createViewport(const QPainterPath &outline, const QList<DocumentObject *> &o) override
    {
        // Only the size of the outline's bounding box is kept, not its position or shape.
        const QRectF box = outline.boundingRect();
        calls << QStringLiteral("viewport %1x%2 %3").arg(box.width()).arg(box.height()).arg(o.size());
    }
    void clipToTopShape() override { calls << QStringLiteral("clip"); }
    void releaseClip() override { calls << QStringLiteral("release"); }

    // Not owned: the fixture points it at its own document.
    Document *shown = nullptr;
    QStringList calls;
};

// No canvas: a document with a layer, and a host that records.
struct Menus
{
    Menus()
    {
        // Runs for each fixture, so registering has to stand being repeated within one process.
        registerDocumentTypes();
        layer = static_cast<DesignLayer *>(doc.addObject(std::make_unique<DesignLayer>()));
        host.shown = &doc;
    }

    // QRectF(50, 0, 10, 10) is drawn from corner (50, 0) to corner (60, 10). The link to the layer
    // is set here, so objects made through add() have to be linked by hand where a test needs it.
    RectangleObject *rect(const QRectF &r)
    {
        RectangleObject *made = Ops::drawRectangle(&doc, r.topLeft(), r.bottomRight());
        made->designLayerLink().setLink(layer);
        return made;
    }

    // Ownership moves into the document and a plain pointer comes back in the type that went in.
    // The cast is unchecked and relies on addObject returning the object it was given.
    template <typename T>
    T *add(std::unique_ptr<T> object)
    {
        return static_cast<T *>(doc.addObject(std::move(object)));
    }

    // The caller owns the menu. Tests that set forceSelect or destroy the context call
    // SelectionMenu::build themselves.
    std::unique_ptr<QMenu> build(const QList<DocumentObject *> &selected, bool paperwork = false)
    {
        SelectionMenu::Over over;
        over.selected = selected;
        over.paperwork = paperwork;
        return SelectionMenu::build(over, host, &context, nullptr);
    }

    // Declared first and so destroyed last: layer and host.shown both point into it.
    Document doc;
    DesignLayer *layer = nullptr;
    RecordingHost host;
    QObject context;
};

// Looks at the menu's own actions, not into submenus, and the text must match exactly, ellipsis
// included. Null means that no such entry shows, which the tests of absent entries rely on.
QAction *entry(QMenu &menu, const QString &text)
{
    for (QAction *a : menu.actions())
        if (!a->isSeparator() && a->text() == text)
            return a;
    return nullptr;
}

} // namespace

// Each entry asks the host for its own effect, and only that one.
TEST(SelectionMenu, EachEntryAsksTheHostForItsOwnEffect)
{
    Menus t;
    RectangleObject *a = t.rect(QRectF(0, 0, 40, 20));
    RectangleObject *b = t.rect(QRectF(50, 0, 10, 10));
    auto *group = t.add(std::make_unique<SceneGroup>());
    group->designLayerLink().setLink(t.layer);
    Asset *asset = t.add(std::make_unique<Asset>());
    auto made = std::make_unique<Actor>();
    // The definition supplies the key for Find in Library: its case expects the asset's id, not
    // the symbol's.
    made->assetDef().setLink(asset);
    Actor *symbol = t.add(std::move(made));
    auto *viewport = t.add(std::make_unique<Viewport>());
    RectangleObject *clipped = t.rect(QRectF(0, 0, 10, 10));
    // A triangle kept in the appearance makes this shape count as clipped, which Release Clip
    // needs.
    clipped->appearance().fillClip.setValue(QStringLiteral("[[0,0],[1,0],[1,1]]"));

    struct Case
    {
        const char *entry;
        QList<DocumentObject *> selection;
        bool paperwork;
        QString call;
    };
    // Filled after the objects are made, because the selections hold their pointers and some
    // expected strings hold their ids.
    const Case cases[] = {
        {"Bring to Front", {a}, false, QStringLiteral("restack 0")},
        {"Bring Forward", {a}, false, QStringLiteral("restack 1")},
        {"Send Backward", {a}, false, QStringLiteral("restack 2")},
        {"Send to Back", {a}, false, QStringLiteral("restack 3")},
        {"Group", {a, b}, false, QStringLiteral("group")},
        {"Ungroup", {group}, false, QStringLiteral("ungroup")},
        {"Save as Asset", {a}, false, QStringLiteral("editAsset")},
        {"Find in Library", {symbol}, false, QStringLiteral("find %1").arg(asset->id().toString())},
        {"Replace Symbol…", {symbol}, false, QStringLiteral("replace 1")},
        {"Create Viewport", {a}, false, QStringLiteral("viewport 40x20 1")},
        {"Edit View", {viewport}, true, QStringLiteral("editView %1").arg(viewport->id().toString())},
        {"Viewport Setup…", {viewport}, true, QStringLiteral("setUp %1").arg(viewport->id().toString())},
        {"Clip to Top Shape", {a, b}, true, QStringLiteral("clip")},
        {"Release Clip", {clipped}, true, QStringLiteral("release")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // The cases share one host; without this the calls of earlier cases would still be in the
        // compared list.
        t.host.calls.clear();
        const std::unique_ptr<QMenu> menu = t.build(c.selection, c.paperwork);
        // Some entry names hold an ellipsis character, so the literals are read as UTF-8.
        QAction *action = entry(*menu, QString::fromUtf8(c.entry));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(t.host.calls.isEmpty()) << "building runs nothing";
        action->trigger();
        EXPECT_EQ(t.host.calls, QStringList{c.call});
    }
}

// An entry runs against what exists when it runs: the document shown then,
// the objects still there, and never once its context is gone.
TEST(SelectionMenu, EntriesRunAgainstWhatIsLeftWhenTheyRun)
{
    // The three flags are applied between building the menu and triggering the entry.
    struct Case
    {
        const char *name;
        const char *entry;
        bool closeDocument;
        bool removeSelection;
        bool dropContext;
        QStringList calls;
        // Only zero or not is compared, so 1 stands for a document that has grown.
        size_t objectsAdded;
    };
    // A closed document or a lost context silences the entry, whereas a removed symbol only drops
    // out of the list: the host is still asked, with no actors, hence "replace 0".
    const Case cases[] = {
        {"all there", "Save as Asset", false, false, false, {QStringLiteral("editAsset")}, 1},
        {"document closed", "Save as Asset", true, false, false, {}, 0},
        {"document closed, part", "Create Title Block Part", true, false, false, {}, 0},
        {"document closed, style", "Create Data Tag Style", true, false, false, {}, 0},
        {"context gone", "Save as Asset", false, false, true, {}, 0},
        {"context gone, stacking", "Bring to Front", false, false, true, {}, 0},
        {"symbol removed", "Replace Symbol…", false, true, false, {QStringLiteral("replace 0")}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, since a case may take away the document or remove an
        // object.
        Menus t;
        Asset *asset = t.add(std::make_unique<Asset>());
        auto made = std::make_unique<Actor>();
        made->assetDef().setLink(asset);
        Actor *symbol = t.add(std::move(made));
        RectangleObject *r = t.rect(QRectF(0, 0, 40, 20));
        const QList<DocumentObject *> selection =
            QString::fromUtf8(c.entry).startsWith(QStringLiteral("Replace")) ? QList<DocumentObject *>{symbol}
                                                                             : QList<DocumentObject *>{r};
        // Separate from the fixture's context, which could not be destroyed while the menu is
        // still in use.
        auto context = std::make_unique<QObject>();
        SelectionMenu::Over over;
        over.selected = selection;
        const std::unique_ptr<QMenu> menu = SelectionMenu::build(over, t.host, context.get(), nullptr);
        QAction *action = entry(*menu, QString::fromUtf8(c.entry));
        ASSERT_NE(action, nullptr);
        // Only the host's pointer is cleared. The document itself lives on, so its objects can
        // still be counted below.
        if (c.closeDocument)
            t.host.shown = nullptr;
        // The selection still holds the raw pointer after this, so the entry has to notice by
        // other means that the symbol is gone.
        if (c.removeSelection)
            t.doc.removeObject(symbol->id());
        // The action is triggered after this, so it must belong to the menu and not to the
        // context.
        if (c.dropContext)
            context.reset();
        // Counted after the removal, so that only what the entry itself adds can make a
        // difference.
        const size_t before = t.doc.objects().size();
        action->trigger();
        EXPECT_EQ(t.host.calls, c.calls);
        EXPECT_EQ(t.doc.objects().size() > before, c.objectsAdded > 0);
    }
}

// What a damaged file may hold changes which entries show, never whether
// the menu is made: a loop of groups around a text, a tag without style or
// target, a symbol without a definition.
TEST(SelectionMenu, DamagedSelectionsStillMakeATidyMenu)
{
    Menus t;
    auto *text = t.add(std::make_unique<TextObject>());
    auto *g1 = t.add(std::make_unique<SceneGroup>());
    auto *g2 = t.add(std::make_unique<SceneGroup>());
    // The text sits in g1, g1 in g2 and g2 in g1 again, so a walk up the parents never reaches a
    // group without one and has to stop by itself.
    text->parentGroupLink().setLink(g1);
    g1->parentGroupLink().setLink(g2);
    g2->parentGroupLink().setLink(g1);
    auto *bareTag = t.add(std::make_unique<DataTagInstance>());
    Actor *orphan = t.add(std::make_unique<Actor>());

    struct Case
    {
        const char *name;
        QList<DocumentObject *> selection;
        QStringList absent;
        QStringList present;
    };
    // The symbol without a definition loses Find in Library, which has no key to look for, but
    // keeps Replace Symbol.
    const Case cases[] = {
        {"text in a loop of groups", {text}, {QStringLiteral("Edit Style")}, {}},
        {"tag without style or target", {bareTag}, {QStringLiteral("Edit Style")},
         {QStringLiteral("Select Detached Tags")}},
        {"symbol without definition", {orphan}, {QStringLiteral("Find in Library")},
         {QStringLiteral("Replace Symbol…")}},
        {"nothing selected", {}, {QStringLiteral("Group"), QStringLiteral("Bring to Front")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMenu> menu = t.build(c.selection);
        ASSERT_NE(menu, nullptr);
        for (const QString &text : c.absent)
            EXPECT_EQ(entry(*menu, text), nullptr) << text.toStdString();
        for (const QString &text : c.present)
            EXPECT_NE(entry(*menu, text), nullptr) << text.toStdString();
        const QList<QAction *> actions = menu->actions();
        // A separator may not come first, last or right after another. With no actions the loop
        // does not run, so an empty menu passes.
        for (qsizetype i = 0; i < actions.size(); ++i) {
            EXPECT_FALSE(actions[i]->isSeparator() && (i == 0 || i + 1 == actions.size()));
            // The test of i comes first, so index -1 is never read.
            EXPECT_FALSE(i > 0 && actions[i]->isSeparator() && actions[i - 1]->isSeparator());
        }
    }
    // Nothing selected still gives a menu object, only one without actions.
    EXPECT_TRUE(t.build({})->isEmpty());
    // No entry was triggered in this test, so a recorded call could only come from building.
    EXPECT_TRUE(t.host.calls.isEmpty());
}

// Force Select alone opens a menu, and heads it over a selection.
TEST(SelectionMenu, ForceSelectOffersTheFilteredObject)
{
    Menus t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *hidden = t.rect(QRectF(20, 0, 10, 10));
    for (const QList<DocumentObject *> &selection : {QList<DocumentObject *>{}, QList<DocumentObject *>{a}}) {
        SCOPED_TRACE(selection.size());
        t.host.calls.clear();
        SelectionMenu::Over over;
        over.selected = selection;
        // The offered object is given by id and is not part of the selection in either round.
        over.forceSelect = hidden->id();
        const std::unique_ptr<QMenu> menu = SelectionMenu::build(over, t.host, &t.context, nullptr);
        const QList<QAction *> actions = menu->actions();
        ASSERT_FALSE(actions.isEmpty());
        EXPECT_EQ(actions.first()->text(), QStringLiteral("Force Select"));
        // The size is tested before actions[1] is read. A separator must follow the entry when
        // something is selected, and must be missing when nothing is.
        EXPECT_EQ(actions.size() > 1 && actions[1]->isSeparator(), !selection.isEmpty());
        actions.first()->trigger();
        EXPECT_EQ(t.host.calls, QStringList{QStringLiteral("force %1").arg(hidden->id().toString())});
    }
}
