/*
 * Checks how pending changes of a Scene2DRenderer are read and taken through BakeChanges. The
 * pending state outlives any one BakeChanges: a temporary one can settle the renderer, and a fresh
 * one sees later touches. Each case settles a renderer, changes it, reads the flags and listed
 * ids, then takes first the ids and then everything.
 */
#include "view3d/BakeChanges.h"

#include "render2d/Renderable2D.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <functional>

using VRO::BakeChanges;
using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;

namespace {

UniqueId touchRect(Scene2DRenderer &s)
{
    const UniqueId id;
    // The true has a missing record made, and a made record alone calls for a full rebuild.
    Renderable2D *r = s.renderable(id, true);
    QPainterPath p;
    p.addRect(QRectF(0, 0, 10, 10));
    r->setWorldPath(p);
    s.touch(id);
    return id;
}

// A renderer whose first full rebuild was taken: nothing left over.
void settle(Scene2DRenderer &s)
{
    BakeChanges(&s).takeAll();
}

TEST(BakeChanges, WhatARebuildTakesAndWhatItLeavesForTheNext)
{
    struct Case
    {
        const char *what;
        // The id is passed by reference so that the case can hand its record's id back for the
        // add() check below.
        std::function<void(Scene2DRenderer &, UniqueId &)> change;
        bool full, all;
        int listed; // ids listed after the change
    };
    const std::vector<Case> cases = {
        {"a made record takes a full rebuild, listed", [](Scene2DRenderer &s, UniqueId &id) { id = touchRect(s); },
         true, false, 1},
        {"a touched record is listed alone",
         [](Scene2DRenderer &s, UniqueId &id) {
             id = touchRect(s);
             settle(s);
             s.touch(id);
         },
         false, false, 1},
        {"a cleared table takes a full rebuild, unlisted",
         [](Scene2DRenderer &s, UniqueId &id) {
             id = touchRect(s);
             settle(s);
             s.clear();
             // Touched after the clear yet not listed: while everything is dirty, the list stays
             // empty. The id still names the cleared record.
             touchRect(s);
         },
         true, true, 0},
        {"a record removed takes a full rebuild",
         [](Scene2DRenderer &s, UniqueId &id) {
             id = touchRect(s);
             settle(s);
             s.remove(id);
         },
         true, false, 0},
    };
    for (const Case &c : cases) {
        Scene2DRenderer s;
        // Takes what a new renderer starts with, so the flags read below come from the case's
        // change alone.
        settle(s);
        UniqueId id;
        c.change(s, id);
        BakeChanges changes(&s);
        EXPECT_EQ(changes.needsFullRebuild(), c.full) << c.what;
        EXPECT_EQ(changes.allDirty(), c.all) << c.what;
        EXPECT_EQ(changes.ids().size(), c.listed) << c.what;
        EXPECT_FALSE(changes.nothingChanged()) << c.what;

        // An edit-only rebuild takes the list and leaves the flags.
        changes.takeIds();
        EXPECT_TRUE(changes.ids().isEmpty()) << c.what;
        EXPECT_EQ(changes.needsFullRebuild(), c.full) << c.what;
        EXPECT_EQ(changes.allDirty(), c.all) << c.what;

        // A record baked in place but to be walked again stays for the next.
        changes.add(id);
        // Holds in the cleared and removed cases too: add() lists an id even while everything is
        // dirty, and even if its record is gone.
        EXPECT_TRUE(changes.ids().contains(id)) << c.what;
        changes.takeAll();
        EXPECT_TRUE(changes.nothingChanged()) << c.what;

        // What the plan changes after the take is seen by the next rebuild.
        const UniqueId later = touchRect(s);
        // A new BakeChanges on the same renderer stands for the next rebuild.
        EXPECT_TRUE(BakeChanges(&s).ids().contains(later)) << c.what;
    }
}

TEST(BakeChanges, WithoutARendererNothingChangedAndTakingIsHarmless)
{
    BakeChanges changes(nullptr);
    EXPECT_TRUE(changes.nothingChanged());
    EXPECT_TRUE(changes.ids().isEmpty());
    // Both forms of add(), one id and a set, must drop their input here, or the last check would
    // find something pending.
    changes.add(UniqueId());
    changes.add(QSet<UniqueId>{UniqueId()});
    changes.takeIds();
    changes.takeAll();
    EXPECT_TRUE(changes.nothingChanged());
}

} // namespace
