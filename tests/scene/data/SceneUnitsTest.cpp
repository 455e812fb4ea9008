/*
 * Pins down the length arithmetic of SceneUnits, whose scene unit (su) is a tenth of a millimetre,
 * so 10 su show as 1 mm and 3048 su as one foot. The conversions, format() and the tick steps take
 * the unit as an argument, while parse() reads text in the unit last given to setUnit(). The
 * chosen unit goes to QSettings and comes back through load(). That setting outlives a SceneUnits
 * object, so the fixture clears it before and after a test.
 */
#include "scene/data/document/SceneUnits.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cmath>

using VRO::SceneUnits;

namespace {

// Spelled out here so that the tests can plant a stored value and look at what setUnit() wrote. It
// must stay equal to the key that SceneUnits uses, or the checks on saving and loading would look
// at a different setting.
const QString kKey = QStringLiteral("SceneUnits/unit");

// Each test starts without a stored unit.
class SceneUnitsTest : public ::testing::Test
{
protected:
    // The temporary object opens the application's default settings. QSettings objects on the same
    // settings within one process see each other's changes at once, so no sync() is needed.
    void SetUp() override { QSettings().remove(kKey); }
    void TearDown() override { QSettings().remove(kKey); }
};

} // namespace

TEST_F(SceneUnitsTest, ConvertsByTheUnitTable)
{
    // 10 su are 1 mm, so the three results are 1/1, 1/10 and 1/25.4. The other way, one foot is
    // 304.8 mm or 3048 su, and 2 km are 2e6 mm or 2e7 su.
    EXPECT_DOUBLE_EQ(SceneUnits::suToDisplay(10, SceneUnits::Millimetres), 1.0);
    EXPECT_DOUBLE_EQ(SceneUnits::suToDisplay(10, SceneUnits::Centimetres), 0.1);
    EXPECT_DOUBLE_EQ(SceneUnits::suToDisplay(10, SceneUnits::Inches), 1.0 / 25.4);
    EXPECT_DOUBLE_EQ(SceneUnits::displayToSu(1, SceneUnits::Feet), 3048.0);
    EXPECT_DOUBLE_EQ(SceneUnits::displayToSu(2, SceneUnits::Kilometres), 2.0e7);
    // Out-of-range values count as millimetres and have no name or suffix.
    const auto bad = SceneUnits::Unit(9);
    EXPECT_DOUBLE_EQ(SceneUnits::mmPerUnit(bad), 1.0);
    EXPECT_TRUE(SceneUnits::unitName(bad).isEmpty());
    EXPECT_TRUE(SceneUnits::unitSuffix(bad).isEmpty());
    EXPECT_TRUE(SceneUnits::unitSuffix(SceneUnits::FeetInches).isEmpty());
    EXPECT_TRUE(SceneUnits::isImperial(SceneUnits::FeetInches));
    EXPECT_FALSE(SceneUnits::isImperial(SceneUnits::Kilometres));

    // The list is indexed by the enum value, so a name must sit at its unit's position; eight
    // names mean that valid values run from 0 to 7.
    const QStringList names = SceneUnits::allUnitNames();
    ASSERT_EQ(names.size(), 8);
    EXPECT_EQ(names.at(SceneUnits::FeetInches), QStringLiteral("Feet + Inches (ft + in)"));
    EXPECT_EQ(names.at(SceneUnits::Kilometres), QStringLiteral("Kilometres (km)"));
}

TEST_F(SceneUnitsTest, FormatsLengths)
{
    // Negative decimals are a marker of this table: they select the overload without decimals, so
    // that the unit's own default shows, none for 1500 mm and two for 1.50 m.
    struct Case { double su; SceneUnits::Unit unit; int decimals; const char *text; };
    // 15000 su are 1500 mm or 59.055 inches: four feet take 48, and the remaining 11.055 print as
    // 11.06. The sign is written once, before the feet.
    const Case cases[] = {
        {15000, SceneUnits::Millimetres, -1, "1500 mm"},
        {15000, SceneUnits::Metres, -1, "1.50 m"},
        {125000, SceneUnits::Metres, 2, "12.50 m"},
        {15000, SceneUnits::FeetInches, 2, "4' 11.06\""},
        {3048, SceneUnits::FeetInches, 2, "1' 0.00\""},
        {-15000, SceneUnits::FeetInches, 2, "-4' 11.06\""},
        // 11.9999996 inches carries into the next foot ...
        {3048 + 254 * 11.9999996, SceneUnits::FeetInches, 2, "2' 0.00\""},
        // ... while 11.999 inches stays and prints rounded.
        {3048 + 254 * 11.999, SceneUnits::FeetInches, 2, "1' 12.00\""},
        {254, SceneUnits::Inches, 1, "1.0 in"},
    };
    for (const Case &c : cases) {
        const QString text = c.decimals < 0 ? SceneUnits::format(c.su, c.unit) : SceneUnits::format(c.su, c.unit, c.decimals);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.su << " unit " << c.unit;
    }
}

