// Organisation operations of the document: creating, finding, renaming and
// removing design layers, object types and departments, and filing objects
// into the active ones.
#include "scene/data/document/Document.h"

#include "scene/data/document/ActiveLayerFallback.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/DocumentObjectFactory.h"

#include <QtGlobal>

#include <memory>

namespace VRO {

namespace {

// One shared string, built on the first call, serves both the writing and the searching of names,
// so the two cannot drift apart.
const QString &nameKey()
{
    static const QString key = QStringLiteral("Name");
    return key;
}

// The object must not be null. A missing attribute and one that is not a link both give null, so
// callers test the result before setting a link.
AttributeLink *linkAttribute(DocumentObject *object, const QString &name)
{
    return dynamic_cast<AttributeLink *>(object->attributeByName(name));
}

// Raw write: no undo record, no change signal, modified flag untouched.
void writeNameRaw(DocumentObject *object, const QString &name)
{
    // An object without a name attribute is silently left as it is.
    if (Attribute *attribute = object->attributeByName(nameKey()))
        attribute->fromVariant(name);
}

// A new organisation object of the type, carrying the name; null if the type
// is not registered.
std::unique_ptr<DocumentObject> createNamed(const QString &typeName, const QString &name)
{
    std::unique_ptr<DocumentObject> object(DocumentObjectFactory::create(typeName));
    if (object)
        writeNameRaw(object.get(), name);
    return object;
}

// Copies through a QVariant, so the two attributes need not be handled by type; if either side
// lacks the attribute, the target keeps its value.
void copyValueRaw(const DocumentObject *from, DocumentObject *to, const QString &name)
{
    const Attribute *source = from->attributeByName(name);
    Attribute *target = to->attributeByName(name);
    if (source && target)
        target->fromVariant(source->toVariant());
}

} // namespace

// An explicit layer or type wins over the active one, each chosen on its own. If neither exists,
// that link is left untouched.
void Document::applyDesignLayerAndObjectType(DocumentObject *object, DocumentObject *designLayer,
                                             DocumentObject *objectType)
{
    if (!object)
        return;
    DocumentObject *layer = designLayer ? designLayer : m_activeDesignLayer;
    DocumentObject *type = objectType ? objectType : m_activeObjectType;
    if (layer) {
        if (AttributeLink *link = linkAttribute(object, QStringLiteral("DesignLayer")))
            link->setLink(layer);
    }
    if (type) {
        if (AttributeLink *link = linkAttribute(object, QStringLiteral("ObjectType")))
            link->setLink(type);
    }
    // Runs after both links are set, so the hook sees the final layer and type. It is called
    // whenever a layer was chosen, even if the object has no link attribute to hold it.
    if (layer)
        object->onAssignedToContainer();
}

void Document::applyActiveDepartment(DocumentObject *object)
{
    if (!object || !m_activeDepartment)
        return;
    if (AttributeLink *link = linkAttribute(object, QStringLiteral("Department")))
        link->setLink(m_activeDepartment);
}

// Blank names are refused before anything is created. The document takes ownership of the new
// layer, and the returned pointer is only a view of it.
DocumentObject *Document::addDesignLayer(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        qWarning("Document::addDesignLayer: refusing to create a design layer with an empty name");
        return nullptr;
    }
    std::unique_ptr<DocumentObject> layer = createNamed(QStringLiteral("DesignLayer"), trimmed);
    if (!layer)
        return nullptr;
    DocumentObject *added = addObject(std::move(layer));
    // Undoing the step that made this layer hands the drawing back to the
    // layer it replaced as the active one.
    if (added && m_activeDesignLayer)
        added->setProperty(kLayerActiveBefore, m_activeDesignLayer->id().toString());
    // Activation comes last because the step above still needs m_activeDesignLayer to be the
    // previous layer.
    setActiveDesignLayer(added);
    return added;
}

DocumentObject *Document::addDepartment(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        qWarning("Document::addDepartment: refusing to create a department with an empty name");
        return nullptr;
    }
    std::unique_ptr<DocumentObject> department = createNamed(QStringLiteral("Department"), trimmed);
    if (!department)
        return nullptr;
    DocumentObject *added = addObject(std::move(department));
    setActiveDepartment(added);
    return added;
}

