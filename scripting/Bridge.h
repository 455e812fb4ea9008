#pragma once

// What every object binding shares: the wrapper records, the edit checks, the
// unit table and the argument readers. Public units are mm with plan Y up and
// degrees counter-clockwise; the document stores 0.1 mm, Y down and radians
// turning the other way. Converting happens here and nowhere else.
#include "scripting/Python.h"

#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <glm/vec3.hpp>

#include <functional>
#include <optional>

#include <stdexcept>
#include <vector>

namespace VRO {
class Attribute;
struct AttributeDefinition;
class Document;
class DocumentObject;
class PaperProperties;
class SceneObject;
class TextObject;
} // namespace VRO

namespace VRO::Scripting {

// Raised as vro.ObjectGone (a LookupError): deleted object, closed document.
struct ObjectGoneError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
// Raised as vro.ReadOnlyError (an AttributeError).
struct ReadOnlyError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A wrapper holds its document weakly and the id; it looks the object up on
// every use, so it never dangles.
struct ObjRef
{
    QPointer<Document> document;
    UniqueId id;
};
struct LineRef : ObjRef {};
struct CircleRef : ObjRef {};
struct TextRef : ObjRef {};
struct LayerRef : ObjRef {};
struct ClassRef : ObjRef {};
struct SheetRef : ObjRef {};
struct ViewportRef : ObjRef {};
struct GroupRef : ObjRef {};
struct PartRef : ObjRef {};
struct LayoutRef : ObjRef {};
struct TitleBlockRef : GroupRef {};

struct ObjSet
{
    QPointer<Document> document;
    std::vector<UniqueId> ids;
};

struct DocRef
{
    QPointer<Document> document;
};

// The unit kind of a value at the scripting surface.
enum class Unit {
    None = 0,
    Length = 1,
    Point = 2,
    Direction = 3,
    Rotation = 4,
    PlanAngle = 5,
    Angle = 6,
    Degrees = 7,
    Colour = 8,
    Bulge = 9,
    Mass = 10,
};

extern const char *const kEditsNeedRun;

Document *requireDoc(const QPointer<Document> &document);
void requireEditable(Document *document);
bool isGenerated(const DocumentObject *object);
void requireWritable(DocumentObject *object);
DocumentObject *resolve(const ObjRef &ref);
SceneObject *sceneObject(const ObjRef &ref);
template <typename T>
T *resolveAs(const ObjRef &ref)
{
    T *object = qobject_cast<T *>(resolve(ref));
    if (!object)
        throw pybind11::type_error("object is not of the expected type");
    return object;
}

bool isHidden(const QString &name);
Attribute *findAttribute(DocumentObject *object, const QString &name);
// The object's attribute definitions by name, built afresh per call.
QHash<QString, AttributeDefinition> descriptions(DocumentObject *object);
// The kind the fixed table of attribute names gives (exact names), else none.
Unit unitFromTable(const QString &name);
Unit unitOf(DocumentObject *object, const Attribute *attribute);
// The kind that the name table or the object's own instance schema gives;
// none when only the rows of its kind could say (those hold for every object
// of the kind, the schema only for this one).
std::optional<Unit> ownUnitOf(const DocumentObject *object, const Attribute *attribute);
QString pyTypeName(const QString &stored);
bool typeMatches(const DocumentObject *object, const QString &name);
QString colourToString(quint32 argb);
// Raises ValueError "value must be finite" for NaN and both infinities.
double finite(double value);
// `value` as a sequence of exactly `count` items; nothing for text, for a
// value that is no sequence and for another length, so that the caller can
// raise its own ValueError.
std::optional<pybind11::sequence> sequenceOfLength(pybind11::handle value, size_t count);

pybind11::object attributeToPy(Document *document, const Attribute *attribute, Unit unit);
// The attribute `object` holds, as scripts read it: a field derived on read
// (a rig member's load) comes as derived, else as stored.
pybind11::object objectAttributeToPy(Document *document, DocumentObject *object, const Attribute *attribute);
void attributeFromPy(Document *document, Attribute *attribute, Unit unit, pybind11::handle value);
// One dict per visible attribute: name, unit, storage[, label, description, options].
pybind11::list describeObject(DocumentObject *object);
pybind11::object getAttr(const ObjRef &ref, const QString &name);
void setAttr(const ObjRef &ref, const QString &name, pybind11::handle value);

glm::dvec3 vecFromPy(pybind11::handle value, Unit unit, const glm::dvec3 &fallback);
pybind11::tuple vecToPy(const glm::dvec3 &value, Unit unit);
QPointF pointFromPy(pybind11::handle value);
quint32 colourFromPy(pybind11::handle value);

DocumentObject *objectFrom(Document *document, pybind11::handle value);
std::vector<UniqueId> idsFrom(Document *document, pybind11::handle value);
pybind11::iterator iterableOf(pybind11::handle value);
DocumentObject *canvasFrom(Document *document, pybind11::handle value);
// The first sheet's space whose own label or page setup's label is `name`,
// ignoring case; null when none.
DocumentObject *sheetNamed(Document *document, const QString &name);
// The first object of that stored type whose Name is `name` (trimmed),
// ignoring case; a class also matches by its dashed path, first.
DocumentObject *organizerByName(Document *document, const QString &typeName, const QString &name);
// The page setup of a sheet handle: TypeError for no canvas, ObjectGone when
// the canvas has none.
PaperProperties *sheetPaper(const ObjRef &ref);
// A viewport's visibility overrides {organiser or its name or id: 'visible' |
// 'grey' | 'hidden' | 0..1} as the compact JSON it stores; None is empty.
QString viewportVisJson(Document *document, pybind11::handle visibility, const char *typeName, const char *kind);
// The frame every visibility reader shares: None is empty, anything but a
// dict is refused, fully visible entries are left out. `organiser` gives the
// object a key names, or raises as its caller words it.
QString visibilityMapJson(pybind11::handle visibility, const QString &noun,
                          const std::function<DocumentObject *(pybind11::handle key)> &organiser);
// Each value that is not None, in the order size, orientation, margins, unit;
// a failing one leaves those before it applied.
void applyPageSetup(PaperProperties *paper, pybind11::handle size, pybind11::handle orientation,
                    pybind11::handle margins, pybind11::handle unit);

namespace bridge {

constexpr double suPerMm() { return 10.0; }
Document *readDocument();
Document *opDocument();
pybind11::object wrapObject(Document *document, DocumentObject *object);
// An ObjectSet of `document` holding the ids of the non-null entries, in order.
pybind11::object objectSet(Document *document, const QList<DocumentObject *> &objects);
// The first space without a page setup, in document order; null for none.
DocumentObject *modelSpaceContainer(Document *document);
// A text a script gives as str, bytes or bytearray, the bytes read as UTF-8,
// whole (embedded NULs kept); anything else fails the str conversion.
QString textArg(pybind11::handle value);
// Reads x, y[, z] or one (x, y[, z]) sequence in x, raw; true when a z came.
bool xyzArg(pybind11::handle x, pybind11::handle y, pybind11::handle z, double out[3]);
QPointF scenePoint(pybind11::handle value);
SceneObject *sceneObjectArg(Document *document, pybind11::handle value);
QList<DocumentObject *> objectsArg(Document *document, pybind11::handle value);
DocumentObject *canvasArg(Document *document, pybind11::handle value);
// Plain text as Qt HTML: one paragraph per line. Empty lines carry Qt's own
// empty-paragraph mark, without which its reader drops them and the text no
// longer reads back as it was written.
QString plainTextToHtml(const QString &plain);
// The laid-out box of a text in its local scene units, Y down.
QRectF textLocalBox(const TextObject *text);
// The rich text as the canvas lays it out, in scene units: wrapped at its
// Width when that is set, however tall its Height says the box is.
QSizeF textLaidOutSize(const TextObject *text);

// Makes `canvas` the active container for one binding call.
class CanvasScope
{
public:
    CanvasScope(Document *document, pybind11::handle canvas);
    ~CanvasScope();
    CanvasScope(const CanvasScope &) = delete;
    CanvasScope &operator=(const CanvasScope &) = delete;

private:
    QPointer<Document> m_document;
    QPointer<DocumentObject> m_previous;
    bool m_switched = false;
};

// Undoes the open step completely (changes, creations and deletions alike)
// and repairs links of survivors that still point at removed objects.
void rollbackCreations(Document *document, const QList<UniqueId> &created);

} // namespace bridge

// The parts of bindObjects, one source unit each.
void bindObjectClasses(pybind11::module_ &m);
// Line, Circle, Text, Group, Layer, Class and the paperwork classes, in that
// order, after Object.
void bindTypedClasses(pybind11::module_ &m);
void bindPaperworkClasses(pybind11::module_ &m);
void bindDocumentClasses(pybind11::module_ &m);
void bindDraw(pybind11::module_ &draw);

} // namespace VRO::Scripting
