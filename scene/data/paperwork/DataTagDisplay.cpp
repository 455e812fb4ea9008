/*
 * Replaces the field tokens in a text with values and remembers the result per document and text
 * id. A text takes part only when it holds a "{" and findOwner reaches a placed tag or a tag
 * style; other text comes back unchanged. A tag reads its target's field host, a style reads the
 * preview object chosen in DataTagPreviewState. A stamp, the field epoch and the source HTML must
 * all match before a remembered result is used again.
 */
#include "scene/data/paperwork/DataTagDisplay.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/rig/RiggedLoad.h"

#include <QHash>

#include <bit>
#include <cstring>

namespace VRO {

namespace {

// Bounds both parent walks in findOwner, so a group chain that loops back on itself still ends.
constexpr int kChainLimit = 64;
constexpr quint64 kFnvPrime = 1099511628211ull;

struct CacheEntry
{
    quint64 stamp = 0;
    quint64 epoch = 0;
    QString source;
    QString html;
    bool emptyShape = false;
};

// Keyed by document as well: two open copies of one file share every id,
// and a document's entries go with it, so a later document at the same
// address starts empty.
QHash<const Document *, QHash<UniqueId, CacheEntry>> &cache()
{
    static QHash<const Document *, QHash<UniqueId, CacheEntry>> entries;
    return entries;
}

QHash<UniqueId, CacheEntry> &entriesOf(const Document *document)
{
    auto found = cache().find(document);
    if (found != cache().end())
        return *found;
    // Reached only while the document has no entry, so the signal is not connected again on each
    // lookup. The lambda uses the pointer purely as a key, because the document is already being
    // destroyed when it runs.
    if (document)
        QObject::connect(document, &QObject::destroyed, [document] { cache().remove(document); });
    return cache()[document];
}

quint64 bitsOf(double value)
{
    return std::bit_cast<quint64>(value);
}

// What a host's load fields would read now: they follow what hangs on its
// member, which leaves the host's own modification time as it was.
quint64 loadStampOf(const DocumentObject *host)
{
    const RigMemberObject *member = loadFieldMember(host, QStringLiteral("totalWeight"));
    if (!member)
        return 0;
    const RiggedLoad load = riggedLoadOf(member);
    // The names are hashed as well as the weight, so swapping one hung object for another of equal
    // weight still changes the stamp.
    return bitsOf(load.totalWeight) ^ (quint64(qHash(hungObjectNames(load))) * kFnvPrime * kFnvPrime);
}

struct Owner
{
    const DataTagInstance *tag = nullptr;
    const Asset *style = nullptr;
};

// Looks for a tag along the whole group chain first, so a tag wins over a style. Only then does it
// look for the nearest object with a parent asset.
Owner findOwner(const TextObject *text)
{
    Owner owner;
    const SceneObject *object = text;
    for (int i = 0; object && i < kChainLimit; ++i) {
        if (const auto *tag = qobject_cast<const DataTagInstance *>(object)) {
            owner.tag = tag;
            return owner;
        }
        object = qobject_cast<const SceneObject *>(object->parentGroupLink().linkedObject());
    }
    object = text;
    for (int i = 0; object && i < kChainLimit; ++i) {
        if (const auto *asset = qobject_cast<const Asset *>(object->parentAssetLink().linkedObject())) {
            if (DataTagStyle::isStyle(asset))
                owner.style = asset;
            // The first asset found settles it: if it is no style, the owner stays empty and
            // groups further up are not asked.
            return owner;
        }
        object = qobject_cast<const SceneObject *>(object->parentGroupLink().linkedObject());
    }
    return owner;
}

} // namespace

bool DataTagDisplay::isFieldText(const TextObject *text)
{
    if (!text || !text->richText().contains(QLatin1Char('{')))
        return false;
    const Owner owner = findOwner(text);
    return owner.tag || owner.style;
}

QString DataTagDisplay::displayHtml(const TextObject *text, const QString &html, bool *emptyShape)
{
    if (emptyShape)
        *emptyShape = false;
    if (!text || !html.contains(QLatin1Char('{')))
        return html;
    const Owner owner = findOwner(text);
    if (!owner.tag && !owner.style)
        return html;

    const Document *document = text->document();
    DataTagFields::ResolveInputs inputs;
    inputs.context.document = document;
    QHash<QString, QString> overrides;
    QSet<QString> hidden;
    quint64 stamp = 0;
    if (owner.tag) {
        const DocumentObject *host = DataTagFields::fieldHost(owner.tag->target());
        inputs.context.object = host;
        inputs.overrides = &overrides;
        inputs.hiddenFields = &hidden;
        // The tag's time is multiplied before the XOR. Without that, a host and a tag modified at
        // the same moment would cancel to 0 whatever the time was.
        stamp = (host ? bitsOf(host->modifiedAt()) : 0) ^ (bitsOf(owner.tag->modifiedAt()) * kFnvPrime)
              ^ loadStampOf(host);
    } else {
        const DataTagPreviewState *state = DataTagPreviewState::instance();
        const UniqueId previewId = state->previewObject(owner.style->id());
        const DocumentObject *preview = document && !previewId.isNull() ? document->objectById(previewId) : nullptr;
        const DocumentObject *host = DataTagFields::fieldHost(preview);
        inputs.context.object = host;
        inputs.showTokens = state->showTokens(owner.style->id());
        stamp = (host ? bitsOf(host->modifiedAt()) : 0) ^ (quint64(quint32(qHash(previewId))) * kFnvPrime);
    }
    const quint64 epoch = DataTagFields::fieldEpoch(document);

    // Entries also answer only for the HTML they were made from, so an edited
    // style text is never shown with its earlier content.
    if (!inputs.showTokens) {
        // Token view bypasses the cache here and at the insert below: the stamp does not record
        // showTokens, so the two kinds of output would be mistaken for each other.
        const QHash<UniqueId, CacheEntry> &entries = entriesOf(document);
        const auto found = entries.constFind(text->id());
        if (found != entries.constEnd() && found->stamp == stamp && found->epoch == epoch && found->source == html) {
            if (emptyShape)
                *emptyShape = found->emptyShape;
            return found->html;
        }
    }
    // The tag's own lists only once the cache could not answer.
    if (owner.tag) {
        // The inputs already point at these two locals, so filling them here is enough, but it has
        // to happen before resolveHtml reads them.
        overrides = owner.tag->overrideMap();
        hidden = owner.tag->hiddenSet();
    }
    const DataTagFields::ResolvedHtml resolved = DataTagFields::resolveHtml(html, inputs);
    if (emptyShape)
        *emptyShape = resolved.emptyShape;
    if (!inputs.showTokens)
        entriesOf(document).insert(text->id(), CacheEntry{stamp, epoch, html, resolved.html, resolved.emptyShape});
    return resolved.html;
}

} // namespace VRO
