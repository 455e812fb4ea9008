/*
 * Holds two process-wide preview stores, one for align and distribute targets and one for
 * duplicate array ghosts. set() compares the new data with the stored data and emits changed()
 * only on a difference, so repeated calls during a drag cause no needless redraw.
 */
#include "scene/data/document/Document.h"
#include "tools/AlignDistributePreview.h"
#include "tools/DuplicateArrayPreview.h"

namespace VRO {

namespace {

bool sameTargets(const QHash<UniqueId, glm::dvec3> &stored, const QHash<UniqueId, glm::dvec3> &next)
{
    // Hashes sharing the same data are equal, which spares the walk over the entries.
    if (stored.isSharedWith(next))
        return true;
    if (stored.size() != next.size())
        return false;
    // With equal sizes, finding every new key in the stored hash proves that both hold the same
    // keys.
    for (auto it = next.cbegin(); it != next.cend(); ++it) {
        const auto found = stored.constFind(it.key());
        if (found == stored.cend() || found->x != it->x || found->y != it->y || found->z != it->z)
            return false;
    }
    return true;
}

bool sameGhosts(const QList<DuplicateArrayPreview::Ghost> &a, const QList<DuplicateArrayPreview::Ghost> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Adding 1.0 is needed because qFuzzyCompare() does not work when one value is zero, a
        // common elevation delta.
        if (a[i].sourceId != b[i].sourceId || a[i].transform != b[i].transform
            || !qFuzzyCompare(1.0 + a[i].elevationDelta, 1.0 + b[i].elevationDelta))
            return false;
    }
    return true;
}

} // namespace

AlignDistributePreview &AlignDistributePreview::instance()
{
    static AlignDistributePreview store;
    return store;
}

void AlignDistributePreview::set(Document *doc, const QHash<UniqueId, glm::dvec3> &next)
{
    if (document.data() == doc && sameTargets(targets, next))
        return;
    document = doc;
    targets = next;
    // Emitted last, so listeners read the new state.
    emit changed();
}

void AlignDistributePreview::clear()
{
    set(nullptr, {});
}

DuplicateArrayPreview &DuplicateArrayPreview::instance()
{
    static DuplicateArrayPreview store;
    return store;
}

void DuplicateArrayPreview::set(Document *doc, const QList<Ghost> &next)
{
    if (document.data() == doc && sameGhosts(ghosts, next))
        return;
    document = doc;
    ghosts = next;
    emit changed();
}

void DuplicateArrayPreview::clear()
{
    // Clearing an empty store stays silent.
    if (!document && ghosts.isEmpty())
        return;
    document = nullptr;
    ghosts.clear();
    emit changed();
}

} // namespace VRO
