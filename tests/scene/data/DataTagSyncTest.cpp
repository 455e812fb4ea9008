/*
 * Takes data tags through their life beside a style asset: built from the style, brought up to
 * date with syncToStyle or syncTags, and undone. Each test starts from Styled, whose document
 * holds the style, the target and two tags, with plain pointers kept to them. Edits sit between
 * openTransaction and commitTransaction, and a sync needs such a transaction to be open. Child ids
 * noted before a change then tell whether a sync updated the children in place or replaced them.
 */
#include "scene/data/paperwork/DataTagInstance.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagStyle.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace VRO;

namespace {

// A style of one text and one rectangle with two tags built from it.
struct Styled
{
    Document doc;
    Asset *style = nullptr;
    TextObject *styleText = nullptr;
    RectangleObject *target = nullptr;
    QList<DataTagInstance *> tags;

    // The text goes into the style before the rectangle, an order firstText relies on. Both tags
    // are built once the style is complete, so each starts with two children and is not stale.
    Styled()
    {
        registerDocumentTypes();
        doc.openTransaction(QStringLiteral("Setup"));
        style = doc.addObject<Asset>();
        style->setDataTagStyle(true);
        DataTagStyle::markGraphic(style);
        styleText = doc.addObject<TextObject>();
        // The token is stored as it stands: the tags' copies hold the same braces, not the
        // target's "Spot 1".
        styleText->setRichText(QStringLiteral("<p>{object.@name}</p>"));
        addToStyle(styleText);
        addToStyle(doc.addObject<RectangleObject>());
        target = doc.addObject<RectangleObject>();
        target->setLabel(QStringLiteral("Spot 1"));
        for (int i = 0; i < 2; ++i) {
            auto *tag = doc.addObject<DataTagInstance>();
            tag->styleLink().setLink(style);
            tag->targetLink().setLink(target);
            tag->buildFromStyle(&doc);
            tags.append(tag);
        }
        doc.commitTransaction();
        // With the setup off the undo stack, an undo() in a test reverts that test's own change
        // and cannot reach the fixture's objects.
        doc.clearUndos();
    }

    // Sets the link from both sides, since the child names its asset and the style lists its
    // children. Appending also fixes the position: a third child becomes index 2 in a tag.
    void addToStyle(SceneObject *child)
    {
        child->parentAssetLink().setLink(style);
        style->childObjects().addLink(child);
    }

    // Keeps the list's order, so comparing two results also notices a reordering. A null child
    // still takes a place and counts towards the size.
    static QList<UniqueId> childIds(const DataTagInstance *tag)
    {
        QList<UniqueId> ids;
        for (const DocumentObject *child : tag->childrenLink().linkedObjects())
            ids.append(child ? child->id() : UniqueId());
        return ids;
    }

    // Expects a tag with at least one child. A first child that is not a text gives "(none)",
    // which fails the comparison instead of dereferencing null.
    static QString firstText(const DataTagInstance *tag)
    {
        const auto *text = qobject_cast<const TextObject *>(tag->childrenLink().linkedObjects().front());
        return text ? text->richText() : QStringLiteral("(none)");
    }

    // Every child of a tag belongs to it, and no object claims a tag that
    // does not list it.
    void expectNoOrphans() const
    {
        // Two counts are taken from opposite ends: claimed from the objects' parent links, listed
        // from the tags' child lists. Once each listed child is seen to name its tag, equal counts
        // leave no object claiming a tag that doesn't list it. Freshly built, that is 4 and 4.
        // Members of a group name the group as parent and enter neither count.
        int claimed = 0;
        for (const auto &object : doc.objects()) {
            const auto *scene = qobject_cast<const SceneObject *>(object.get());
            if (scene && qobject_cast<const DataTagInstance *>(scene->parentGroupLink().linkedObject()))
                ++claimed;
        }
        int listed = 0;
        for (const DataTagInstance *tag : tags) {
            for (const DocumentObject *child : tag->childrenLink().linkedObjects()) {
                // Leaves this helper, not the calling test, before a null child would be
                // dereferenced.
                ASSERT_NE(child, nullptr);
                EXPECT_EQ(static_cast<const SceneObject *>(child)->parentGroupLink().linkedObject(), tag);
                ++listed;
            }
        }
        EXPECT_EQ(claimed, listed);
    }
};

} // namespace

