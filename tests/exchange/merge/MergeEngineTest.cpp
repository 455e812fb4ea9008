// Comparing two documents object by object and applying the decisions.
#include "exchange/merge/MergeEngine.h"
#include "MergeTestSupport.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "storage/DocumentStore.h"
#include "support/DocumentState.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <limits>

using namespace VRO;
using VRO::test::MergePair;

namespace {

// Points into the record, so the result holds as long as the record lives and its deltas are left
// alone. Null means that the attribute gave no delta; callers assert on that before they read it.
const AttributeDelta *deltaNamed(const ObjectDiff &record, const QString &name)
{
    for (const AttributeDelta &delta : record.deltas)
        if (delta.name == name)
            return &delta;
    return nullptr;
}

// Plays the part of a user who answers each delta the same way. Records without deltas are left as
// they are, so this does not decide about added objects.
void decideAll(MergeResult &result, bool take)
{
    for (ObjectDiff &record : result.diffs)
        for (AttributeDelta &delta : record.deltas) {
            delta.decided = true;
            delta.takeIncoming = take;
        }
}

// A dimension in both files, each with a generated part under its own id.
struct DimensionPair : MergePair
{
    DimensionLinearObject *dimension = nullptr;
    DimensionLinearObject *theirDimension = nullptr;
    LineObject *myPart = nullptr;
    LineObject *theirPart = nullptr;

    // both makes one object in each document under a shared id, while the two lines come from
    // separate addObject calls and so get ids of their own. The part here is added in a committed
    // transaction, which keeps the setup apart from the undo step of a later merge.
    DimensionPair()
    {
        dimension = both<DimensionLinearObject>(&theirDimension);
        current.openTransaction(QStringLiteral("setup"));
        myPart = current.addObject<LineObject>();
        dimension->addChild(myPart);
        current.commitTransaction();
        theirPart = incoming.addObject<LineObject>();
        theirDimension->addChild(theirPart);
    }
};

// A kind this program has never heard of, as a newer file may hold.
class UnknownKind : public RectangleObject
{
public:
    // Only the reported type changes; in everything else the object is still a rectangle.
    QString typeName() const override { return QStringLiteral("NoSuchKind"); }
};

} // namespace

// --- diff

TEST(MergeDiff, NothingDiffersGivesAnEmptyResult)
{
    // The pair starts out equal, so a record could come only from the two attributes changed
    // below.
    MergePair pair;
    Actor *theirs = nullptr;
    Actor *mine = pair.both<Actor>(&theirs);
    mine->setLabel(QStringLiteral("Spot"));
    theirs->setLabel(QStringLiteral("Spot"));
    // Bookkeeping only: when it was touched and where it sorts.
    theirs->attributeByName(QStringLiteral("ModifiedAt"))->fromVariant(12345.0);
    theirs->attributeByName(QStringLiteral("SortKey"))->fromVariant(QStringLiteral("zzz"));

    EXPECT_TRUE(MergeEngine::diff(&pair.current, &pair.incoming).isEmpty());
    // A document compared with itself must give nothing either.
    EXPECT_TRUE(MergeEngine::diff(&pair.current, &pair.current).isEmpty());
    // A null document on either side gives an empty result, and apply on null counts no change.
    EXPECT_TRUE(MergeEngine::diff(nullptr, &pair.incoming).isEmpty());
    EXPECT_TRUE(MergeEngine::diff(&pair.current, nullptr).isEmpty());
    EXPECT_EQ(MergeEngine::apply(nullptr, &pair.incoming, MergeResult{}), 0);
}

TEST(MergeDiff, RecordsComeInDocumentOrderWithTheirDeltas)
{
    MergePair pair;
    Actor *theirs = nullptr;
    Actor *moved = pair.both<Actor>(&theirs);
    // The label is the same on both sides, which leaves the location as the one difference and
    // makes the single delta below certain.
    moved->setLabel(QStringLiteral("Spot 1"));
    theirs->setLabel(QStringLiteral("Spot 1"));
    theirs->setLocation({100.0, 0.0, 0.0});
    pair.current.openTransaction(QStringLiteral("setup"));
    auto *onlyHere = pair.current.addObject<Actor>();
    pair.current.commitTransaction();
    // The incoming document is filled without a transaction; undo is exercised on the current one.
    auto *onlyThere = pair.incoming.addObject<Asset>();

    const MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
    // Asserted because the lines below index into the list. The objects of the current document
    // come first, as conflicts or removals, and those only the incoming one has follow.
    ASSERT_EQ(result.diffs.size(), 3);
    EXPECT_EQ(result.diffs[0].kind, ObjectDiff::Conflict);
    EXPECT_EQ(result.diffs[0].id, moved->id());
    EXPECT_EQ(result.diffs[0].label, QStringLiteral("Spot 1"));
    EXPECT_EQ(result.diffs[0].currentObject, moved);
    EXPECT_EQ(result.diffs[0].incomingObject, theirs);
    EXPECT_EQ(result.diffs[1].kind, ObjectDiff::Removed);
    EXPECT_EQ(result.diffs[1].id, onlyHere->id());
    // A removal has no counterpart to point to.
    EXPECT_EQ(result.diffs[1].incomingObject, nullptr);
    EXPECT_EQ(result.diffs[2].kind, ObjectDiff::Added);
    EXPECT_EQ(result.diffs[2].id, onlyThere->id());
    // An object without a label goes by its type.
    EXPECT_EQ(result.diffs[2].label, onlyThere->typeName());
    EXPECT_EQ(result.addedCount(), 1);
    EXPECT_EQ(result.removedCount(), 1);
    EXPECT_EQ(result.conflictCount(), 1);

    // Attributes with equal values are left out, so one changed location gives one delta.
    ASSERT_EQ(result.diffs[0].deltas.size(), 1);
    const AttributeDelta &delta = result.diffs[0].deltas[0];
    EXPECT_EQ(delta.name, QStringLiteral("Location"));
    EXPECT_EQ(delta.displayName, QStringLiteral("Position"));
    EXPECT_EQ(delta.group, QStringLiteral("Transform"));
    // Without auto-resolving, a delta starts undecided.
    EXPECT_FALSE(delta.decided);
    EXPECT_FALSE(delta.isColor);
    EXPECT_EQ(delta.incomingValue.toList().value(0).toDouble(), 100.0);
}

