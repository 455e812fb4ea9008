#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <cstdint>
#include <vector>

QT_BEGIN_NAMESPACE
class QCborStreamReader;
QT_END_NAMESPACE

namespace VRO {

class AttributeContainer;
class Document;
class DocumentObject;
class UniqueId;

// One named, typed value of a document object. Values change only through the
// kinds' setters, which compare first and then let the owning document record
// and signal the change; fromVariant is the raw path that does neither.
class Attribute
{
public:
    Attribute() = default;
    Attribute(const Attribute &) = delete;
    Attribute &operator=(const Attribute &) = delete;
    virtual ~Attribute();

    virtual QVariant toVariant() const = 0;
    virtual void fromVariant(const QVariant &value) = 0;
    virtual QString typeName() const = 0;
    // A new heap copy of the value only: no name, no container, time 0.
    virtual Attribute *clone() const = 0;
    virtual void resolveLinks(Document *document);
    virtual void resolveLinkPointers(Document *document);
    virtual void registerLinkDependencies(Document *document);
    // Takes the stored CBOR item under `reader` as fromVariant() takes that
    // item decoded (readCborVariant), and moves past it. False on damage or
    // on a form this kind leaves to the caller's general reading; the value
    // and the reader are then unspecified.
    virtual bool readCbor(QCborStreamReader &reader);
    // As registerLinkDependencies, for a caller that knows the owner's id:
    // finding the owner from the container is a cross cast per link.
    virtual void registerLinkDependenciesOf(Document *document, const UniqueId &owner);
    // The ids registerLinkDependenciesOf would add edges to, in its order;
    // reads only this attribute, so it may run off the document's thread.
    virtual void appendLinkTargets(std::vector<UniqueId> &targets) const;
    // True for the kinds that refer to other objects.
    virtual bool isLinkAttribute() const { return false; }

    const QString &name() const
    {
        const quint32 number = m_packed & kNameMask;
        return nameAt(number != kFarName ? number : farName());
    }
    // Names are held once for every attribute of that name: a rig's objects
    // have millions of attributes among a few hundred names.
    void setName(const QString &name);
    AttributeContainer *container() const
    {
        const quint32 steps = m_packed >> kNameBits;
        if (steps == 0 || steps == kFarContainer)
            return steps == 0 ? nullptr : farContainer();
        return reinterpret_cast<AttributeContainer *>(reinterpret_cast<std::uintptr_t>(this)
                                                      - std::uintptr_t(steps) * kStep);
    }
    void setContainer(AttributeContainer *container);
    quint32 modifiedTime() const { return m_modifiedTime; }
    void setModifiedTime(quint32 time) { m_modifiedTime = time; }

    // The document object whose container holds this attribute, or null.
    DocumentObject *owningObject() const;
    // The owner document of the container, or null.
    Document *ownerDocument() const;

protected:
    void aboutToSetValue();
    void hasSetValue();

private:
    friend class AttributeNames;
    // Held names by number: blocks made as names come, never moved or freed.
    static constexpr quint32 kNameBlockBits = 10;
    static constexpr quint32 kNameBlocks = 1u << 16;
    static const QString **s_nameBlocks[kNameBlocks];
    static const QString &nameAt(quint32 number)
    {
        return *s_nameBlocks[number >> kNameBlockBits][number & ((1u << kNameBlockBits) - 1)];
    }

    // The name's number and the container's distance share one word: a
    // member lies a short way past its container, so the distance in steps
    // of eight bytes takes the high bits. A number or a distance that does
    // not fit (a run-time schema's attribute, held apart) is kept in a
    // table beside, and the field says so.
    static constexpr int kNameBits = 20;
    static constexpr quint32 kNameMask = (1u << kNameBits) - 1;
    static constexpr quint32 kFarName = kNameMask;
    static constexpr quint32 kFarContainer = (1u << (32 - kNameBits)) - 1;
    static constexpr std::uintptr_t kStep = 8;
    quint32 farName() const;
    AttributeContainer *farContainer() const;

    quint32 m_packed = 0; // name number (0: no name), container distance (0: none)
    quint32 m_modifiedTime = 0;
};

} // namespace VRO
