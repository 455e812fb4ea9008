// The library record: assets and title block layouts encoded and rebuilt,
// definition-only imports, and records from outside that must decode to
// nothing rather than harm the document.
#include "library/codec/LibraryAssetCodec.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/TitleBlockLayout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace VRO;
namespace Codec = VRO::LibraryAssetCodec;

namespace {

// Global environment, so the types are registered once before the first test of the program runs,
// including the tests here that do not use the fixture.
struct Registered : testing::Environment
{
    void SetUp() override { registerDocumentTypes(); }
};
// The initialiser runs before main, early enough for RUN_ALL_TESTS to see the environment.
// GoogleTest takes ownership of the pointer and deletes it, so nothing here may free it.
[[maybe_unused]] testing::Environment *const g_registered = testing::AddGlobalTestEnvironment(new Registered);

// GoogleTest builds a new fixture for each test, so each starts with its own document, and item
// ids or objects from one test cannot be found by the next.
class LibraryAssetCodecTest : public testing::Test
{
protected:
    // The step stays open through the whole test: helpers and imports both add their objects
    // inside it, and the fixture neither commits nor rolls it back.
    void SetUp() override { doc.openTransaction(QStringLiteral("setup")); }

    // The corners lie around the local origin and the location alone carries the position.
    // rect(20, 0, 10, 30) gets corners (-5, -15) and (5, 15) at (20, 0), which is where the 15.0
    // in the round trip test comes from.
    RectangleObject *rect(double x, double y, double w, double h)
    {
        auto *r = doc.addObject<RectangleObject>();
        r->setCorner1(glm::dvec3(-w / 2, -h / 2, 0));
        r->setCorner2(glm::dvec3(w / 2, h / 2, 0));
        r->setLocation(glm::dvec3(x, y, 0));
        return r;
    }
    // Links content in both directions: each object names the asset as its parent, and the asset
    // lists the object as a child. Children are added in list order, which the tests on record
    // order depend on.
    Asset *assetWith(const QString &name, const QList<SceneObject *> &content)
    {
        auto *asset = doc.addObject<Asset>();
        asset->setName(name);
        for (SceneObject *object : content) {
            object->parentAssetLink().setLink(asset);
            asset->childObjects().addLink(object);
        }
        return asset;
    }
    // Text that is not valid JSON, or whose root is no array, gives an empty array, so a bad
    // record shows up as a wrong size in the calling test.
    static QJsonArray parse(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).array(); }
    // Makes one slot per reference, in order, with ids s0, s1 and so on. An empty reference gives
    // a slot that has no part, so list positions still match slot positions.
    static QString slotsWith(const QStringList &partRefs)
    {
        QList<tbl::Slot> slotList;
        for (int i = 0; i < partRefs.size(); ++i) {
            tbl::Slot slot;
            slot.id = QStringLiteral("s%1").arg(i);
            slot.part = partRefs.at(i);
            slotList << slot;
        }
        return tbl::serializeSlots(slotList);
    }
    // Counts objects of every type, so comparing it before and after an import also reveals stray
    // children or parts, not just the definition itself.
    size_t objectCount() const { return doc.objects().size(); }

    // Owns all objects the helpers return. Their raw pointers are good only while this member
    // lives, which is until the end of the test.
    Document doc;
};

TEST_F(LibraryAssetCodecTest, AssetRecordHoldsSceneContentThenOneAssetElement)
{
    // No asset gives empty text, not an empty JSON array.
    EXPECT_TRUE(Codec::encodeAsset(nullptr).isEmpty());

    // An asset without content still gets its settings element, so its record has one element
    // rather than none.
    Asset *empty = assetWith(QStringLiteral("Empty"), {});
    const QJsonArray emptyRecord = parse(Codec::encodeAsset(empty));
    ASSERT_EQ(emptyRecord.size(), 1);
    EXPECT_EQ(emptyRecord[0].toObject().value("type").toString(), QStringLiteral("@asset"));

    // A content link that is no scene object is left out.
    Asset *mixed = assetWith(QStringLiteral("Mixed"), {rect(0, 0, 10, 10), rect(50, 0, 20, 20)});
    mixed->childObjects().addLink(doc.addObject<ObjectType>());
    const QString text = Codec::encodeAsset(mixed);
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    const QJsonArray record = parse(text);
    // Three links went in and three elements come out, but they are not the same three: the two
    // rectangles plus the settings element. The size alone would not show that the ObjectType was
    // dropped, hence the type checks that follow.
    ASSERT_EQ(record.size(), 3);
    EXPECT_EQ(record[0].toObject().value("type").toString(), QStringLiteral("RectangleObject"));
    EXPECT_EQ(record[1].toObject().value("type").toString(), QStringLiteral("RectangleObject"));
    EXPECT_EQ(record[2].toObject().value("type").toString(), QStringLiteral("@asset"));
    // Keys sorted: "data" before "type".
    EXPECT_TRUE(text.endsWith(QStringLiteral("\"type\":\"@asset\"}]"))) << text.right(40).toStdString();
}

