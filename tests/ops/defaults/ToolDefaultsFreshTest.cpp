#include "ops/defaults/ToolDefaults.h"
#include "scene/data/drawing/LineObject.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSignalSpy>

using namespace VRO;

// Runs in its own program so that this is the first use of the defaults
// on a profile that has never stored any.
TEST(ToolDefaultsFresh, BuiltInValuesNothingWrittenThenValuesPersistForTheNextStart)
{
    const QString file = QSettings().fileName();
    ASSERT_FALSE(QSettings().contains(QStringLiteral("ToolDefaults/strokeColor")));
    ToolDefaults *d = ToolDefaults::instance();
    EXPECT_EQ(d->strokeColor(), int(0xff000000u));
    // A new drawing must show: the fresh width is the stroke attribute's own
    // default, which draws, not 0, which draws no stroke.
    EXPECT_EQ(d->strokeWidth(), LineObject().appearance().strokeWidth.value());
    EXPECT_GT(d->strokeWidth(), 0.0);
    EXPECT_EQ(d->strokeStyle(), 0);
    EXPECT_EQ(d->fillColor(), int(0xffffffffu));
    EXPECT_EQ(d->fillOpacity(), 1.0);
    EXPECT_FALSE(d->isClosed());
    EXPECT_TRUE(QSettings().allKeys().filter(QStringLiteral("ToolDefaults/")).isEmpty())
        << "the first use writes nothing";

    QSignalSpy changed(d, &ToolDefaults::changed);
    d->setFillOpacity(1.0 + 1e-13);
    EXPECT_EQ(changed.count(), 0);
    d->setStrokeWidth(2.5);
    d->setFillColor(int(0xff102030u));
    d->setClosed(true);
    EXPECT_EQ(changed.count(), 3);

    // What the next start reads: a new settings object on the same file.
    QSettings().sync();
    ASSERT_TRUE(QFile::exists(file));
    QSettings next(file, QSettings::IniFormat);
    EXPECT_EQ(next.value(QStringLiteral("ToolDefaults/strokeWidth")).toDouble(), 2.5);
    EXPECT_EQ(next.value(QStringLiteral("ToolDefaults/fillColor")).toInt(), int(0xff102030u));
    EXPECT_TRUE(next.value(QStringLiteral("ToolDefaults/isClosed")).toBool());
    EXPECT_EQ(next.value(QStringLiteral("ToolDefaults/strokeColor")).toInt(), -16777216);
}
