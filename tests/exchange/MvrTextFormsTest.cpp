// The MVR scene model and its text forms: UUIDs, numbers, matrices and the
// conversions between MVR and document placements.
#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrScene.h"
#include "exchange/mvr/MvrUuid.h"
#include "scene/data/document/UniqueId.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

using namespace VRO;

namespace {

// Takes the twelve numbers in the order of the text form: three axes of three values, then the
// offset at indexes 9 to 11. A quarter turn with an offset reads {0,1,0, -1,0,0, 0,0,1, 10,20,30}.
MvrMatrix mat(std::array<double, 12> m)
{
    MvrMatrix r;
    r.m = m;
    return r;
}

// Sets just the kind and the children, so the other fields keep their defaults. The children come
// in by value and are moved, which lets trees be written as nested calls.
MvrObject obj(MvrObject::Kind kind, std::vector<MvrObject> children = {})
{
    MvrObject o;
    o.kind = kind;
    o.children = std::move(children);
    return o;
}

// The tolerance is absolute and the same for axes and offsets. EXPECT_NEAR does not stop the loop,
// so one run reports each of the twelve values that differs, with its index.
void expectNear(const MvrMatrix &a, const MvrMatrix &b, double tol = 1e-9)
{
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "value " << i;
}

} // namespace

TEST(MvrSceneModelTest, DefaultSceneIsVersion16AndEmpty)
{
    const MvrScene s;
    EXPECT_EQ(s.verMajor, 1);
    EXPECT_EQ(s.verMinor, 6);
    EXPECT_TRUE(s.layers.isEmpty() && s.classes.isEmpty() && s.positions.isEmpty() && s.symdefs.isEmpty());
    EXPECT_TRUE(s.userData.isEmpty());
    EXPECT_TRUE(s.dropped.isEmpty());
    EXPECT_EQ(s.multiBreakObjects, 0);
    EXPECT_EQ(s.badMatrices, 0);
    // With a tolerance of zero the default matrix has to be the identity exactly, so a newly made
    // object is neither moved nor turned.
    EXPECT_TRUE(MvrMat::isIdentity(MvrObject().matrix, 0.0));
}

