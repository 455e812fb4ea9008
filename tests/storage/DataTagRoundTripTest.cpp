/*
 * Follows data tags, objects whose children are built from a shared style, through editing,
 * synchronising with that style, saving, reloading, undo and redo. Each tag is reduced to plain
 * ids and values, so tags of two documents, or of one document at two moments, can be compared
 * with a single equality check. A second count watches the link from child to tag, which those
 * values do not cover. The order of the transactions matters, because the undo steps at the end
 * count back through them.
 */
#include "storage/DocumentStore.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagStarter.h"
#include "scene/data/paperwork/DataTagStyle.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// Holds ids in place of pointers, since the same tag is a different object in the reloaded
// document. A missing style, target or child is recorded as a default id, and the children keep
// their order.
struct TagState
{
    UniqueId style;
    UniqueId target;
    QList<UniqueId> children;
    QHash<QString, QString> overrides;
    QSet<QString> hidden;
    int builtRevision = 0;
    bool operator==(const TagState &) const = default;
};

// Keyed by tag id, so the order of objects within the document does not affect a comparison.
QMap<UniqueId, TagState> tagsOf(const Document &doc)
{
    QMap<UniqueId, TagState> tags;
    for (const auto &object : doc.objects()) {
        const auto *tag = qobject_cast<const DataTagInstance *>(object.get());
        if (!tag)
            continue;
        TagState state;
        state.style = tag->style() ? tag->style()->id() : UniqueId();
        state.target = tag->target() ? tag->target()->id() : UniqueId();
        for (const DocumentObject *child : tag->childrenLink().linkedObjects())
            state.children.append(child ? child->id() : UniqueId());
        state.overrides = tag->overrideMap();
        state.hidden = tag->hiddenSet();
        state.builtRevision = tag->builtStyleRevision();
        tags.insert(tag->id(), state);
    }
    return tags;
}

// Every object that names a tag as its group is one of that tag's children.
int orphans(const Document &doc)
{
    // A child left behind by a rebuild would still name its tag while the tag no longer lists it,
    // and would be counted here. Zero means that each such link is answered from the tag's side.
    int count = 0;
    for (const auto &object : doc.objects()) {
        const auto *scene = qobject_cast<const SceneObject *>(object.get());
        const auto *tag = scene ? qobject_cast<const DataTagInstance *>(scene->parentGroupLink().linkedObject()) : nullptr;
        if (!tag)
            continue;
        const auto &children = tag->childrenLink().linkedObjects();
        count += std::find(children.begin(), children.end(), object.get()) == children.end() ? 1 : 0;
    }
    return count;
}

// The id must belong to a tag in the document, because the result of the lookup is used without a
// check. Null means that the tag has no text child.
const TextObject *firstText(const Document &doc, const UniqueId &tagId)
{
    const auto *tag = qobject_cast<const DataTagInstance *>(doc.objectById(tagId));
    for (const DocumentObject *child : tag->childrenLink().linkedObjects())
        if (const auto *text = qobject_cast<const TextObject *>(child))
            return text;
    return nullptr;
}

} // namespace

TEST(DataTagRoundTrip, TagsOverridesAndHiddenFieldsComeBackExactly)
{
    registerDocumentTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tags.VRO"));

    Document doc;
    doc.openTransaction(QStringLiteral("Setup"));
    const QList<Asset *> styles = DataTagStarter::build(&doc);
    Asset *channel = styles.front();
    QList<UniqueId> tagIds;
    for (int i = 0; i < 2; ++i) {
        auto *target = doc.addObject<RectangleObject>();
        auto *tag = doc.addObject<DataTagInstance>();
        // Both links are set before the children are built from the style.
        tag->styleLink().setLink(channel);
        tag->targetLink().setLink(target);
        tag->buildFromStyle(&doc);
        tagIds.append(tag->id());
    }
    doc.commitTransaction();
    auto *first = qobject_cast<DataTagInstance *>(doc.objectById(tagIds[0]));
    // Together with the setup this makes four transactions: setup, tag edit, text edit and style
    // update. Three undos therefore lead back to the freshly built tags.
    doc.openTransaction(QStringLiteral("Edit Tag"));
    first->setFieldOverride(QStringLiteral("channel"), QStringLiteral("A&B"));
    first->setFieldOverride(QStringLiteral("purpose"), QString());
    first->setFieldHidden(QStringLiteral("gobo"), true);
    doc.commitTransaction();
    doc.openTransaction(QStringLiteral("Edit Text"));
    // firstText() works on a const document, but the object belongs to doc, which is not const, so
    // casting the const away is well defined.
    const_cast<TextObject *>(firstText(doc, tagIds[0]))->setRichText(QStringLiteral("<p>local edit</p>"));
    doc.commitTransaction();
    doc.openTransaction(QStringLiteral("Update Data Tags"));
    qobject_cast<TextObject *>(channel->childObjects().linkedObjects().back())->setRichText(QStringLiteral("<p>{object.channel}</p>"));
    // The style's text has just changed, and the call returns 2, one for each tag that uses the
    // style. It also replaces the local edit made above, which is why the style's text is expected
    // after the reload.
    ASSERT_EQ(DataTagStyle::syncTags(&doc, channel), 2);
    doc.commitTransaction();
    const QMap<UniqueId, TagState> saved = tagsOf(doc);
    ASSERT_EQ(saved.size(), 2);
    ASSERT_EQ(orphans(doc), 0);

    DocumentStore store;
    ASSERT_TRUE(store.create(path));
    ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    // Closed before a second store opens the same file.
    store.close();

    DocumentStore reader;
    ASSERT_TRUE(reader.open(path));
    Document back;
    ASSERT_TRUE(reader.load(&back, true, true)) << reader.lastError().toStdString();
    EXPECT_EQ(tagsOf(back), saved);
    EXPECT_EQ(back.objects().size(), doc.objects().size()) << "no child duplicated";
    EXPECT_EQ(orphans(back), 0);
    EXPECT_EQ(firstText(back, tagIds[0])->richText(), QStringLiteral("<p>{object.channel}</p>"));

    // The reopened history undoes the synchronisation in one step, children kept.
    back.undo();
    EXPECT_EQ(firstText(back, tagIds[0])->richText(), QStringLiteral("<p>local edit</p>"));
    EXPECT_EQ(tagsOf(back)[tagIds[0]].children, saved[tagIds[0]].children);
    // The first undo took back the style update. These two take back the text edit and then the
    // tag edit, which removes the overrides and the hidden field.
    back.undo();
    back.undo();
    EXPECT_TRUE(tagsOf(back)[tagIds[0]].overrides.isEmpty());
    EXPECT_TRUE(tagsOf(back)[tagIds[0]].hidden.isEmpty());
    // Three redos match the three undos, so the state must equal the saved one again, including
    // the order of children and the built revision.
    for (int i = 0; i < 3; ++i)
        back.redo();
    EXPECT_EQ(tagsOf(back), saved);
    EXPECT_EQ(orphans(back), 0);
}
