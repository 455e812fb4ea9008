#include "ops/DeletionOps.h"

#include "ops/OperationTransaction.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/organisation/Connection.h"

#include <QSet>

#include <algorithm>

namespace VRO::Ops {

namespace {

// Iterative depth-first pre-order, so a deep (or cyclic, from a bad file)
// group tree cannot overflow the stack.
void collect(DocumentObject *object, QList<UniqueId> &list, QSet<UniqueId> &taken)
{
    std::vector<DocumentObject *> pending{object};
    while (!pending.empty()) {
        DocumentObject *current = pending.back();
        pending.pop_back();
        if (!current || taken.contains(current->id()))
            continue;
        taken.insert(current->id());
        list.append(current->id());
        if (const auto *group = qobject_cast<const SceneGroup *>(current)) {
            const auto &members = group->childrenLink().linkedObjects();
            for (auto it = members.crbegin(); it != members.crend(); ++it)
                pending.push_back(*it);
        }
    }
}

// The set, with the connections the expansion pulled in after `*found`.
QList<UniqueId> expand(Document *document, const QList<UniqueId> &ids, qsizetype *found)
{
    QList<UniqueId> list;
    *found = 0;
    if (!document)
        return list;
    QSet<UniqueId> taken;
    for (const UniqueId &id : ids) {
        if (DocumentObject *object = document->objectById(id))
            collect(object, list, taken);
    }
    *found = list.size();
    for (qsizetype i = 0; i < *found; ++i) {
        for (const UniqueId &dependent : document->dependencyGraph().dependents(list.at(i))) {
            if (taken.contains(dependent))
                continue;
            if (qobject_cast<Connection *>(document->objectById(dependent))) {
                taken.insert(dependent);
                list.append(dependent);
            }
        }
    }
    return list;
}

} // namespace

QList<UniqueId> expandDeletion(Document *document, const QList<UniqueId> &ids)
{
    qsizetype found = 0;
    return expand(document, ids, &found);
}

int deleteObjects(Document *document, const QList<UniqueId> &ids)
{
    qsizetype found = 0;
    QList<UniqueId> expanded = expand(document, ids, &found);
    if (expanded.isEmpty())
        return 0;
    // The pulled-in connections leave first: their ends then have no referrer
    // left whose links must be cleared and recorded, and undo brings each
    // connection back whole from its own saved state.
    std::rotate(expanded.begin(), expanded.begin() + found, expanded.end());
    OperationTransaction transaction(document, QStringLiteral("Delete Objects"));
    document->removeObjects(expanded);
    return int(expanded.size());
}

} // namespace VRO::Ops
