#pragma once

#include "scene/data/document/UniqueId.h"

#include <QPointF>

namespace VRO {

class Document;
class Viewport;

// The Repair Attachment gesture: a data tag or a dimension end whose
// attachment broke is armed, and a press on a sheet viewport attaches it
// to the smallest object the viewport showed under the press.
class AttachmentRepair
{
public:
    // Which attachment of the armed object: its tag's, or a dimension end's.
    enum Kind : int { Tag = 0, FirstEnd = 1, SecondEnd = 2 };

    void arm(const UniqueId &object, int kind);
    void disarm();
    bool armed() const { return !armedObject.isNull(); }
    UniqueId armedId() const { return armedObject; }
    int kind() const { return armedKind; }

    // Attaches the armed object through `viewport` at the sheet point
    // `paper`, in one step, and disarms. False, still armed, when the
    // viewport's index is not ready or shows no object there.
    bool repairAt(Document *document, Viewport *viewport, const QPointF &paper);

private:
    UniqueId armedObject = UniqueId::createNull();
    int armedKind = Tag;
};

} // namespace VRO
