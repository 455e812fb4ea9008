/*
 * Feeds damaged saved layouts to a live dock manager and checks that each restore either fails
 * without a trace or yields a layout that can be saved and restored again. A good state is saved
 * once, unpacked to XML, damaged afresh from that XML in each round and offered as plain or
 * compressed bytes. An accepted state changes the shared layout, so the good state is restored
 * before the next round. The generator has a fixed seed, so a failing iteration number can be
 * reproduced.
 */
#include "DockLayoutFixture.h"

#include "platform/docking/DockState.h"

#include <gtest/gtest.h>

#include <random>

using namespace ads;

namespace {

// Damages bytes the way storage and hand edits do: flips, cuts, repeats,
// insertions of markup fragments.
QByteArray mutate(const QByteArray &in, std::mt19937 &rng)
{
    QByteArray out = in;
    static const char *fragments[] = {"<", ">", "\"", "</Area>", "<Splitter Orientation=\"|\" Count=\"1\">",
                                      "<Sizes>", "Count=\"9\"", "&amp;", "&x;", "<!--", "]]>", " ", "0", "-1"};
    const int edits = 1 + int(rng() % 4);
    // An edit can empty the array, and the position below is taken modulo its size, so the loop
    // has to stop there.
    for (int e = 0; e < edits && !out.isEmpty(); ++e) {
        const qsizetype at = qsizetype(rng() % quint32(out.size()));
        switch (rng() % 5) {
        case 0:
            out[at] = char(rng());
            break;
        case 1:
            out.truncate(at);
            break;
        case 2:
            out.remove(at, qsizetype(1 + rng() % 16));
            break;
        case 3:
            out.insert(at, fragments[rng() % (sizeof(fragments) / sizeof(*fragments))]);
            break;
        default: {
            const qsizetype len = qsizetype(1 + rng() % 64);
            // mid() stops at the end of the array, so near the end the repeated piece is shorter
            // than len.
            out.insert(at, out.mid(at, len));
            break;
        }
        }
    }
    return out;
}

} // namespace

TEST(DockStateFuzz, MutatedStatesNeverCrashAndFailuresLeaveTheLayout)
{
    DockLayout l;
    CDockAreaWidget *centre = l.manager->addDockWidget(CenterDockWidgetArea, l.dock("a"));
    l.manager->addDockWidgetTabToArea(l.dock("b"), centre);
    CDockAreaWidget *left = l.manager->addDockWidget(LeftDockWidgetArea, l.dock("c"));
    l.manager->addDockWidget(BottomDockWidgetArea, l.dock("d"), left);
    l.manager->addDockWidgetFloating(l.dock("e"));
    // Closing b puts a closed tab into the saved state next to the open ones.
    l.dock("b")->toggleView(false);
    const QByteArray good = l.manager->saveState();
    const QByteArray xml = qUncompress(good);
    ASSERT_FALSE(xml.isEmpty());

    std::mt19937 rng(20261218);
    int accepted = 0;
    for (int i = 0; i < 1500; ++i) {
        const QByteArray damaged = mutate(xml, rng);
        // The pure reader first: any input, no crash.
        const auto parsed = state::readXml(damaged, 0);
        // Odd rounds pack the damaged XML and even rounds pass it as it is, so both input forms
        // that restoreState takes are exercised.
        const QByteArray bytes = (i % 2) ? state::compress(damaged) : damaged;
        const QString before = l.describe();
        const QByteArray saved = l.manager->saveState();
        const bool ok = l.manager->restoreState(bytes);
        DockLayout::flush();
        if (!ok) {
            // A refused state must change neither the visible arrangement nor the bytes a later
            // save would produce.
            ASSERT_EQ(l.describe(), before) << "iteration " << i;
            ASSERT_EQ(l.manager->saveState(), saved) << "iteration " << i;
            continue;
        }
        ++accepted;
        // An accepted state is a consistent layout that survives a round trip.
        const QByteArray again = l.manager->saveState();
        ASSERT_TRUE(l.manager->restoreState(again)) << "iteration " << i;
        DockLayout::flush();
        ASSERT_EQ(l.manager->saveState(), again) << "iteration " << i;
        for (CDockWidget *d : l.manager->allDockWidgets())
            ASSERT_TRUE(d->isClosed() || d->dockAreaWidget()) << "iteration " << i;
        // Back to the known layout for the next round.
        ASSERT_TRUE(l.manager->restoreState(good));
        DockLayout::flush();
        (void)parsed;
    }
    // Some mutations (in blanks or names) stay valid; the loop must have
    // exercised both paths.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 1500);

    // Compressed-level damage: flipped bytes in the zlib stream.
    for (int i = 0; i < 500; ++i) {
        QByteArray damaged = good;
        // The mask runs from 1 to 255, so the chosen byte really changes. Positions 0 to 3 hit the
        // length header, later ones the zlib stream.
        damaged[qsizetype(rng() % quint32(damaged.size()))] ^= char(1 + rng() % 255);
        const QString before = l.describe();
        if (!l.manager->restoreState(damaged)) {
            DockLayout::flush();
            ASSERT_EQ(l.describe(), before);
        } else {
            DockLayout::flush();
            ASSERT_TRUE(l.manager->restoreState(good));
        }
        DockLayout::flush();
    }
}
