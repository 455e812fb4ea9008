#pragma once

#include "scene/data/document/AttributeContainer.h"
#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <memory>
#include <vector>

namespace VRO {

class Document;

// Abstract base of everything a document stores: an identified QObject whose
// state lives in named attributes ("Label", "SortKey", "ModifiedAt", those of
// the subclass, and dynamic ones from a schema).
class DocumentObject : public QObject, public VRO::AttributeContainer
{
    Q_OBJECT

public:
    explicit DocumentObject(QObject *parent = nullptr);
    ~DocumentObject() override;

    virtual QString typeName() const = 0;
    virtual void recompute();
    virtual QMap<QString, QVariant> attributesToPersistentMap() const;
    virtual QList<EditableAttribute> editableAttributes() const;
    virtual std::vector<AttributeDefinition> attributeDescriptions() const;
    virtual void materializeDynamicAttributes(const QMap<QString, QVariant> &map);
    virtual void onReferencedObjectRemoved(DocumentObject *removed);
    virtual bool acceptsMember(DocumentObject *object) const;
    virtual bool containsMember(DocumentObject *object) const;
    virtual void addMember(DocumentObject *object);
    virtual void removeMember(DocumentObject *object);
    virtual bool usesDesignOrganization() const;
    virtual void onAssignedToContainer();
    // Undo or redo brought the object back, or an object it links to: what
    // it derives from its links but does not store (subscriptions to other
    // objects) is set up again here. Writes nothing.
    virtual void onLinksRestored();

    const UniqueId &id() const { return m_id; }
    void setId(const UniqueId &id) { m_id = id; }
    Document *document() const { return ownerDocument(); }

    // Announces a change: the object's own follow-up first, then
    // objectChanged, then its document's objectChangeAnnounced. (A
    // connection per object to do the same would cost an allocation for
    // every object a file holds.)
    void notifyChanged()
    {
        onChanged();
        emit objectChanged();
        if (ownerDocument())
            announceToDocument();
    }

    // ModifiedAt = now, in ms since the epoch; no record, no signal.
    void stampModified();

    bool isTouched() const { return m_touched; }
    void touch() { m_touched = true; }
    void purgeTouched() { m_touched = false; }

    Attribute *addDynamicAttribute(const AttributeDefinition &definition);
    void applySchema(const std::vector<AttributeDefinition> &definitions);
    // The same with definitions others may hold too (a type's); they are
    // never changed, so objects of one type share them.
    void applySharedSchema(std::shared_ptr<const std::vector<AttributeDefinition>> definitions);
    // The run-time attributes `source` has, without their values: what
    // materializeDynamicAttributes() makes of its stored schema.
    void copyDynamicAttributesFrom(const DocumentObject &source);
    const std::vector<Attribute *> &dynamicAttributes() const;
    const std::vector<AttributeDefinition> &schema() const;

    QList<EditableAttribute> dynamicEditableAttributes() const;
    QList<EditableAttribute> panelAttributes() const;

    const QString &label() const { return m_label.value(); }
    void setLabel(const QString &label) { m_label.setValue(label); }
    const QString &sortKey() const { return m_sortKey.value(); }
    void setSortKey(const QString &key) { m_sortKey.setValue(key); }
    double modifiedAt() const { return m_modifiedAt.value(); }

signals:
    void objectChanged();

protected:
    virtual void onChanged() {}

    AttributeString m_label;
    AttributeString m_sortKey;
    AttributeFloat m_modifiedAt;

private:
    void registerInstanceSchema();
    void announceToDocument();

    // The attributes and definitions of a run-time schema, made with the
    // first of them: most objects of a drawing have none.
    struct RunTimeSchema;
    RunTimeSchema &runTimeSchema();

    static const std::vector<AttributeDefinition> kNoSchema;
    std::unique_ptr<RunTimeSchema> m_runTime;
    UniqueId m_id;
    bool m_touched = false;
};

} // namespace VRO
