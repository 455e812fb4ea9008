/*
 * Builds a small document of labelled shapes and checks which of them a schedule lists, how their
 * attributes read as text and number, and how the rows group. The tests set a source, filters, an
 * expression or group keys on a ScheduleObject and pass it with the document to ScheduleQuery. The
 * fixture holds one transaction open around each test body, so the tests can edit objects
 * directly. The last tests cover ScheduleCandidateSet, which keeps object ids in joining order,
 * and the capture of a viewport under a paper point.
 */
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/ScheduleQuery.h"

#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/ScheduleTableResult.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// Every object sits on the Stage layer. A is Lighting, B is Spot below Lighting, C and the group
// Grp are Lighting2, and G is Lighting but lies inside Grp. The name Lighting2 begins with
// Lighting without being a subtype, so a query that compared type names by their opening letters
// would wrongly pick up C.
class ScheduleQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Types are registered before the document is asked to create any objects.
        registerDocumentTypes();
        // Stays open until TearDown commits it, so edits made in the test bodies fall inside the
        // same transaction.
        doc.openTransaction("Setup");
        lighting = doc.addObjectType(QStringLiteral("Lighting"));
        spot = doc.addObjectTypePath(QStringLiteral("Spot"), lighting);
        lighting2 = doc.addObjectType(QStringLiteral("Lighting2"));
        stage = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Stage")));
        a = shape(lighting, "A");
        b = shape(spot, "B");
        c = shape(lighting2, "C");
        auto *group = doc.addObject<SceneGroup>(stage, lighting2);
        group->setLabel("Grp");
        grouped = shape(lighting, "G");
        // Membership is set from both ends: the group lists the child, and the child points back
        // to its group. G has the type Lighting, so its absence from the Lighting results shows
        // that grouped objects are left out.
        group->childrenLink().addLink(grouped);
        grouped->parentGroupLink().setLink(group);
    }

    void TearDown() override { doc.commitTransaction(); }

    RectangleObject *shape(DocumentObject *type, const char *label)
    {
        auto *object = doc.addObject<RectangleObject>(stage, type);
        object->setLabel(QString::fromUtf8(label));
        return object;
    }

    // Keeps order and duplicates, so comparing with an expected list checks the sequence as well
    // as the members.
    QStringList labelsOf(const QList<DocumentObject *> &objects)
    {
        QStringList out;
        for (const DocumentObject *object : objects)
            out.append(object->label());
        return out;
    }

    Document doc;
    DocumentObject *lighting = nullptr, *spot = nullptr, *lighting2 = nullptr;
    DesignLayer *stage = nullptr;
    RectangleObject *a = nullptr, *b = nullptr, *c = nullptr, *grouped = nullptr;
};

} // namespace

TEST_F(ScheduleQueryTest, SourcesSelectByTypeLayerDepartmentOrSelection)
{
    // Kind 0 selects by objectType, while kinds 1 to 3 select by value: layer, class and
    // department. Kind 4, a captured selection, is tested after the table because it needs object
    // ids.
    struct Case
    {
        const char *name;
        int kind;
        QString objectType;
        QString value;
        bool subtypes;
        QStringList expected;
    };
    // With subtypes, Lighting gives A and B; without them B drops out, since its type is
    // Lighting-Spot. A value of only spaces counts as blank and lists everything, whereas the
    // unknown department "Sound" lists nothing.
    const Case cases[] = {
        {"empty type lists every free scene object", 0, "", "", true, {"A", "B", "C", "Grp"}},
        {"type with subtypes", 0, "Lighting", "", true, {"A", "B"}},
        {"type without subtypes", 0, "Lighting", "", false, {"A"}},
        {"case matters", 0, "lighting", "", true, {}},
        {"layer, value trimmed", 1, "", "  Stage ", true, {"A", "B", "C", "Grp"}},
        {"class", 2, "", "Lighting-Spot", true, {"B"}},
        {"department nobody has", 3, "", "Sound", true, {}},
        {"blank value lists everything", 3, "", "   ", true, {"A", "B", "C", "Grp"}},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.name);
        // A new schedule for each row keeps one row's settings from leaking into the next.
        ScheduleObject schedule;
        schedule.setSourceKind(x.kind);
        schedule.setScheduleObjectType(x.objectType);
        schedule.setSourceValue(x.value);
        schedule.setIncludeSubtypes(x.subtypes);
        EXPECT_EQ(labelsOf(ScheduleQuery::matchingObjects(&schedule, &doc)), x.expected);
    }
    ScheduleObject selection;
    selection.setSourceKind(4);
    selection.setSourceIdList({c->id().toString(), grouped->id().toString()});
    EXPECT_EQ(labelsOf(ScheduleQuery::matchingObjects(&selection, &doc)), QStringList{"C"})
        << "a captured object inside a group is not listed";
    // A null schedule or a null document gives an empty list.
    EXPECT_TRUE(ScheduleQuery::matchingObjects(nullptr, &doc).isEmpty());
    EXPECT_TRUE(ScheduleQuery::matchingObjects(&selection, nullptr).isEmpty());
}

