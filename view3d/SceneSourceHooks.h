#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QPoint>
#include <QPointF>

namespace VRO {

class DocumentObject;
class SceneGroup;

// What the 3D view may ask of the canvas it bakes. Any object with a public
// `renderer` serves as a source, so each hook is looked for and a missing
// one only turns its behaviour off; for the plan's own canvas a missing
// hook is a rename that would switch picking, snapping or the edit keys
// off without a word, and `requireAll` refuses it at compile time.
namespace source_hooks {

template<typename V>
constexpr bool hitTest = requires(V *s) { s->hitTest(QPointF()); };
template<typename V>
constexpr bool inSelectMode = requires(V *s) { bool(s->inSelectMode()); };
template<typename V>
constexpr bool setSelection = requires(V *s) { s->setSelectedObjects(QList<DocumentObject *>()); };
// The keys the view does not take: the selection and the entered groups.
template<typename V>
constexpr bool edits = requires(V *s) {
    s->selectedObjects();
    s->popEditContext();
    s->exitContainerEdit();
    s->deleteSelection();
    s->editStack.isEmpty();
};
// The canvas's rules for what a pick or a box selects.
template<typename V>
constexpr bool picks = requires(V *s) {
    s->selectionTargetFor(static_cast<DocumentObject *>(nullptr));
    s->isBandUnselectable(UniqueId());
    s->editScopeIds.get();
    s->reportViewModeBlockedClick(UniqueId());
    s->handleContainerDoubleClick(static_cast<DocumentObject *>(nullptr));
    s->finishEditSession();
    s->containerEditBreadcrumb();
};
template<typename V>
constexpr bool contextMenu = requires(V *s) { s->showSelectionContextMenu(QPoint(), UniqueId()); };
template<typename V>
constexpr bool snapEngine = requires(V *s) { &s->snapEngine; };
template<typename V>
constexpr bool numberingIds = requires(V *s) { QList<UniqueId>(s->numberingPreviewIds()); };
template<typename V>
constexpr bool adoptGroups = requires(V *s) { s->adoptGroupChildren(QList<SceneGroup *>()); };
// The signals the view connects to by name (an object of another class may
// lack them): checked here as callables of the same name and arguments.
template<typename V>
constexpr bool contentSignal = requires(V *s) { s->contentChanged(); };
template<typename V>
constexpr bool selectionSignal = requires(V *s) { s->selectionChanged(QList<DocumentObject *>()); };
template<typename V>
constexpr bool containerEditSignal = requires(V *s) { s->containerEditModeChanged(); };
template<typename V>
constexpr bool numberingSignal = requires(V *s) { s->numberingPreviewChanged(); };

template<typename V>
constexpr void requireAll()
{
    static_assert(hitTest<V>, "the canvas lost hitTest(QPointF): 3D picks would find nothing");
    static_assert(inSelectMode<V>, "the canvas lost inSelectMode(): 3D clicks would ignore the view mode");
    static_assert(setSelection<V>, "the canvas lost setSelectedObjects(): 3D picks would select nothing");
    static_assert(edits<V>, "the canvas lost a selection or edit-context call the 3D view's keys use");
    static_assert(picks<V>, "the canvas lost a pick rule the 3D view's selection follows");
    static_assert(contextMenu<V>, "the canvas lost showSelectionContextMenu(): no menu on a 3D right click");
    static_assert(snapEngine<V>, "the canvas lost its snapEngine: 3D snapping would be off");
    static_assert(numberingIds<V>, "the canvas lost numberingPreviewIds: no numbering route in 3D");
    static_assert(adoptGroups<V>, "the canvas lost adoptGroupChildren(): a push/pull pair would not group");
    static_assert(contentSignal<V>, "the canvas lost contentChanged(): the 3D view would not rebuild on edits");
    static_assert(selectionSignal<V>, "the canvas lost selectionChanged(QList): 3D would not follow the selection");
    static_assert(containerEditSignal<V>, "the canvas lost containerEditModeChanged(): the 3D banner would stick");
    static_assert(numberingSignal<V>, "the canvas lost numberingPreviewChanged(): the 3D route would not follow");
}

} // namespace source_hooks
} // namespace VRO
