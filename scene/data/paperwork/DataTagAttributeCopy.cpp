/*
 * Stores a value in an attribute in a fixed order: snapshot, write, link resolution, change
 * signal; an attribute without a document gets the bare write.
 */
#include "scene/data/paperwork/DataTagAttributeCopy.h"

#include "scene/data/document/Attribute.h"
#include "scene/data/document/Document.h"

namespace VRO {

bool setAttributeRecorded(Attribute *attribute, const QVariant &value)
{
    if (!attribute || attribute->toVariant() == value)
        return false;
    Document *document = attribute->ownerDocument();
    // Taken before fromVariant, or the snapshot would hold the new value.
    if (document)
        document->recordAttributeSnapshot(attribute);
    attribute->fromVariant(value);
    if (document) {
        // Links are resolved before the signal, so listeners find the new target in place.
        if (attribute->isLinkAttribute())
            attribute->resolveLinks(document);
        document->signalAttributeChanged(attribute);
    }
    return true;
}

} // namespace VRO
