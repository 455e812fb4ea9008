#include "scene/data/document/FlatIdMap.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <random>
#include <unordered_map>

using VRO::FlatIdMap;
using VRO::UniqueId;

namespace {

// Ids made in sequence differ in one field only: the worst case for Qt's
// folded UUID hash, and so for the probing after it.
UniqueId sequential(uint32_t n)
{
    return UniqueId(QUuid(n, 0x1234, 0x4567, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67));
}

} // namespace

// Inserts and erases at random against a plain map, through growth, erasing
// down to nothing and a clear, with random and sequential ids: every id is
// found with its value or not found, and the entries are exactly the members.
TEST(FlatIdMap, AgreesWithAPlainMapThroughInsertsAndErases)
{
    std::vector<UniqueId> pool;
    for (uint32_t i = 0; i < 300; ++i)
        pool.push_back(sequential(i));
    for (int i = 0; i < 300; ++i)
        pool.push_back(UniqueId());
    pool.push_back(UniqueId::createNull()); // the null id is a key like any other

    FlatIdMap<int> map;
    std::unordered_map<UniqueId, int> expected;
    std::mt19937 random(46);
    const auto check = [&] {
        ASSERT_EQ(map.size(), expected.size());
        for (const UniqueId &id : pool) {
            const int *found = map.find(id);
            const auto it = expected.find(id);
            ASSERT_EQ(found != nullptr, it != expected.end()) << id.toString().toStdString();
            if (found) {
                ASSERT_EQ(*found, it->second);
            }
        }
        for (const auto &entry : map.entries())
            ASSERT_EQ(expected.at(entry.id), entry.value);
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Grow well past the first table, then erase most, then all.
        for (int i = 0; i < 3000; ++i) {
            const UniqueId &id = pool[random() % pool.size()];
            const int value = int(random() % 1000);
            const auto [slot, inserted] = map.insert(id, value);
            const bool fresh = expected.emplace(id, value).second;
            ASSERT_EQ(inserted, fresh);
            ASSERT_EQ(*slot, expected.at(id)); // a present id keeps its value
            if (i % 3 == 0) {
                const UniqueId &gone = pool[random() % pool.size()];
                ASSERT_EQ(map.erase(gone), expected.erase(gone) == 1);
            }
        }
        check();
        for (const UniqueId &id : pool) {
            if (random() % 5 != 0) {
                ASSERT_EQ(map.erase(id), expected.erase(id) == 1);
            }
        }
        check();
        if (round % 2 == 0) {
            map.clear();
            expected.clear();
        } else {
            for (const UniqueId &id : pool)
                ASSERT_EQ(map.erase(id), expected.erase(id) == 1);
        }
        check();
        ASSERT_FALSE(map.erase(pool.front()));
    }
}

TEST(FlatIdMap, ReserveBeforeAndAfterClearKeepsMembersFindable)
{
    FlatIdMap<uint32_t> map;
    EXPECT_EQ(map.find(sequential(1)), nullptr);
    EXPECT_FALSE(map.erase(sequential(1)));
    map.reserve(1000);
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(map.insert(sequential(i), i).second);
    map.clear();
    EXPECT_EQ(map.find(sequential(5)), nullptr);
    map.reserve(10);
    for (uint32_t i = 0; i < 2000; ++i)
        ASSERT_TRUE(map.insert(sequential(i * 7), i).second);
    for (uint32_t i = 0; i < 2000; ++i) {
        ASSERT_NE(map.find(sequential(i * 7)), nullptr);
        ASSERT_EQ(*map.find(sequential(i * 7)), i);
    }
    EXPECT_EQ(map.size(), 2000u);
}