// The counts are added to what the array already holds, which is how several layers are summed, so
// the caller has to zero it first. The index is the kind's numeric value: one group, two fixtures
// and a truss give 1 at index 1, 2 at index 3 and 1 at index 4.
TEST(MvrSceneModelTest, CountKindsAddsUpLayersAndSkipsUnknownKindsButNotTheirChildren)
{
    std::array<int, 8> counts{};
    const std::vector<MvrObject> layer{
        obj(MvrObject::GroupObject, {obj(MvrObject::Fixture), obj(MvrObject::Fixture), obj(MvrObject::Truss)})};
    MvrScene::countKinds(layer, counts);
    EXPECT_EQ(counts, (std::array<int, 8>{0, 1, 0, 2, 1, 0, 0, 0}));
    MvrScene::countKinds(layer, counts);
    EXPECT_EQ(counts, (std::array<int, 8>{0, 2, 0, 4, 2, 0, 0, 0}));

    // Kinds 9 and -1 lie outside the eight slots and must not be used as an index. The walk still
    // goes below them, so the fixture under kind 9 is counted.
    std::array<int, 8> odd{};
    MvrScene::countKinds({obj(MvrObject::Kind(9), {obj(MvrObject::Fixture)}), obj(MvrObject::Kind(-1))}, odd);
    EXPECT_EQ(odd, (std::array<int, 8>{0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(MvrSceneModelTest, IndexesLetTheLastDuplicateWin)
{
    MvrScene s;
    s.classes = {{QStringLiteral("A"), QStringLiteral("one")},
                 {QStringLiteral("B"), QStringLiteral("two")},
                 {QStringLiteral("A"), QStringLiteral("three")}};
    // An entry with an empty identifier is indexed like the others. The lookup below passes -1 as
    // its default because 0 is both the expected position and what value() returns for a missing
    // key.
    s.positions = {{QString(), QStringLiteral("unnamed")}};
    const QHash<QString, int> classes = s.classIndex();
    EXPECT_EQ(classes.size(), 2);
    EXPECT_EQ(classes.value(QStringLiteral("A")), 2);
    EXPECT_EQ(classes.value(QStringLiteral("B")), 1);
    EXPECT_EQ(s.positionIndex().value(QString(), -1), 0);
}

TEST(MvrSceneModelTest, CopiesAreIndependentTrees)
{
    // The changed object sits two levels down, so a copy that shared its children at either level
    // would also rename the source.
    MvrObject source = obj(MvrObject::GroupObject, {obj(MvrObject::GroupObject, {obj(MvrObject::Fixture)})});
    source.children[0].children[0].name = QStringLiteral("before");
    MvrObject copy = source;
    copy.children[0].children[0].name = QStringLiteral("after");
    EXPECT_EQ(source.children[0].children[0].name, QStringLiteral("before"));
    EXPECT_NE(copy, source);
}

TEST(MvrSceneModelTest, KindElementNames)
{
    const char *names[] = {"SceneObject", "GroupObject", "FocusPoint", "Fixture",
                           "Truss",       "Support",     "VideoScreen", "Projector"};
    // The order of the names is the numeric order of the kinds, so inserting or moving a kind has
    // to change this table too. Values outside 0 to 7 fall back to SceneObject.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(mvrKindElementName(MvrObject::Kind(k)), QLatin1String(names[k]));
    EXPECT_EQ(mvrKindElementName(MvrObject::Kind(8)), QStringLiteral("SceneObject"));
    EXPECT_EQ(mvrKindElementName(MvrObject::Kind(-3)), QStringLiteral("SceneObject"));
}

TEST(MvrUuidTest, NormalizeTable)
{
    const QString canonical = QStringLiteral("8F3B2C61-5D7E-4A90-B1C4-2E6D9F0A7B35");
    struct Case
    {
        QString in;
        QString out;
    };
    // Braces, dashes and white space are ignored, including the no-break space and the em space,
    // and letters become upper case. What remains must be exactly 32 ASCII hexadecimal digits: 31
    // or 33 digits, a stray letter or the all-zero UUID give an empty string.
    const Case cases[] = {
        {QStringLiteral("{8f3b2c61-5d7e-4a90-b1c4-2e6d9f0a7b35}"), canonical},
        {QStringLiteral("8F3B2C615D7E4A90B1C42E6D9F0A7B35"), canonical},
        {QStringLiteral(" 8f3b2c61 5d7e 4a90 b1c4 2e6d9f0a7b35 "), canonical},
        {QStringLiteral("\t8f3b2c61\u00A05d7e\u20034a90-b1c4-2e6d9f0a7b35\n"), canonical},
        {QString(), QString()},
        {QStringLiteral("8F3B2C615D7E4A90B1C42E6D9F0A7B3"), QString()},
        {QStringLiteral("8F3B2C615D7E4A90B1C42E6D9F0A7B355"), QString()},
        {QStringLiteral("8F3B2C615D7E4A90B1C42E6D9F0A7B3g"), QString()},
        {QStringLiteral("00000000-0000-0000-0000-000000000000"), QString()},
        {QStringLiteral("{8f3b2c61-5d7e-4a90-b1c4-2e6d9f0a7b35}x"), QString()},
        {QStringLiteral("abc"), QString()},
        // Full-width digits are not hexadecimal digits.
        {QStringLiteral("\uFF18F3B2C615D7E4A90B1C42E6D9F0A7B35"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MvrUuid::normalize(c.in), c.out) << c.in.toStdString();
}

TEST(MvrUuidTest, DerivedIsStableAndSeparatesKeyFromName)
{
    const QString a = MvrUuid::derived(QStringLiteral("layer"), QStringLiteral("Stage"));
    EXPECT_EQ(a, MvrUuid::derived(QStringLiteral("layer"), QStringLiteral("Stage")));
    EXPECT_EQ(MvrUuid::normalize(a), a);
    // Both pairs join to "abc", so without a separator between key and name they would hash the
    // same bytes and get one UUID.
    EXPECT_NE(MvrUuid::derived(QStringLiteral("ab"), QStringLiteral("c")),
              MvrUuid::derived(QStringLiteral("a"), QStringLiteral("bc")));
    // Version 5 under our namespace, checked against an independent SHA-1
    // computation of the same bytes.
    const QUuid expected = QUuid::createUuidV5(QUuid(QStringLiteral("8f3b2c61-5d7e-4a90-b1c4-2e6d9f0a7b35")),
                                               QByteArray("layer\x1fStage"));
    // QUuid prints lower case, hence the conversion. In the expected bytes the escape \x1f ends
    // before "Stage" because S is no hexadecimal digit; a name starting with a to f would be
    // swallowed by the escape and needs a split literal.
    EXPECT_EQ(a, expected.toString(QUuid::WithoutBraces).toUpper());
    // Index 14 is the first character of the third group, after 8 digits, a dash, 4 digits and a
    // dash. That is where a UUID carries its version.
    EXPECT_EQ(a.at(14), QLatin1Char('5'));
}

TEST(MvrUuidTest, FromIdentifiers)
{
    // Null identifiers turn into an empty string, not into the all-zero UUID, which matches what
    // normalize returns for that UUID.
    EXPECT_TRUE(MvrUuid::fromUniqueId(UniqueId::createNull()).isEmpty());
    EXPECT_TRUE(MvrUuid::fromQUuid(QUuid()).isEmpty());
    const UniqueId id = UniqueId::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
    EXPECT_EQ(MvrUuid::fromUniqueId(id), QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    const QString random = MvrUuid::createRandom();
    EXPECT_EQ(MvrUuid::normalize(random), random);
    EXPECT_NE(random, MvrUuid::createRandom());
}

TEST(MvrMatTest, FormatNumberTable)
{
    struct Case
    {
        double value;
        const char *text;
    };
    // Numbers carry at most twelve significant digits: 1234567890123 loses its last digit and
    // becomes 1.23456789012e+12. Magnitudes below 1e-12 are written as 0, while 1e-12 itself is
    // kept. Negative zero loses its sign, and NaN and the infinities become 0, so the text holds
    // nothing that parse would refuse as not finite.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {5e-13, "0"},
        {-5e-13, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
        {1000, "1000"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {-0.25, "-0.25"},
        {0.00001, "1e-05"},
        {1e15, "1e+15"},
        {2.0 / 3.0, "0.666666666667"},
        {123456789012.0, "123456789012"},
        {1234567890123.0, "1.23456789012e+12"},
        {0.0001, "0.0001"},
        {1e-12, "1e-12"},
        {2500, "2500"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MvrMat::formatNumber(c.value), QLatin1String(c.text)) << c.text;
}

TEST(MvrMatTest, FormatIgnoresTheSystemLocale)
{
    const QLocale before;
    // German writes a decimal comma, which would collide with the comma between values: 1.5 would
    // come out as two numbers. Both the Qt default and the C locale are switched, since a
    // formatter could depend on either.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char *const previous = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    const std::string saved = previous ? previous : "C";
    // Where this locale is not installed the call returns null and changes nothing, and the test
    // then covers the Qt default alone.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QString text = MvrMat::format(mat({1.5, 0, 0, 0, 1, 0, 0, 0, 1, 100.25, -2, 0}));
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(before);
    EXPECT_EQ(text, QStringLiteral("{1.5,0,0}{0,1,0}{0,0,1}{100.25,-2,0}"));
    EXPECT_EQ(MvrMat::format(MvrMat::identity()), QStringLiteral("{1,0,0}{0,1,0}{0,0,1}{0,0,0}"));
}

TEST(MvrMatTest, ParseTable)
{
    struct Case
    {
        const char *text;
        bool ok;
        std::array<double, 12> values;
    };
    const std::array<double, 12> id{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // A matrix is exactly four brace groups of exactly three finite numbers. White space and
    // commas may stand between groups, and empty fields are skipped, so {1,,0,0} reads as 1, 0, 0.
    // Other text outside the braces, nested or unclosed braces, and numbers that overflow, such as
    // 1e999, are refused.
    const Case cases[] = {
        {"{1,0,0} {0,1,0}\n{0,0,1}{100,200,-300}", true, {1, 0, 0, 0, 1, 0, 0, 0, 1, 100, 200, -300}},
        {"{1,0,0},{0,1,0},{0,0,1},{0,0,0}", true, id},
        {"{0,1,0}{-1,0,0}{0,0,1}{1.5e3,-2.5,0.001}", true, {0, 1, 0, -1, 0, 0, 0, 0, 1, 1500, -2.5, 0.001}},
        {"{1,,0,0}{0,1,0}{0,0,1}{0,0,0}", true, id},
        {"{1,0,0}{0,1,0}{0,0,1}", false, id},
        {"{1,0}{0,1,0}{0,0,1}{0,0,0}", false, id},
        {"{1,0,0,0}{0,1,0}{0,0,1}{0,0,0}", false, id},
        {"{1,0,0}{0,1,0}{0,0,1}{0,0,0}{0,0,0}", false, id},
        {"x{1,0,0}{0,1,0}{0,0,1}{0,0,0}", false, id},
        {"{1,0,0}{0,1,0}{0,0,1}{0,0,inf}", false, id},
        {"{1,0,0}{0,1,0}{0,0,1}{0,0,nan}", false, id},
        {"{1,0,0}{0,1,0}{0,0,1}{0,0,1e999}", false, id},
        {"{1,0,0}{0,1,0}{0,0,1}{0,0,0", false, id},
        {"{1,0,0}{0,1,0}{0,0,1}{0,0,x}", false, id},
        {"{{1,0,0}{0,1,0}{0,0,1}{0,0,0}", false, id},
        {"}{1,0,0}{0,1,0}{0,0,1}{0,0,0}", false, id},
        {"{1;0;0}{0,1,0}{0,0,1}{0,0,0}", false, id},
        {"", false, id},
        {" \t\n", false, id},
    };
    for (const Case &c : cases) {
        // The nines show that a failed parse overwrites the output with the identity instead of
        // leaving old or half-read values.
        MvrMatrix out = mat({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
        EXPECT_EQ(MvrMat::parse(QString::fromUtf8(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out.m, c.values) << c.text;
    }
}

TEST(MvrMatTest, FormatAndParseRoundTrip)
{
    // No value here has more than twelve significant digits, so the text loses nothing and exact
    // equality holds. A full-precision cosine would be rounded on the way out.
    const MvrMatrix m = mat({0.866025403784, 0.5, 0, -0.5, 0.866025403784, 0, 0, 0, 1, 1234.5, -0.001, 1e-05});
    MvrMatrix back;
    ASSERT_TRUE(MvrMat::parse(MvrMat::format(m), back));
    EXPECT_EQ(back, m);
}

TEST(MvrMatTest, IdentityMirrorAndTranslationChecks)
{
    EXPECT_TRUE(MvrMat::isIdentity(mat({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1e-10}), 1e-9));
    EXPECT_FALSE(MvrMat::isIdentity(mat({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1e-8}), 1e-9));
    // NaN counts as a difference; a check written as "deviation greater than the tolerance" would
    // be false for NaN and let it pass.
    EXPECT_FALSE(MvrMat::isIdentity(mat({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, std::nan("")}), 1e-9));
    EXPECT_FALSE(MvrMat::hasNonTranslation(mat({1, 0, 0, 0, 1, 0, 0, 0, 1, 5000, -3, 7}), 1e-9));
    EXPECT_TRUE(MvrMat::hasNonTranslation(mat({1, 0, 0, 0, 1, 0, 0, 0, 1.001, 0, 0, 0}), 1e-9));

    // The sign of the axes' determinant decides. One negated axis makes it negative, two make a
    // half turn and leave it positive, and the two equal axes in the last row give zero, which is
    // not mirrored.
    EXPECT_FALSE(MvrMat::isMirrored(MvrMat::identity()));
    EXPECT_TRUE(MvrMat::isMirrored(mat({-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})));
    EXPECT_TRUE(MvrMat::isMirrored(mat({1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0})));
    EXPECT_FALSE(MvrMat::isMirrored(mat({-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0})));
    EXPECT_FALSE(MvrMat::isMirrored(mat({1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0})));
}

TEST(MvrMatTest, MultiplyMatchesFourByFourAndInverseUndoes)
{
    const MvrMatrix a = mat({0, 1, 0, -1, 0, 0, 0, 0, 1, 100, 200, 300});
    // This matrix scales and shears, so transposing the axes, which suffices for a pure rotation,
    // would not invert it.
    const MvrMatrix b = mat({2, 0, 0, 0, 1, 0.5, 0, 0, 1, -10, 5, 7});
    const glm::dmat4 expected = MvrMat::toMat4d(a) * MvrMat::toMat4d(b);
    expectNear(MvrMat::multiply(a, b), MvrMat::fromMat4d(expected));
    // b first, then a: the child's origin lands at a's offset plus a's axes.
    const MvrMatrix child = MvrMat::multiply(a, mat({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0}));
    // a's X axis is (0, 1, 0), so 10 along the child's X becomes 10 along Y: 200 + 10 = 210, with
    // X staying at 100.
    EXPECT_NEAR(child.m[9], 100, 1e-12);
    EXPECT_NEAR(child.m[10], 210, 1e-12);

    for (const MvrMatrix &m : {a, b}) {
        expectNear(MvrMat::multiply(m, MvrMat::inverse(m)), MvrMat::identity());
        expectNear(MvrMat::multiply(MvrMat::inverse(m), m), MvrMat::identity());
    }
    // The first two axes are equal, so no inverse exists. The identity comes back in its place, as
    // it does for NaN, and callers get no other sign of the failure.
    const MvrMatrix singular = mat({1, 2, 3, 1, 2, 3, 0, 0, 1, 4, 5, 6});
    EXPECT_EQ(MvrMat::inverse(singular), MvrMat::identity());
    EXPECT_EQ(MvrMat::inverse(mat({1, 0, 0, 0, std::nan(""), 0, 0, 0, 1, 0, 0, 0})), MvrMat::identity());
}

TEST(MvrMatTest, DocumentConversionsFlipYAndScaleOffsets)
{
    const MvrMatrix m = mat({1, 0, 0, 0, 1, 0, 0, 0, 1, 100, 200, 300});
    const glm::dmat4 d = MvrMat::mvrToDocMat(m);
    // Document offsets are ten times the MVR numbers, with Y negated. glm stores columns, so d[3]
    // is the offset and d[0] to d[2] are the axes.
    EXPECT_EQ(d[3], glm::dvec4(1000, -2000, 3000, 1));
    EXPECT_EQ(MvrMat::docMatToMvr(d), m);

    const MvrMatrix rotated = mat({0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1, 12.5, -7, 3});
    const glm::dmat4 dr = MvrMat::mvrToDocMat(rotated);
    EXPECT_EQ(dr[0], glm::dvec4(0.6, -0.8, 0, 0));
    // The second axis is negated as a whole and its Y component once more: (-0.8, 0.6) becomes
    // (0.8, 0.6).
    EXPECT_EQ(dr[1], glm::dvec4(0.8, 0.6, 0, 0));
    expectNear(MvrMat::docMatToMvr(dr), rotated, 1e-12);
    // The flip is S·M·S with S = diag(1, -1, 1).
    const glm::dmat4 S(glm::dvec4(1, 0, 0, 0), glm::dvec4(0, -1, 0, 0), glm::dvec4(0, 0, 1, 0), glm::dvec4(0, 0, 0, 1));
    glm::dmat4 expected = S * MvrMat::toMat4d(rotated) * S;
    // The flip leaves the offset unscaled, so it is multiplied here; rebuilding the column keeps
    // its last component at 1.
    expected[3] = glm::dvec4(glm::dvec3(expected[3]) * 10.0, 1.0);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(dr[c][r], expected[c][r], 1e-12);
}

TEST(MvrMatTest, DocumentTransforms)
{
    // A quarter turn about Z in MVR turns the other way in the document.
    const Transform3D quarter = MvrMat::mvrToDocTransform(mat({0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30}));
    EXPECT_NEAR(quarter.rotation.z, -M_PI / 2, 1e-12);
    EXPECT_NEAR(quarter.rotation.x, 0, 1e-12);
    EXPECT_NEAR(quarter.rotation.y, 0, 1e-12);
    EXPECT_NEAR(quarter.location.x, 100, 1e-12);
    EXPECT_NEAR(quarter.location.y, -200, 1e-12);
    EXPECT_NEAR(quarter.location.z, 300, 1e-12);

    const Transform3D mirrored = MvrMat::mvrToDocTransform(mat({-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    // The sign of a mirror could be put on another axis together with a rotation; the expected
    // transform has it on X.
    EXPECT_NEAR(mirrored.scale.x, -1, 1e-12);
    EXPECT_NEAR(mirrored.scale.y, 1, 1e-12);

    // Scaled and turned about all three axes: the transform rebuilds the
    // document matrix.
    const Transform3D t{{5, 6, 7}, {0.3, -0.4, 1.2}, {2, 3, 0.5}};
    const MvrMatrix m = MvrMat::docMatToMvr(t.toMatrix());
    // Matrices are compared, not angles, because different angles and scales can describe the same
    // placement.
    const glm::dmat4 back = MvrMat::mvrToDocTransform(m).toMatrix();
    const glm::dmat4 want = MvrMat::mvrToDocMat(m);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(back[c][r], want[c][r], 1e-9);
    // Pitch of a quarter turn keeps the roll defined.
    const Transform3D steep = MvrMat::mvrToDocTransform(MvrMat::docMatToMvr(Transform3D{{}, {0.2, M_PI / 2, 0.1}, {1, 1, 1}}.toMatrix()));
    // At this pitch the turns about X and Z act about the same axis and cannot be told apart, so
    // the test asks for finite values and not for 0.2 and 0.1.
    EXPECT_TRUE(std::isfinite(steep.rotation.x) && std::isfinite(steep.rotation.z));
}
