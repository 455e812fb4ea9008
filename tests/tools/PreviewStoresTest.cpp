/*
 * Checks that the two preview stores signal a change only when their contents really change. Both
 * are single shared instances, so each test empties its store first and leaves it empty for the
 * next.
 */
#include "tools/AlignDistributePreview.h"
#include "tools/DuplicateArrayPreview.h"

#include "scene/data/document/Document.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

// One ghost, moved by 100 in x; only the id and elevation vary.
QList<DuplicateArrayPreview::Ghost> ghostsAt(const UniqueId &id, double elevation)
{
    QTransform t;
    t.translate(100, 0);
    return {{id, t, elevation}};
}

} // namespace

TEST(PreviewStores, DuplicateArrayEmitsOnlyOnRealChange)
{
    Document doc;
    DuplicateArrayPreview &store = DuplicateArrayPreview::instance();
    store.clear();
    QSignalSpy changed(&store, &DuplicateArrayPreview::changed);
    const UniqueId id;
    struct Step
    {
        const char *name;
        std::function<void()> act;
        int emitted;
    };
    // The order matters: each step is compared with what the one before it left. An elevation
    // 1e-15 away is a different double yet counts as equal, so the comparison has a tolerance,
    // below 1e-6.
    const Step steps[] = {
        {"clearing an empty store", [&] { store.clear(); }, 0},
        {"first set", [&] { store.set(&doc, ghostsAt(id, 0.5)); }, 1},
        {"same again", [&] { store.set(&doc, ghostsAt(id, 0.5)); }, 0},
        {"elevation within 1e-15", [&] { store.set(&doc, ghostsAt(id, 0.5 + 1e-15)); }, 0},
        {"elevation off by 1e-6", [&] { store.set(&doc, ghostsAt(id, 0.5 + 1e-6)); }, 1},
        {"another source", [&] { store.set(&doc, ghostsAt(UniqueId(), 0.5 + 1e-6)); }, 1},
        {"clear", [&] { store.clear(); }, 1},
        {"clear again", [&] { store.clear(); }, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        changed.clear();
        s.act();
        EXPECT_EQ(changed.count(), s.emitted);
    }
}

TEST(PreviewStores, AlignEmitsOnlyOnRealChangeAndForgetsClosedDocuments)
{
    auto doc = std::make_unique<Document>();
    AlignDistributePreview &store = AlignDistributePreview::instance();
    store.clear();
    QSignalSpy changed(&store, &AlignDistributePreview::changed);
    const UniqueId id;
    const QHash<UniqueId, glm::dvec3> targets{{id, {1, 2, 3}}};
    store.clear();
    EXPECT_EQ(changed.count(), 0) << "clearing an empty store";
    store.set(doc.get(), targets);
    // Built anew with equal values, so only a comparison by content keeps this silent.
    store.set(doc.get(), QHash<UniqueId, glm::dvec3>{{id, {1, 2, 3}}});
    EXPECT_EQ(changed.count(), 1);
    store.set(doc.get(), QHash<UniqueId, glm::dvec3>{{id, {1, 2, 3.0000001}}});
    EXPECT_EQ(changed.count(), 2);
    // Destroying the document clears the store's reference to it, but the targets stay until
    // clear().
    doc.reset();
    EXPECT_TRUE(store.document.isNull()) << "a closed document's preview is shown nowhere";
    EXPECT_EQ(store.targets.size(), 1);
    store.clear();
}
