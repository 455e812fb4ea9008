// The rig entry of an .mvr archive: what is written reads back the same,
// and damaged or hostile entries give what they hold that is sound, never a
// value outside its bounds.

#include "exchange/mvr/MvrRigData.h"

#include "tests/exchange/MvrTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;
using namespace vro_test;

namespace {

// Supplies the declaration, root and version the reader accepts, so a case using it can fail only
// through its body.
QByteArray rig(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?><QuilletRig ver=\"1\">" + body + "</QuilletRig>";
}

QByteArray object(int id, const QByteArray &values, const char *kind = "truss")
{
    return "<Object uuid=\"" + mvrId(id).toLatin1() + "\" kind=\"" + kind + "\">" + values + "</Object>";
}

// Text goes in unescaped, so a case can place elements or entity references inside a value. The
// key is copied into the result, which lets callers pass a pointer into a temporary.
QByteArray value(const char *key, const char *type, const QByteArray &text)
{
    return QByteArray("<Value key=\"") + key + "\" type=\"" + type + "\">" + text + "</Value>";
}

// The default points are sound, so a case overrides just the one it wants to spoil.
QByteArray hang(int from, int to, const char *a = "1,2,3", const char *b = "4,5,6")
{
    return "<Hang object=\"" + mvrId(from).toLatin1() + "\" host=\"" + mvrId(to).toLatin1() + "\" from=\"" + a
         + "\" to=\"" + b + "\"/>";
}

} // namespace

TEST(MvrRigData, WrittenDataReadsBackTheSame)
{
    // Covers each value type, a fraction and a very small number that a short decimal format would
    // lose, markup characters that need escaping, and an object without values. The first hang
    // names mvrId(4), which has no object here, and must still be kept.
    MvrRigData data;
    data.objects.insert(mvrId(1), {MvrRigObject::Truss,
                                   {{QStringLiteral("length"), 80000.125},
                                    {QStringLiteral("crossSectionShape"), QStringLiteral("Tri & <Square> \"x\"")},
                                    {QStringLiteral("isGeneric"), true},
                                    {QStringLiteral("count"), qlonglong(-42)}}});
    data.objects.insert(mvrId(2), {MvrRigObject::Hoist, {{QStringLiteral("chainDrop"), 1e-7}}});
    data.objects.insert(mvrId(3), {MvrRigObject::Deck, {}});
    data.hangs = {{mvrId(4), mvrId(1), {1.5, -2, 3e6}, {0.1, 0.2, 0.3}}, {mvrId(2), mvrId(1), {}, {}}};
    // Starts at -1, so the expected 0 shows that the reader sets the count itself.
    int rejected = -1;
    EXPECT_EQ(MvrRigData::fromXml(data.toXml(), &rejected), data);
    EXPECT_EQ(rejected, 0);
    EXPECT_EQ(data.toXml(), data.toXml()) << "one drawing, one file";
}