// The group and the colour flag come from the attribute's name. The two link labels are looked up
// separately, each in the document its value came from.
TEST(MergeDiff, GroupsColourFlagsAndLinkLabelsFollowTheNames)
{
    MergePair pair;
    RectangleObject *theirs = nullptr;
    RectangleObject *mine = pair.both<RectangleObject>(&theirs);
    theirs->appearance().strokeColor.fromVariant(int(0xFF00FF00));
    theirs->attributeByName(QStringLiteral("FillOpacity"))->fromVariant(0.5);
    // A layer only the other file has: its link label is empty here.
    auto *layer = pair.incoming.addObject<DesignLayer>();
    layer->setLabel(QStringLiteral("Rig"));
    // The link is set through the id text, the same form in which a delta carries it.
    theirs->designLayerLink().fromVariant(layer->id().toString());

    const MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
    // The layer is a record too, but as an addition it does not count as a conflict. The rectangle
    // stays first because the current document's objects lead.
    ASSERT_EQ(result.conflictCount(), 1);
    const ObjectDiff &record = result.diffs[0];
    ASSERT_EQ(record.currentObject, mine);
    const AttributeDelta *stroke = deltaNamed(record, QStringLiteral("StrokeColor"));
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->group, QStringLiteral("Stroke"));
    EXPECT_TRUE(stroke->isColor);
    const AttributeDelta *fill = deltaNamed(record, QStringLiteral("FillOpacity"));
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->group, QStringLiteral("Fill"));
    const AttributeDelta *link = deltaNamed(record, QStringLiteral("DesignLayer"));
    ASSERT_TRUE(link);
    // A name that belongs to no group gives an empty one.
    EXPECT_EQ(link->group, QString());
    EXPECT_EQ(link->incomingLinkLabel, QStringLiteral("Rig"));
    EXPECT_EQ(link->currentLinkLabel, QString());
}

// Parts have a different id in each file, so comparing them would report one removed and one added
// for a dimension that is the same in both.
TEST(MergeDiff, PartsGeneratedByACompositeAreNeverCompared)
{
    DimensionPair pair;
    auto *myPart = pair.myPart;
    auto *theirPart = pair.theirPart;
    auto *dimension = pair.dimension;

    EXPECT_TRUE(MergeEngine::isDerivedCompositeChild(*myPart));
    EXPECT_TRUE(MergeEngine::isDerivedCompositeChild(*theirPart));
    // The composite itself is not a part and is still compared.
    EXPECT_FALSE(MergeEngine::isDerivedCompositeChild(*dimension));
    const MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
    for (const ObjectDiff &record : result.diffs) {
        EXPECT_NE(record.id, myPart->id());
        EXPECT_NE(record.id, theirPart->id());
    }
}

// The stamps used are those of the objects, in ModifiedAt. Equal stamps keep the current value,
// and so does a stamp of 0 on either side: 0 against 2000 is not taken although 2000 is larger.
TEST(MergeDiff, AutoResolveByTimeTakesOnlyALaterIncomingObject)
{
    struct Case
    {
        double currentStamp;
        double incomingStamp;
        bool take;
    };
    for (const Case &c : {Case{1000, 2000, true}, Case{2000, 1000, false}, Case{1000, 1000, false},
                          Case{0, 2000, false}, Case{1000, 0, false}}) {
        MergePair pair;
        Actor *theirs = nullptr;
        Actor *mine = pair.both<Actor>(&theirs);
        // The one difference, so that there is a delta to decide.
        theirs->setLabel(QStringLiteral("Other"));
        mine->attributeByName(QStringLiteral("ModifiedAt"))->fromVariant(c.currentStamp);
        theirs->attributeByName(QStringLiteral("ModifiedAt"))->fromVariant(c.incomingStamp);
        // The one option set here turns on deciding by time.
        MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming, MergeEngine::Options{true});
        ASSERT_EQ(result.conflictCount(), 1);
        const AttributeDelta *label = deltaNamed(result.diffs[0], QStringLiteral("Label"));
        ASSERT_TRUE(label);
        // Decided in all five cases: keeping the current value is a decision too, not an open
        // question.
        EXPECT_TRUE(label->decided);
        EXPECT_EQ(label->takeIncoming, c.take) << c.currentStamp << " " << c.incomingStamp;

        // The later call must win over the earlier one and over what the stamps decided.
        result.setAllTakeIncoming(true);
        result.setAllTakeIncoming(false);
        EXPECT_TRUE(result.diffs[0].deltas[0].decided);
        EXPECT_FALSE(result.diffs[0].deltas[0].takeIncoming);
    }
}

namespace {

// Another value of the same kind, far beyond any comparison tolerance.
QVariant otherValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return !value.toBool();
    case QMetaType::Double:
        // Enough for an opacity or a width as well as for a location; a nudge below 1e-6 would
        // count as equal.
        return value.toDouble() + 15.5;
    case QMetaType::Int:
        return value.toInt() + 17;
    case QMetaType::QString:
        return value.toString() + QStringLiteral("x");
    // Meant for vectors: the first entry moves and the others stay. An empty list comes back as it
    // was and would give no delta, which the size checks of the caller would catch.
    default: {
        QVariantList list = value.toList();
        if (!list.isEmpty())
            list[0] = list[0].toDouble() + 15.5;
        return list;
    }
    }
}

} // namespace

