#include "canvas/InteractionTrace.h"

#include <gtest/gtest.h>

using namespace VRO;

// Each pass keeps its own count, total and peak, and starts over after the
// line of its 30th sample.
TEST(InteractionTrace, EachPassCountsApartAndStartsOverAtThirty)
{
    InteractionTrace trace;
    for (int i = 1; i <= 29; ++i)
        trace.sample(InteractionTrace::Snap, i == 7 ? 9.5 : 1.0, 100);
    trace.sample(InteractionTrace::Overlay, 2.0, 100);
    EXPECT_EQ(trace.stat(InteractionTrace::Snap).count, 29);
    EXPECT_DOUBLE_EQ(trace.stat(InteractionTrace::Snap).totalMs, 28.0 + 9.5);
    EXPECT_DOUBLE_EQ(trace.stat(InteractionTrace::Snap).maxMs, 9.5);
    EXPECT_EQ(trace.stat(InteractionTrace::Overlay).count, 1);
    trace.sample(InteractionTrace::Snap, 1.0, 100);
    EXPECT_EQ(trace.stat(InteractionTrace::Snap).count, 0);
    EXPECT_DOUBLE_EQ(trace.stat(InteractionTrace::Snap).maxMs, 0.0);
    EXPECT_EQ(trace.stat(InteractionTrace::Overlay).count, 1) << "the snap's line reset the overlay's samples";
}
