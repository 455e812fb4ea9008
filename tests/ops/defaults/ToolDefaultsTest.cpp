/*
 * Checks the drawing defaults kept by the single ToolDefaults instance, how they are stored in
 * QSettings, and how applyToolDefaults and buildHoist put them on new objects. The instance and
 * the settings store are shared by the whole process, so the fixture resets both before each of
 * its tests. Setters write to the store, load() reads it back, and the last test runs outside the
 * fixture in a child process to watch the instance being destroyed.
 */
#include "ops/defaults/HoistBuilder.h"
#include "ops/defaults/ToolDefaults.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/SceneObject3D.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace VRO;

namespace {

const char *const kKeys[] = {"ToolDefaults/strokeColor", "ToolDefaults/strokeWidth", "ToolDefaults/strokeStyle",
                             "ToolDefaults/fillColor",   "ToolDefaults/fillOpacity", "ToolDefaults/isClosed"};

// Each test starts from the built-in defaults with nothing stored.
class ToolDefaultsTest : public ::testing::Test
{
protected:
    // Tests also call this directly, between cases and at their end, to get back to the starting
    // state.
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("ToolDefaults"));
        ToolDefaults *d = ToolDefaults::instance();
        // Signals are blocked so that resetting the values does not notify anything connected to
        // the shared instance.
        d->blockSignals(true);
        d->setStrokeColor(int(0xff000000u));
        // Zero is this fixture's starting width; on a profile with nothing stored the instance
        // itself starts with a width above 0.
        d->setStrokeWidth(0.0);
        d->setStrokeStyle(0);
        d->setFillColor(int(0xffffffffu));
        d->setFillOpacity(1.0);
        d->setClosed(false);
        d->blockSignals(false);
        // A setter that changes a value stores all the keys again, so the group has to be removed
        // once more after the resets.
        QSettings().remove(QStringLiteral("ToolDefaults"));
    }

    static bool anyStored()
    {
        QSettings settings;
        for (const char *key : kKeys)
            if (settings.contains(QString::fromLatin1(key)))
                return true;
        return false;
    }
};

} // namespace

