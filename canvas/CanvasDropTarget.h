#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QPointF>
#include <QString>

class QMimeData;
class QObject;

namespace VRO {

class Document;
class DocumentAssetStore;
class SceneObject;
class SceneObject2D;

// What a drag onto a canvas may carry and what its drop does: a symbol of
// the document (or a stored fixture type or 3D model) placed where it is
// dropped, a library item or title block layout handed on, an image put
// into a shape's fill. The payload comes from whatever was dragged: any of
// it may be missing, malformed or name nothing.
class CanvasDropTarget
{
    Q_DECLARE_TR_FUNCTIONS(CanvasDropTarget)

public:
    // What the target asks of the canvas.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual Document *document() const = 0;
        virtual DocumentAssetStore *assetStore() const = 0;
        virtual bool paperwork() const = 0;
        virtual QPointF toWorld(const QPointF &widgetPos) const = 0;
        virtual SceneObject2D *fillTargetAt(const QPointF &world) = 0;
        // The ghost of a drag at a widget point; an empty id or stream
        // clears it.
        virtual void showSymbolGhost(const QString &symbolId, const QPointF &widgetPos) = 0;
        virtual void showSerializedGhost(const QByteArray &bytes, const QPointF &widgetPos) = 0;
        virtual void clearGhost() = 0;
        virtual void dropFailed(const QString &message) = 0;
        virtual void placeLibraryItem(const QString &sourceId, const QString &itemId, const QPointF &world) = 0;
        virtual void dropTitleBlockLayout(const QString &sourceId, const QString &itemId) = 0;
        // A drop placed `object`.
        virtual void placed(SceneObject *object) = 0;
    };

    // What the event is to do: take the proposed action, refuse, or pass
    // the event on to the widget's own handling.
    enum class Answer { Accept, Ignore, PassOn };

    // A fixture type's placement runs on the next turn, while `context`
    // lives.
    CanvasDropTarget(Host &host, QObject *context) : host(host), context(context) {}

    Answer enter(const QMimeData &data, const QPointF &widgetPos);
    Answer move(const QMimeData &data, const QPointF &widgetPos);
    void leave();
    Answer drop(const QMimeData &data, const QPointF &widgetPos);

    // The source and item ids of a library payload: "source\nitem", with a
    // non-empty source; false for anything else.
    static bool splitLibraryPayload(const QString &payload, QString *source, QString *item);

private:
    // Shows the ghost of a symbol or library item; false for any other
    // payload.
    bool showGhost(const QMimeData &data, const QPointF &widgetPos, const Document *document);
    Answer dropSymbol(const QString &id, const QPointF &world);

    Host &host;
    QObject *context;
};

} // namespace VRO
