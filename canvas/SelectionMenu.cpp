/*
 * Builds the context menu for a canvas's selection in one pass over the selected objects. The
 * helpers ahead of the builder answer what the selection offers: a broken attachment, a library
 * key, an outline. The builder then adds sections in a fixed order, which is the order on screen,
 * and most of them need a document. Entries do no work until triggered; they then call the host,
 * usually with ids or guarded pointers captured earlier, because objects can go while the menu is
 * open. Entries that create something ask the host for its document again at that moment.
 */
#include "canvas/SelectionMenu.h"

#include "canvas/TagFieldRouter.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/DimensionObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/AssetFromObjects.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/DataTagRegistry.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/LegacyDataTag.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/TitleBlockParts.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/RigMemberObject.h"
#include "tools/KeybindingsManager.h"
#include "tools/PaperworkTools.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace VRO {

namespace {

// An enabled application-wide shortcut of a shown window takes the key before
// the canvas sees it, so the menu must not offer that key for a canvas command.
bool takenByApplicationShortcut(const QKeySequence &key)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->isVisible())
            continue;
        // The search is recursive, so actions owned by nested widgets of the window count as well
        // as its direct children.
        const QList<QAction *> actions = window->findChildren<QAction *>();
        for (const QAction *action : actions)
            if (action->shortcutContext() == Qt::ApplicationShortcut && action->isEnabled()
                && action->shortcuts().contains(key))
                return true;
    }
    return false;
}

// The first attachment found that has a link but no longer holds. A null object means none was
// found.
struct BrokenAttachment
{
    DocumentObject *object = nullptr;
    // 0 is a tag's only attachment, 1 and 2 are a dimension's endpoints. As 0 is also the default,
    // it means something only when the object is set.
    int kind = 0;
};

// The first hit in list order wins, so one menu offers one repair. A dimension with both ends
// broken reports endpoint 1; endpoint 2 comes up in a menu built after the first is repaired.
BrokenAttachment findBrokenAttachment(const QList<DocumentObject *> &objects)
{
    for (DocumentObject *object : objects) {
        if (auto *legacy = qobject_cast<DataTag *>(object)) {
            // A null linked id means that the tag was not attached to anything, which is not a
            // broken attachment. The other types below are tested the same way.
            if (!legacy->viewportLink().linkedId().isNull() && !legacy->attachmentValid())
                return {object, 0};
        } else if (auto *tag = qobject_cast<DataTagInstance *>(object)) {
            if (!tag->viewportLink().linkedId().isNull() && !tag->attachmentValid())
                return {object, 0};
        } else if (auto *dimension = qobject_cast<DimensionObject *>(object)) {
            if (!dimension->endpoint1ViewportLink().linkedId().isNull() && !dimension->endpoint1Valid())
                return {object, 1};
            if (!dimension->endpoint2ViewportLink().linkedId().isNull() && !dimension->endpoint2Valid())
                return {object, 2};
        }
    }
    return {};
}

// The library entry an object came from: a symbol's definition, or a
// texture fill's image.
QString libraryKeyOf(const QList<DocumentObject *> &objects)
{
    // The first object that yields a key decides. An actor without a definition, or a flat object
    // without a texture, is passed over for the next one.
    for (DocumentObject *object : objects) {
        if (auto *actor = qobject_cast<Actor *>(object)) {
            if (!actor->assetDef().linkedId().isNull())
                return actor->assetDef().linkedId().toString();
        } else if (auto *flat = qobject_cast<SceneObject2D *>(object)) {
            if (!flat->appearance().fillTextureId.value().isEmpty())
                return flat->appearance().fillTextureId.value();
        }
    }
    // An empty key makes the builder leave out the library entry.
    return QString();
}

// The captured objects that still exist when an entry runs.
QList<SceneObject *> liveObjects(const QList<QPointer<SceneObject>> &captured)
{
    // Keeps the captured order. The result can be shorter than what was captured, even empty.
    QList<SceneObject *> live;
    for (const QPointer<SceneObject> &object : captured)
        if (object)
            live.append(object);
    return live;
}

