// A truss shortened under its fixtures keeps them hung in the air: the
// window says so when it happens, once, and not for edits that leave them.
#include "app/HungPastEndsWatch.h"

#include "ops/OperationTransaction.h"
#include "ops/RiggingOps.h"
#include "tests/ops/OpsTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace VRO;
using namespace VRO::testing;

namespace {

void setLength(Document &doc, RigMemberObject *member, double length)
{
    Ops::OperationTransaction transaction(&doc, QStringLiteral("Length"));
    setSchemaValue(member->equipment(), QStringLiteral("length"), length);
}

} // namespace

TEST(HungPastEndsWatch, SaysOnceWhenAShortenedTrussLeavesFixturesPastItsEnds)
{
    Document doc;
    RigMemberObject *member = makeTruss(&doc, QStringLiteral("Square"), 40000, {0, 0, 60000});
    member->setLabel(QStringLiteral("Front"));
    for (const double along : {0.5, 0.9, 0.05}) {
        LightingDevice *fixture = makeFixture(&doc);
        ASSERT_TRUE(Ops::hangAt(&doc, fixture, snapOn(member, along)));
    }
    ASSERT_TRUE(Ops::hungPastEnds(&doc, member).empty());

    QStringList said;
    HungPastEndsWatch watch([&](const QString &text) { said << text; });
    watch.setDocument(&doc);

    const struct
    {
        const char *name;
        double length;
        int saidAfter;
        const char *contains;
    } steps[] = {
        {"shortened, but all still on it", 38000, 0, nullptr},
        // Cut to 40 cm about its middle: two of the three are past its ends.
        {"cut short under two fixtures", 4000, 1, "2 objects now hang past the ends of “Front”"},
        {"the same cut again says nothing new", 4000, 1, nullptr},
        {"lengthened to hold them", 40000, 1, nullptr},
        {"cut short again", 4000, 2, "2 objects"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        setLength(doc, member, step.length);
        ASSERT_NEAR(member->memberLength(), step.length, 1e-6);
        ASSERT_EQ(said.size(), step.saidAfter) << said.join(QLatin1Char('\n')).toStdString();
        if (step.contains)
            EXPECT_TRUE(said.last().contains(QString::fromUtf8(step.contains))) << said.last().toStdString();
    }

    // Another document: nothing of the first is heard.
    Document other;
    watch.setDocument(&other);
    setLength(doc, member, 40000);
    setLength(doc, member, 4000);
    EXPECT_EQ(said.size(), 2);
}
