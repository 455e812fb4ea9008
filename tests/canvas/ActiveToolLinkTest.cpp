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

// Each change of the warning is told once; a repeat is not, and binding
// another tool leaves the last told one until the canvas tells another.
TEST(ActiveToolLink, EachChangeOfTheWarningIsToldOnce)
{
    ActiveToolLink link;
    EXPECT_TRUE(link.warning().isEmpty());
    struct Step
    {
        const char *name;
        QString warning;
        bool told;
    };
    const Step steps[] = {
        {"nothing to tell at first", QString(), false},
        {"a warning", QStringLiteral("Zoom in to place"), true},
        {"the same again", QStringLiteral("Zoom in to place"), false},
        {"another", QStringLiteral("Viewport is out of date"), true},
        {"cleared", QString(), true},
        {"an empty string reads as cleared", QStringLiteral(""), false},
        {"back again", QStringLiteral("Zoom in to place"), true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(link.tellWarning(s.warning), s.told);
        EXPECT_EQ(link.warning(), s.warning);
    }
    Tool other;
    link.bind(&other);
    EXPECT_EQ(link.warning(), QStringLiteral("Zoom in to place"));
    EXPECT_FALSE(link.tellWarning(QStringLiteral("Zoom in to place")));
}
