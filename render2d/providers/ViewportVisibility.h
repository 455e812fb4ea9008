#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace VRO {

class AttributeLink;
class DocumentObject;
class SceneObject;

// A sheet viewport's layer, type or department visibility text: identifier
// text to factor. Anything but a JSON object is an empty map; a value that is
// not a number counts as 1.0.
QHash<QString, double> parseViewportVisibilityMap(const QString &text);

// The factor a map gives the target of `link`; 1.0 without a target or an
// entry. `found` is set when an entry applied.
double viewportAxisFactor(const AttributeLink &link, const QHash<QString, double> &map, bool *found = nullptr);

// A sheet viewport's attribute by name; invalid without the object or the
// attribute.
QVariant viewportAttribute(const DocumentObject *viewport, const char *name);

// Neither a group member nor a part of an asset.
bool isViewportTopLevel(const SceneObject *object);

} // namespace VRO