TEST(MergeDiff, EachDeltaCarriesItsNamesGroupColourFlagValuesAndTimes)
{
    struct Row
    {
        const char *name;
        const char *displayName;
        const char *group;
        bool isColor;
    };
    // Only "Location" is renamed in this column. "StrokeWidth" stays in one piece, so displayName
    // is not the split label that friendlyLabel makes. UseClassStrokeColor counts as a colour
    // because of its name.
    const Row rows[] = {
        {"Location", "Position", "Transform", false},
        {"Rotation", "Rotation", "Transform", false},
        {"Scale", "Scale", "Transform", false},
        {"StrokeWidth", "StrokeWidth", "Stroke", false},
        {"StrokeColor", "StrokeColor", "Stroke", true},
        {"UseClassStrokeColor", "UseClassStrokeColor", "Stroke", true},
        {"FillOpacity", "FillOpacity", "Fill", false},
        {"UseClassFillColor", "UseClassFillColor", "Fill", true},
        {"IsClosed", "IsClosed", "", false},
        {"Label", "Label", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new pair for each row, so that differences from earlier rows cannot add up.
        MergePair pair;
        RectangleObject *theirs = nullptr;
        RectangleObject *mine = pair.both<RectangleObject>(&theirs);
        Attribute *a = mine->attributeByName(QString::fromLatin1(row.name));
        Attribute *b = theirs->attributeByName(QString::fromLatin1(row.name));
        ASSERT_TRUE(a && b);
        // Starts from the attribute's own value, so the type stays the same and only the content
        // differs.
        b->fromVariant(otherValue(b->toVariant()));
        // Set after the value, so whatever fromVariant may do to the time is overwritten.
        a->setModifiedTime(400);
        b->setModifiedTime(500);

        const MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
        // Exactly one record with one delta: the change must not leak into other attributes.
        ASSERT_EQ(result.diffs.size(), 1);
        ASSERT_EQ(result.diffs[0].deltas.size(), 1);
        const AttributeDelta &delta = result.diffs[0].deltas[0];
        EXPECT_EQ(delta.name, QString::fromLatin1(row.name));
        EXPECT_EQ(delta.displayName, QString::fromLatin1(row.displayName));
        EXPECT_EQ(delta.group, QString::fromLatin1(row.group));
        EXPECT_EQ(delta.isColor, row.isColor);
        // The delta carries the values as toVariant gives them, not as text for display.
        EXPECT_EQ(delta.currentValue, a->toVariant());
        EXPECT_EQ(delta.incomingValue, b->toVariant());
        EXPECT_NE(delta.currentValue, delta.incomingValue);
        // Link labels stay empty for attributes that are no links.
        EXPECT_TRUE(delta.currentLinkLabel.isEmpty() && delta.incomingLinkLabel.isEmpty());
        EXPECT_EQ(delta.currentModifiedAt, 400u);
        EXPECT_EQ(delta.incomingModifiedAt, 500u);
        // Attribute times never decide: only the objects' stamps do, and
        // only when asked to.
        EXPECT_FALSE(delta.decided);
        EXPECT_FALSE(delta.takeIncoming);
    }
}

TEST(MergeDiff, AnObjectOfAnotherTypeIsComparedNameByName)
{
    MergePair pair;
    pair.current.openTransaction(QStringLiteral("setup"));
    // Gets its id from the document; the rectangle below takes over the same one.
    auto *mine = pair.current.addObject<LineObject>();
    pair.current.commitTransaction();
    // Made by the factory instead of addObject<RectangleObject>, because the id has to be in place
    // before the document takes the object.
    std::unique_ptr<DocumentObject> made(DocumentObjectFactory::create(RectangleObject().typeName()));
    ASSERT_TRUE(made);
    made->setId(mine->id());
    DocumentObject *theirs = pair.incoming.addObject(std::move(made));
    // Everything below depends on the two types being different.
    ASSERT_NE(mine->typeName(), theirs->typeName());
    // Equal labels on both sides give a shared attribute that must not turn up among the deltas.
    mine->setLabel(QStringLiteral("Edge"));
    theirs->setLabel(QStringLiteral("Edge"));
    // The current object is the later one: decided deltas keep its values,
    // except where only the other object has the attribute.
    mine->attributeByName(QStringLiteral("ModifiedAt"))->fromVariant(2000.0);
    theirs->attributeByName(QStringLiteral("ModifiedAt"))->fromVariant(1000.0);

    const MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming, MergeEngine::Options{true});
    ASSERT_EQ(result.diffs.size(), 1);
    const ObjectDiff &record = result.diffs[0];
    EXPECT_EQ(record.kind, ObjectDiff::Conflict);
    // A conflict goes by the type of the current object.
    EXPECT_EQ(record.typeName, mine->typeName());
    EXPECT_EQ(record.label, QStringLiteral("Edge"));
    int mineOnly = 0, theirsOnly = 0;
    // Turns true at the first attribute that only the other object has. After that, a delta for
    // one of the current object's attributes breaks the order.
    bool theirsOnlyStarted = false;
    for (const AttributeDelta &delta : record.deltas) {
        SCOPED_TRACE(delta.name.toStdString());
        EXPECT_NE(delta.name, QStringLiteral("ModifiedAt"));
        EXPECT_NE(delta.name, QStringLiteral("SortKey"));
        // Equal values of a shared attribute give no delta.
        EXPECT_NE(delta.name, QStringLiteral("Label"));
        EXPECT_TRUE(delta.decided);
        const bool inMine = mine->attributeByName(delta.name) != nullptr;
        const bool inTheirs = theirs->attributeByName(delta.name) != nullptr;
        // A name found on neither side would make the lookup below give null.
        ASSERT_TRUE(inMine || inTheirs);
        const Attribute *own = inMine ? mine->attributeByName(delta.name) : theirs->attributeByName(delta.name);
        // Link lists give no deltas. Apply joins them without asking.
        EXPECT_NE(own->typeName(), QStringLiteral("AttributeLinkList"));
        if (!inMine) {
            // Those only the other object has come last, in its order.
            theirsOnlyStarted = true;
            ++theirsOnly;
            EXPECT_FALSE(delta.currentValue.isValid());
            EXPECT_EQ(delta.incomingValue, own->toVariant());
            EXPECT_EQ(delta.currentModifiedAt, 0u);
            // Taken although the current object is the later one: there is no value here to keep.
            EXPECT_TRUE(delta.takeIncoming);
            continue;
        }
        EXPECT_FALSE(theirsOnlyStarted) << "a delta of the current object after the other object's own";
        EXPECT_FALSE(delta.takeIncoming);
        // The mirror case: the incoming value is invalid and its time is 0, yet the delta is still
        // listed, decided for the current side.
        if (!inTheirs) {
            ++mineOnly;
            EXPECT_FALSE(delta.incomingValue.isValid());
            EXPECT_EQ(delta.incomingModifiedAt, 0u);
        }
    }
    // Both counters must have moved, or the branches above have checked nothing.
    EXPECT_GT(mineOnly, 0);
    EXPECT_GT(theirsOnly, 0);
    // In each object's own attribute order.
    auto orderOf = [](const DocumentObject *object, const QString &name) {
        const auto &list = object->attributes();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->name() == name)
                return int(i);
        // The name is not an attribute of this object.
        return -1;
    };
    // Comparing neighbours is enough, since the order carries over from pair to pair. The one pair
    // that crosses from shared or own attributes to those of the other object fits neither case
    // and is passed over.
    for (qsizetype i = 1; i < record.deltas.size(); ++i) {
        const QString &before = record.deltas[i - 1].name;
        const QString &after = record.deltas[i].name;
        const bool bothMine = mine->attributeByName(before) && mine->attributeByName(after);
        const bool bothTheirsOnly = !mine->attributeByName(before) && !mine->attributeByName(after);
        if (bothMine) {
            EXPECT_LT(orderOf(mine, before), orderOf(mine, after)) << before.toStdString() << " " << after.toStdString();
        }
        if (bothTheirsOnly) {
            EXPECT_LT(orderOf(theirs, before), orderOf(theirs, after))
                << before.toStdString() << " " << after.toStdString();
        }
    }
}

