/*
 * Checks that the grid settings accept only usable spacings, stay silent when nothing really
 * changes, and have each change on disk before they announce it. Tests start without a settings
 * file, and those that need stored values write the INI text themselves before loading. Setters
 * save by themselves, so slots connected to the signals can read the file at the moment of the
 * signal and show the order of the two steps.
 */
#include "settings/ConfigFile.h"
#include "settings/GridSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using VRO::GridSettings;

namespace {

QVariant stored(const char *key)
{
    QSettings s(VRO::configFilePath(), QSettings::IniFormat);
    return s.value(QStringLiteral("Grid/") + QLatin1String(key));
}

// Replaces the whole file. The extra group is there so that a later check can tell whether saving
// the grid leaves other groups alone.
void writeGrid(const QByteArray &body)
{
    QFile f(VRO::configFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Other]\nkeep=1\n[Grid]\n" + body);
}

class GridSettingsTest : public testing::Test
{
protected:
    void SetUp() override { QFile::remove(VRO::configFilePath()); }
};

} // namespace

TEST_F(GridSettingsTest, InstanceLoadsStoredValuesOnce)
{
    // The file is written before instance() because nothing here calls load(): the shared object
    // has to read it by itself. That object lives on through the process, so the other tests build
    // their own.
    writeGrid("visible=false\nspacingSu=42\nsnapToGrid=true\n");
    GridSettings &grid = GridSettings::instance();
    EXPECT_EQ(&grid, &GridSettings::instance());
    EXPECT_FALSE(grid.isVisible());
    EXPECT_EQ(grid.spacingSu(), 42.0);
    EXPECT_TRUE(grid.snapToGrid());
}

TEST_F(GridSettingsTest, LoadWithoutGroupKeepsDefaults)
{
    GridSettings grid;
    grid.load();
    EXPECT_TRUE(grid.isVisible());
    EXPECT_EQ(grid.spacingSu(), 100.0);
    EXPECT_FALSE(grid.snapToGrid());
}

TEST_F(GridSettingsTest, StoredSpacingLoadsOnlyWhenUsable)
{
    // A spacing must be a finite number above zero; otherwise the default of 100 stays. There is
    // no upper limit short of infinity, as 5e300 shows.
    const std::pair<const char *, double> cases[] = {
        {"0", 100.0},    {"-5", 100.0},        {"-0.0001", 100.0}, {"abc", 100.0}, {"nan", 100.0},
        {"inf", 100.0},  {"", 100.0},          {"250.5", 250.5},   {"1e-3", 0.001}, {"5e300", 5e300},
    };
    for (const auto &[text, expected] : cases) {
        writeGrid(QByteArray("spacingSu=") + text + "\n");
        GridSettings grid;
        grid.load();
        EXPECT_EQ(grid.spacingSu(), expected) << text;
    }
}

TEST_F(GridSettingsTest, IneffectiveSpacingEmitsAndWritesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The two values close to 100 count as equal to it: 100 - 1e-11 is off by a relative 1e-13.
    // The next test's 100.001, off by 1e-5, is a real change.
    const double cases[] = {0.0, -0.0, -10.0, 100.0, 100.0 * (1.0 + 5e-15), 100.0 - 1e-11, nan, inf, -inf};
    for (double value : cases) {
        GridSettings grid;
        QSignalSpy changed(&grid, &GridSettings::changed);
        grid.setSpacingSu(value);
        EXPECT_EQ(changed.count(), 0) << value;
        EXPECT_EQ(grid.spacingSu(), 100.0) << value;
        EXPECT_FALSE(QFileInfo::exists(VRO::configFilePath())) << value;
    }
}

TEST_F(GridSettingsTest, EveryEffectiveChangeIsOnDiskBeforeItsSignal)
{
    writeGrid("");
    GridSettings grid;
    grid.load();
    // changed() appends two values and snapToGridChanged() one. Spacing thus fills 0 and 1,
    // visibility 2 and 3, and snapping 4, which explains the indices checked below.
    QList<QVariant> seenOnDisk;
    QObject::connect(&grid, &GridSettings::changed, [&] {
        seenOnDisk << stored("spacingSu") << stored("visible");
    });
    QObject::connect(&grid, &GridSettings::snapToGridChanged, [&](bool) { seenOnDisk << stored("snapToGrid"); });
    QSignalSpy changed(&grid, &GridSettings::changed);
    QSignalSpy snap(&grid, &GridSettings::snapToGridChanged);

    grid.setSpacingSu(100.001);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(seenOnDisk.value(0).toDouble(), 100.001);

    grid.setVisible(false);
    grid.setVisible(false); // no change
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(seenOnDisk.value(3).toBool());

    grid.setSnapToGrid(true);
    grid.setSnapToGrid(true);
    EXPECT_EQ(changed.count(), 2); // snapping never emits changed()
    ASSERT_EQ(snap.count(), 1);
    EXPECT_TRUE(snap.at(0).at(0).toBool());
    EXPECT_TRUE(seenOnDisk.value(4).toBool());

    grid.setSnapToGrid(false);
    ASSERT_EQ(snap.count(), 2);
    EXPECT_FALSE(snap.at(1).at(0).toBool());

    // Other groups of the file survive, and a fresh load sees the changes.
    QSettings s(VRO::configFilePath(), QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("Other/keep")).toInt(), 1);
    GridSettings reloaded;
    reloaded.load();
    EXPECT_EQ(reloaded.spacingSu(), 100.001);
    EXPECT_FALSE(reloaded.isVisible());
    EXPECT_FALSE(reloaded.snapToGrid());
}
