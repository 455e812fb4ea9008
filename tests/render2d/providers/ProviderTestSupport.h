/*
 * Connects a document's add and remove signals to a hash of view providers keyed by object id, so
 * tests can edit the document and then look up what is drawn for an object. A provider joins its
 * group either on addition, when the parent link is already set, or later through adoptMembers().
 * Tests call processEvents() to run work that an edit has queued.
 */
#pragma once

// A document, a renderer and the part of a canvas that keeps one provider
// per shown object: made on add (with group adoption), deleted on removal.

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/GroupViewProvider.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "render2d/providers/ViewProviderFactory.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QObject>

#include <memory>

namespace VRO::test {

class ProviderHarness
{
public:
    // Both signals are connected before a test can add anything, so no object misses its provider.
    explicit ProviderHarness(DocumentAssetStore *store = nullptr)
        : assetStore(store)
    {
        registerDocumentTypes();
        QObject::connect(&doc, &Document::objectAdded, &context, [this](DocumentObject *o) { onAdded(o); });
        QObject::connect(&doc, &Document::objectRemoved, &context, [this](const UniqueId &id) { onRemoved(id); });
    }

    // The signals are cut first, so nothing reaches onRemoved() while providers go away. Every
    // group then lets go of its members before the first deletion, because the hash yields parents
    // and children in no set order.
    ~ProviderHarness()
    {
        context.disconnect();
        QObject::disconnect(&doc, nullptr, &context, nullptr);
        for (ViewProvider *p : std::as_const(providers))
            if (auto *g = qobject_cast<GroupViewProvider *>(p))
                g->abandonChildren();
        qDeleteAll(providers);
    }

    template <typename T>
    T *add()
    {
        return static_cast<T *>(doc.addObject(std::make_unique<T>()));
    }

    ViewProvider *provider(const DocumentObject *o) const { return o ? providers.value(o->id()) : nullptr; }
    SceneObject2DViewProvider *flat(const DocumentObject *o) const
    {
        return qobject_cast<SceneObject2DViewProvider *>(provider(o));
    }
    // Unlike provider(), this dereferences the object, so it must not be null. The result can be
    // null and is checked by the tests.
    Renderable2D *record(const DocumentObject *o) const { return renderer.renderable(o->id(), false); }

    // Gives a group provider the providers of members added before it.
    void adoptMembers(SceneGroup *group)
    {
        auto *g = qobject_cast<GroupViewProvider *>(provider(group));
        if (!g)
            return;
        for (DocumentObject *member : group->childrenLink().linkedObjects())
            if (ViewProvider *p = provider(member))
                g->adoptChild(p, true);
    }

    static void processEvents()
    {
        // Handling one event can queue another, so several rounds are run.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    // Declared before the document and the providers, so it is destroyed after them.
    mutable Scene2DRenderer renderer;
    DocumentAssetStore *assetStore = nullptr;
    Document doc;
    QHash<UniqueId, ViewProvider *> providers;
    QObject context;

private:
    // An object without a provider gets no entry, and provider() then returns null for it.
    void onAdded(DocumentObject *o)
    {
        ViewProvider *p = makeViewProvider(o, &renderer, assetStore);
        if (!p)
            return;
        providers.insert(o->id(), p);
        if (auto *scene = qobject_cast<SceneObject *>(o)) {
            if (auto *g = qobject_cast<GroupViewProvider *>(provider(scene->parentGroupLink().linkedObject())))
                g->adoptChild(p, true);
        }
    }

    // Only the id arrives here, so the hash has to supply the provider. It is detached from its
    // parent and its own members before deletion, so neither side keeps a link to it.
    void onRemoved(const UniqueId &id)
    {
        ViewProvider *p = providers.take(id);
        if (!p)
            return;
        if (GroupViewProvider *g = p->parentGroup())
            g->abandonChild(p);
        if (auto *group = qobject_cast<GroupViewProvider *>(p))
            group->abandonChildren();
        delete p;
    }
};

} // namespace VRO::test
