/*
 * Finds which ids in the store's bin the document's objects still mention, and restores those. The
 * ids start in one set and move to a second when a text contains them, so the search shrinks as it
 * goes and ends early once nothing is left to find.
 */
#include "storage/RecycledAssets.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentAssetStore.h"

#include <QSet>

namespace VRO {

namespace {

// Objects name their files by id in text attributes, some inside a longer
// text (a JSON list of parts): a mention anywhere counts.
void collectNamed(const Attribute *attribute, QSet<QString> &unnamed, QSet<QString> &named)
{
    const auto take = [&](const QString &text) {
        if (text.isEmpty())
            return;
        for (auto it = unnamed.begin(); it != unnamed.end();) {
            if (text.contains(*it)) {
                named.insert(*it);
                // The loop goes on from the iterator that erase() returns, since the erased one is
                // no longer valid.
                it = unnamed.erase(it);
            } else {
                ++it;
            }
        }
    };
    if (const auto *text = dynamic_cast<const AttributeString *>(attribute))
        take(text->value());
    else if (const auto *list = dynamic_cast<const AttributeStringList *>(attribute))
        for (const QString &entry : list->value())
            take(entry);
}

} // namespace

QStringList restoreRecycledAssetsInUse(const Document &document, DocumentAssetStore &store)
{
    const QStringList recycled = store.recycledIds();
    if (recycled.isEmpty())
        return {};
    QSet<QString> unnamed(recycled.cbegin(), recycled.cend());
    QSet<QString> named;
    for (const auto &object : document.objects()) {
        for (const Attribute *attribute : object->attributes()) {
            collectNamed(attribute, unnamed, named);
            if (unnamed.isEmpty())
                break;
        }
        if (unnamed.isEmpty())
            break;
    }
    QStringList restored;
    // An id is reported only when restoreAsset() returns true for it. The order follows the hash
    // set and so is unspecified.
    for (const QString &id : std::as_const(named))
        if (store.restoreAsset(id))
            restored.append(id);
    return restored;
}

} // namespace VRO
