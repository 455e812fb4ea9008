#pragma once

#include <QList>

#include <glm/vec3.hpp>

#include <optional>

namespace VRO {

class Asset;
class DataTagInstance;
class Document;
class DocumentObject;
class SceneObject;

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
    // The tags built from the style, in the dependency graph's order.
    static QList<DataTagInstance *> tagsUsing(Document *document, const Asset *style);
    // Moves the style's revision on and brings each of its tags up to date
    // inside the caller's transaction; how many changed. 0, changing
    // nothing, without a document, style or open transaction.
    static int syncTags(Document *document, Asset *style);
    // The tags on `object`, found through the dependency graph: of `style`
    // only, or of every style when it is null.
    static QList<DataTagInstance *> tagsOn(Document *document, const DocumentObject *object,
                                           const Asset *style = nullptr);
    // Turns a text-format style into the graphic format inside the open
    // transaction: its first single-field tag child becomes a text whose
    // token names the field, and lends the style its leader settings. False,
    // changing nothing, outside a transaction or for any other asset.
    static bool upgradeLegacy(Document *document, Asset *style);
    // A graphic style "Data Tag Style" whose children are the objects
    // themselves, relative to `anchor` (by default the centre of their
    // united world bounds), out of their groups and layers. Joins the
    // caller's transaction; null for a null document or an empty list.
    static Asset *buildFromObjects(Document *document, const QList<SceneObject *> &objects,
                                   const std::optional<glm::dvec3> &anchor = std::nullopt);
    // The same as one undo step "Create Data Tag Style"; null, with no
    // step, for a null document or an empty list.
    static Asset *createFromSelection(Document *document, const QList<SceneObject *> &objects);
    // An empty graphic style (an empty name gives "Data Tag Style"), one undo
    // step "New Data Tag Style"; null for a null document.
    static Asset *createEmpty(Document *document, const QString &name);
    // "<name> copy" with the source's settings, revision 0 and copies of its
    // graphic, one undo step "Duplicate Data Tag Style"; null for a null
    // document or source.
    static Asset *duplicate(Document *document, const Asset *source);
};

} // namespace VRO