TEST(MergeDiff, AnIdThatNamesAGeneratedPartHereIsAddedFromTheOtherFile)
{
    DimensionPair pair;
    // The other file holds a plain object under the id of this file's part.
    std::unique_ptr<DocumentObject> plain(DocumentObjectFactory::create(pair.myPart->typeName()));
    // The same id now names a generated part here and an ordinary object there.
    plain->setId(pair.myPart->id());
    DocumentObject *theirs = pair.incoming.addObject(std::move(plain));
    // It hangs under no composite in its own file, so the exclusion of parts must not catch it.
    ASSERT_FALSE(MergeEngine::isDerivedCompositeChild(*theirs));

    const MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
    // Counts the records for this id. A second one, such as a removal of the part, would make it 2
    // or fail the kind check.
    int added = 0;
    for (const ObjectDiff &record : result.diffs) {
        if (record.id != pair.myPart->id())
            continue;
        ++added;
        EXPECT_EQ(record.kind, ObjectDiff::Added);
        EXPECT_EQ(record.incomingObject, theirs);
        // Null although the current document does hold an object with this id: a generated part
        // does not count as a counterpart.
        EXPECT_EQ(record.currentObject, nullptr);
    }
    EXPECT_EQ(added, 1);
}

// --- apply

TEST(MergeApply, OneUndoStepThatOneUndoReversesExactly)
{
    MergePair pair;
    Actor *theirs = nullptr;
    Actor *mine = pair.both<Actor>(&theirs);
    SceneGroup *theirGroup = nullptr;
    // In both files, so the new actor below can be placed in a group that already exists here.
    SceneGroup *group = pair.both<SceneGroup>(&theirGroup);
    theirs->setLabel(QStringLiteral("Moved"));
    theirs->setLocation({5000.0, 200.0, 0.0});
    theirs->setVisible(false);
    // Two objects only the other file has, one grouped and linked to the other.
    auto *asset = pair.incoming.addObject<Asset>();
    auto *placed = pair.incoming.addObject<Actor>();
    static_cast<AttributeLink *>(placed->attributeByName(QStringLiteral("AssetDef")))->setLink(asset);
    // Grouping has two ends, the member's parent link and the group's list of children. Both are
    // set by hand.
    placed->parentGroupLink().setLink(theirGroup);
    theirGroup->childrenLink().addLink(placed);

    // Taken before the merge and compared after the undo, so any trace the undo leaves shows up.
    const std::string before = test::documentState(pair.current);
    const QStringList undoBefore = pair.current.undoStackNames();
    MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
    // Covers the three changed attributes of the actor; the two new objects have no decision to
    // make.
    decideAll(result, true);
    // Two added, one actor changed in three attributes, one link added.
    EXPECT_EQ(MergeEngine::apply(&pair.current, &pair.incoming, result), 4);
    // The whole merge is one step, however many objects it touches.
    EXPECT_EQ(pair.current.undoStackNames().size(), undoBefore.size() + 1);
    EXPECT_EQ(pair.current.undoText(), QStringLiteral("Merge from file"));
    EXPECT_EQ(mine->label(), QStringLiteral("Moved"));
    EXPECT_FALSE(mine->isVisible());
    // Looked up by the id from the other file; the object found belongs to the current document.
    auto *placedHere = dynamic_cast<Actor *>(pair.current.objectById(placed->id()));
    ASSERT_TRUE(placedHere);
    // Ids are kept, so the link between the two added objects holds.
    auto *assetDef = static_cast<AttributeLink *>(placedHere->attributeByName(QStringLiteral("AssetDef")));
    EXPECT_EQ(assetDef->linkedObject(), pair.current.objectById(asset->id()));
    // The existing group gained the new member in its own list, not just through the member's
    // parent link.
    EXPECT_TRUE(group->childrenLink().contains(placed->id()));

    pair.current.undo();
    EXPECT_EQ(test::documentState(pair.current), before);
    EXPECT_FALSE(pair.current.objectById(asset->id()));
    EXPECT_FALSE(group->childrenLink().contains(placed->id()));
    // The merge step is gone and the earlier steps are still there under their names.
    EXPECT_EQ(pair.current.undoStackNames(), undoBefore);
}

