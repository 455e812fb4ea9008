#include "scene/data/document/Attribute.h"

#include "scene/data/document/AttributeCbor.h"
#include "scene/data/document/AttributeContainer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"

namespace VRO {

Attribute::~Attribute() = default;

bool Attribute::readCbor(QCborStreamReader &reader)
{
    bool ok = true;
    const QVariant value = readCborVariant(reader, ok);
    if (ok)
        fromVariant(value);
    return ok;
}

void Attribute::resolveLinks(Document *) {}
void Attribute::resolveLinkPointers(Document *) {}
void Attribute::registerLinkDependencies(Document *) {}
void Attribute::registerLinkDependenciesOf(Document *, const UniqueId &) {}
void Attribute::appendLinkTargets(std::vector<UniqueId> &) const {}

DocumentObject *Attribute::owningObject() const
{
    return dynamic_cast<DocumentObject *>(m_container);
}

Document *Attribute::ownerDocument() const
{
    return m_container ? m_container->ownerDocument() : nullptr;
}

void Attribute::aboutToSetValue()
{
    if (Document *document = ownerDocument())
        document->recordAttributeSnapshot(this);
}

void Attribute::hasSetValue()
{
    if (Document *document = ownerDocument())
        document->signalAttributeChanged(this);
}

} // namespace VRO
