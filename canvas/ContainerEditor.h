#pragma once

#include "canvas/EditContextStack.h"

#include <QHash>
#include <QList>
#include <QString>

class QObject;

namespace VRO {

class Asset;
class Actor;
class Document;
class DocumentAssetStore;
class DocumentObject;
class Scene2DRenderer;
class SceneGroup;
class ViewProvider;

// Editing inside a container, a group in place or an asset through one of
// its placements: entering and leaving levels, which hit a double click
// enters, the envelope that dims what lies outside the innermost level, the
// asset's children placed for the edit, and objects drawn meanwhile joining
// the edited container.
class ContainerEditor
{
public:
    // What the editor asks of the canvas it edits in.
    class Port
    {
    public:
        virtual ~Port() = default;
        virtual Document *document() const = 0;
        virtual DocumentAssetStore *assetStore() const = 0;
        virtual bool paperwork() const = 0;
        virtual QHash<UniqueId, ViewProvider *> &providers() = 0;
        virtual Scene2DRenderer &renderer() = 0;
        virtual ViewProvider *makeProvider(DocumentObject *object) = 0;
        virtual void deleteProviders(const QList<ViewProvider *> &providers) = 0;
        virtual DocumentObject *selectionTargetFor(DocumentObject *object) const = 0;
        virtual void clearSelection() = 0;
        // The levels changed: the banner and the canvas's notice follow.
        virtual void levelsChanged() = 0;
        // The envelope changed: the banner follows and the canvas draws.
        virtual void envelopeChanged() = 0;
        virtual void repaint() = 0;
        // An actor's asset opens in an editor of its own.
        virtual void editAssetRequested(Asset *asset) = 0;
        // Receives the edited children's change notices.
        virtual QObject *receiver() = 0;
    };

    ContainerEditor(EditContextStack &levels, Port &port) : stack(levels), port(port) {}

    void push(const EditContext &context);
    void pop();
    void exitAll();
    void enterAsset(Asset *asset, Actor *actor);
    void enterGroup(SceneGroup *group);
    // Outside any edit: a group is entered, an actor's asset asked for.
    void enterFromDoubleClick(DocumentObject *container);
    // One level deeper, from inside an edit.
    void descendInto(DocumentObject *container);
    bool handleDoubleClick(DocumentObject *hit);
    bool isEnterable(const DocumentObject *object) const;
    DocumentObject *enterableForHit(DocumentObject *hit) const;
    // The container `id` went: its level and those inside it end.
    void unwindForRemoval(const UniqueId &id);
    // Objects drawn inside an edit join the edited container, as one step
    // with the drawing when `joinLastTransaction`.
    void adopt(const QList<DocumentObject *> &objects, bool joinLastTransaction);
    // The names of the levels, outermost first, or empty outside any edit.
    QString breadcrumb() const;

private:
    void dropTop();
    void afterChange();
    void recomputeEnvelope();
    void clearEnvelope();
    void touchAllRecords();
    void buildAssetChildren();
    void bakeChild(const UniqueId &id, const QTransform &transform);

    EditContextStack &stack;
    Port &port;
};

} // namespace VRO
