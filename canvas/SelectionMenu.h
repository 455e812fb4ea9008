#pragma once

#include "scene/data/document/UniqueId.h"

#include <QCoreApplication>
#include <QList>

#include <memory>

class QMenu;
class QObject;
class QPainterPath;
class QWidget;

namespace VRO {

class Actor;
class Asset;
class Document;
class DocumentObject;
class GeneralSceneDescription;
class Viewport;

// The context menu of a canvas's selection: which entries the selected
// objects offer, in which groups, and what each asks of the canvas.
class SelectionMenu
{
    Q_DECLARE_TR_FUNCTIONS(SelectionMenu)

public:
    enum class Stacking { ToFront, Forward, Backward, ToBack };

    // What an entry asks of the canvas when it runs.
    class Host
    {
    public:
        virtual ~Host() = default;
        // The document shown when an entry runs; null once it is gone.
        virtual Document *document() const = 0;
        virtual void editViewportView(Viewport *viewport) = 0;
        virtual void setUpViewport(Viewport *viewport) = 0;
        virtual void repairAttachment(const UniqueId &id, int kind) = 0;
        virtual void forceSelect(const UniqueId &id) = 0;
        virtual void restack(Stacking stacking) = 0;
        virtual void group() = 0;
        virtual void ungroup() = 0;
        virtual void select(const QList<DocumentObject *> &objects) = 0;
        virtual void selectDetachedTags() = 0;
        virtual void editAsset(Asset *asset) = 0;
        virtual void titleBlockPartMade(Asset *part, Actor *placed) = 0;
        virtual void findInLibrary(const QString &key) = 0;
        virtual void replaceSymbols(const QList<Actor *> &actors) = 0;
        virtual void createViewport(const QPainterPath &outline, const QList<DocumentObject *> &objects) = 0;
        virtual void clipToTopShape() = 0;
        virtual void releaseClip() = 0;
    };

    // What the menu opens over.
    struct Over
    {
        QList<DocumentObject *> selected;
        bool paperwork = false;
        // A crop or camera edit of a sheet viewport runs.
        bool viewportViewEditing = false;
        GeneralSceneDescription *container = nullptr;
        // An object a filter kept from selection that Force Select offers;
        // null for none.
        UniqueId forceSelect = UniqueId::createNull();
    };

    // The menu's entries, made now; each runs on `host` while `context`
    // lives. A menu without entries offers nothing.
    static std::unique_ptr<QMenu> build(const Over &over, Host &host, QObject *context, QWidget *parent);
};

} // namespace VRO