TEST(DataTagSync, AChangedStyleUpdatesItsTagsInOneStepKeepingChildIds)
{
    Styled s;
    const QList<UniqueId> before = Styled::childIds(s.tags[0]);
    ASSERT_EQ(before.size(), 2);
    EXPECT_FALSE(s.tags[0]->isStale());
    EXPECT_EQ(DataTagStyle::tagsUsing(&s.doc, s.style).size(), 2);
    // No style means no tags here, whereas tagsOn takes a null style as any style.
    EXPECT_TRUE(DataTagStyle::tagsUsing(&s.doc, nullptr).isEmpty());
    EXPECT_TRUE(DataTagStyle::tagsUsing(nullptr, s.style).isEmpty());

    // Without the caller's transaction nothing happens.
    EXPECT_EQ(DataTagStyle::syncTags(&s.doc, s.style), 0);
    // The return values are the only sign of the refusal, and the revision stays at 0, so the
    // style does not count as changed.
    EXPECT_FALSE(s.tags[0]->syncToStyle(&s.doc));
    EXPECT_EQ(DataTagStyle::revision(s.style), 0);

    s.doc.openTransaction(QStringLiteral("Update Data Tags"));
    s.styleText->setRichText(QStringLiteral("<p>{object.@name}!</p>"));
    // Returns how many tags were brought up to date. It runs after the edit and before the commit,
    // so that the edit and both updates form one undo step.
    EXPECT_EQ(DataTagStyle::syncTags(&s.doc, s.style), 2);
    s.doc.commitTransaction();
    EXPECT_EQ(DataTagStyle::revision(s.style), 1);
    for (const DataTagInstance *tag : s.tags) {
        EXPECT_FALSE(tag->isStale());
        EXPECT_EQ(Styled::firstText(tag), QStringLiteral("<p>{object.@name}!</p>"));
    }
    EXPECT_EQ(Styled::childIds(s.tags[0]), before) << "children kept their ids";
    s.expectNoOrphans();
    // A sync that opened a transaction of its own would show up as a further entry here.
    EXPECT_EQ(s.doc.undoStackNames(), QStringList{QStringLiteral("Update Data Tags")});

    s.doc.undo();
    // The revision goes back together with the text and the copies, so style and tags agree again.
    EXPECT_EQ(DataTagStyle::revision(s.style), 0);
    EXPECT_EQ(Styled::firstText(s.tags[0]), QStringLiteral("<p>{object.@name}</p>"));
    EXPECT_EQ(Styled::childIds(s.tags[0]), before);
    s.expectNoOrphans();
    s.doc.redo();
    EXPECT_EQ(Styled::firstText(s.tags[1]), QStringLiteral("<p>{object.@name}!</p>"));
    s.expectNoOrphans();
}

