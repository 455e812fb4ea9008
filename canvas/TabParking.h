#pragma once

#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>

class QObject;

namespace VRO {

class Document;
class DocumentAssetStore;
class DocumentObject;
class GeneralSceneDescription;
class Scene2DRenderer;
class ViewProvider;
struct ParkedCanvasView;

// A tab that goes to the back keeps the providers and render records of
// what its canvas showed, so coming back to it builds none of them again.
// Parking lets go of the document as unbinding does and hands back what was
// shown (null when that cannot be kept); a resume armed here makes the next
// binding of the same document take it back, unless objects came or went,
// or the category filter changed, meanwhile.
class TabParking
{
public:
    // The canvas state a parked view carries away and brings back.
    struct Shown
    {
        Scene2DRenderer &renderer;
        QHash<UniqueId, ViewProvider *> &providers;
        Document *const &document;
        GeneralSceneDescription *&container;
        DocumentAssetStore *&assetStore;
        const bool &paperwork;
        const QSet<UniqueId> &selection;
        // Receives the parked document's change notices.
        QObject *receiver;
    };

    // What parking asks of the canvas.
    class Port
    {
    public:
        virtual ~Port() = default;
        virtual Shown shown() = 0;
        // Ends what a gesture or an edit mode holds, as any unbinding does.
        virtual void endGestures() = 0;
        // Binds no document.
        virtual void unbind() = 0;
        // A parked object's change, passed on as if `shown` were bound.
        virtual void forwardChange(DocumentObject *object, const Document *shown) = 0;
        // The kept providers draw again for the canvas.
        virtual void taken() = 0;
    };

    explicit TabParking(Port &port) : port(port) {}

    std::shared_ptr<ParkedCanvasView> park();
    void resume(std::shared_ptr<ParkedCanvasView> parked) { pendingView = std::move(parked); }
    bool pending() const { return pendingView != nullptr; }
    // Takes the pending view for `document` when it still matches; false
    // leaves the binding to build as usual.
    bool take(Document *document);
    void dropPending() { pendingView.reset(); }

    static QList<UniqueId> selectionOf(const ParkedCanvasView &parked);
    // For a parked view whose document closed: lets go of its providers and
    // then its records a piece at a time, for about `budgetNs` at most; true
    // once nothing is left (a negative budget: all now). The view is never
    // taken back after the first call.
    static bool releaseSome(ParkedCanvasView &parked, qint64 budgetNs);

private:
    Port &port;
    std::shared_ptr<ParkedCanvasView> pendingView;
};

} // namespace VRO
