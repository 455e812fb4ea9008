// The 3D grouping self-test on the real model, in the built Tarnwick with a
// 3D viewport on the test's X server.
#include "HeadlessRun.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace headlesstest;

TEST(Group3DSelfTest, GroupedMovedAndUngroupedMembersKeepTheir3DGeometry)
{
    const RunResult run = tarnwick({QStringLiteral("--group-3d-test")});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^  \\[PASS\\] "))).size(), 7) << run.out.toStdString();
    ASSERT_EQ(lines.size(), 8) << run.out.toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("  [PASS] member record followed the group move (y=8000)"));
    EXPECT_EQ(lines.last(), QStringLiteral("group-3d-test: OK"));
}