TEST_F(ToolDefaultsTest, SettersWriteAllKeysOnlyOnARealChange)
{
    ToolDefaults *d = ToolDefaults::instance();
    QSignalSpy changed(d, &ToolDefaults::changed);
    d->setStrokeColor(d->strokeColor());
    // A difference of 1e-13 counts as unchanged, so rounding noise neither emits the signal nor
    // writes to the store.
    d->setFillOpacity(1.0 + 1e-13);
    d->setStrokeWidth(0.0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(anyStored()) << "an unchanged value was written";

    d->setStrokeColor(int(0xff336699u));
    EXPECT_EQ(changed.count(), 1);
    QSettings settings;
    // Only the stroke colour was changed, but one real change stores the complete set.
    for (const char *key : kKeys)
        EXPECT_TRUE(settings.contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(settings.value("ToolDefaults/strokeColor").toInt(), int(0xff336699u));
    // The untouched fill colour is stored too: 0xffffffff read as a signed 32-bit int is -1.
    EXPECT_EQ(settings.value("ToolDefaults/fillColor").toInt(), -1);
}

TEST_F(ToolDefaultsTest, LoadReadsStoredValuesAndSurvivesDamagedOnes)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        QVariant width, opacity, colour, closed;
        double expectedWidth, expectedOpacity;
        int expectedColour;
        bool expectedClosed;
    };
    // Text that is not a number converts to 0, while "maybe" becomes true, because QVariant takes
    // only empty text, "0" and "false" as false. Lists convert to 0 and false. A width that is not
    // finite has to load as 0 and such an opacity as 1, so "1e400", too large for a double, gives
    // 1.0.
    const Case cases[] = {
        {"stored values", 2.5, 0.5, int(0xff123456u), true, 2.5, 0.5, int(0xff123456u), true},
        {"text that is no number", "wide", "half", "red", "maybe", 0.0, 0.0, 0, true},
        {"NaN and infinity", nan, std::numeric_limits<double>::infinity(), int(0xff000000u), false, 0.0, 1.0,
         int(0xff000000u), false},
        {"a list", QVariantList{1, 2}, QVariantList{}, QVariantList{3}, QVariantList{}, 0.0, 0.0, 0, false},
        {"huge text", QString(100000, QLatin1Char('9')), "1e400", "-1", "true", 0.0, 1.0, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, values loaded by the previous case would still be in the instance and
        // could hide a wrong result.
        SetUp();
        {
            QSettings settings;
            settings.setValue("ToolDefaults/strokeWidth", c.width);
            settings.setValue("ToolDefaults/fillOpacity", c.opacity);
            settings.setValue("ToolDefaults/strokeColor", c.colour);
            settings.setValue("ToolDefaults/isClosed", c.closed);
        }
        ToolDefaults *d = ToolDefaults::instance();
        d->load();
        EXPECT_TRUE(std::isfinite(d->strokeWidth()));
        EXPECT_TRUE(std::isfinite(d->fillOpacity()));
        EXPECT_EQ(d->strokeWidth(), c.expectedWidth);
        EXPECT_EQ(d->fillOpacity(), c.expectedOpacity);
        EXPECT_EQ(d->strokeColor(), c.expectedColour);
        EXPECT_EQ(d->isClosed(), c.expectedClosed);
    }
    // The instance outlives the test, so the damaged values are cleared for whatever runs next.
    SetUp();
}

TEST_F(ToolDefaultsTest, ApplyingSetsStrokeAndFillAndTheClosedFlagOnlyWhenAsked)
{
    registerDocumentTypes();
    ToolDefaults *d = ToolDefaults::instance();
    d->setStrokeColor(int(0xff0000ffu));
    d->setStrokeWidth(3.0);
    d->setStrokeStyle(2);
    d->setFillColor(int(0xff00ff00u));
    d->setFillOpacity(0.5);
    // The default is open while a new rectangle is closed, so the flag shows whether it was
    // copied: it stays true after the call with false and turns false after the call with true.
    d->setClosed(false);

    Document doc;
    doc.openTransaction(QStringLiteral("Draw"));
    auto *r = doc.addObject<RectangleObject>();
    ASSERT_TRUE(r->appearance().isClosed.value());
    applyToolDefaults(r, false);
    EXPECT_TRUE(r->appearance().isClosed.value());
    const Appearance2D &a = r->appearance();
    EXPECT_EQ(a.strokeColor.value(), int(0xff0000ffu));
    EXPECT_EQ(a.strokeWidth.value(), 3.0);
    EXPECT_EQ(a.strokeStyle.value(), 2);
    EXPECT_EQ(a.fillColor.value(), int(0xff00ff00u));
    EXPECT_EQ(a.fillOpacity.value(), 0.5);
    applyToolDefaults(r, true);
    EXPECT_FALSE(r->appearance().isClosed.value());
    // A null object is accepted and ignored.
    applyToolDefaults(nullptr, true);
    doc.commitTransaction();
    SetUp();
}

TEST_F(ToolDefaultsTest, HoistBuilderMakesThreeOrganisedObjects)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction(QStringLiteral("Place"));
    ObjectType *type = ensureEquipmentObjectType(&doc, QStringLiteral("Hoist"));
    ASSERT_TRUE(type);
    EXPECT_EQ(buildHoist(nullptr, type, {0, 0, 0}, 100), nullptr);
    EXPECT_EQ(buildHoist(&doc, nullptr, {0, 0, 0}, 100), nullptr);
    // Counted after the object type exists, so the difference covers just what buildHoist adds.
    const std::size_t before = doc.objects().size();

    // The hoist itself rebuilds chains shorter than its 5000 su default, so
    // a longer drop shows what the builder wrote.
    HoistObject *hoist = buildHoist(&doc, type, {100, 200, 8000}, 7500);
    ASSERT_TRUE(hoist);
    EXPECT_EQ(doc.objects().size(), before + 3);
    EXPECT_EQ(hoist->label(), QStringLiteral("Hoist"));
    EXPECT_EQ(hoist->location(), glm::dvec3(100, 200, 8000));
    EXPECT_EQ(hoist->objectTypeLink().linkedObject(), type);
    EquipmentObject *plan = hoist->equipment();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->label(), QStringLiteral("Hoist"));
    EXPECT_EQ(plan->objectTypeLink().linkedObject(), type);
    // The one drop argument ends up in both attributes, and the z of the location, 8000, becomes
    // insertHeight.
    for (const char *key : {"chainDrop", "chainLength"})
        EXPECT_EQ(plan->attributeByName(QString::fromLatin1(key))->toVariant().toDouble(), 7500) << key;
    EXPECT_EQ(plan->attributeByName(QStringLiteral("insertHeight"))->toVariant().toDouble(), 8000);
    EXPECT_EQ(plan->appearance().strokeWidth.value(), ToolDefaults::instance()->strokeWidth());
    doc.commitTransaction();
    // The object type was created in the same transaction as the hoist, so a single undo empties
    // the document.
    doc.undo();
    EXPECT_EQ(doc.objects().size(), 0u);
}

// The holder is a function-level static: program exit destroys it. The
// child process prints only from the destructor's signal.
TEST(ToolDefaultsLifetimeDeathTest, TheInstanceIsDestroyedAtProgramExit)
{
    // In this style the child starts the test program afresh and runs only this test, instead of
    // carrying on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QObject::connect(ToolDefaults::instance(), &QObject::destroyed,
                             [] { std::fputs("tool defaults destroyed\n", stderr); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "tool defaults destroyed");
}