TEST(MergeApply, KeptDecisionsAndRemovalsChangeNothing)
{
    MergePair pair;
    Actor *theirs = nullptr;
    Actor *mine = pair.both<Actor>(&theirs);
    theirs->setLabel(QStringLiteral("Other"));
    pair.current.openTransaction(QStringLiteral("setup"));
    // Only in the current document, so it is recorded as removed.
    auto *onlyHere = pair.current.addObject<Actor>();
    pair.current.commitTransaction();

    MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
    // Decided, but for the current side: this must have the same effect as no merge at all.
    decideAll(result, false);
    const QStringList undoBefore = pair.current.undoStackNames();
    EXPECT_EQ(MergeEngine::apply(&pair.current, &pair.incoming, result), 0);
    // With nothing changed there is no undo step, not even an empty one.
    EXPECT_EQ(pair.current.undoStackNames(), undoBefore);
    // Apply must not return with a transaction still open.
    EXPECT_FALSE(pair.current.hasActiveTransaction());
    EXPECT_NE(mine->label(), QStringLiteral("Other"));
    // Apply never deletes, whatever the record says.
    EXPECT_EQ(pair.current.objectById(onlyHere->id()), onlyHere);
}

TEST(MergeApply, AnOlderUnresolvedLinkStaysUnboundAndNeverDangles)
{
    MergePair pair;
    pair.current.openTransaction(QStringLiteral("setup"));
    auto *waiting = pair.current.addObject<Actor>();
    pair.current.commitTransaction();
    // The other file holds the asset this actor names but this one lacks.
    auto *asset = pair.incoming.addObject<Asset>();
    auto *assetDef = static_cast<AttributeLink *>(waiting->attributeByName(QStringLiteral("AssetDef")));
    // The id is stored though no object here has it yet, so the link names its target without
    // being bound.
    assetDef->fromVariant(asset->id().toString());
    ASSERT_EQ(assetDef->linkedObject(), nullptr);

    MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
    // No decisions are made first: added objects go in without one. The count is 1 for the asset;
    // the waiting actor does not add to it.
    EXPECT_EQ(MergeEngine::apply(&pair.current, &pair.incoming, result), 1);
    ASSERT_TRUE(pair.current.objectById(asset->id()));
    // Binding it here would be a change the merge's undo step never recorded.
    EXPECT_EQ(assetDef->linkedObject(), nullptr);
    pair.current.undo();
    ASSERT_FALSE(pair.current.objectById(asset->id()));
    // Had the merge bound the link, it would now point at an object the undo took away.
    EXPECT_EQ(assetDef->linkedObject(), nullptr);
    // Unbound, but the name of the target is kept.
    EXPECT_EQ(assetDef->linkedId(), asset->id());
}

TEST(MergeApply, ACompositesRebuiltPartsAreNotAddedBesideItsOwn)
{
    DimensionPair pair;
    auto *myPart = pair.myPart;
    auto *theirPart = pair.theirPart;
    auto *dimension = pair.dimension;

    // No deltas are decided, so anything apply brought in here would have come in as an addition.
    MergeEngine::apply(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming));
    // Checked by id: their part must not arrive as an ordinary new line.
    EXPECT_FALSE(pair.current.objectById(theirPart->id()));
    // The dimension's list of children must not gain their part's id either, although link lists
    // otherwise take over the other file's entries.
    EXPECT_EQ(dimension->childrenLink().ids(), std::vector<UniqueId>{myPart->id()});
}

TEST(MergeApply, ARegroupedObjectEndsInOneGroupOnly)
{
    // Runs both ways, since joining the link lists could put the actor in the second group even
    // when the user keeps the first.
    for (const bool take : {true, false}) {
        MergePair pair;
        SceneGroup *theirFirst = nullptr;
        SceneGroup *theirSecond = nullptr;
        SceneGroup *first = pair.both<SceneGroup>(&theirFirst);
        SceneGroup *second = pair.both<SceneGroup>(&theirSecond);
        Actor *theirs = nullptr;
        Actor *moved = pair.both<Actor>(&theirs);
        pair.current.openTransaction(QStringLiteral("setup"));
        // The actor starts in the first group here and in the second one there, with both ends of
        // the grouping set in each file.
        moved->parentGroupLink().setLink(first);
        first->childrenLink().addLink(moved);
        pair.current.commitTransaction();
        theirs->parentGroupLink().setLink(theirSecond);
        theirSecond->childrenLink().addLink(theirs);
        const std::string before = test::documentState(pair.current);

        MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
        decideAll(result, take);
        MergeEngine::apply(&pair.current, &pair.incoming, result);
        // The child lists must follow the decision made on the parent link: taking it removes the
        // actor from the first list and adds it to the second, keeping it leaves both as they
        // were.
        EXPECT_EQ(first->childrenLink().contains(moved->id()), !take) << take;
        EXPECT_EQ(second->childrenLink().contains(moved->id()), take) << take;
        EXPECT_EQ(moved->parentGroupLink().linkedObject(), take ? second : first);
        // Keeping everything may record no step, and undo would then reverse the setup instead.
        if (take) {
            pair.current.undo();
            EXPECT_EQ(test::documentState(pair.current), before);
        }
    }
}