TEST_F(ScheduleQueryTest, FiltersReadLenientlyAndTestTheDisplayText)
{
    // With A at 12 and B at 8, the filter "greater than 10" tells them apart.
    a->setExtrudeHeight(12);
    b->setExtrudeHeight(8);
    // Gives just one label an x, so the filter for "X" shows that contains ignores case.
    c->setLabel("Cx");
    struct Case
    {
        const char *filters;
        QStringList expected;
    };
    // Text that is not a JSON array filters nothing, and neither does an entry with an empty key.
    // The stray 7 is skipped while the entry after it still applies. An unknown op acts as equals.
    // Greater and less need a number on both sides: "ten" as the operand or @name as the key keeps
    // no object at all, not every object.
    const Case cases[] = {
        {"", {"A", "B", "Cx", "Grp"}},
        {"not json", {"A", "B", "Cx", "Grp"}},
        {"{\"key\":\"@name\",\"op\":\"equals\",\"value\":\"a\"}", {"A", "B", "Cx", "Grp"}},
        {"[{\"key\":\"\",\"op\":\"equals\",\"value\":\"a\"}]", {"A", "B", "Cx", "Grp"}},
        {"[7,{\"key\":\"@name\",\"op\":\"equals\",\"value\":\"a\"}]", {"A"}},
        {"[{\"key\":\"@name\",\"op\":\"unknown\",\"value\":\"B\"}]", {"B"}},
        {"[{\"key\":\"@name\",\"op\":\"notEquals\",\"value\":\"b\"}]", {"A", "Cx", "Grp"}},
        {"[{\"key\":\"@name\",\"op\":\"contains\",\"value\":\"\"}]", {"A", "B", "Cx", "Grp"}},
        {"[{\"key\":\"@name\",\"op\":\"contains\",\"value\":\"X\"}]", {"Cx"}},
        {"[{\"key\":\"ExtrudeHeight\",\"op\":\"greater\",\"value\":\"10\"}]", {"A"}},
        {"[{\"key\":\"ExtrudeHeight\",\"op\":\"less\",\"value\":\"ten\"}]", {}},
        {"[{\"key\":\"@name\",\"op\":\"greater\",\"value\":\"0\"}]", {}},
        {"[{\"key\":\"Missing\",\"op\":\"empty\"}]", {"A", "B", "Cx", "Grp"}},
        {"[{\"key\":\"@layer\",\"op\":\"exists\"}]", {"A", "B", "Cx", "Grp"}},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.filters);
        ScheduleObject schedule;
        schedule.setScheduleFilters(QString::fromUtf8(x.filters));
        EXPECT_EQ(labelsOf(ScheduleQuery::matchingObjects(&schedule, &doc)), x.expected);
    }
}

