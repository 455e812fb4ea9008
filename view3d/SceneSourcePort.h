#pragma once

#include "view3d/SceneSourceHooks.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QPointF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

namespace VRO {

class Canvas2DView;
class DocumentObject;
class Scene2DRenderer;
class SceneGroup;
class SnapEngine;

// What the 3D view asks of the canvas it bakes. A source offers only the
// hooks its class has (`offers()`); asked for one it lacks, it answers as
// if it had nothing to say: no hit, nothing selected, the leaf itself.
class SceneSourcePort
{
public:
    struct Offers
    {
        bool hitTest = false;
        bool selectMode = false;
        bool select = false;
        // The selection and the entered groups, for the keys the view does not take.
        bool edits = false;
        // The canvas's rules for what a pick or a box selects.
        bool picks = false;
        bool contextMenu = false;
        bool numbering = false;
        bool adoptGroups = false;
    };

    virtual ~SceneSourcePort() = default;

    virtual QObject *object() const = 0;
    virtual Scene2DRenderer *renderer() const = 0;
    virtual const Offers &offers() const = 0;

    virtual UniqueId hitTest(const QPointF &world) const = 0;
    virtual bool inSelectMode() const = 0;
    virtual void setSelectedObjects(const QList<DocumentObject *> &objects) = 0;

    virtual QList<DocumentObject *> selectedObjects() const = 0;
    virtual bool editContextOpen() const = 0;
    virtual void popEditContext() = 0;
    virtual void exitContainerEdit() = 0;
    virtual bool deleteSelection() = 0;

    virtual DocumentObject *selectionTargetFor(DocumentObject *leaf) const = 0;
    virtual bool isBandUnselectable(const UniqueId &id) const = 0;
    virtual const QSet<UniqueId> *editScopeIds() const = 0;
    virtual void reportViewModeBlockedClick(const UniqueId &id) = 0;
    virtual bool handleContainerDoubleClick(DocumentObject *leaf) = 0;
    virtual void finishEditSession() = 0;
    virtual QString containerEditBreadcrumb() const = 0;

    // The selection menu at a global point, as a call that may be posted:
    // it opens nothing once the canvas is gone. Null when not offered.
    virtual std::function<void(const QPoint &)> contextMenu() const = 0;
    // Null when the source has no snapping of its own.
    virtual const SnapEngine *snapEngine() const = 0;
    virtual QList<UniqueId> numberingPreviewIds() const = 0;
    virtual void adoptGroupChildren(const QList<SceneGroup *> &groups) = 0;
};

// The port over any object with a public `renderer`, each hook looked for
// at compile time (see source_hooks); the plan's own canvas must have all.
template<typename View>
class SceneSourceOf final : public SceneSourcePort
{
public:
    explicit SceneSourceOf(View *source)
        : m_source(source)
    {
        namespace h = source_hooks;
        m_offers = {h::hitTest<View>, h::inSelectMode<View>, h::setSelection<View>, h::edits<View>,
                    h::picks<View>,   h::contextMenu<View>,  h::numberingIds<View>, h::adoptGroups<View>};
    }

    QObject *object() const override { return m_source; }
    Scene2DRenderer *renderer() const override { return &m_source->renderer; }
    const Offers &offers() const override { return m_offers; }

    UniqueId hitTest(const QPointF &world) const override
    {
        if constexpr (source_hooks::hitTest<View>)
            return m_source->hitTest(world);
        else
            return UniqueId::createNull();
    }
    bool inSelectMode() const override
    {
        if constexpr (source_hooks::inSelectMode<View>)
            return m_source->inSelectMode();
        else
            return false;
    }
    void setSelectedObjects(const QList<DocumentObject *> &objects) override
    {
        if constexpr (source_hooks::setSelection<View>)
            m_source->setSelectedObjects(objects);
    }

