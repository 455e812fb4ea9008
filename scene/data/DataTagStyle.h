#pragma once

#include <QList>

namespace VRO {

class Asset;
class DataTagInstance;
class Document;
class DocumentObject;

// What makes an asset a data tag style, and the tags built from one.
class DataTagStyle
{
public:
    static bool isStyle(const Asset *asset);
    static bool isGraphic(const Asset *asset);
    static bool isLegacy(const Asset *asset);
    static void markGraphic(Asset *asset);
    static int revision(const Asset *asset);
    // An empty filter applies to everything; otherwise the object's type
    // path must contain it or its type's name equal it, case ignored.
    static bool appliesTo(const Asset *style, const DocumentObject *object);
    // The style's tags on `object`, found through the dependency graph.
    static QList<DataTagInstance *> tagsOn(Document *document, const Asset *style, const DocumentObject *object);
    // Turns a text-format style into the graphic format inside the open
    // transaction: each single-field tag child becomes a text whose tokens
    // name the field.
    static void upgradeLegacy(Document *document, Asset *style);
};

} // namespace VRO