TEST_F(ScheduleQueryTest, DisplayTextsAndNumbersByAttributeKind)
{
    a->setExtrudeHeight(2.5);
    a->setVisible(false);
    struct Case
    {
        QString key;
        QString text;
        bool hasNumber;
        double number;
    };
    // A number is offered only where the attribute has one. Visible shows "No" yet still gives 0,
    // while a vector such as Location has a text but no number. An unknown or empty key gives an
    // empty text and no number.
    const Case cases[] = {
        {"@type", "Lighting", false, 0},
        {"@layer", "Stage", false, 0},
        {"@name", "A", false, 0},
        {"@host", "", false, 0},
        {"ExtrudeHeight", "2.5", true, 2.5},
        {"Visible", "No", true, 0},
        {"StrokeStyle", "0", true, 0},
        {"Location", "0, 0, 0", false, 0},
        {"ObjectType", "Lighting", false, 0},
        {"NoSuchKey", "", false, 0},
        {"", "", false, 0},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.key.toStdString());
        EXPECT_EQ(ScheduleQuery::attributeDisplay(a, x.key), x.text);
        // Starts true so that the call has to clear it for attributes without a number.
        bool ok = true;
        const double number = ScheduleQuery::attributeNumber(a, x.key, ok);
        EXPECT_EQ(ok, x.hasNumber);
        EXPECT_EQ(number, x.number);
    }
    EXPECT_EQ(ScheduleQuery::attributeDisplay(nullptr, "@name"), QString());
    // A subtype shows its whole path, parent first, joined with a hyphen.
    EXPECT_EQ(ScheduleQuery::attributeDisplay(b, "@type"), "Lighting-Spot");

    // A placement reads plan Y up, as Object Attributes and the rulers show it;
    // other vectors read as stored.
    a->setLocation({1200, 93500, 50});
    // The y of 2 must stay positive here, while the Location y of 93500 is shown as -93500.
    a->setScale({1, 2, 3});
    EXPECT_EQ(ScheduleQuery::attributeDisplay(a, "Location"), "1200, -93500, 50");
    EXPECT_EQ(ScheduleQuery::attributeDisplay(a, "Scale"), "1, 2, 3");
    // Flipping the sign of y can turn a zero into negative zero, which could print as "-0". A
    // stored zero must read as plain 0 whatever its sign.
    a->setLocation({0, -0.0, 0});
    EXPECT_EQ(ScheduleQuery::attributeDisplay(a, "Location"), "0, 0, 0");
}

TEST_F(ScheduleQueryTest, GroupsAndLabels)
{
    // A and B now share a name, so only the second group key keeps them in separate rows.
    b->setLabel("A");
    ScheduleObject schedule;
    // The empty key in the middle is dropped, so each row carries two group values, not three.
    schedule.setGroupKeyList({"@name", "", "@type"});
    const ScheduleResult result = ScheduleQuery::evaluate(&schedule, &doc);
    EXPECT_EQ(result.groupKeys, (QList<QString>{"@name", "@type"}));
    // No object type is set, so all four free objects are listed and G is not. Rows come sorted by
    // name and then by type, which puts Lighting before Lighting-Spot for the two named A.
    ASSERT_EQ(result.rows.size(), 4);
    EXPECT_EQ(result.rows[0].groupValues, (QList<QString>{"A", "Lighting"}));
    EXPECT_EQ(result.rows[1].groupValues, (QList<QString>{"A", "Lighting-Spot"}));
    EXPECT_EQ(result.rows[2].groupValues, (QList<QString>{"C", "Lighting2"}));
    EXPECT_EQ(result.rows[3].groupValues, (QList<QString>{"Grp", "Lighting2"}));
    EXPECT_EQ(result.rows[0].count, 1);

    EXPECT_EQ(ScheduleQuery::keyLabel(&schedule, &doc, "@host"), "Host");
    // Without the @ this is not a built-in key, so it comes back unchanged as its own label.
    EXPECT_EQ(ScheduleQuery::keyLabel(&schedule, &doc, "type"), "type");
    EXPECT_EQ(ScheduleQuery::keyLabel(&schedule, nullptr, "ExtrudeHeight"), "ExtrudeHeight");
    // With no document there are no objects to collect attribute keys from, which leaves four
    // keys.
    EXPECT_EQ(ScheduleQuery::availableKeys(&schedule, nullptr).size(), 4);
}