// Unites the objects' shapes in world coordinates. A fillable shape gives its exact path, and
// everything else gives its bounding rectangle.
QPainterPath selectionOutline(const QList<SceneObject *> &objects)
{
    QPainterPath outline;
    // The first shape is taken over as it is; later ones are united with what has been gathered.
    bool first = true;
    auto unite = [&](const QPainterPath &shape) {
        if (first) {
            outline = shape;
            first = false;
        } else {
            outline = outline.united(shape);
        }
    };
    for (SceneObject *object : objects) {
        auto *flat = qobject_cast<SceneObject2D *>(object);
        if (flat && isFillableShape(flat)) {
            const QPainterPath local = buildPathForObject(flat);
            if (!local.isEmpty()) {
                // The path is built in the object's own coordinates, so it must be mapped to the
                // world before it can join the others.
                unite(toQTransform(flat->worldTransform()).map(local));
                // Skips the rectangle below. A fillable shape whose path came out empty does not
                // get here and falls back to its bounds.
                continue;
            }
        }
        const QRectF bounds = object->worldBounds();
        // Bounds without area add nothing: an object 10 wide and 0 high leaves the outline
        // unchanged.
        if (bounds.width() > 0.0 && bounds.height() > 0.0) {
            QPainterPath box;
            box.addRect(bounds);
            unite(box);
        }
    }
    return outline;
}

} // namespace