TEST_F(LibraryAssetCodecTest, SettingsCarryEveryListedAttributeWithItsJsonForm)
{
    Asset *asset = assetWith(QStringLiteral("Style"), {});
    asset->setTitleBlockPart(true);
    asset->setStretchAxis(2);
    asset->setStretchLinePosition(12.5);
    asset->setMinimumSize(30, 40);
    asset->setTagAppliesTo(QStringLiteral("Lighting Device"));
    asset->setTagDefaultOffset(glm::dvec3(1, 2, 3));
    // The settings element comes after all content, so last() finds it however many scene nodes
    // stand before it.
    const QJsonObject settings = parse(Codec::encodeAsset(asset)).last().toObject().value("data").toObject();
    // An exact count, so a setting that is added to or dropped from the record fails here until
    // the number is changed with it.
    EXPECT_EQ(settings.size(), 26);
    // Name and origin are not part of the settings because importDefinition receives both as
    // arguments. If they were stored here, a record could overrule what the caller passes.
    EXPECT_FALSE(settings.contains(QStringLiteral("Name")));
    EXPECT_FALSE(settings.contains(QStringLiteral("OriginRef")));
    struct Case
    {
        const char *name;
        QJsonValue expected;
    };
    // The last two rows are never set above. They show that attributes still at their defaults are
    // written as well, so a record does not depend on the defaults of the document that reads it.
    const Case cases[] = {
        {"IsTitleBlockPart", true},
        {"StretchAxis", 2},
        {"StretchLinePosition", 12.5},
        {"MinimumWidth", 30},
        {"MinimumHeight", 40},
        {"TagAppliesTo", QStringLiteral("Lighting Device")},
        {"TagDefaultOffset", QJsonArray{1, 2, 3}},
        {"TagTextUpright", true},
        {"IsDataTagStyle", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(settings.value(QLatin1String(c.name)), c.expected) << c.name;
    // Only presence is checked for the leader attributes, since this test gives them no values of
    // its own.
    for (const char *leader : {"TagLeaderShape", "TagLeaderBend", "TagLeaderStrokeStyle", "TagLeaderAutoHide"})
        EXPECT_TRUE(settings.contains(QLatin1String(leader))) << leader;
}

TEST_F(LibraryAssetCodecTest, LayoutRecordListsEachExistingPartOnceInSlotOrder)
{
    // Both arguments are needed: the layout holds only part ids, and the document is what turns
    // them into assets. Either one being null gives empty text.
    EXPECT_TRUE(Codec::encodeLayout(nullptr, nullptr).isEmpty());
    auto *layout = doc.addObject<TitleBlockLayout>();
    EXPECT_TRUE(Codec::encodeLayout(nullptr, layout).isEmpty());
    EXPECT_TRUE(Codec::encodeLayout(&doc, nullptr).isEmpty());

    // The logo is created before the table, while the slots below name the table first. That lets
    // the test tell slot order from creation order.
    Asset *logo = assetWith(QStringLiteral("Logo"), {rect(0, 0, 10, 10)});
    Asset *table = assetWith(QStringLiteral("Table"), {});
    const QString logoId = logo->id().toString();
    const QString tableId = table->id().toString();
    const QString rectId = rect(0, 0, 1, 1)->id().toString(); // names no asset
    layout->setName(QStringLiteral("A3 Frame"));
    // Seven slots lead to two parts. The table counts at its first mention and its two repeats are
    // dropped, the logo follows, and the empty reference, the rectangle's id and the unknown id
    // yield nothing. With the layout element in front the record has three elements.
    layout->setSlotsJson(slotsWith({tableId, logoId, QString(), tableId, rectId, tableId,
                                    QStringLiteral("00000000-0000-0000-0000-00000000dead")}));
    const QString text = Codec::encodeLayout(&doc, layout);
    const QJsonArray record = parse(text);
    ASSERT_EQ(record.size(), 3);
    const QJsonObject head = record[0].toObject();
    EXPECT_EQ(head.value("type").toString(), QStringLiteral("@layout"));
    EXPECT_EQ(head.value("data").toObject().keys(), (QStringList{"Name", "SlotsJson"}));
    // The slots are stored as the layout has them, with the ids of this document and even those
    // that name no asset. Mapping them to new parts is left to the import.
    EXPECT_EQ(head.value("data").toObject().value("SlotsJson").toString(), layout->slotsJson());
    EXPECT_EQ(record[1].toObject().value("id").toString(), tableId);
    EXPECT_EQ(record[2].toObject().value("id").toString(), logoId);
    // Unlike an asset record, a part element carries its own name and nests its content under
    // "children", because several parts share one record and the import call has a name for the
    // layout only.
    EXPECT_EQ(record[2].toObject().value("data").toObject().value("Name").toString(), QStringLiteral("Logo"));
    EXPECT_EQ(record[2].toObject().value("children").toArray().size(), 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[{\"data\":{\"Name\":\"A3 Frame\",\"SlotsJson\":")));
}

// The comparison is exact: a capital letter or a trailing space is enough to make a type unknown.
TEST_F(LibraryAssetCodecTest, DefinitionOnlyTypesAreExactNames)
{
    const std::pair<const char *, bool> cases[] = {
        {"title-block", true},      {"title-block-part", true}, {"data-tag-style", true}, {"Title-Block", false},
        {"title-block ", false},    {"2d-object", false},       {"", false},              {"gdtf", false},
        {"DATA-TAG-STYLE", false},
    };
    for (const auto &[type, expected] : cases)
        EXPECT_EQ(Codec::isDefinitionOnlyType(QString::fromLatin1(type)), expected) << type;
    // The record does hold layout data, so it is the misspelt type that this null result is about.
    EXPECT_EQ(Codec::importDefinition(&doc, QStringLiteral("Title-Block"), QStringLiteral("x"),
                                      QStringLiteral("[{\"type\":\"@layout\",\"data\":{\"Name\":\"a\"}}]"),
                                      QStringLiteral("i"), QString()),
              nullptr);
}

TEST_F(LibraryAssetCodecTest, AssetRoundTripAsTitleBlockPartRebuildsContentAndSettings)
{
    // The rectangles differ in height, 10 and 30, so the order of the rebuilt children can be
    // checked and not only their number.
    Asset *source = assetWith(QStringLiteral("Original"), {rect(-20, 0, 10, 10), rect(20, 0, 10, 30)});
    source->setStretchEnabled(true);
    source->setStretchAxis(1);
    source->setMinimumSize(11, 22);
    const QString record = Codec::encodeAsset(source);
    const size_t before = objectCount();

    // The import goes into the document that still holds the source, so it has to create new
    // objects beside the old ones.
    auto *built = qobject_cast<Asset *>(Codec::importDefinition(
        &doc, QStringLiteral("title-block-part"), QStringLiteral("Imported"), record, QStringLiteral("item-7"),
        QStringLiteral("{\"itemId\":\"item-7\",\"kind\":\"userlib\",\"mtime\":5}")));
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built, source);
    // One asset and its two rectangles.
    EXPECT_EQ(objectCount(), before + 3);
    EXPECT_EQ(built->name(), QStringLiteral("Imported"));
    // The source never had this flag set, so its record says false. The requested type decides the
    // role, not the stored setting.
    EXPECT_TRUE(built->isTitleBlockPart());
    EXPECT_FALSE(built->isDataTagStyle());
    EXPECT_TRUE(built->stretchEnabled());
    EXPECT_EQ(built->stretchAxis(), 1);
    EXPECT_EQ(built->minimumWidth(), 11);
    EXPECT_EQ(built->minimumHeight(), 22);
    // The origin text is kept character for character. findImported later reads the item id out of
    // it, which is how the last check of this test finds the asset.
    EXPECT_EQ(built->attributeByName(QStringLiteral("OriginRef"))->toVariant().toString(),
              QStringLiteral("{\"itemId\":\"item-7\",\"kind\":\"userlib\",\"mtime\":5}"));
    const auto children = built->childObjects().linkedObjects();
    ASSERT_EQ(children.size(), 2u);
    for (DocumentObject *child : children) {
        auto *shape = qobject_cast<RectangleObject *>(child);
        ASSERT_NE(shape, nullptr);
        // The back link must point to the new asset. A child that kept its old parent would belong
        // to the source.
        EXPECT_EQ(shape->parentAssetLink().linkedObject(), built);
    }
    // The second child is the one with height 30, and half of that is 15, so the content order
    // survived.
    EXPECT_DOUBLE_EQ(qobject_cast<RectangleObject *>(children[1])->corner2().y, 15.0);
    EXPECT_EQ(Codec::findImported(&doc, QStringLiteral("item-7")), built);
}

// Importing is repeatable: an item id already present in some object's origin returns that object,
// and nothing new is built.
TEST_F(LibraryAssetCodecTest, SecondImportOfAnItemReturnsTheFirstForEveryType)
{
    Asset *part = assetWith(QStringLiteral("P"), {rect(0, 0, 5, 5)});
    const QString assetRecord = Codec::encodeAsset(part);
    auto *layout = doc.addObject<TitleBlockLayout>();
    layout->setName(QStringLiteral("L"));
    layout->setSlotsJson(slotsWith({part->id().toString()}));
    const QString layoutRecord = Codec::encodeLayout(&doc, layout);
    const std::pair<const char *, QString> cases[] = {
        {"title-block", layoutRecord}, {"title-block-part", assetRecord}, {"data-tag-style", assetRecord}};
    for (const auto &[type, record] : cases) {
        // Each type needs an id of its own, as the lookup does not consider the type. With a
        // shared id the second round would get the object from the first.
        const QString itemId = QStringLiteral("again-") + QLatin1String(type);
        const QString origin = QStringLiteral("{\"itemId\":\"%1\"}").arg(itemId);
        DocumentObject *first =
            Codec::importDefinition(&doc, QLatin1String(type), QStringLiteral("n"), record, itemId, origin);
        ASSERT_NE(first, nullptr) << type;
        const size_t count = objectCount();
        EXPECT_EQ(Codec::importDefinition(&doc, QLatin1String(type), QStringLiteral("n"), record, itemId, origin),
                  first)
            << type;
        EXPECT_EQ(objectCount(), count) << type;
    }
    // The earlier object is returned whatever the type asked now.
    EXPECT_TRUE(qobject_cast<TitleBlockLayout *>(Codec::importDefinition(
        &doc, QStringLiteral("data-tag-style"), QString(), assetRecord, QStringLiteral("again-title-block"), {})));
}

TEST_F(LibraryAssetCodecTest, LayoutImportRewiresSlotsToRebuiltParts)
{
    Asset *logo = assetWith(QStringLiteral("Logo"), {rect(0, 0, 10, 10)});
    const QString logoRef = logo->id().toString();
    const QString missingRef = QStringLiteral("00000000-0000-0000-0000-0000000000aa");
    auto *layout = doc.addObject<TitleBlockLayout>();
    // Two slots share the logo and the one between them names an id that exists nowhere, so one
    // import covers the mapped, the unmapped and the repeated reference.
    layout->setSlotsJson(slotsWith({logoRef, missingRef, logoRef}));
    const QString record = Codec::encodeLayout(&doc, layout); // name left empty

    auto *imported = qobject_cast<TitleBlockLayout *>(Codec::importDefinition(
        &doc, QStringLiteral("title-block"), QStringLiteral("Row Name"), record, QStringLiteral("L1"), QStringLiteral("o")));
    ASSERT_NE(imported, nullptr);
    // The record's own name is empty, so the name given to the call is used instead.
    EXPECT_EQ(imported->name(), QStringLiteral("Row Name"));
    const QList<tbl::Slot> slotList = imported->layoutSlots();
    ASSERT_EQ(slotList.size(), 3);
    auto *newLogo = qobject_cast<Asset *>(doc.objectById(UniqueId::fromString(slotList[0].part)));
    ASSERT_NE(newLogo, nullptr);
    // The original logo is still in the document under the id the record mentions, yet the import
    // builds its own copy. Later edits to one therefore do not reach the other.
    EXPECT_NE(newLogo, logo);
    EXPECT_TRUE(newLogo->isTitleBlockPart());
    EXPECT_EQ(newLogo->name(), QStringLiteral("Logo"));
    // Only the layout carries the origin. A part with the same origin could be returned by
    // findImported in place of the layout.
    EXPECT_TRUE(newLogo->attributeByName(QStringLiteral("OriginRef"))->toVariant().toString().isEmpty());
    // A reference without a rebuilt part is emptied rather than kept, so no slot points to an id
    // that means nothing here.
    EXPECT_TRUE(slotList[1].part.isEmpty());
    // Slots that shared a part before still share one afterwards: the logo is built once, not once
    // per slot.
    EXPECT_EQ(slotList[2].part, slotList[0].part);

    // Two "@part" elements of one id: two parts, the later one wins.
    QJsonArray twice = parse(record);
    // The record was layout, logo. Repeating element 1 makes it layout, logo, logo, with both
    // parts under the same id.
    twice.append(twice[1]);
    auto *again = qobject_cast<TitleBlockLayout *>(
        Codec::importDefinition(&doc, QStringLiteral("title-block"), QString(),
                                QString::fromUtf8(QJsonDocument(twice).toJson(QJsonDocument::Compact)),
                                QStringLiteral("L2"), QStringLiteral("o")));
    ASSERT_NE(again, nullptr);
    const QString winner = again->layoutSlots()[0].part;
    int built = 0;
    Asset *last = nullptr;
    // The original logo is not flagged as a title block part and newLogo is excluded by pointer,
    // which leaves the parts from the second import. The last one met in document order is taken
    // as the later built.
    for (const auto &object : doc.objects())
        if (auto *asset = qobject_cast<Asset *>(object.get()); asset && asset->isTitleBlockPart() && asset != newLogo) {
            ++built;
            last = asset;
        }
    EXPECT_EQ(built, 2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(winner, last->id().toString());
}

// The two entry points read several settings elements differently: applyAssetSettings works
// through each in turn, while importDefinition uses the last one alone.
TEST_F(LibraryAssetCodecTest, SettingsElementsApplyInOrderOrOnlyTheLast)
{
    const QString record = QStringLiteral(
        "[{\"type\":\"RectangleObject\",\"props\":{}},"
        "{\"type\":\"@asset\",\"data\":{\"StretchAxis\":1,\"Name\":\"ignored\"}},"
        "{\"type\":\"@asset\",\"data\":{\"MinimumWidth\":5,\"NotASetting\":3}}]");
    Asset *target = assetWith(QStringLiteral("T"), {});
    // The axis comes from the first element and the width from the second, so both were applied.
    // The name and the unknown key are passed over.
    Codec::applyAssetSettings(target, record);
    EXPECT_EQ(target->stretchAxis(), 1);
    EXPECT_EQ(target->minimumWidth(), 5);
    EXPECT_EQ(target->name(), QStringLiteral("T"));
    // Without an asset the call must simply return; there is no result to check.
    Codec::applyAssetSettings(nullptr, record);

    auto *imported = qobject_cast<Asset *>(Codec::importDefinition(&doc, QStringLiteral("data-tag-style"),
                                                                   QStringLiteral("S"), record, QStringLiteral("s"), {}));
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(imported->isDataTagStyle());
    // The axis of 1 stands in the first element, which an import ignores, so the value is compared
    // with that of a newly made Asset.
    EXPECT_EQ(imported->stretchAxis(), Asset().stretchAxis());
    EXPECT_EQ(imported->minimumWidth(), 5);

    // Only settings: nothing to import.
    const size_t count = objectCount();
    // This is the kind of record encodeAsset writes for an asset without content: it can be
    // encoded and applied as settings, but not imported as a definition.
    EXPECT_EQ(Codec::importDefinition(&doc, QStringLiteral("title-block-part"), QStringLiteral("x"),
                                      QStringLiteral("[{\"type\":\"@asset\",\"data\":{\"StretchAxis\":1}}]"),
                                      QStringLiteral("only"), {}),
              nullptr);
    EXPECT_EQ(objectCount(), count);
}

TEST_F(LibraryAssetCodecTest, FindImportedComparesOnlyTheItemId)
{
    Asset *a = assetWith(QStringLiteral("A"), {});
    // A stored empty id must not match a search for an empty id; otherwise each object without a
    // row would count as imported.
    a->attributeByName(QStringLiteral("OriginRef"))->fromVariant(QStringLiteral("{\"itemId\":\"\",\"kind\":\"kwz\"}"));
    Asset *b = assetWith(QStringLiteral("B"), {});
    b->attributeByName(QStringLiteral("OriginRef"))->fromVariant(QStringLiteral("{\"itemId\":\"Row\",\"kind\":\"kwz\"}"));
    Asset *c = assetWith(QStringLiteral("C"), {});
    // The whole text equals one of the ids searched for below. It still must not match, because
    // only an itemId inside a JSON origin counts.
    c->attributeByName(QStringLiteral("OriginRef"))->fromVariant(QStringLiteral("not json"));
    const std::pair<const char *, DocumentObject *> cases[] = {
        {"", nullptr}, {"Row", b}, {"row", nullptr}, {"not json", nullptr}};
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(Codec::findImported(&doc, QString::fromLatin1(id)), expected) << id;
    EXPECT_EQ(Codec::findImported(nullptr, QStringLiteral("Row")), nullptr);
}

TEST_F(LibraryAssetCodecTest, FindImportedReadsEscapedIdsAndSkipsOthersUnparsed)
{
    // An id written with an escape still names its row; a record holding
    // neither the id nor an escape is passed over.
    Asset *escaped = assetWith(QStringLiteral("E"), {});
    escaped->attributeByName(QStringLiteral("OriginRef"))
        ->fromVariant(QStringLiteral("{\"itemId\":\"\\u0052ow\",\"kind\":\"userlib\"}"));
    Asset *plain = assetWith(QStringLiteral("P"), {});
    plain->attributeByName(QStringLiteral("OriginRef"))->fromVariant(QStringLiteral("{\"itemId\":\"Other\"}"));
    EXPECT_EQ(Codec::findImported(&doc, QStringLiteral("Row")), escaped);
    EXPECT_EQ(Codec::findImported(&doc, QStringLiteral("Other")), plain);
    // "Oth" does occur in the stored text, so a text search lets the record through, and only
    // comparing the parsed id in full rejects it.
    EXPECT_EQ(Codec::findImported(&doc, QStringLiteral("Oth")), nullptr) << "a part of an id is no id";
}

TEST_F(LibraryAssetCodecTest, LayoutRecordWithoutLayoutDataBuildsNoPartsInTheCallersStep)
{
    // The child is serialised from a rectangle in the document, so the part is one that could
    // really be built. That rectangle exists before the objects are counted.
    const QJsonArray part{QJsonObject{{QStringLiteral("type"), QStringLiteral("@part")},
                                      {QStringLiteral("id"), QStringLiteral("p1")},
                                      {QStringLiteral("data"), QJsonObject{{QStringLiteral("Name"), QStringLiteral("Logo")}}},
                                      {QStringLiteral("children"),
                                       QJsonArray{SceneClipboard::serializeNode(rect(0, 0, 10, 10))}}}};
    // One record has no layout element, the other has one with empty data. In the second the part
    // stands first, so building parts while reading along would already have added objects.
    const QString records[] = {
        QString::fromUtf8(QJsonDocument(part).toJson(QJsonDocument::Compact)),
        QString::fromUtf8(QJsonDocument(QJsonArray{part[0], QJsonObject{{QStringLiteral("type"), QStringLiteral("@layout")},
                                                                        {QStringLiteral("data"), QJsonObject{}}}})
                              .toJson(QJsonDocument::Compact)),
    };
    for (const QString &record : records) {
        const size_t before = objectCount();
        EXPECT_EQ(Codec::importDefinition(&doc, QStringLiteral("title-block"), QStringLiteral("L"), record,
                                          QStringLiteral("row"), QStringLiteral("{}")),
                  nullptr);
        // The transaction belongs to the caller and stays open after the failure, so the import
        // must find the layout data before it creates anything.
        EXPECT_EQ(objectCount(), before) << "no part is left behind in the open transaction";
    }
}

TEST(LibraryAssetCodecDepth, NestingIgnoresBracketsInsideStrings)
{
    // An escaped quote does not end a string, so the brackets behind it do not count. After an
    // escaped backslash the quote does end it, and the brackets that follow give depth 3. Closing
    // brackets without a partner do not push the depth below zero, and unclosed ones still count.
    const std::pair<const char *, int> cases[] = {
        {"", 0},
        {"[]", 1},
        {"[{\"a\":[1,2]}]", 3},
        {"[\"[[[[\"]", 1},
        {"[\"\\\"[[[\"]", 1},
        {"[\"\\\\\",[[]]]", 3},
        {"]]]][", 1},
        {"[[[[[[[[[[", 10},
    };
    for (const auto &[text, depth] : cases)
        EXPECT_EQ(Codec::nestingDepth(QByteArray(text), 64), depth) << text;
    // The scan gives up one level past the limit: 100 brackets with a limit of 64 report 65. A
    // result above the limit means too deep, not the actual depth.
    EXPECT_EQ(Codec::nestingDepth(QByteArray(100, '['), 64), 65);
}

// Records from files, bundles and downloads.
TEST_F(LibraryAssetCodecTest, HostileRecordsDecodeToNothing)
{
    // 201 levels of properly closed arrays, so the depth is what is wrong with it, not the syntax.
    const QString deep = QStringLiteral("[") + QString(200, QLatin1Char('[')) + QString(200, QLatin1Char(']')) +
                         QStringLiteral("]");
    // The same idea inside a node of a known type: the array, the node and its props add three
    // levels to the hundred, which makes 103.
    const QString deepProps = QStringLiteral("[{\"type\":\"RectangleObject\",\"props\":{\"x\":") +
                              QString(100, QLatin1Char('[')) + QString(100, QLatin1Char(']')) + QStringLiteral("}}]");
    QString many = QStringLiteral("[");
    for (int i = 0; i <= Codec::kMaxRecordElements; ++i)
        many += QStringLiteral("{\"type\":\"@x\"},");
    // The loop appends kMaxRecordElements + 1 elements and this line one more without a comma, so
    // the array is valid JSON and two over the limit.
    many += QStringLiteral("{\"type\":\"@x\"}]");
    // Half the limit plus 16 characters at two bytes each comes to 32 bytes over, although the
    // character count is well below it. The limit has to be measured on the UTF-8 form.
    QString huge(Codec::kMaxRecordBytes / 2 + 16, QChar(0x00e9)); // two UTF-8 bytes each
    huge = QStringLiteral("[\"") + huge + QStringLiteral("\"]");
    const struct
    {
        const char *label;
        // Held as QString because the case with nul bytes needs its length of 5 given explicitly;
        // otherwise the text would end at the first nul.
        QString record;
    } cases[] = {
        {"empty", QString()},
        {"not json", QStringLiteral("{{{{")},
        {"object", QStringLiteral("{\"type\":\"@layout\",\"data\":{\"Name\":\"x\"}}")},
        {"number", QStringLiteral("42")},
        {"truncated", QStringLiteral("[{\"type\":\"@layout\",\"data\":{\"Name\":\"x\"")},
        {"nul bytes", QString::fromLatin1("[\0\0\0]", 5)},
        {"too deep", deep},
        {"too deep props", deepProps},
        {"too many elements", many},
        {"too large", huge},
        {"scalars", QStringLiteral("[1,\"a\",null,true,[]]")},
        {"unknown node type", QStringLiteral("[{\"type\":\"NoSuchType\",\"props\":{}}]")},
        {"non-scene node type", QStringLiteral("[{\"type\":\"Asset\",\"props\":{}}]")},
        {"type not a string", QStringLiteral("[{\"type\":7,\"props\":{}}]")},
    };
    for (const auto &c : cases) {
        for (const char *type : {"title-block", "title-block-part", "data-tag-style"}) {
            const size_t count = objectCount();
            // Label and type together form the item id, so no case can be answered with an object
            // from an earlier one.
            EXPECT_EQ(Codec::importDefinition(&doc, QLatin1String(type), QStringLiteral("n"), c.record,
                                              QStringLiteral("h-%1-%2").arg(QLatin1String(c.label), QLatin1String(type)),
                                              {}),
                      nullptr)
                << c.label << " " << type;
            EXPECT_EQ(objectCount(), count) << c.label << " " << type;
        }
    }
    // The limits are applied in parseRecord itself, so callers that only parse are covered too.
    EXPECT_TRUE(Codec::parseRecord(many).isEmpty());
    EXPECT_TRUE(Codec::parseRecord(huge).isEmpty());
    // Elements that are no objects do pass parseRecord. The "scalars" case above shows that the
    // import is what discards them.
    EXPECT_EQ(Codec::parseRecord(QStringLiteral("[1,2]")).size(), 2);
}

TEST_F(LibraryAssetCodecTest, HostileSettingsKeepValuesSane)
{
    Asset *asset = assetWith(QStringLiteral("A"), {});
    const glm::dvec3 offset = asset->tagDefaultOffset();
    // Each value is wrong in its own way: a number far outside the int range, text or an object in
    // place of a simple value, a vector with one component, and null.
    const QString record = QStringLiteral(
        "[{\"type\":\"@asset\",\"data\":{\"StretchAxis\":1e300,\"MinimumWidth\":\"wide\","
        "\"TagDefaultOffset\":[1],\"TagLeaderBend\":\"x\",\"IsTitleBlockPart\":{\"a\":1},"
        "\"TagAppliesTo\":[1,2,3],\"DataTagStyleFormat\":-1e300,\"TagStyleRevision\":null}}]");
    Codec::applyAssetSettings(asset, record);
    // A vector with too few components is ignored as a whole; the first component is not taken
    // over on its own.
    EXPECT_EQ(asset->tagDefaultOffset(), offset);
    // Only finiteness is required, so the test does not settle which width results from text.
    EXPECT_TRUE(std::isfinite(asset->minimumWidth()));
    EXPECT_EQ(asset->name(), QStringLiteral("A"));
    // A record that is a bare "@part" without children builds an empty part,
    // then no layout: the caller's step decides what stays.
    EXPECT_EQ(Codec::importDefinition(&doc, QStringLiteral("title-block"), QString(),
                                      QStringLiteral("[{\"type\":\"@part\",\"id\":\"p\",\"children\":\"no\",\"data\":7}]"),
                                      QStringLiteral("bare"), {}),
              nullptr);
    // A "@layout" whose data is not an object counts as no layout.
    EXPECT_EQ(Codec::importDefinition(&doc, QStringLiteral("title-block"), QString(),
                                      QStringLiteral("[{\"type\":\"@layout\",\"data\":\"Name\"}]"), QStringLiteral("d"), {}),
              nullptr);
}

// The fuzz target's seed records, replayed here: the well-formed seeds build
// their definitions, and a rolled-back step leaves nothing of any of them.
TEST(LibraryAssetCodecCorpus, SeedRecordsImportAndRollBackCleanly)
{
    const QDir corpus(QStringLiteral(VRO_TEST_DATA_DIR "/library/record_corpus"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    // The list is exact and sorted by name. A new seed file fails here until it is added, together
    // with its rows in the table below.
    ASSERT_EQ(files, (QStringList{"asset.json", "layout.json", "mixed.json"}));
    // Three files and three types give nine combinations. These five must build something, and the
    // other four must return null.
    const std::pair<const char *, const char *> builds[] = {
        {"asset.json", "title-block-part"}, {"asset.json", "data-tag-style"}, {"layout.json", "title-block"},
        {"mixed.json", "title-block-part"}, {"mixed.json", "data-tag-style"}};
    for (const QString &file : files) {
        QFile in(corpus.filePath(file));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        const QString record = QString::fromUtf8(in.readAll());
        // Makes sure the seed can be read at all, since a null result for an unreadable file would
        // look just like an expected refusal.
        ASSERT_FALSE(Codec::parseRecord(record).isEmpty()) << file.toStdString();
        for (const char *type : {"title-block", "title-block-part", "data-tag-style"}) {
            // A new document for each combination, so whatever is left after the rollback can only
            // come from this one import.
            Document doc;
            doc.openTransaction(QStringLiteral("replay"));
            DocumentObject *built =
                Codec::importDefinition(&doc, QLatin1String(type), QStringLiteral("n"), record, QStringLiteral("i"), {});
            bool expected = false;
            for (const auto &[name, kind] : builds)
                expected = expected || (file == QLatin1String(name) && qstrcmp(type, kind) == 0);
            EXPECT_EQ(built != nullptr, expected) << file.toStdString() << " " << type;
            // Everything in the document was created within this step, so rolling it back must
            // leave no objects, whether the import succeeded or not.
            doc.rollbackTransaction();
            EXPECT_TRUE(doc.objects().empty()) << file.toStdString() << " " << type;
        }
    }
}

} // namespace