    QList<DocumentObject *> selectedObjects() const override
    {
        if constexpr (source_hooks::edits<View>)
            return QList<DocumentObject *>(m_source->selectedObjects());
        else
            return {};
    }
    bool editContextOpen() const override
    {
        if constexpr (source_hooks::edits<View>)
            return !m_source->editStack.isEmpty();
        else
            return false;
    }
    void popEditContext() override
    {
        if constexpr (source_hooks::edits<View>)
            m_source->popEditContext();
    }
    void exitContainerEdit() override
    {
        if constexpr (source_hooks::edits<View>)
            m_source->exitContainerEdit();
    }
    bool deleteSelection() override
    {
        if constexpr (source_hooks::edits<View>)
            return bool(m_source->deleteSelection());
        else
            return false;
    }

    DocumentObject *selectionTargetFor(DocumentObject *leaf) const override
    {
        if constexpr (source_hooks::picks<View>)
            return m_source->selectionTargetFor(leaf);
        else
            return leaf;
    }
    bool isBandUnselectable(const UniqueId &id) const override
    {
        if constexpr (source_hooks::picks<View>)
            return m_source->isBandUnselectable(id);
        else
            return false;
    }
    const QSet<UniqueId> *editScopeIds() const override
    {
        if constexpr (source_hooks::picks<View>)
            return m_source->editScopeIds.get();
        else
            return nullptr;
    }
    void reportViewModeBlockedClick(const UniqueId &id) override
    {
        if constexpr (source_hooks::picks<View>)
            m_source->reportViewModeBlockedClick(id);
    }
    bool handleContainerDoubleClick(DocumentObject *leaf) override
    {
        if constexpr (source_hooks::picks<View>)
            return m_source->handleContainerDoubleClick(leaf);
        else
            return false;
    }
    void finishEditSession() override
    {
        if constexpr (source_hooks::picks<View>)
            m_source->finishEditSession();
    }
    QString containerEditBreadcrumb() const override
    {
        if constexpr (source_hooks::picks<View>)
            return m_source->containerEditBreadcrumb();
        else
            return {};
    }

    std::function<void(const QPoint &)> contextMenu() const override
    {
        if constexpr (source_hooks::contextMenu<View>)
            return [guard = QPointer<View>(m_source)](const QPoint &at) {
                if (guard)
                    guard->showSelectionContextMenu(at, UniqueId::createNull());
            };
        else
            return {};
    }
    const SnapEngine *snapEngine() const override
    {
        if constexpr (source_hooks::snapEngine<View>)
            return &m_source->snapEngine;
        else
            return nullptr;
    }
    QList<UniqueId> numberingPreviewIds() const override
    {
        if constexpr (source_hooks::numberingIds<View>)
            return m_source->numberingPreviewIds();
        else
            return {};
    }
    void adoptGroupChildren(const QList<SceneGroup *> &groups) override
    {
        if constexpr (source_hooks::adoptGroups<View>)
            m_source->adoptGroupChildren(groups);
    }

private:
    View *m_source;
    Offers m_offers;
};

// A source as the 3D view takes it: any object with a public `renderer`,
// each of its hooks looked for (SceneSourceOf), its port made only when the
// view does not show it already; the plan's own canvas with all its hooks
// required. Null: no source.
struct SceneSourceAttachment
{
    QObject *object = nullptr;
    std::function<std::unique_ptr<SceneSourcePort>()> makePort;
    Canvas2DView *canvas = nullptr;
};

template<typename View>
SceneSourceAttachment sceneSourceAttachment(View *source)
{
    if (!source)
        return {};
    SceneSourceAttachment attachment{static_cast<QObject *>(source),
                                     [source] { return std::make_unique<SceneSourceOf<View>>(source); }, nullptr};
    if constexpr (std::is_same_v<View, Canvas2DView>) {
        source_hooks::requireAll<View>();
        attachment.canvas = source;
    }
    return attachment;
}

} // namespace VRO
