// The Library's place history on its own: what a visit records, what the
// steps reach, and where the buttons may go.
#include "app/panels/LibraryNavigation.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

LibraryPlace at(const char *folder)
{
    return {QStringLiteral("s"), QString::fromLatin1(folder)};
}

QStringList folders(const LibraryNavigation &nav)
{
    QStringList out;
    for (const LibraryPlace &place : nav.history())
        out << place.folder;
    return out;
}

} // namespace

TEST(LibraryPlaceHistory, VisitsAndStepsKeepTheHistoryInOrder)
{
    // Each row: a visit (folder) or a step (+/-n), then the history, the
    // current index and whether back and forward may go.
    struct Row
    {
        const char *visit;
        int step;
        QStringList history;
        int index;
        bool back;
        bool forward;
    };
    const Row rows[] = {
        {"a", 0, {"a"}, 0, false, false},
        {"a", 0, {"a"}, 0, false, false}, // the current place again: nothing
        {"b", 0, {"a", "b"}, 1, true, false},
        {"c", 0, {"a", "b", "c"}, 2, true, false},
        {nullptr, -1, {"a", "b", "c"}, 1, true, true},
        {nullptr, -1, {"a", "b", "c"}, 0, false, true},
        {nullptr, -1, {"a", "b", "c"}, 0, false, true}, // before the start: nothing
        {nullptr, 2, {"a", "b", "c"}, 2, true, false},
        {nullptr, 1, {"a", "b", "c"}, 2, true, false}, // beyond the end: nothing
        {nullptr, -2, {"a", "b", "c"}, 0, false, true},
        {"d", 0, {"a", "d"}, 1, true, false}, // a visit drops the places ahead
        {"a", 0, {"a", "d", "a"}, 2, true, false}, // an earlier place is a new visit
    };
    LibraryNavigation nav;
    EXPECT_EQ(nav.index(), -1);
    EXPECT_FALSE(nav.canGoBack());
    EXPECT_FALSE(nav.canGoForward());
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(n++);
        if (row.visit) {
            nav.record(at(row.visit));
        } else {
            QStringList opened;
            const bool moved = nav.step(row.step, [&](const LibraryPlace &place) { opened << place.folder; });
            EXPECT_EQ(moved, !opened.isEmpty());
            if (moved)
                EXPECT_EQ(opened, QStringList{row.history.at(row.index)});
        }
        EXPECT_EQ(folders(nav), row.history);
        EXPECT_EQ(nav.index(), row.index);
        EXPECT_EQ(nav.canGoBack(), row.back);
        EXPECT_EQ(nav.canGoForward(), row.forward);
    }
}

TEST(LibraryPlaceHistory, PlacesDifferBySourceAsWellAsFolder)
{
    LibraryNavigation nav;
    EXPECT_TRUE(nav.record({QStringLiteral("one"), QStringLiteral("Rig")}));
    EXPECT_TRUE(nav.record({QStringLiteral("two"), QStringLiteral("Rig")}));
    EXPECT_FALSE(nav.record({QStringLiteral("two"), QStringLiteral("Rig")}));
    ASSERT_EQ(nav.history().size(), 2);
    EXPECT_EQ(nav.history().front().sourceId, QStringLiteral("one"));
}

TEST(LibraryPlaceHistory, TheStepsOwnPlaceIsNotRecordedAgain)
{
    LibraryNavigation nav;
    nav.record(at("a"));
    nav.record(at("b"));
    // Opening a place reports it as visited, and may pass through others on
    // the way: none of it is a visit of the user's.
    EXPECT_TRUE(nav.step(-1, [&](const LibraryPlace &place) {
        EXPECT_FALSE(nav.record(place));
        EXPECT_FALSE(nav.record(at("elsewhere")));
    }));
    EXPECT_EQ(folders(nav), (QStringList{"a", "b"}));
    EXPECT_EQ(nav.index(), 0);
    // After the step visits count again.
    EXPECT_TRUE(nav.record(at("c")));
    EXPECT_EQ(folders(nav), (QStringList{"a", "c"}));
}

TEST(LibraryPlaceHistory, TheOldestPlacesGoBeyondTheLimit)
{
    LibraryNavigation nav;
    for (int i = 0; i < LibraryNavigation::k_historyLimit + 5; ++i)
        nav.record({QStringLiteral("s"), QString::number(i)});
    ASSERT_EQ(nav.history().size(), LibraryNavigation::k_historyLimit);
    EXPECT_EQ(nav.history().front().folder, QStringLiteral("5"));
    EXPECT_EQ(nav.history().back().folder, QString::number(LibraryNavigation::k_historyLimit + 4));
    EXPECT_EQ(nav.index(), LibraryNavigation::k_historyLimit - 1);
    // Back from the start of what is kept reaches the oldest kept place.
    EXPECT_TRUE(nav.step(-(LibraryNavigation::k_historyLimit - 1), [](const LibraryPlace &) {}));
    EXPECT_FALSE(nav.canGoBack());
    EXPECT_FALSE(nav.step(-1, [](const LibraryPlace &) {}));
}