// The returned pointer owns the menu even though `parent` is its Qt parent too, so it must be
// dropped or released before the parent is destroyed. The entries hold `host` by reference and are
// disconnected when `context` goes, so the host must live at least as long as the context.
std::unique_ptr<QMenu> SelectionMenu::build(const Over &over, Host &host, QObject *context, QWidget *parent)
{
    const QList<DocumentObject *> &selected = over.selected;
    Document *document = host.document();
    GeneralSceneDescription *contentContainer = over.container;
    const bool paperworkMode = over.paperwork;
    const bool filteredSelectable = !over.forceSelect.isNull();

    QList<SceneObject *> sceneObjects;
    QList<SceneObject *> nonActors;
    bool anyPlainGroup = false;
    for (DocumentObject *object : selected) {
        if (auto *scene = qobject_cast<SceneObject *>(object)) {
            sceneObjects.append(scene);
            // Decided by the exact type name, not by a cast: a class derived from Actor that
            // reports another name would count as a non-actor.
            if (scene->typeName() != QLatin1String("Actor"))
                nonActors.append(scene);
        }
        // Also by exact name, so groups of a type with another name do not bring up Ungroup.
        if (object->typeName() == QLatin1String("SceneGroup"))
            anyPlainGroup = true;
    }
    // Stays false for fewer than two objects, where grouping is not offered anyway.
    bool sameParent = false;
    if (sceneObjects.size() >= 2) {
        const UniqueId parentId = sceneObjects.first()->parentGroupLink().linkedId();
        sameParent = std::all_of(sceneObjects.cbegin(), sceneObjects.cend(), [&parentId](const SceneObject *o) {
            return o->parentGroupLink().linkedId() == parentId;
        });
    }

    auto menu = std::make_unique<QMenu>(parent);
    // Separators do not count as content for QMenu::isEmpty, so a section that comes first gets
    // none above it. Adjacent separators, as after a section that ends with its own, are drawn as
    // one by default.
    auto separatorIfNeeded = [&menu] {
        if (!menu->isEmpty())
            menu->addSeparator();
    };

    // Viewport view editing.
    if (paperworkMode && document && !over.viewportViewEditing) {
        // The first viewport in the selection is the one edited. The loop assigns on each turn, so
        // this ends up null when no object is a viewport.
        Viewport *viewport = nullptr;
        for (DocumentObject *object : selected)
            if ((viewport = qobject_cast<Viewport *>(object)))
                break;
        if (viewport) {
            // Guarded because the viewport can be deleted while the menu is open; the entry then
            // does nothing.
            QPointer<Viewport> guarded(viewport);
            menu->addAction(tr("Edit View"), context, [&host, guarded] {
                if (guarded)
                    host.editViewportView(guarded);
            });
            menu->addAction(tr("Viewport Setup…"), context, [&host, guarded] {
                if (guarded)
                    host.setUpViewport(guarded);
            });
            menu->addSeparator();
        }
    }

    const BrokenAttachment broken = findBrokenAttachment(selected);
    if (broken.object) {
        QAction *repair = menu->addAction(tr("Repair Attachment"));
        repair->setToolTip(tr("Click a replacement object in a viewport"));
        // An id is captured instead of the object, so running the entry touches no pointer that
        // may have gone stale.
        const UniqueId id = broken.object->id();
        const int kind = broken.kind;
        QObject::connect(repair, &QAction::triggered, context, [&host, id, kind] { host.repairAttachment(id, kind); });
        menu->addSeparator();
    }

    if (filteredSelectable) {
        QAction *force = menu->addAction(tr("Force Select"));
        force->setToolTip(tr("Make this object's organization active, then select it"));
        const UniqueId id = over.forceSelect;
        QObject::connect(force, &QAction::triggered, context, [&host, id] { host.forceSelect(id); });
        // With nothing selected, no later section adds an entry, so a separator would have nothing
        // to divide.
        if (!selected.isEmpty())
            menu->addSeparator();
    }

    // Stacking.
    const bool stackable =
        document && std::any_of(sceneObjects.cbegin(), sceneObjects.cend(), [contentContainer](SceneObject *o) {
            // One qualifying object is enough: either it lies on a design layer, or the container
            // works without design organization and holds it as a member.
            if (o->designLayerLink().linkedObject())
                return true;
            return contentContainer && !contentContainer->usesDesignOrganization()
                   && contentContainer->containsMember(o);
        });
    if (stackable) {
        separatorIfNeeded();
        // Each text serves twice: it is the source string for the translation and, untranslated,
        // the name under which the keybindings are looked up. Changing it here alone would lose
        // the entry's shortcut.
        const struct
        {
            const char *text;
            Stacking stacking;
        } stacking[] = {{"Bring to Front", Stacking::ToFront},
                        {"Bring Forward", Stacking::Forward},
                        {"Send Backward", Stacking::Backward},
                        {"Send to Back", Stacking::ToBack}};
        for (const auto &entry : stacking) {
            const QString text = QString::fromLatin1(entry.text);
            QAction *action = menu->addAction(tr(entry.text));
            const QList<QKeySequence> keys = KeybindingsManager::instance().shortcutsFor(text);
            // Takes the first key that can reach the canvas. With two keys bound and the first one
            // taken, the second is shown; with both taken, the entry has no shortcut.
            const auto reaching = std::find_if(keys.cbegin(), keys.cend(), [](const QKeySequence &key) {
                return !takenByApplicationShortcut(key);
            });
            if (reaching != keys.cend())
                action->setShortcut(*reaching);
            const Stacking op = entry.stacking;
            QObject::connect(action, &QAction::triggered, context, [&host, op] { host.restack(op); });
        }
    }

    // Grouping.
    const bool offerGroup = document && sceneObjects.size() >= 2;
    // Comes to the same as offerGroup || anyPlainGroup, so the separator appears only if an entry
    // follows. A single selected group gets it for Ungroup; three ungrouped objects without a
    // document do not.
    if ((sceneObjects.size() >= 2 && (document || anyPlainGroup)) || (sceneObjects.size() < 2 && anyPlainGroup))
        separatorIfNeeded();
    if (offerGroup) {
        QAction *group = menu->addAction(tr("Group"));
        if (sameParent) {
            QObject::connect(group, &QAction::triggered, context, [&host] { host.group(); });
        } else {
            // Kept in the menu but disabled, with the reason in the tooltip, rather than left out.
            group->setEnabled(false);
            group->setToolTip(tr("Selected objects do not share the same parent"));
        }
    }
    if (anyPlainGroup)
        menu->addAction(tr("Ungroup"), context, [&host] { host.ungroup(); });

    // Rig spans.
    if (document) {
        // One rig member with either of its two faces occupied is enough to offer the entry.
        const bool connected = std::any_of(selected.cbegin(), selected.cend(), [](DocumentObject *o) {
            auto *member = qobject_cast<RigMemberObject *>(o);
            return member && (!member->isFaceFree(0) || !member->isFaceFree(1));
        });
        if (connected) {
            separatorIfNeeded();
            QList<QPointer<DocumentObject>> captured;
            for (DocumentObject *o : selected)
                captured.append(o);
            menu->addAction(tr("Select Connected"), context, [&host, captured] {
                Document *shown = host.document();
                if (!shown)
                    return;
                QList<UniqueId> ordered;
                QSet<UniqueId> seen;
                for (const QPointer<DocumentObject> &o : captured) {
                    // The cast of a null pointer is null, so this skips objects deleted since the
                    // menu opened as well as those that are not rig members.
                    if (!qobject_cast<RigMemberObject *>(o.data()))
                        continue;
                    // Members of one span each bring back overlapping ids. If the first yields A,
                    // B, C and the second B, C, D, the list becomes A, B, C, D: each id once, in
                    // the order first met.
                    for (const UniqueId &id : connectedSpanIds(shown, o->id(), true))
                        if (!seen.contains(id)) {
                            seen.insert(id);
                            ordered.append(id);
                        }
                }
                if (ordered.isEmpty())
                    return;
                QList<DocumentObject *> objects;
                // Ids the document cannot resolve are dropped here.
                for (const UniqueId &id : std::as_const(ordered))
                    if (DocumentObject *object = shown->objectById(id))
                        objects.append(object);
                host.select(objects);
            });
        }
    }

    // New assets from the selection.
    if (document && !nonActors.isEmpty()) {
        separatorIfNeeded();
        // Only the non-actors are captured, so in a mixed selection the three entries below leave
        // the actors out.
        const QList<QPointer<SceneObject>> captured(nonActors.cbegin(), nonActors.cend());
        menu->addAction(tr("Save as Asset"), context, [&host, captured] {
            const QList<SceneObject *> objects = liveObjects(captured);
            Document *shown = host.document();
            // Without a document, or when no asset was made, no editor opens.
            if (Asset *asset = shown ? createActorFromSelection(shown, objects) : nullptr)
                host.editAsset(asset);
        });
        menu->addAction(tr("Create Title Block Part"), context, [&host, captured] {
            // Filled in by the creating function through its address, and still null if that sets
            // nothing.
            Actor *placed = nullptr;
            const QList<SceneObject *> objects = liveObjects(captured);
            Document *shown = host.document();
            if (Asset *part = shown ? createTitleBlockPartFromSelection(shown, objects, &placed) : nullptr)
                host.titleBlockPartMade(part, placed);
        });
        menu->addAction(tr("Create Data Tag Style"), context, [&host, captured] {
            const QList<SceneObject *> objects = liveObjects(captured);
            Document *shown = host.document();
            if (Asset *style = shown ? DataTagStyle::createFromSelection(shown, objects) : nullptr) {
                // The new style becomes the tool's active one before its editor opens.
                DataTagsTool::setActiveStyle(style->id());
                host.editAsset(style);
            }
        });
    }
    if (document && selected.size() == 1) {
        if (auto *legacy = qobject_cast<DataTag *>(selected.first())) {
            separatorIfNeeded();
            QPointer<DataTag> guarded(legacy);
            menu->addAction(tr("Save as Data Tag Style"), context, [&host, guarded] {
                Document *shown = host.document();
                if (!shown || !guarded)
                    return;
                // Opened only after both checks, so the early return cannot leave a transaction
                // open. The commit runs whether or not a style came back.
                shown->openTransaction(QStringLiteral("Save Data Tag Style"));
                Asset *style = LegacyDataTag::styleFor(shown, *guarded);
                shown->commitTransaction();
                if (style)
                    DataTagsTool::setActiveStyle(style->id());
            });
        }
    }

    // Data tag styles.
    if (document) {
        DataTagInstance *instance = nullptr;
        for (DocumentObject *o : selected)
            if ((instance = TagFieldRouter::enclosingTag(o)))
                break;
        if (instance) {
            const DataTagRegistry *registry = DataTagRegistry::forDocument(document);
            // Asks about the whole document, not the selected tag, so the entry can show while
            // that tag itself is attached.
            const bool detached = registry && !registry->detachedTags().isEmpty();
            Asset *style = instance->style();
            if (style || detached)
                separatorIfNeeded();
            if (style) {
                QPointer<Asset> guardedStyle(style);
                // Read while the menu is built; a tag without a target gives a null id.
                const UniqueId target =
                    instance->target() ? instance->target()->id() : UniqueId::createNull();
                menu->addAction(tr("Edit Style"), context, [&host, guardedStyle, target] {
                    if (!guardedStyle)
                        return;
                    // The preview object is set before the editor is opened on the style.
                    DataTagPreviewState::instance()->setPreviewObject(guardedStyle->id(), target);
                    host.editAsset(guardedStyle);
                });
            }
            if (detached)
                menu->addAction(tr("Select Detached Tags"), context, [&host] { host.selectDetachedTags(); });
        }
    }

    // Library entries: model space only.
    if (!paperworkMode && document) {
        const QString key = libraryKeyOf(selected);
        QList<Actor *> actors;
        for (DocumentObject *o : selected)
            if (auto *actor = qobject_cast<Actor *>(o))
                actors.append(actor);
        if (!key.isEmpty() || !actors.isEmpty())
            separatorIfNeeded();
        if (!key.isEmpty()) {
            QAction *find = menu->addAction(tr("Find in Library"), context, [&host, key] { host.findInLibrary(key); });
            find->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
        }
        if (!actors.isEmpty()) {
            // One actor gives the singular text, three give "Replace 3 Symbols…". The number is
            // fixed now, while the list handed over later holds only the actors still alive.
            const QString text =
                actors.size() == 1 ? tr("Replace Symbol…") : tr("Replace %1 Symbols…").arg(actors.size());
            QList<QPointer<Actor>> captured;
            for (Actor *a : std::as_const(actors))
                captured.append(a);
            menu->addAction(text, context, [&host, captured] {
                QList<Actor *> live;
                for (const QPointer<Actor> &a : captured)
                    if (a)
                        live.append(a);
                host.replaceSymbols(live);
            });
        }
        // Computed when the menu is built, so the entry passes on the outline as it was then, even
        // if objects move before it is triggered.
        const QPainterPath outline = selectionOutline(sceneObjects);
        const QRectF box = outline.boundingRect();
        if (!outline.isEmpty() && box.width() > 0.0 && box.height() > 0.0) {
            separatorIfNeeded();
            QList<DocumentObject *> objects(sceneObjects.cbegin(), sceneObjects.cend());
            menu->addAction(tr("Create Viewport"), context, [&host, outline, objects] {
                host.createViewport(outline, objects);
            });
        }
    }

    // Clipping: sheets only.
    if (paperworkMode && document) {
        // One pass over the flat objects gathers what both entries need; other scene objects count
        // for neither.
        int flatCount = 0;
        bool anyFillable = false;
        bool anyClipped = false;
        for (SceneObject *o : std::as_const(sceneObjects)) {
            auto *flat = qobject_cast<SceneObject2D *>(o);
            if (!flat)
                continue;
            ++flatCount;
            anyFillable = anyFillable || isFillableShape(flat);
            anyClipped = anyClipped || !flat->appearance().fillClip.value().isEmpty();
        }
        // Needs two flat objects of which at least one is fillable. A fillable shape with a flat
        // object that is not fillable qualifies; two that are not fillable do not.
        const bool clip = flatCount >= 2 && anyFillable;
        if (clip) {
            separatorIfNeeded();
            menu->addAction(tr("Clip to Top Shape"), context, [&host] { host.clipToTopShape(); });
        }
        if (anyClipped) {
            // When the clip entry is there, the separator is already placed and both entries share
            // one section.
            if (!clip)
                separatorIfNeeded();
            menu->addAction(tr("Release Clip"), context, [&host] { host.releaseClip(); });
        }
    }
    return menu;
}

} // namespace VRO