// A filter that keeps no row because it names a field none of the objects has
// says so beside the table; one that names a field they have, loosely or
// exactly, or a built-in key, is no error whatever it keeps.
TEST_F(ScheduleQueryTest, AFilterNamingAFieldNoObjectHasSaysSo)
{
    ScheduleObject schedule;
    schedule.setScheduleObjectType("Lighting");
    // The second and last rows differ only in whether the ExtrudeHeight half keeps anything. Above
    // 1000000 it keeps nothing, so the unknown name is reported; at >= 0 it keeps rows, and the
    // same unknown name passes without a message.
    const struct
    {
        const char *expression;
        bool error;
    } cases[] = {
        {"nosuch >= 4", true},
        {"nosuch >= 4 or ExtrudeHeight > 1000000", true},
        {"extrude_height > 1000000", false},
        {"EXTRUDEHEIGHT > 1000000", false},
        {"name == 'nobody'", false},
        {"nosuch >= 4 or ExtrudeHeight >= 0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        schedule.setFilterExpr(QString::fromLatin1(c.expression));
        const ScheduleTableResult result = ScheduleQuery::evaluateTable(&schedule, &doc);
        if (c.error) {
            EXPECT_EQ(result.objectCount, 0);
            EXPECT_EQ(result.filterError,
                      QStringLiteral("The filter names \u201cnosuch\u201d, which none of these objects has."));
        } else {
            EXPECT_TRUE(result.filterError.isEmpty()) << result.filterError.toStdString();
        }
    }
}

// The keys a column can change to come from the schedule's source, whatever
// its filters keep: a filter that matches nothing leaves every key offered.
TEST_F(ScheduleQueryTest, AFilterThatKeepsNoRowLeavesEveryKeyOffered)
{
    ScheduleObject schedule;
    schedule.setScheduleObjectType("Lighting");
    // Taken before any filter is set, as the baseline for the comparisons below.
    const QList<QPair<QString, QString>> unfiltered = ScheduleQuery::availableKeys(&schedule, &doc);
    // More than the four keys offered without a document, so attributes of the objects themselves
    // are in the list and could be lost.
    ASSERT_GT(unfiltered.size(), 4);
    const struct
    {
        const char *what;
        QString filters;
        QString expression;
    } cases[] = {
        {"column filter", R"([{"key":"@name","op":"eq","value":"nobody"}])", {}},
        {"expression", {}, "ExtrudeHeight > 1000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both setters run for every row, so the second row also clears the column filter left by
        // the first.
        schedule.setScheduleFilters(c.filters);
        schedule.setFilterExpr(c.expression);
        // Proves that the filter really keeps nothing; otherwise equal key lists would show
        // little.
        ASSERT_TRUE(ScheduleQuery::evaluate(&schedule, &doc).rows.isEmpty());
        EXPECT_EQ(ScheduleQuery::availableKeys(&schedule, &doc), unfiltered);
    }
}

TEST_F(ScheduleQueryTest, CandidateSetsKeepTheirJoiningOrder)
{
    ScheduleObject schedule;
    schedule.setScheduleObjectType("Lighting");
    ScheduleCandidateSet set;
    // Fills the set from the schedule's source: A and B, the two free Lighting objects.
    set.seed(&schedule, &doc);
    EXPECT_EQ(set.order, (QList<UniqueId>{a->id(), b->id()}));
    EXPECT_FALSE(set.add(a->id())) << "no id twice";
    EXPECT_TRUE(set.remove(a->id()));
    EXPECT_FALSE(set.remove(a->id()));
    // An id that returns joins at the end, so the order goes from A, B to B alone and then to B,
    // A.
    EXPECT_TRUE(set.add(a->id()));
    EXPECT_EQ(set.order, (QList<UniqueId>{b->id(), a->id()}));
    b->objectTypeLink().setLink(lighting2);
    // B is now Lighting2 and no longer fits the source, so onChanged takes it out and returns true
    // because the set changed.
    EXPECT_TRUE(set.onChanged(&schedule, b));
    EXPECT_EQ(set.order, (QList<UniqueId>{a->id()}));
    // The set is not told about the removal; resolve has to cope with an id the document no longer
    // holds.
    doc.removeObject(a->id());
    EXPECT_TRUE(set.resolve(&doc).isEmpty()) << "removed objects are skipped";
}

TEST_F(ScheduleQueryTest, ViewportAttachmentWithoutAnIndexHitsNothing)
{
    const PaperViewportAttachment none = capturePaperViewportAttachment(nullptr, {0, 0}, &doc);
    EXPECT_EQ(none.viewport, nullptr);
    EXPECT_FALSE(none.valid);
    EXPECT_TRUE(none.sourceObjectId.isNull());
    EXPECT_TRUE(none.sourceInstanceId.isNull());
    // This viewport is given no index, so there is nothing for the point to hit.
    auto *viewport = doc.addObject<Viewport>();
    viewport->setSourceKind("3d");
    const PaperViewportAttachment through = capturePaperViewportAttachment(viewport, {10, 20}, &doc);
    // The viewport and its 3D flag are filled in even without a hit, so a caller has to test valid
    // and not just look for a viewport.
    EXPECT_EQ(through.viewport, viewport);
    EXPECT_TRUE(through.is3D);
    EXPECT_FALSE(through.valid);
}