TEST(MvrRigData, DamagedAndHostileEntriesKeepOnlyWhatIsSound)
{
    QByteArray manyValues;
    // The bound is inclusive, giving one value more than allowed. The keys k0, k1 and so on
    // differ, so the surplus one is refused for the count and not as a repeat.
    for (int i = 0; i <= MvrRigData::kMaxValues; ++i)
        manyValues += value(QByteArray("k" + QByteArray::number(i)).constData(), "int", "1");
    // Nested entities: a is 10 characters, b is 100, c is 1000, so the value would expand to 4000.
    // The root is otherwise valid, and the expected result is that the whole entry is refused, not
    // just this value.
    const QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                            "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                            "<QuilletRig ver=\"1\">"
                          + object(1, value("k", "text", "&c;&c;&c;&c;")) + "</QuilletRig>";
    // The expected counts of what is kept, with values summed over all objects, and of what was
    // rejected.
    struct Case
    {
        const char *what;
        QByteArray xml;
        int objects;
        int values;
        int hangs;
        int rejected;
    };
    // Damage costs the smallest part that holds it. A broken document or wrong root loses
    // everything and counts once; a bad value loses itself while its object stays. Among repeats
    // the first wins, so the repeated UUID leaves one object with one value. Unknown elements are
    // skipped uncounted, including an Object nested inside one. In "cut short" the wrapper takes
    // 41 bytes, so byte 60 falls within the uuid attribute.
    const Case cases[] = {
        {"empty", "", 0, 0, 0, 1},
        {"not XML", "\x89PNG\r\n\x1a\n", 0, 0, 0, 1},
        {"another root", "<Scene ver=\"1\"/>", 0, 0, 0, 1},
        {"a later version", "<QuilletRig ver=\"2\"/>", 0, 0, 0, 1},
        {"entity expansion", bomb, 0, 0, 0, 1},
        {"cut short", rig(object(1, value("length", "float", "1"))).left(60), 0, 0, 0, 1},
        {"broken nesting", "<QuilletRig ver=\"1\"><Object uuid=\"x\"></QuilletRig>", 0, 0, 0, 1},
        {"nothing in it", rig(""), 0, 0, 0, 0},
        {"unknown elements", rig("<Later a=\"1\"><Object/></Later>" + object(1, "<Note/>")), 1, 0, 0, 0},
        {"a sound object", rig(object(1, value("length", "float", "5") + value("isGeneric", "bool", "true"))), 1,
         2, 0, 0},
        {"no UUID", rig("<Object kind=\"truss\"/>"), 0, 0, 0, 1},
        {"a UUID that is none", rig("<Object uuid=\"not-a-uuid\" kind=\"truss\"/>"), 0, 0, 0, 1},
        {"the nil UUID", rig("<Object uuid=\"00000000-0000-0000-0000-000000000000\" kind=\"deck\"/>"), 0, 0, 0, 1},
        {"an unknown kind", rig(object(1, "", "bridge")), 0, 0, 0, 1},
        {"a kind in capitals", rig(object(1, "", "TRUSS")), 0, 0, 0, 1},
        {"a repeated UUID", rig(object(1, value("a", "int", "1")) + object(1, value("b", "int", "2"))), 1, 1, 0, 1},
        {"not a number", rig(object(1, value("length", "float", "NaN"))), 1, 0, 0, 1},
        {"infinite", rig(object(1, value("length", "float", "inf"))), 1, 0, 0, 1},
        {"too large", rig(object(1, value("length", "float", "1e300"))), 1, 0, 0, 1},
        {"no number", rig(object(1, value("length", "float", "12 m"))), 1, 0, 0, 1},
        {"an integer past 64 bits", rig(object(1, value("n", "int", "99999999999999999999"))), 1, 0, 0, 1},
        {"a fraction as integer", rig(object(1, value("n", "int", "1.5"))), 1, 0, 0, 1},
        {"a flag in words", rig(object(1, value("on", "bool", "yes"))), 1, 0, 0, 1},
        {"an unknown type", rig(object(1, value("c", "colour", "red"))), 1, 0, 0, 1},
        {"no key", rig(object(1, value("", "int", "1"))), 1, 0, 0, 1},
        {"a long key", rig(object(1, value(QByteArray(MvrRigData::kMaxKeyLength + 1, 'k').constData(), "int", "1"))),
         1, 0, 0, 1},
        {"a repeated key", rig(object(1, value("n", "int", "1") + value("n", "int", "2"))), 1, 1, 0, 1},
        {"a long text", rig(object(1, value("t", "text", QByteArray(MvrRigData::kMaxTextLength + 1, 't')))), 1, 0,
         0, 1},
        {"a value holding elements", rig(object(1, value("t", "text", "a<b>c</b>d"))), 1, 1, 0, 0},
        {"too many values", rig(object(1, manyValues)), 1, MvrRigData::kMaxValues, 0, 1},
        {"a sound hang", rig(hang(1, 2)), 0, 0, 1, 0},
        {"a hang on itself", rig(hang(1, 1)), 0, 0, 0, 1},
        {"a hang without host", rig("<Hang object=\"" + mvrId(1).toLatin1() + "\" from=\"0,0,0\" to=\"0,0,0\"/>"), 0,
         0, 0, 1},
        {"a point of two numbers", rig(hang(1, 2, "1,2")), 0, 0, 0, 1},
        {"a point of four numbers", rig(hang(1, 2, "1,2,3", "1,2,3,4")), 0, 0, 0, 1},
        {"a point not a number", rig(hang(1, 2, "nan,0,0")), 0, 0, 0, 1},
        {"a point far out", rig(hang(1, 2, "0,0,1e13")), 0, 0, 0, 1},
        {"a point of words", rig(hang(1, 2, "a,b,c")), 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        // Names the row in each failure message below, as all rows share the same checks.
        SCOPED_TRACE(c.what);
        int rejected = -1;
        const MvrRigData data = MvrRigData::fromXml(c.xml, &rejected);
        EXPECT_EQ(data.objects.size(), c.objects);
        int values = 0;
        for (const MvrRigObject &o : data.objects) {
            values += int(o.values.size());
            for (const MvrRigObject::Value &v : o.values) {
                // Holds for every row on top of the exact counts: whatever was kept must be finite
                // and within the key length.
                if (v.value.typeId() == QMetaType::Double)
                    EXPECT_TRUE(std::isfinite(v.value.toDouble()));
                EXPECT_LE(v.key.size(), MvrRigData::kMaxKeyLength);
            }
        }
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(data.hangs.size(), c.hangs);
        EXPECT_EQ(rejected, c.rejected);
    }
}

TEST(MvrRigData, AnEntryPastTheSizeBoundIsNotRead)
{
    // Well-formed and empty but for 64 MiB of blanks inside the root, so size is the only ground
    // for refusal. The same rig without the blanks is accepted with 0 rejected.
    QByteArray huge = rig(QByteArray());
    huge.insert(huge.indexOf("</QuilletRig>"), QByteArray(64 * 1024 * 1024, ' '));
    int rejected = 0;
    EXPECT_TRUE(MvrRigData::fromXml(huge, &rejected).isEmpty());
    EXPECT_EQ(rejected, 1);
}