TEST(MergeApply, LinkListsGainTheOtherFilesEntriesEvenWithoutConflicts)
{
    MergePair pair;
    Asset *theirAsset = nullptr;
    Asset *asset = pair.both<Asset>(&theirAsset);
    Actor *part = pair.both<Actor>();
    Actor *otherPart = pair.both<Actor>();
    auto *children = static_cast<AttributeLinkList *>(theirAsset->attributeByName(QStringLiteral("ChildObjects")));
    // The targets are looked up in the incoming document, because their list links to that
    // document's own objects.
    children->addLink(pair.incoming.objectById(part->id()));
    children->addLink(pair.incoming.objectById(otherPart->id()));

    const MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
    // Link lists are not reported, so the user sees no difference and apply still has work to do.
    EXPECT_TRUE(result.isEmpty());
    // One for each entry gained. An empty result must not make apply return early.
    EXPECT_EQ(MergeEngine::apply(&pair.current, &pair.incoming, result), 2);
    auto *mine = static_cast<AttributeLinkList *>(asset->attributeByName(QStringLiteral("ChildObjects")));
    // The entries arrive in the order of the other file.
    EXPECT_EQ(mine->ids(), (std::vector<UniqueId>{part->id(), otherPart->id()}));
    pair.current.undo();
    // Joined entries belong to the undo step like any other change.
    EXPECT_EQ(mine->size(), 0);
}

TEST(MergeApply, DataTagsKeepOneSetOfPartsFromTheirStyle)
{
    MergePair pair;
    Document &doc = pair.current;
    doc.openTransaction(QStringLiteral("setup"));
    auto *style = doc.addObject<Asset>();
    // The asset serves as the style: the tag builds its own parts from the graphics listed under
    // it.
    style->setDataTagStyle(true);
    DataTagStyle::markGraphic(style);
    // The casts give both entries one pointer type, which the braced list needs.
    for (SceneObject *part : {static_cast<SceneObject *>(doc.addObject<TextObject>()),
                              static_cast<SceneObject *>(doc.addObject<RectangleObject>())}) {
        // A part and its style point at each other, as a group and its members do.
        part->parentAssetLink().setLink(style);
        style->childObjects().addLink(part);
    }
    auto *target = doc.addObject<RectangleObject>();
    auto *tag = doc.addObject<DataTagInstance>();
    tag->styleLink().setLink(style);
    tag->targetLink().setLink(target);
    // Gives the tag its first set of parts, two of them to match the two graphics.
    tag->buildFromStyle(&doc);
    doc.commitTransaction();
    // Called once the tag is built, so that both documents start with the same tag, parts and ids.
    pair.mirrorAll();

    // The other file rebuilt the tag's parts under new ids, which leaves the
    // tag itself unchanged, and placed a second tag of its own.
    Document &other = pair.incoming;
    other.openTransaction(QStringLiteral("edit"));
    auto *theirTag = static_cast<DataTagInstance *>(other.objectById(tag->id()));
    theirTag->buildFromStyle(&other);
    // A tag the current document has not seen, built from the same style and aimed at the same
    // target.
    auto *newTag = other.addObject<DataTagInstance>();
    newTag->styleLink().setLink(other.objectById(style->id()));
    newTag->targetLink().setLink(other.objectById(target->id()));
    newTag->buildFromStyle(&other);
    other.commitTransaction();
    ASSERT_EQ(theirTag->childrenLink().size(), 2);
    // Makes sure that the rebuild gave new ids; with the old ones there would be nothing to tell
    // apart.
    ASSERT_FALSE(theirTag->childrenLink().contains(tag->childrenLink().ids().front()));

    // Undecided: the new tag comes in as an addition, and the rebuilt parts of the old one must
    // not.
    MergeEngine::apply(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming));
    auto *added = dynamic_cast<DataTagInstance *>(doc.objectById(newTag->id()));
    ASSERT_TRUE(added);
    // The existing tag and the added one must both end with exactly one set.
    for (const DataTagInstance *t : {static_cast<const DataTagInstance *>(tag), static_cast<const DataTagInstance *>(added)}) {
        EXPECT_EQ(t->childrenLink().size(), 2);
        // Counts from the side of the parts, through their parent links. That finds a stray part
        // which names the tag as its parent but is absent from the tag's list.
        int claimed = 0;
        for (const auto &object : doc.objects()) {
            auto *scene = dynamic_cast<const SceneObject *>(object.get());
            if (scene && scene->parentGroupLink().linkedId() == t->id()) {
                ++claimed;
                EXPECT_TRUE(t->childrenLink().contains(scene->id()));
            }
        }
        EXPECT_EQ(claimed, 2);
    }
    // None of the parts rebuilt in the other file may have slipped in.
    for (const DocumentObject *part : theirTag->childrenLink().linkedObjects())
        EXPECT_FALSE(doc.objectById(part->id()));
}

