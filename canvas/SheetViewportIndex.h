#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>

namespace VRO {

class Document;

// The sheet viewports of the shown document, in document order: listed on
// first use and again only after a viewport came or went, so a pick on
// paper does not walk every object of a large drawing.
class SheetViewportIndex
{
public:
    const QList<UniqueId> &ids(const Document &document);
    // A viewport came or another document shows: list again.
    void markStale() { stale = true; }
    // An object went: list again when it was a listed viewport.
    void forget(const UniqueId &id);

private:
    QList<UniqueId> listed;
    bool stale = true;
};

} // namespace VRO
