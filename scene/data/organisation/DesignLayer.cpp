/*
 * Keeps the stacking order of a layer's objects as string sort keys, so that moving an object
 * rewrites only its own key. The Among functions hold the algorithms: each builds a StackingPlan
 * from the scope and the moving objects, then gives new keys to the moved ones alone, in an order
 * that keeps their relative stacking. The member forms call these and then mark the key cache
 * stale for mintSortKey. Objects on the layer are found through their layer link in the document,
 * not through m_children, which only addChild and removeChild change.
 */
#include "scene/data/organisation/DesignLayer.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/SortKey.h"

#include <algorithm>
#include <set>

namespace VRO {

namespace {

struct StackingBelow
{
    bool operator()(const SceneObject *a, const SceneObject *b) const { return DesignLayer::stacksBelow(a, b); }
};

// The scope in stacking order (nulls and repeats dropped) and the objects to
// move as a sorted set of pointers, looked up by identity.
class StackingPlan
{
public:
    StackingPlan(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving)
    {
        m_moving.reserve(moving.size());
        for (const SceneObject *object : moving)
            if (object)
                m_moving.push_back(object);
        std::sort(m_moving.begin(), m_moving.end());
        m_moving.erase(std::unique(m_moving.begin(), m_moving.end()), m_moving.end());
        if (m_moving.empty())
            return;

        m_sorted.reserve(scope.size());
        for (SceneObject *object : scope)
            if (object)
                m_sorted.push_back(object);
        std::sort(m_sorted.begin(), m_sorted.end(), StackingBelow());
        // Repeats of one object sort next to each other.
        m_sorted.erase(std::unique(m_sorted.begin(), m_sorted.end()), m_sorted.end());
    }