TEST(DataTagSync, ChildrenThatNoLongerMatchAreRebuilt)
{
    struct Case
    {
        const char *name;
        std::function<void(Styled &)> change;
        // True where the existing children are updated in place, false where new ones with new ids
        // take over.
        bool keepsIds;
    };
    const Case cases[] = {
        {"attribute change", [](Styled &s) { s.styleText->setFontSize(24); }, true},
        {"child added", [](Styled &s) { s.addToStyle(s.doc.addObject<TextObject>()); }, false},
        {"child removed", [](Styled &s) { s.style->childObjects().removeLink(s.styleText); }, false},
        {"group child",
         [](Styled &s) {
             // Copied by name, a group's Children would list the style's own objects.
             auto *group = s.doc.addObject<SceneGroup>();
             auto *inner = s.doc.addObject<TextObject>();
             inner->parentGroupLink().setLink(group);
             group->childrenLink().addLink(inner);
             group->parentAssetLink().setLink(s.style);
             // With the text out and the group in, the style has two children again, so the number
             // alone doesn't show that the tag no longer matches.
             s.style->childObjects().removeLink(s.styleText);
             s.style->childObjects().addLink(group);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Styled s;
        const QList<UniqueId> before = Styled::childIds(s.tags[0]);
        s.doc.openTransaction(QStringLiteral("Update Data Tags"));
        c.change(s);
        ASSERT_TRUE(s.tags[0]->syncToStyle(&s.doc));
        s.doc.commitTransaction();
        const QList<UniqueId> after = Styled::childIds(s.tags[0]);
        // Measured against the style as just changed: 2 children after the attribute change, 3
        // after the addition, 1 after the removal, 2 with the group.
        EXPECT_EQ(after.size(), qsizetype(s.style->childObjects().linkedObjects().size()));
        EXPECT_EQ(after == before, c.keepsIds);
        for (const DocumentObject *child : s.tags[0]->childrenLink().linkedObjects()) {
            const auto *group = qobject_cast<const SceneGroup *>(child);
            if (!group)
                continue;
            for (const DocumentObject *member : group->childrenLink().linkedObjects())
                EXPECT_EQ(static_cast<const SceneObject *>(member)->parentAssetLink().linkedObject(), nullptr)
                    << "a tag's group holds copies, not the style's objects";
        }
        s.doc.undo();
        EXPECT_EQ(Styled::childIds(s.tags[0]), before) << "undo brings the earlier children back";
        s.expectNoOrphans();
    }
}

TEST(DataTagSync, OverridesAndHiddenFieldsKeepTheirLists)
{
    Styled s;
    DataTagInstance *tag = s.tags[0];
    // Overrides are kept as two parallel lists, where value i belongs to key i. Each call looks
    // the attribute up and reads it again, so the same helpers serve after edits and after undo.
    auto keys = [&] { return dynamic_cast<AttributeStringList *>(tag->attributeByName("OverrideKeys"))->value(); };
    auto values = [&] { return dynamic_cast<AttributeStringList *>(tag->attributeByName("OverrideValues"))->value(); };
    auto hidden = [&] { return dynamic_cast<AttributeStringList *>(tag->attributeByName("HiddenFields"))->value(); };
    using List = std::vector<QString>;

    s.doc.openTransaction(QStringLiteral("Override"));
    tag->setFieldOverride(QStringLiteral("channel"), QStringLiteral("12"));
    EXPECT_EQ(keys(), List{"channel"});
    EXPECT_EQ(values(), List{"12"});
    // A key set again gets its new value in its old place, so "12" becomes "14" and no second
    // entry appears. An empty key is ignored, but an empty value is a real override: "purpose"
    // stays listed with "".
    tag->setFieldOverride(QStringLiteral("channel"), QStringLiteral("14"));
    tag->setFieldOverride(QString(), QStringLiteral("x"));
    tag->setFieldOverride(QStringLiteral("purpose"), QString());
    EXPECT_EQ(keys(), (List{"channel", "purpose"}));
    EXPECT_EQ(values(), (List{"14", ""}));
    // Were the key missing from the map, the default "absent" would come back instead of the empty
    // value.
    EXPECT_EQ(tag->overrideMap().value(QStringLiteral("purpose"), QStringLiteral("absent")), QString());
    // Showing a field that was never hidden adds nothing, and hiding "a" twice lists it once.
    tag->setFieldHidden(QStringLiteral("a"), false);
    EXPECT_TRUE(hidden().empty());
    tag->setFieldHidden(QStringLiteral("a"), true);
    tag->setFieldHidden(QStringLiteral("b"), true);
    tag->setFieldHidden(QStringLiteral("a"), true);
    tag->setFieldHidden(QString(), true);
    EXPECT_EQ(hidden(), (List{"a", "b"}));
    s.doc.commitTransaction();

    s.doc.openTransaction(QStringLiteral("Clear"));
    tag->clearFieldOverride(QStringLiteral("channel"));
    tag->setFieldHidden(QStringLiteral("a"), false);
    s.doc.commitTransaction();
    EXPECT_EQ(keys(), List{"purpose"});
    EXPECT_EQ(values(), List{""});
    EXPECT_EQ(hidden(), List{"b"});

    s.doc.undo();
    EXPECT_EQ(keys(), (List{"channel", "purpose"}));
    EXPECT_EQ(values(), (List{"14", ""}));
    EXPECT_EQ(hidden(), (List{"a", "b"}));

    // Unequal lists: a missing value reads and is written as empty.
    s.doc.openTransaction(QStringLiteral("Short"));
    dynamic_cast<AttributeStringList *>(tag->attributeByName("OverrideKeys"))->setValue({"a", "b"});
    dynamic_cast<AttributeStringList *>(tag->attributeByName("OverrideValues"))->setValue({"1"});
    // The key "x" is not there, yet clearing it still writes the values filled up to the number of
    // keys: {"1"} beside {"a", "b"} becomes {"1", ""}.
    tag->clearFieldOverride(QStringLiteral("x"));
    s.doc.commitTransaction();
    EXPECT_EQ(values(), (List{"1", ""}));

    EXPECT_EQ(tag->fieldContext().document, &s.doc);
    EXPECT_EQ(tag->fieldContext().object, s.target);
    EXPECT_EQ(tag->fieldContext().sheet, nullptr);
}

TEST(DataTagSync, StaleUntilSynchronised)
{
    Styled s;
    DataTagInstance *tag = s.tags[0];
    s.doc.openTransaction(QStringLiteral("Revise"));
    // Raises the revision directly, with no change to the style's children, so a tag built at 0
    // falls behind by its number alone.
    dynamic_cast<AttributeInt *>(s.style->attributeByName("TagStyleRevision"))->setValue(5);
    s.doc.commitTransaction();
    EXPECT_TRUE(tag->isStale());
    s.doc.openTransaction(QStringLiteral("Sync"));
    EXPECT_TRUE(tag->syncToStyle(&s.doc));
    s.doc.commitTransaction();
    EXPECT_FALSE(tag->isStale());
    // The tag takes over the style's revision, 5, and doesn't count up from its own.
    EXPECT_EQ(tag->builtStyleRevision(), 5);

    s.doc.openTransaction(QStringLiteral("Unlink"));
    tag->styleLink().clearLink();
    // Without a style to follow the sync refuses, even inside an open transaction.
    EXPECT_FALSE(tag->syncToStyle(&s.doc));
    s.doc.commitTransaction();
    EXPECT_FALSE(tag->isStale()) << "a tag without style is never stale";
    EXPECT_EQ(Styled::childIds(tag).size(), 2) << "its children stay as last built";
}

TEST(DataTagSync, AGroupChildIsRebuiltNeverCopiedByName)
{
    Styled s;
    s.doc.openTransaction(QStringLiteral("Group"));
    auto *group = s.doc.addObject<SceneGroup>();
    auto *inner = s.doc.addObject<TextObject>();
    inner->setRichText(QStringLiteral("<p>{object.@name}</p>"));
    inner->parentGroupLink().setLink(group);
    group->childrenLink().addLink(inner);
    s.addToStyle(group);
    // Gives both tags their first copy of the group. The later sync then meets a child list of the
    // same length and kinds with only a label changed, which is where copying in place would seem
    // possible.
    for (DataTagInstance *tag : s.tags)
        tag->syncToStyle(&s.doc);
    s.doc.commitTransaction();

    s.doc.openTransaction(QStringLiteral("Update Data Tags"));
    group->setLabel(QStringLiteral("Frame"));
    EXPECT_EQ(DataTagStyle::syncTags(&s.doc, s.style), 2);
    s.doc.commitTransaction();
    for (const DataTagInstance *tag : s.tags) {
        const auto &children = tag->childrenLink().linkedObjects();
        ASSERT_EQ(children.size(), 3u);
        const auto *copy = qobject_cast<const SceneGroup *>(children[2]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->label(), QStringLiteral("Frame"));
        // Has to stop the test before front() is called on an empty list.
        ASSERT_EQ(copy->childrenLink().linkedObjects().size(), 1u);
        const DocumentObject *member = copy->childrenLink().linkedObjects().front();
        EXPECT_NE(member, inner) << "the tag's group lists its own copy, not the style's text";
        EXPECT_EQ(static_cast<const SceneObject *>(member)->parentGroupLink().linkedObject(), copy);
    }
    s.doc.undo();
    s.expectNoOrphans();
}

TEST(DataTagSync, TagsOnAnObjectOfOneStyleOrOfAny)
{
    Styled s;
    s.doc.openTransaction(QStringLiteral("Second style"));
    auto *other = s.doc.addObject<Asset>();
    other->setDataTagStyle(true);
    // This tag is linked but never built, so tagsOn has to go by the links and not by children.
    auto *foreign = s.doc.addObject<DataTagInstance>();
    foreign->styleLink().setLink(other);
    foreign->targetLink().setLink(s.target);
    auto *elsewhere = s.doc.addObject<RectangleObject>();
    s.doc.commitTransaction();

    // Sorting by address on a copy makes the comparison about which tags are returned, not about
    // their order.
    const auto sorted = [](QList<DataTagInstance *> tags) {
        std::sort(tags.begin(), tags.end());
        return tags;
    };
    struct Case
    {
        const char *name;
        const DocumentObject *object;
        const Asset *style;
        QList<DataTagInstance *> expected;
    };
    const Case cases[] = {
        {"of the first style", s.target, s.style, {s.tags[0], s.tags[1]}},
        {"of the second style", s.target, other, {foreign}},
        {"of every style", s.target, nullptr, {s.tags[0], s.tags[1], foreign}},
        {"an object without tags", elsewhere, nullptr, {}},
        {"no object", nullptr, nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sorted(DataTagStyle::tagsOn(&s.doc, c.object, c.style)), sorted(c.expected));
    }
    EXPECT_TRUE(DataTagStyle::tagsOn(nullptr, s.target, nullptr).isEmpty());
}
