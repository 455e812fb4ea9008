// What a sheet viewport says is in its scope: the visible ids of its last
// completed render, however they were last written.
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

using namespace VRO;

namespace {

// Compact JSON array of id strings, the same form the VisibleObjectIds attribute holds, so it
// serves both as input and as expected text.
QString idsJson(const QList<UniqueId> &ids)
{
    QJsonArray array;
    for (const UniqueId &id : ids)
        array.append(id.toString());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Records with an id and nothing else: what the scope contains depends on ids, not on footprints.
Viewport::ScopeSnapshot snapshotOf(const QList<UniqueId> &ids)
{
    Viewport::ScopeSnapshot snapshot;
    snapshot.version = 2;
    for (const UniqueId &id : ids) {
        Viewport::ScopeRecord record;
        record.objectId = id;
        snapshot.records.append(record);
    }
    return snapshot;
}

} // namespace

// Three things decide the answer: a scope must have been set since the viewport was made, it must
// not be marked stale, and the id must be among the snapshot's records. The list of visible ids
// can make the scope current but never adds to what it contains.
TEST(ViewportScope, ScopeContainsTrustsOnlyAReadyScopeThatIsNotStale)
{
    registerDocumentTypes();
    Document doc;
    // The document takes ownership, so the pointer is good only while doc lives.
    auto *viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
    Attribute *visibleIds = viewport->attributeByName(QStringLiteral("VisibleObjectIds"));
    Attribute *stored = viewport->attributeByName(QStringLiteral("CompletedScopeSnapshot"));
    ASSERT_NE(visibleIds, nullptr);
    ASSERT_NE(stored, nullptr);
    const UniqueId a, b, c;
    const UniqueId null = UniqueId::createNull();
    // A snapshot text for {a} to load, as an opened document holds it.
    Viewport::ScopeSnapshot loaded = snapshotOf({a});
    // Belongs to no document; it only turns the snapshot into the text that a saved attribute
    // would hold.
    Viewport scratch;
    scratch.setScopeSnapshot(loaded);
    const QString loadedText = scratch.attributeByName(QStringLiteral("CompletedScopeSnapshot"))->toVariant().toString();

    // One write followed by the ids that must be in scope and those that must not be, including
    // ids an earlier step had put there.
    struct Step
    {
        const char *name;
        std::function<void()> write;
        QList<UniqueId> inside;
        QList<UniqueId> outside;
    };
    // The steps run in order on one viewport and build on each other. After the stale mark,
    // setting {c} brings back {a, b} from the render two steps before; moving or removing a step
    // changes what later ones should expect.
    const Step steps[] = {
        // Right after an open both texts are there, yet no provider has set a scope.
        {"a document just opened",
         [&] {
             stored->fromVariant(loadedText);
             visibleIds->fromVariant(idsJson({a}));
         },
         {},
         {a, b, null}},
        {"a render's snapshot", [&] { viewport->setScopeSnapshot(snapshotOf({a, b})); }, {a, b}, {c, null}},
        {"the provider marks the scope stale", [&] { viewport->visibleIndexStale = true; }, {}, {a, b, c}},
        // Ids set directly make the scope current again; what it shows is
        // still the snapshot's records, not the id list.
        {"ids set directly", [&] { viewport->setVisibleObjectIds({c}); }, {a, b}, {c}},
        {"ids read from a file", [&] { visibleIds->fromVariant(idsJson({c})); }, {a, b}, {c}},
        {"the snapshot text replaced, as undo does", [&] { stored->fromVariant(loadedText); }, {a}, {b, c}},
        {"a later snapshot", [&] { viewport->setScopeSnapshot(snapshotOf({a, c})); }, {a, c}, {b}},
        {"damaged snapshot text", [&] { stored->fromVariant(QStringLiteral("{\"records\":[")); }, {}, {a, b, c}},
        {"a snapshot without records", [&] { viewport->setScopeSnapshot(snapshotOf({})); }, {}, {a, b, c}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        // Asked more than once, as every data tag on a sheet asks.
        for (int round = 0; round < 2; ++round) {
            for (const UniqueId &id : step.inside)
                EXPECT_TRUE(viewport->scopeContains(id)) << id.toString().toStdString();
            for (const UniqueId &id : step.outside)
                EXPECT_FALSE(viewport->scopeContains(id)) << id.toString().toStdString();
        }
    }
}

// Visible ids are the result of a render, not a user's change: writing them updates the attribute
// and announces the new index, but raises no objectChanged and records nothing to undo.
TEST(ViewportScope, SettingVisibleIdsDropsNullsAndIsNoEdit)
{
    registerDocumentTypes();
    Document doc;
    auto *viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
    const UniqueId a, b;
    int announced = 0, edited = 0;
    QObject::connect(viewport, &Viewport::visibleObjectIndexChanged, [&] { ++announced; });
    QObject::connect(viewport, &DocumentObject::objectChanged, [&] { ++edited; });
    // The open transaction would pick up any recorded change. Since canUndo is still false after
    // the commit, the write was not recorded.
    doc.openTransaction(QStringLiteral("Unrelated"));
    viewport->setVisibleObjectIds({a, UniqueId::createNull(), b});
    doc.commitTransaction();
    // The null id in the middle is dropped and the others keep their order.
    EXPECT_EQ(viewport->visibleObjectIdList(), (QList<UniqueId>{a, b}));
    EXPECT_EQ(viewport->attributeByName(QStringLiteral("VisibleObjectIds"))->toVariant().toString(),
              idsJson({a, b}));
    EXPECT_TRUE(viewport->visibleIndexReady);
    EXPECT_FALSE(viewport->visibleIndexStale);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(edited, 0);
    EXPECT_FALSE(doc.canUndo()) << "a render's ids are no undo step";

    // The same list again: the index is current again, but nothing changed.
    viewport->visibleIndexStale = true;
    // Equal to the stored list, so the stale mark is cleared without a second signal; listeners
    // are not woken for a render that shows the same objects.
    viewport->setVisibleObjectIds({a, b});
    EXPECT_FALSE(viewport->visibleIndexStale);
    EXPECT_EQ(announced, 1);
    // A list that really differs is announced again, which shows that the silence above came from
    // the comparison.
    viewport->setVisibleObjectIds({b});
    EXPECT_EQ(announced, 2);
}

// Decoding does not fail as a whole: each field that cannot be read takes its default, and a list
// entry without a readable id is left out.
TEST(ViewportScope, DecodingASnapshotTextTakesDefaultsForWhatIsUnreadable)
{
    const UniqueId id;
    // The smallest record that is kept: an id and no other field.
    const QString record = QStringLiteral("{\"objectId\":\"%1\"}").arg(id.toString());
    // Version and revisions follow different rules. A version must be a whole number in int range,
    // so 2.5 and 1e12 both give 1, while revisions drop their fraction toward zero: 3.9 gives 3
    // and -3.9 gives -3. Version 3 is passed on as read, so checking for a supported version is up
    // to the caller.
    const struct
    {
        const char *name;
        QString text;
        int version;
        qint64 cameraRevision;
        qint64 cropRevision;
        qsizetype records;
    } cases[] = {
        {"empty", QString(), 1, 0, 0, 0},
        {"an array", QStringLiteral("[1,2]"), 1, 0, 0, 0},
        {"not JSON", QStringLiteral("{\"version\":"), 1, 0, 0, 0},
        {"no version", QStringLiteral("{\"records\":[%1]}").arg(record), 1, 0, 0, 1},
        {"version as text", QStringLiteral("{\"version\":\"2\"}"), 1, 0, 0, 0},
        {"fractional version", QStringLiteral("{\"version\":2.5}"), 1, 0, 0, 0},
        {"version past int", QStringLiteral("{\"version\":1e12}"), 1, 0, 0, 0},
        {"version 3", QStringLiteral("{\"version\":3}"), 3, 0, 0, 0},
        {"revisions truncate", QStringLiteral("{\"cameraRevision\":3.9,\"cropRevision\":-3.9}"), 1, 3, -3, 0},
        {"revisions as text", QStringLiteral("{\"cameraRevision\":\"4\"}"), 1, 0, 0, 0},
        {"id in braces", QStringLiteral("{\"records\":[{\"objectId\":\"{%1}\"}]}").arg(id.toString()), 1, 0, 0, 1},
        {"id damaged", QStringLiteral("{\"records\":[{\"objectId\":\"x%1\"},7,null]}").arg(id.toString()), 1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Viewport::ScopeSnapshot s = Viewport::decodeScopeSnapshot(c.text);
        EXPECT_EQ(s.version, c.version);
        EXPECT_EQ(s.cameraRevision, c.cameraRevision);
        EXPECT_EQ(s.cropRevision, c.cropRevision);
        // An assertion and not an expectation, because first() below must not be called on an
        // empty list.
        ASSERT_EQ(s.records.size(), c.records);
        if (c.records) {
            EXPECT_EQ(s.records.first().objectId, id);
        }
    }
    // The same version that unreadable text decodes to, so such text and a new snapshot look alike
    // here.
    EXPECT_EQ(Viewport::ScopeSnapshot().version, 1);

    // An unreadable footprint point is the origin and keeps its place.
    const Viewport::ScopeSnapshot s = Viewport::decodeScopeSnapshot(
        QStringLiteral("{\"records\":[{\"objectId\":\"%1\",\"footprint\":[[1,2],[5],\"x\",[3,4,9],[\"a\",6]]}]}")
            .arg(id.toString()));
    ASSERT_EQ(s.records.size(), 1);
    // [5] is too short and "x" is no list, so both become (0, 0). In ["a",6] only the bad
    // coordinate turns to 0, giving (0, 6), and the third number of [3,4,9] is ignored. Five
    // entries give five points.
    EXPECT_EQ(s.records.first().footprint,
              (QList<QPointF>{QPointF(1, 2), QPointF(0, 0), QPointF(0, 0), QPointF(3, 4), QPointF(0, 6)}));
}

// The candidates are the records' own ids together with the ids listed under
// contributors.renderables in each record's metadata, which is itself JSON text.
TEST(ViewportScope, CandidateIdsTakeTheRenderablesARecordNames)
{
    registerDocumentTypes();
    Document doc;
    auto *viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
    const UniqueId shown, drawn;
    Viewport::ScopeSnapshot snapshot = snapshotOf({shown});
    // Of the four entries only the first is a readable id; "bad", the empty text and the number 4
    // are skipped without spoiling the rest.
    snapshot.records.first().metadata =
        QStringLiteral("{\"contributors\":{\"renderables\":[\"%1\",\"bad\",\"\",4]}}").arg(drawn.toString());
    viewport->setScopeSnapshot(snapshot);
    EXPECT_EQ(viewport->scopeCandidateIds(), (QSet<UniqueId>{shown, drawn}));
    // Wrong shape at each level in turn: the whole text, contributors, renderables, and text that
    // breaks off. Each loses only the extra ids, and the record's own id stays.
    for (const QString &metadata : {QStringLiteral("[1]"), QStringLiteral("{\"contributors\":[]}"),
                                    QStringLiteral("{\"contributors\":{\"renderables\":{}}}"), QStringLiteral("{")}) {
        SCOPED_TRACE(metadata.toStdString());
        // Replaces the metadata that named the drawn id, so that id must also vanish from the set.
        snapshot.records.first().metadata = metadata;
        viewport->setScopeSnapshot(snapshot);
        EXPECT_EQ(viewport->scopeCandidateIds(), (QSet<UniqueId>{shown}));
    }
}