    // True even when the moving objects all lie outside the scope; the callers walk sorted()
    // alone, so nothing is rekeyed then.
    bool hasMoves() const { return !m_moving.empty() && !m_sorted.empty(); }
    bool isMoving(const SceneObject *object) const
    {
        return std::binary_search(m_moving.begin(), m_moving.end(), object);
    }
    const std::vector<SceneObject *> &sorted() const { return m_sorted; }

private:
    std::vector<const SceneObject *> m_moving;
    std::vector<SceneObject *> m_sorted;
};

// The scope ordered by the keys as they are now; an object's key may change
// only while it is out of the set.
using LiveOrder = std::set<SceneObject *, StackingBelow>;

// The set finds its entries by sort key, so the object has to leave under its old key and come
// back under the new one; changing the key in place would break the set's ordering.
void rekey(LiveOrder &live, SceneObject *object, const QString &key)
{
    live.erase(object);
    object->setSortKey(key);
    live.insert(object);
}

} // namespace

DesignLayer::DesignLayer()
{
    addAttribute(&m_name, QStringLiteral("Name"));
    addAttribute(&m_description, QStringLiteral("Description"));
    addAttribute(&m_visibility, QStringLiteral("Visibility"));
    addAttribute(&m_locked, QStringLiteral("Locked"));
    addAttribute(&m_stackOrder, QStringLiteral("StackOrder"));
    addAttribute(&m_designLayerScale, QStringLiteral("DesignLayerScale"));
    addAttribute(&m_type, QStringLiteral("Type"));
    m_visibility.setValue(1.0);
    m_locked.setValue(false);
    m_designLayerScale.setValue(1.0);
}

QString DesignLayer::typeName() const
{
    return QStringLiteral("DesignLayer");
}

bool DesignLayer::stacksBelow(const SceneObject *a, const SceneObject *b)
{
    const int byKey = QString::compare(a->sortKey(), b->sortKey(), Qt::CaseSensitive);
    if (byKey != 0)
        return byKey < 0;
    // The identifier decides between equal keys, so two objects sharing a key both keep a place in
    // a LiveOrder instead of one being taken for a duplicate.
    return a->id() < b->id();
}

QString DesignLayer::mintSortKey(const Document *document)
{
    if (!m_keyCacheFilled && document) {
        // The scan only raises the remembered key, never lowers it.
        for (const auto &object : document->objects()) {
            const auto *scene = qobject_cast<const SceneObject *>(object.get());
            if (!scene || scene->designLayerLink().linkedObject() != this)
                continue;
            const QString &key = scene->sortKey();
            if (key > m_highestKey)
                m_highestKey = key;
        }
    }
    m_keyCacheFilled = true;
    m_highestKey = SortKey::after(m_highestKey);
    return m_highestKey;
}

void DesignLayer::addChild(SceneObject *object)
{
    if (!object)
        return;
    m_children.push_back(object);
    // A key already present is kept, so the object holds its place in the order.
    if (object->sortKey().isEmpty())
        object->setSortKey(mintSortKey(object->document()));
}

void DesignLayer::removeChild(SceneObject *object)
{
    // Takes out the first entry only; an object added twice needs two calls.
    auto found = std::find(m_children.begin(), m_children.end(), object);
    if (found != m_children.end())
        m_children.erase(found);
}

// Scans and sorts on each call, and gives an empty list while the layer is in no document.
std::vector<SceneObject *> DesignLayer::sortedChildren() const
{
    std::vector<SceneObject *> result;
    const Document *doc = document();
    if (!doc)
        return result;
    for (const auto &object : doc->objects()) {
        auto *scene = qobject_cast<SceneObject *>(object.get());
        if (scene && scene->designLayerLink().linkedObject() == this)
            result.push_back(scene);
    }
    std::sort(result.begin(), result.end(), StackingBelow());
    return result;
}

int DesignLayer::ordinalOf(const SceneObject *object) const
{
    if (!object)
        return -1;
    const std::vector<SceneObject *> sorted = sortedChildren();
    const auto found = std::find(sorted.begin(), sorted.end(), object);
    return found == sorted.end() ? -1 : int(found - sorted.begin());
}

void DesignLayer::sendToFrontAmong(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving)
{
    const StackingPlan plan(scope, moving);
    if (!plan.hasMoves())
        return;
    // Becomes the highest unmoved key, or stays empty when everything in scope moves; the moved
    // objects then just get a fresh rising run of keys.
    QString previous;
    for (const SceneObject *object : plan.sorted())
        if (!plan.isMoving(object) && object->sortKey() > previous)
            previous = object->sortKey();
    for (SceneObject *object : plan.sorted()) {
        if (!plan.isMoving(object))
            continue;
        previous = SortKey::after(previous);
        object->setSortKey(previous);
    }
}

void DesignLayer::sendToBackAmong(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving)
{
    const StackingPlan plan(scope, moving);
    if (!plan.hasMoves())
        return;
    // An empty floor would sort below every other key, so the flag lets the first unmoved object
    // set it.
    bool hasFloor = false;
    QString floor;
    for (const SceneObject *object : plan.sorted()) {
        if (plan.isMoving(object))
            continue;
        if (!hasFloor || object->sortKey() < floor)
            floor = object->sortKey();
        hasFloor = true;
    }
    QString previous;
    for (SceneObject *object : plan.sorted()) {
        if (!plan.isMoving(object))
            continue;
        // Bottom first, each key goes above the last one issued and below the floor: with C and D
        // sent under A and B, C gets a key below A, and D one between C and A.
        previous = hasFloor ? SortKey::between(previous, floor) : SortKey::after(previous);
        object->setSortKey(previous);
    }
}

void DesignLayer::bringForwardAmong(const std::vector<SceneObject *> &scope,
                                    const std::vector<SceneObject *> &moving)
{
    const StackingPlan plan(scope, moving);
    if (!plan.hasMoves())
        return;
    const std::vector<SceneObject *> &start = plan.sorted();
    LiveOrder live(start.begin(), start.end());
    const SceneObject *neighbour = nullptr; // nearest unmoved object above, in the start order
    // Top first, with A B C D from the bottom and A and B moving: B goes between C and D, then A
    // between C and B, giving C A B D. Walking upwards would swap the two and give C B A D.
    for (auto it = start.rbegin(); it != start.rend(); ++it) {
        SceneObject *object = *it;
        if (!plan.isMoving(object)) {
            neighbour = object;
            continue;
        }
        // Moving objects with no unmoved one above are already at the top and stay.
        if (!neighbour)
            continue;
        // Looked up in the live set, as earlier moves may have put an object right above the
        // neighbour.
        auto successor = live.find(const_cast<SceneObject *>(neighbour));
        ++successor;
        const QString key = successor == live.end() ? SortKey::after(neighbour->sortKey())
                                                    : SortKey::between(neighbour->sortKey(), (*successor)->sortKey());
        rekey(live, object, key);
    }
}

void DesignLayer::sendBackwardAmong(const std::vector<SceneObject *> &scope,
                                    const std::vector<SceneObject *> &moving)
{
    const StackingPlan plan(scope, moving);
    if (!plan.hasMoves())
        return;
    const std::vector<SceneObject *> &start = plan.sorted();
    LiveOrder live(start.begin(), start.end());
    const SceneObject *neighbour = nullptr; // nearest unmoved object below, in the start order
    // Bottom first, for the mirrored reason: with C and D moving in A B C D, C goes between A and
    // B, then D between C and B, giving A C D B.
    for (SceneObject *object : start) {
        if (!plan.isMoving(object)) {
            neighbour = object;
            continue;
        }
        if (!neighbour)
            continue;
        auto at = live.find(const_cast<SceneObject *>(neighbour));
        const QString low = at == live.begin() ? QString() : (*std::prev(at))->sortKey();
        rekey(live, object, SortKey::between(low, neighbour->sortKey()));
    }
}

void DesignLayer::sendToFront(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving)
{
    sendToFrontAmong(scope, moving);
    // The static form issues keys the layer does not know of. With K cached as highest and still
    // the top unmoved key, an object sent to front gets SortKey::after(K), and without a rescan
    // mintSortKey would hand out that same key.
    m_keyCacheFilled = false;
}

void DesignLayer::sendToBack(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving)
{
    sendToBackAmong(scope, moving);
    m_keyCacheFilled = false;
}

void DesignLayer::bringForward(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving)
{
    bringForwardAmong(scope, moving);
    m_keyCacheFilled = false;
}

void DesignLayer::sendBackward(const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving)
{
    sendBackwardAmong(scope, moving);
    m_keyCacheFilled = false;
}

} // namespace VRO