TEST_F(SceneUnitsTest, ParsesInTheCurrentUnit)
{
    SceneUnits units;
    struct Case { SceneUnits::Unit unit; const char *text; bool ok; double su; };
    // A suffix is optional, but one that is given must belong to the current unit; millimetres are
    // not converted while the unit is centimetres. In feet with inches a lone number means feet:
    // 5.5 is 66 inches, or 1676.4 mm, or 16764 su, the same as 5' 6". Inches need feet ahead of
    // them, and a sign may stand at the front but not before the inches.
    const Case cases[] = {
        {SceneUnits::Centimetres, "12.5 CM", true, 1250},
        {SceneUnits::Centimetres, "12.5", true, 1250},
        {SceneUnits::Centimetres, "  7cm ", true, 700},
        {SceneUnits::Centimetres, "12.5 mm", false, 0},
        {SceneUnits::Metres, "12 mm", false, 0},
        {SceneUnits::Metres, "", false, 0},
        {SceneUnits::Metres, "   ", false, 0},
        {SceneUnits::Metres, "1,5", false, 0},
        {SceneUnits::Metres, "nan", false, 0},
        {SceneUnits::Metres, "inf m", false, 0},
        {SceneUnits::FeetInches, "5' 6\"", true, 25.4 * 66 / 0.1},
        {SceneUnits::FeetInches, "5ft 6in", true, 25.4 * 66 / 0.1},
        {SceneUnits::FeetInches, "5 6", true, 25.4 * 66 / 0.1},
        {SceneUnits::FeetInches, "5.5", true, 25.4 * 66 / 0.1},
        {SceneUnits::FeetInches, "-5' 6\"", true, -25.4 * 66 / 0.1},
        {SceneUnits::FeetInches, ".5", true, 25.4 * 6 / 0.1},
        {SceneUnits::FeetInches, "5 FT", false, 0},
        {SceneUnits::FeetInches, "6 in", false, 0},
        {SceneUnits::FeetInches, "5' -6\"", false, 0},
    };
    for (const Case &c : cases) {
        units.setUnit(c.unit);
        // A value that no case expects, so a refused text shows whether parse() left the caller's
        // variable alone.
        double su = -123.0;
        EXPECT_EQ(units.parse(QString::fromUtf8(c.text), su), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(su, c.su, 1e-9) << c.text;
        } else {
            EXPECT_EQ(su, -123.0) << c.text;
        }
    }
}

// A number that reads well but whose length overflows is no length either:
// an infinite coordinate would end in the drawing.
TEST_F(SceneUnitsTest, LengthsBeyondTheRangeOfDoublesAreRefused)
{
    SceneUnits units;
    const QString manyDigits = QStringLiteral("1") + QString(306, QLatin1Char('0'));
    struct Case { SceneUnits::Unit unit; QString text; };
    // Most of these numbers fit a double by themselves and overflow in the conversion: 1e303 km
    // times 1e7 would be 1e310 su, above the limit near 1.8e308. As inches behind 5 feet, 1e306
    // times 254 is about 2.5e308. The digits written twice are too large even as a plain number.
    const Case cases[] = {
        {SceneUnits::Kilometres, QStringLiteral("1e303")},
        {SceneUnits::Kilometres, QStringLiteral("-1e303 km")},
        {SceneUnits::Metres, QStringLiteral("1e306 m")},
        {SceneUnits::Millimetres, QStringLiteral("1e308")},
        {SceneUnits::Yards, QStringLiteral("1.7e308")},
        {SceneUnits::FeetInches, manyDigits},
        {SceneUnits::FeetInches, QStringLiteral("-") + manyDigits + QStringLiteral("'")},
        {SceneUnits::FeetInches, QStringLiteral("0 ") + manyDigits + manyDigits},
        {SceneUnits::FeetInches, QStringLiteral("5 ") + manyDigits},
    };
    for (const Case &c : cases) {
        units.setUnit(c.unit);
        double su = -123.0;
        EXPECT_FALSE(units.parse(c.text, su)) << c.text.left(40).toStdString() << " unit " << c.unit;
        EXPECT_EQ(su, -123.0) << c.text.left(40).toStdString();
    }
    // The largest lengths that still fit are taken.
    units.setUnit(SceneUnits::Kilometres);
    double su = 0.0;
    EXPECT_TRUE(units.parse(QStringLiteral("1e300"), su));
    EXPECT_DOUBLE_EQ(su, 1e307);
}

