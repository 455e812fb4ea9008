#include "canvas/ActiveToolLink.h"

#include "tools/Tool.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// Counts the previews of whichever tool is wired to it.
struct Listener
{
    QMetaObject::Connection wire(Tool *tool)
    {
        return QObject::connect(tool, &Tool::previewChanged, &context, [this] { ++heard; });
    }
    QObject context;
    int heard = 0;
};

} // namespace

// Only the active tool is heard: binding another, or none, cuts what the
// last one was wired with, and letting go keeps the tool but hears nothing.
TEST(ActiveToolLink, OnlyTheActiveToolIsHeard)
{
    Tool first;
    Tool second;
    Listener listener;
    ActiveToolLink link;

    link.bind(&first);
    link.keep({listener.wire(&first)});
    EXPECT_EQ(link.tool(), &first);
    Q_EMIT first.previewChanged();
    EXPECT_EQ(listener.heard, 1);

    link.bind(&second);
    link.keep({listener.wire(&second)});
    Q_EMIT first.previewChanged();
    Q_EMIT second.previewChanged();
    EXPECT_EQ(listener.heard, 2);

    link.bind(nullptr);
    EXPECT_EQ(link.tool(), nullptr);
    Q_EMIT second.previewChanged();
    EXPECT_EQ(listener.heard, 2);

    link.bind(&first);
    link.keep({listener.wire(&first)});
    link.release();
    EXPECT_EQ(link.tool(), &first);
    Q_EMIT first.previewChanged();
    EXPECT_EQ(listener.heard, 2);
}

// A tool that goes reads as none at once; one that went after another took
// its place leaves the active one alone.
TEST(ActiveToolLink, AToolThatGoesReadsAsNone)
{
    ActiveToolLink link;
    auto gone = std::make_unique<Tool>();
    link.bind(gone.get());
    gone.reset();
    EXPECT_EQ(link.tool(), nullptr);

    auto earlier = std::make_unique<Tool>();
    Tool active;
    link.bind(earlier.get());
    link.bind(&active);
    earlier.reset();
    EXPECT_EQ(link.tool(), &active);

    // The field the canvas refers to writes through.
    Tool *&field = link.tool();
    field = nullptr;
    EXPECT_EQ(link.tool(), nullptr);
}

// The link outlives nothing it was told: going first, it leaves the tool's
// notices with no one to reach.
TEST(ActiveToolLink, ALinkThatGoesFirstLeavesNoWatchBehind)
{
    Tool tool;
    Listener listener;
    {
        ActiveToolLink link;
        link.bind(&tool);
        link.keep({listener.wire(&tool)});
    }
    Q_EMIT tool.previewChanged();
    EXPECT_EQ(listener.heard, 0);
}

// The warning is told once per change, and another tool does not clear it:
// the canvas asks the new tool and tells only what differs.
TEST(ActiveToolLink, TheWarningCountsAsToldOnlyOnAChange)
{
    Tool tool;
    ActiveToolLink link;
    EXPECT_TRUE(link.warning().isEmpty());
    EXPECT_FALSE(link.setWarning(QString())) << "none was told and none is";
    EXPECT_TRUE(link.setWarning(QStringLiteral("Zoom in to draw")));
    EXPECT_FALSE(link.setWarning(QStringLiteral("Zoom in to draw")));
    link.bind(&tool);
    EXPECT_EQ(link.warning(), QStringLiteral("Zoom in to draw"));
    EXPECT_TRUE(link.setWarning(QString()));
    EXPECT_TRUE(link.warning().isEmpty());
}
