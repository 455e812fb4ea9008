#pragma once

#include <QList>
#include <QString>

namespace VRO {

class Asset;
class Document;

// The nine ready-made tag styles (channel, unit number, DMX address, colour,
// gobo, purpose, hoist id, capacity, trim). Stateless.
class DataTagStarter
{
public:
    // The document's starter styles in table order, building those whose
    // name no tag style has, at document level; joins the caller's
    // transaction when one is open. Empty for null.
    static QList<Asset *> build(Document *document);
    static QList<QString> styleNames();
};

} // namespace VRO
