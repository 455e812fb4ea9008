#include "exchange/merge/MergeEngine.h"

#include "scene/data/document/Attribute.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"

#include <memory>

namespace VRO {

namespace {

QStringList differingAttributes(const DocumentObject &mine, const DocumentObject &theirs)
{
    QStringList names;
    for (const Attribute *attribute : theirs.attributes()) {
        // When an object was last touched is bookkeeping, not content.
        if (attribute->name() == QLatin1String("ModifiedAt"))
            continue;
        const Attribute *own = mine.attributeByName(attribute->name());
        if (!own || own->toVariant() != attribute->toVariant())
            names << attribute->name();
    }
    return names;
}

// With a document the change is recorded for undo and signalled; a copy
// not yet in a document takes the values raw.
void copyAttributes(DocumentObject &target, const DocumentObject &source, const QStringList &names,
                    Document *document)
{
    for (const QString &name : names) {
        const Attribute *from = source.attributeByName(name);
        Attribute *to = target.attributeByName(name);
        if (!from || !to)
            continue;
        if (document)
            document->recordAttributeSnapshot(to);
        to->fromVariant(from->toVariant());
        if (document)
            document->signalAttributeChanged(to);
    }
}

// Removals are offered but not chosen at first.
MergeChange changeOf(MergeChange::Kind kind, const DocumentObject &object)
{
    MergeChange change;
    change.kind = kind;
    change.id = object.id();
    change.typeName = object.typeName();
    change.label = object.label();
    change.selected = kind != MergeChange::Removed;
    return change;
}

} // namespace

MergeResult MergeEngine::diff(const Document *active, const Document *other)
{
    MergeResult result;
    if (!active || !other)
        return result;
    for (const auto &theirs : other->objects()) {
        const DocumentObject *mine = active->objectById(theirs->id());
        if (!mine) {
            result.changes.append(changeOf(MergeChange::Added, *theirs));
            continue;
        }
        if (mine->typeName() != theirs->typeName())
            continue;
        MergeChange change = changeOf(MergeChange::Modified, *theirs);
        change.attributes = differingAttributes(*mine, *theirs);
        if (!change.attributes.isEmpty())
            result.changes.append(change);
    }
    for (const auto &mine : active->objects()) {
        if (other->objectById(mine->id()))
            continue;
        result.changes.append(changeOf(MergeChange::Removed, *mine));
    }
    return result;
}

int MergeEngine::apply(Document *active, const Document *other, const MergeResult &result)
{
    if (!active || !other)
        return 0;
    int applied = 0;
    QList<DocumentObject *> added;
    active->openTransaction(QStringLiteral("Merge from file"));
    for (const MergeChange &change : result.changes) {
        if (!change.selected)
            continue;
        const DocumentObject *theirs = other->objectById(change.id);
        switch (change.kind) {
        case MergeChange::Added: {
            if (!theirs || active->objectById(change.id))
                break;
            std::unique_ptr<DocumentObject> copy(DocumentObjectFactory::create(theirs->typeName()));
            if (!copy)
                break;
            copy->setId(theirs->id());
            QStringList names;
            for (const Attribute *attribute : theirs->attributes())
                names << attribute->name();
            copyAttributes(*copy, *theirs, names, nullptr);
            added << active->addObject(std::move(copy));
            ++applied;
            break;
        }
        case MergeChange::Modified: {
            DocumentObject *mine = active->objectById(change.id);
            if (!mine || !theirs)
                break;
            copyAttributes(*mine, *theirs, change.attributes, active);
            ++applied;
            break;
        }
        case MergeChange::Removed:
            if (active->objectById(change.id)) {
                active->removeObject(change.id);
                ++applied;
            }
            break;
        }
    }
    // Links between merged objects resolve once all of them are present.
    for (DocumentObject *object : added)
        for (Attribute *attribute : object->attributes())
            if (attribute->isLinkAttribute())
                attribute->resolveLinkPointers(active);
    if (applied > 0)
        active->commitTransaction();
    else
        active->discardTransaction();
    return applied;
}

} // namespace VRO
