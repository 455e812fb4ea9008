#pragma once

#include "scene/data/document/Attribute.h"
#include "scene/data/document/SharedPointLists.h"
#include "scene/data/document/UniqueId.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace VRO {

class AttributeInt : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;

    int value() const { return m_value; }
    void setValue(int value);

private:
    int m_value = 0;
};

class AttributeFloat : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;

    double value() const { return m_value; }
    void setValue(double value);

private:
    double m_value = 0.0;
};

class AttributeBool : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;

    bool value() const { return m_value; }
    void setValue(bool value);

private:
    bool m_value = false;
};

class AttributeString : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;

    const QString &value() const { return m_value; }
    void setValue(const QString &value);

private:
    QString m_value;
};

class AttributeFloatList : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;

    const std::vector<double> &value() const { return m_value; }
    void setValue(const std::vector<double> &value);

private:
    std::vector<double> m_value;
};

class AttributeIntList : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;

    const std::vector<int> &value() const { return m_value; }
    void setValue(const std::vector<int> &value);

private:
    std::vector<int> m_value;
};

class AttributeStringList : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;

    const std::vector<QString> &value() const { return m_value; }
    void setValue(const std::vector<QString> &value);

private:
    std::vector<QString> m_value;
};

class AttributeVector : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;

    const glm::dvec3 &value() const { return m_value; }
    void setValue(const glm::dvec3 &value);

private:
    glm::dvec3 m_value{0.0, 0.0, 0.0};
};

class AttributeVectorList : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;

    // Held once for every list of the same points (shared_points).
    const std::vector<glm::dvec3> &value() const { return shared_points::of(m_value); }
    // The held list itself (null for no points), for what is kept per list.
    const shared_points::List &shared() const { return m_value; }
    void setValue(const std::vector<glm::dvec3> &value);

private:
    shared_points::List m_value;
};

// A position and a rotation; a new one sits at the origin, unrotated.
class AttributePlacement : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    QString typeName() const override;
    Attribute *clone() const override;

    const glm::dvec3 &position() const { return m_position; }
    const glm::dquat &rotation() const { return m_rotation; }
    glm::dmat4 toMatrix() const;
    void setPosition(const glm::dvec3 &position);
    void setRotation(const glm::dquat &rotation);
    void setPlacement(const glm::dvec3 &position, const glm::dquat &rotation);

private:
    glm::dvec3 m_position{0.0, 0.0, 0.0};
    glm::dquat m_rotation{1.0, 0.0, 0.0, 0.0};
};

// One linked object: its id (the value) and, once resolved, a pointer to it.
class AttributeLink : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;
    void resolveLinks(Document *document) override;
    void resolveLinkPointers(Document *document) override;
    void registerLinkDependencies(Document *document) override;
    void registerLinkDependenciesOf(Document *document, const UniqueId &owner) override;
    void appendLinkTargets(std::vector<UniqueId> &targets) const override;
    bool isLinkAttribute() const override { return true; }

    DocumentObject *linkedObject() const { return m_object; }
    const UniqueId &linkedId() const { return m_id; }
    void setLink(DocumentObject *object);
    void clearLink();
    // Drops the resolved pointer and keeps the id; no record, no signal.
    void unresolve() { m_object = nullptr; }

private:
    DocumentObject *m_object = nullptr;
    UniqueId m_id = UniqueId::createNull();
};

// An ordered list of linked objects (duplicates allowed) with a membership
// count per id so that contains() is a hash look-up.
class AttributeLinkList : public Attribute
{
public:
    QVariant toVariant() const override;
    void fromVariant(const QVariant &value) override;
    bool readCbor(QCborStreamReader &reader) override;
    QString typeName() const override;
    Attribute *clone() const override;
    void resolveLinks(Document *document) override;
    void resolveLinkPointers(Document *document) override;
    void registerLinkDependencies(Document *document) override;
    void registerLinkDependenciesOf(Document *document, const UniqueId &owner) override;
    void appendLinkTargets(std::vector<UniqueId> &targets) const override;
    bool isLinkAttribute() const override { return true; }

    const std::vector<DocumentObject *> &linkedObjects() const { return m_objects; }
    std::vector<UniqueId> linkedIds() const { return m_ids; }
    const std::vector<UniqueId> &ids() const { return m_ids; }
    bool contains(const UniqueId &id) const;
    int size() const { return int(m_ids.size()); }

    void addLink(DocumentObject *object);
    // addLink for each in turn as one change: one record, one signal, the
    // graph's edges added in one pass. Null entries are skipped.
    void addLinks(std::span<DocumentObject *const> objects);
    void removeLink(DocumentObject *object);
    void removeLinkWithoutNotify(DocumentObject *object);
    void clearLinks();
    // Removes every entry resolved to `object` as one recorded change; the
    // number removed.
    int removeAllLinksTo(DocumentObject *object);
    // Nulls every resolved pointer to `object`, ids kept; no record, no signal.
    void unresolve(const DocumentObject *object);

private:
    // Short lists (a group's few parts) are scanned; past this length the
    // list keeps a count per id, which for every short list of a rig would
    // cost a table and a node per entry.
    static constexpr size_t kCountedFrom = 16;
    void countIn(const UniqueId &id);
    void countOut(const UniqueId &id);
    void recount();

    std::vector<UniqueId> m_ids;
    std::vector<DocumentObject *> m_objects;
    std::unique_ptr<std::unordered_map<UniqueId, int>> m_counts;
};

} // namespace VRO