TEST_F(SceneUnitsTest, AutoScaledUnitStaysInItsSystem)
{
    const SceneUnits units;
    // Zero has no size to scale by, so the given unit comes back.
    EXPECT_EQ(units.autoScaledUnit(0, SceneUnits::Feet), SceneUnits::Feet);
    // The unit passed in picks the system, the length picks the unit within it. 3048 su are
    // exactly a foot, 3047 fall back to inches and 9144 make a yard. Centimetres start at 1000 su,
    // which is 10 cm, and the sign is ignored, so -999 su stay in millimetres.
    EXPECT_EQ(units.autoScaledUnit(3048, SceneUnits::Inches), SceneUnits::Feet);
    EXPECT_EQ(units.autoScaledUnit(3047, SceneUnits::Yards), SceneUnits::Inches);
    EXPECT_EQ(units.autoScaledUnit(9144, SceneUnits::Feet), SceneUnits::Yards);
    EXPECT_EQ(units.autoScaledUnit(1e9, SceneUnits::FeetInches), SceneUnits::FeetInches);
    EXPECT_EQ(units.autoScaledUnit(-999, SceneUnits::Kilometres), SceneUnits::Millimetres);
    EXPECT_EQ(units.autoScaledUnit(1000, SceneUnits::Millimetres), SceneUnits::Centimetres);
    EXPECT_EQ(units.autoScaledUnit(10000, SceneUnits::Millimetres), SceneUnits::Metres);
    EXPECT_EQ(units.autoScaledUnit(1e7, SceneUnits::Metres), SceneUnits::Kilometres);
}

TEST_F(SceneUnitsTest, TickStepsAreTidyAndLabelled)
{
    // The wanted step is the size of a * b in su, raised to a tidy number of a suitable unit: 50 *
    // 60 = 3000 su or 300 mm becomes 50 cm, 5000 su. A product of zero gives one of the unit
    // passed in, which for feet with inches is a foot.
    struct Case { double a, b; SceneUnits::Unit unit; double step; SceneUnits::Unit label; };
    const Case cases[] = {
        {950, 1, SceneUnits::Millimetres, 1000, SceneUnits::Centimetres},  // 95 mm -> 100 mm
        {0, 60, SceneUnits::Metres, 10000, SceneUnits::Metres},            // one metre
        {0, 60, SceneUnits::Feet, 3048, SceneUnits::Feet},                 // one foot
        {-2, 60, SceneUnits::Millimetres, 200, SceneUnits::Millimetres},   // 12 mm -> 20 mm
        {50, 60, SceneUnits::Metres, 5000, SceneUnits::Centimetres},       // 300 mm -> 50 cm
        {1, 60, SceneUnits::Inches, 127, SceneUnits::Inches},              // 0.236 in -> 0.5 in
        {100, 60, SceneUnits::Inches, 6096, SceneUnits::Feet},             // 1.97 ft -> 2 ft
        {0, 0, SceneUnits::FeetInches, 3048, SceneUnits::FeetInches},
    };
    for (const Case &c : cases) {
        // No case expects kilometres, so a label that was not written would show.
        SceneUnits::Unit label = SceneUnits::Kilometres;
        EXPECT_NEAR(SceneUnits::niceTickStepSu(c.a, c.b, c.unit, &label), c.step, 1e-9) << c.a << "x" << c.b;
        EXPECT_EQ(label, c.label) << c.a << "x" << c.b;
    }
    EXPECT_NEAR(SceneUnits::niceTickStepSu(950, 1, SceneUnits::Millimetres), 1000, 1e-9);
}

TEST_F(SceneUnitsTest, SetUnitPersistsAndSignalsOnlyRealChanges)
{
    SceneUnits units;
    int changes = 0;
    QObject::connect(&units, &SceneUnits::changed, [&changes] { ++changes; });

    // A new object starts in millimetres, so choosing them is no change: no signal, and nothing is
    // stored.
    units.setUnit(SceneUnits::Millimetres);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(QSettings().contains(kKey));

    // 8 and -1 lie just outside the range; they are ignored and the current unit stays.
    units.setUnit(SceneUnits::Unit(8));
    units.setUnit(SceneUnits::Unit(-1));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(units.unit(), SceneUnits::Millimetres);

    units.setUnit(SceneUnits::Yards);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(QSettings().value(kKey).toInt(), int(SceneUnits::Yards));

    SceneUnits other;
    int otherChanges = 0;
    QObject::connect(&other, &SceneUnits::changed, [&otherChanges] { ++otherChanges; });
    // load() takes over the stored unit without emitting changed(), so code connected to the
    // signal has to read unit() itself after loading.
    other.load();
    EXPECT_EQ(other.unit(), SceneUnits::Yards);
    EXPECT_EQ(otherChanges, 0);
}

TEST_F(SceneUnitsTest, LoadRefusesOutOfRangeSettings)
{
    // A stored number outside the range, or a text that is no number, must leave the object in
    // millimetres rather than hand on an invalid enum value.
    for (const QVariant &stored : {QVariant(9), QVariant(-1), QVariant(QStringLiteral("metres"))}) {
        QSettings().setValue(kKey, stored);
        SceneUnits units;
        units.load();
        EXPECT_EQ(units.unit(), SceneUnits::Millimetres) << stored.toString().toStdString();
    }
    QSettings().setValue(kKey, 2);
    SceneUnits units;
    units.load();
    EXPECT_EQ(units.unit(), SceneUnits::Metres);
}

TEST_F(SceneUnitsTest, InstanceIsOneObject)
{
    EXPECT_EQ(SceneUnits::instance(), SceneUnits::instance());
    // Without a parent, no other QObject deletes the shared instance as its child.
    EXPECT_EQ(SceneUnits::instance()->parent(), nullptr);
}