TEST(MergeApply, LinksBetweenMergedObjectsSurviveASaveAndReopen)
{
    MergePair pair;
    SceneGroup *theirGroup = nullptr;
    SceneGroup *group = pair.both<SceneGroup>(&theirGroup);
    auto *asset = pair.incoming.addObject<Asset>();
    auto *placed = pair.incoming.addObject<Actor>();
    static_cast<AttributeLink *>(placed->attributeByName(QStringLiteral("AssetDef")))->setLink(asset);
    placed->parentGroupLink().setLink(theirGroup);
    theirGroup->childrenLink().addLink(placed);
    // Without decisions: two additions and the group's new entry are enough to make the count
    // positive. If nothing were merged, the checks after the reopening would have no subject.
    ASSERT_GT(MergeEngine::apply(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming)), 0);

    // Deletes the folder and the saved file when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("merged.VRO"));
    {
        // The inner block destroys this store before another one opens the same path.
        DocumentStore store;
        ASSERT_TRUE(store.create(path)) << store.lastError().toStdString();
        ASSERT_TRUE(store.save(&pair.current)) << store.lastError().toStdString();
    }
    // An empty document, so whatever is found below came from the file.
    Document reopened;
    DocumentStore store;
    ASSERT_TRUE(store.open(path)) << store.lastError().toStdString();
    ASSERT_TRUE(store.load(&reopened, false, true)) << store.lastError().toStdString();
    auto *actor = dynamic_cast<Actor *>(reopened.objectById(placed->id()));
    ASSERT_TRUE(actor);
    auto *assetDef = static_cast<AttributeLink *>(actor->attributeByName(QStringLiteral("AssetDef")));
    // Bound to an object, not just carrying an id, so the target must have been saved too.
    ASSERT_TRUE(assetDef->linkedObject());
    EXPECT_EQ(assetDef->linkedObject()->id(), asset->id());
    ASSERT_TRUE(actor->parentGroupLink().linkedObject());
    // Compared by id, because the reopened document has objects of its own.
    EXPECT_EQ(actor->parentGroupLink().linkedObject()->id(), group->id());
    auto *groupBack = dynamic_cast<SceneGroup *>(reopened.objectById(group->id()));
    ASSERT_TRUE(groupBack);
    // The other end of the grouping has to survive as well.
    EXPECT_TRUE(groupBack->childrenLink().contains(placed->id()));
}

TEST(MergeApply, TakenValuesAreReadFromTheOtherObjectAsItStandsNow)
{
    MergePair pair;
    Asset *asset = pair.both<Asset>();
    Actor *theirs = nullptr;
    Actor *relinked = pair.both<Actor>(&theirs);
    pair.current.openTransaction(QStringLiteral("setup"));
    // Only in the current document so far; a rectangle in the other file takes its id below.
    auto *retyped = pair.current.addObject<Actor>();
    for (Actor *actor : {relinked, retyped})
        static_cast<AttributeLink *>(actor->attributeByName(QStringLiteral("AssetDef")))->setLink(asset);
    // A known value, so that both the reset and the undo can be seen.
    retyped->attributeByName(QStringLiteral("BlockColor"))->fromVariant(int(0xFF336699));
    pair.current.commitTransaction();
    // In the other file the actor names an asset only it has, the second id
    // holds a rectangle, and one object is of a kind no factory makes.
    auto *newAsset = pair.incoming.addObject<Asset>();
    static_cast<AttributeLink *>(theirs->attributeByName(QStringLiteral("AssetDef")))->setLink(newAsset);
    auto rectangle = std::make_unique<RectangleObject>();
    // Set before the rectangle is added, which makes it the counterpart of the actor.
    rectangle->setId(retyped->id());
    pair.incoming.addObject(std::move(rectangle));
    auto *unknown = static_cast<UnknownKind *>(pair.incoming.addObject(std::make_unique<UnknownKind>()));

    // Read before the merge, to compare with the edit time afterwards.
    const quint32 stampBefore = retyped->attributeByName(QStringLiteral("BlockColor"))->modifiedTime();
    MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
    // Taken for all deltas, including attributes that only one of the two types has.
    decideAll(result, true);
    // Starts after diff, so it catches what apply logs.
    LogCapture log;
    // The new asset, the relinked actor and the retyped one.
    EXPECT_EQ(MergeEngine::apply(&pair.current, &pair.incoming, result), 3);
    // Exactly one line: the unknown kind is named once, and the attributes the actor cannot
    // receive are skipped in silence.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("MergeEngine::apply")),
              QStringList{QStringLiteral("MergeEngine::apply: unknown type, skipping object \"NoSuchKind\"")});
    EXPECT_FALSE(pair.current.objectById(unknown->id()));

    // A link taken towards an object this merge added is bound to it.
    DocumentObject *added = pair.current.objectById(newAsset->id());
    ASSERT_TRUE(added);
    EXPECT_EQ(static_cast<AttributeLink *>(relinked->attributeByName(QStringLiteral("AssetDef")))->linkedObject(),
              added);
    // Copied values, not their edit times.
    for (const Attribute *attribute : added->attributes())
        EXPECT_EQ(attribute->modifiedTime(), 0u) << attribute->name().toStdString();

    // What the rectangle lacks: the link is cleared, the value reset from
    // nothing; what only the rectangle has cannot be made and is skipped.
    auto *assetDef = static_cast<AttributeLink *>(retyped->attributeByName(QStringLiteral("AssetDef")));
    EXPECT_EQ(assetDef->linkedObject(), nullptr);
    // Cleared completely: not even the id of the old target stays behind.
    EXPECT_TRUE(assetDef->linkedId().isNull());
    // Shows what a fresh attribute makes of an invalid value, so the check below follows
    // AttributeInt and fixes no number of its own.
    AttributeInt fromNothing;
    fromNothing.fromVariant(QVariant());
    EXPECT_EQ(retyped->attributeByName(QStringLiteral("BlockColor"))->toVariant(), fromNothing.toVariant());
    // Taking a delta never adds an attribute to the actor.
    EXPECT_FALSE(retyped->attributeByName(QStringLiteral("Corner1")));
    // Merged in bulk: a taken value is not stamped as a new edit.
    EXPECT_EQ(retyped->attributeByName(QStringLiteral("BlockColor"))->modifiedTime(), stampBefore);

    // Brings back the link, with its binding, and the colour the merge had cleared.
    pair.current.undo();
    EXPECT_EQ(assetDef->linkedObject(), asset);
    EXPECT_EQ(retyped->attributeByName(QStringLiteral("BlockColor"))->toVariant().toInt(), int(0xFF336699));
    EXPECT_FALSE(pair.current.objectById(newAsset->id()));
}