// Takes the name exactly as given, without the trimming that addDesignLayer and addDepartment do.
DocumentObject *Document::addObjectType(const QString &name)
{
    std::unique_ptr<DocumentObject> type = createNamed(QStringLiteral("ObjectType"), name);
    if (!type)
        return nullptr;
    DocumentObject *added = addObject(std::move(type));
    setActiveObjectType(added);
    return added;
}

// Walks a path such as "Lighting - Wash - LED" level by level, reusing types that exist and
// creating those that do not, each below the one before. A null parent starts at the top level.
DocumentObject *Document::addObjectTypePath(const QString &path, DocumentObject *parent)
{
    QStringList levels;
    const QStringList pieces = path.split(QLatin1Char('-'));
    for (const QString &piece : pieces) {
        // Empty pieces vanish, so "A - - B" gives the levels A and B.
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            levels.append(trimmed);
    }
    // A path made of separators alone, such as " - ", leaves no level; its trimmed text "-" then
    // serves as a single name.
    if (levels.isEmpty()) {
        const QString whole = path.trimmed();
        if (whole.isEmpty()) {
            qWarning("Document::addObjectTypePath: refusing to create an object type with an empty name");
            return nullptr;
        }
        levels.append(whole);
    }

    DocumentObject *current = parent;
    for (const QString &level : std::as_const(levels)) {
        if (DocumentObject *existing = findObjectTypeChild(current, level)) {
            current = existing;
            continue;
        }
        std::unique_ptr<DocumentObject> type = createNamed(QStringLiteral("ObjectType"), level);
        if (!type)
            return nullptr;
        // A new level starts with its parent's colours, copied while the object is still outside
        // the document. Top-level types keep their own defaults.
        if (current) {
            copyValueRaw(current, type.get(), QStringLiteral("StrokeColour"));
            copyValueRaw(current, type.get(), QStringLiteral("FillColour"));
        }
        DocumentObject *added = addObject(std::move(type));
        if (current) {
            if (AttributeLink *link = linkAttribute(added, QStringLiteral("Parent")))
                link->setLink(current);
        }
        current = added;
    }
    // The deepest level becomes active whether it was found or created.
    setActiveObjectType(current);
    return current;
}

// Scans the objects in stored order and returns the first match; the name comparison is
// case-sensitive. A type without a parent link counts as top level, so a null parent finds it.
DocumentObject *Document::findObjectTypeChild(DocumentObject *parent, const QString &name) const
{
    const UniqueId parentId = parent ? parent->id() : UniqueId::createNull();
    const QString objectTypeName = QStringLiteral("ObjectType");
    const QString parentKey = QStringLiteral("Parent");
    for (const std::unique_ptr<DocumentObject> &object : m_objects) {
        if (object->typeName() != objectTypeName)
            continue;
        const Attribute *nameAttribute = object->attributeByName(nameKey());
        if (!nameAttribute || nameAttribute->toVariant().toString() != name)
            continue;
        const auto *link = dynamic_cast<const AttributeLink *>(object->attributeByName(parentKey));
        const UniqueId linked = link ? link->linkedId() : UniqueId::createNull();
        if (linked == parentId)
            return object.get();
    }
    return nullptr;
}

// Uses the raw write, so a caller that wants undo or a refresh has to arrange it. The same holds
// for the two renames below.
void Document::renameDesignLayer(DocumentObject *object, const QString &name)
{
    if (object)
        writeNameRaw(object, name);
}

void Document::renameObjectType(DocumentObject *object, const QString &name)
{
    if (object)
        writeNameRaw(object, name);
}

void Document::renameDepartment(DocumentObject *object, const QString &name)
{
    if (object)
        writeNameRaw(object, name);
}

// Removal goes by id through removeObject, as for types and departments; a null object is ignored.
void Document::removeDesignLayer(DocumentObject *object)
{
    if (object)
        removeObject(object->id());
}

void Document::removeObjectType(DocumentObject *object)
{
    if (object)
        removeObject(object->id());
}

void Document::removeDepartment(DocumentObject *object)
{
    if (object)
        removeObject(object->id());
}

} // namespace VRO
