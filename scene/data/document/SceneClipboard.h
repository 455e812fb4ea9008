#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>

namespace VRO {

class Document;
class DocumentObject;
class SceneObject;

// Copies scene objects to the system clipboard as JSON and pastes them into a
// document as fresh copies. Stateless: the clipboard holds everything.
class SceneClipboard
{
public:
    enum PastePlacement { Offset = 0, InPlace = 1, AtPoint = 2 };

    static QString mimeType();
    static double pasteOffsetSu();
    static bool hasObjects();

    // Entries that are not scene objects are passed over; a list without any
    // leaves the clipboard as it was.
    static void copy(const QList<DocumentObject *> &objects);
    // The object's node without source ids; empty for null.
    static QJsonObject serializeNode(const SceneObject *object);
    // One undo step "Paste"; returns the top-level copies. The flag, when
    // given, is false only when the objects were copied from this document.
    static QList<DocumentObject *> paste(Document *document, PastePlacement placement = Offset,
                                         QPointF point = QPointF(), bool *fromOtherDocument = nullptr);

    // Copies made in the caller's transaction, without offsets or rig relinking.
    static QList<DocumentObject *> reconstructInto(Document *document, const QList<DocumentObject *> &objects);
    static QList<DocumentObject *> reconstructFromJson(Document *document, const QString &json);
};

} // namespace VRO