// Each case makes one oddity in a fresh pair, then passes through the same checks: the count, the
// number of undo steps, the bindings of the links and the state after undo.
TEST(MergeApply, DamagedOrHostileOtherFilesMergeWithoutHarm)
{
    struct Case
    {
        const char *what;
        // Makes the other file's oddity; returns what apply must count.
        std::function<int(MergePair &)> make;
    };
    const Case cases[] = {
        {"two new objects under one id: the first is added",
         [](MergePair &pair) {
             auto *first = pair.incoming.addObject<Actor>();
             first->setLabel(QStringLiteral("first"));
             auto twin = std::make_unique<RectangleObject>();
             // The same id on an object of another type, so a mix-up of the two would matter.
             twin->setId(first->id());
             pair.incoming.addObject(std::move(twin));
             return 1;
         }},
        {"a link list naming one object twice and one nobody has",
         [](MergePair &pair) {
             Asset *theirs = nullptr;
             pair.both<Asset>(&theirs);
             Actor *part = pair.both<Actor>();
             auto *list = static_cast<AttributeLinkList *>(theirs->attributeByName(QStringLiteral("ChildObjects")));
             // Written as id text, which allows the repeated entry and the id that no object has.
             // One entry is expected to arrive: the repeat counts once and the unknown id is
             // dropped.
             list->fromVariant(QStringList{part->id().toString(), part->id().toString(), UniqueId().toString()});
             return 1;
         }},
        {"a new object grouped under itself",
         [](MergePair &pair) {
             // The group is its own parent and its own child. Following either link upwards or
             // downwards without a check would not end; the merge counts it as one added object.
             auto *loop = pair.incoming.addObject<SceneGroup>();
             loop->parentGroupLink().setLink(loop);
             loop->childrenLink().addLink(loop);
             return 1;
         }},
        {"a group claiming an object that sits in no group here",
         [](MergePair &pair) {
             SceneGroup *theirs = nullptr;
             pair.both<SceneGroup>(&theirs);
             Actor *loose = pair.both<Actor>();
             // Only the group's list says so: the actor's parent link stays empty in both files.
             // The claim alone moves nothing, hence the count of 0.
             theirs->childrenLink().addLink(pair.incoming.objectById(loose->id()));
             return 0;
         }},
        {"a link naming text that is no id",
         [](MergePair &pair) {
             Actor *theirs = nullptr;
             pair.both<Actor>(&theirs);
             // The text gives no usable id, so the link compares equal to the unset one here.
             theirs->attributeByName(QStringLiteral("AssetDef"))->fromVariant(QStringLiteral("not an id"));
             return 0;
         }},
        {"a value that is not a number on both sides",
         [](MergePair &pair) {
             Actor *theirs = nullptr;
             Actor *mine = pair.both<Actor>(&theirs);
             const glm::dvec3 nan(std::numeric_limits<double>::quiet_NaN());
             pair.current.openTransaction(QStringLiteral("setup"));
             // In a committed transaction, so the value belongs to the setup and stays when the
             // merge is undone.
             mine->setLocation(nan);
             pair.current.commitTransaction();
             theirs->setLocation(nan);
             // NaN is not equal to itself, so the location is reported as different though both
             // sides hold the same, and taking it counts as one change.
             return 1;
         }},
    };
    for (const Case &c : cases) {
        MergePair pair;
        // Runs before the snapshot, because some cases also change the current document.
        const int expected = c.make(pair);
        const std::string before = test::documentState(pair.current);
        const QStringList undoBefore = pair.current.undoStackNames();
        MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
        decideAll(result, true);
        EXPECT_EQ(MergeEngine::apply(&pair.current, &pair.incoming, result), expected) << c.what;
        // One step when something changed, none otherwise.
        EXPECT_EQ(pair.current.undoStackNames().size(), undoBefore.size() + (expected > 0 ? 1 : 0)) << c.what;
        // Walks the whole document and not just the merged objects, since a wrong binding could
        // turn up in any list.
        for (const auto &object : pair.current.objects()) {
            for (const Attribute *attribute : object->attributes()) {
                // Every bound link leads to an object of this document.
                if (auto *link = dynamic_cast<const AttributeLink *>(attribute); link && link->linkedObject()) {
                    EXPECT_EQ(pair.current.objectById(link->linkedObject()->id()), link->linkedObject()) << c.what;
                }
                if (auto *list = dynamic_cast<const AttributeLinkList *>(attribute)) {
                    // An entry may be null, as for an id that could not be bound; one that is
                    // bound must be the very object the document finds under that id.
                    for (const DocumentObject *linked : list->linkedObjects())
                        EXPECT_TRUE(!linked || pair.current.objectById(linked->id()) == linked) << c.what;
                }
            }
        }
        // With nothing merged there is no step of the merge to reverse, and undo would take back
        // the setup.
        if (expected > 0)
            pair.current.undo();
        // Holds for the cases without changes too, where no undo has run.
        EXPECT_EQ(test::documentState(pair.current), before) << c.what;
    }
}
