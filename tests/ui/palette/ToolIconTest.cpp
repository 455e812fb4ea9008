#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/PlacementTools.h"
#include "tools/PlaceholderTools.h"
#include "tools/RescaleTool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

using namespace VRO;

// Every tool the workbenches show, and the ones made elsewhere, has a
// readable monochrome icon that takes the theme's colour.
TEST(ToolIcons, EveryToolHasAThemedIcon)
{
    DesignWorkbench design;
    PaperworkWorkbench paperwork;
    QList<Tool *> tools;
    for (const Workbench *bench : {static_cast<const Workbench *>(&design), static_cast<const Workbench *>(&paperwork)})
        for (const ToolSet *set : bench->toolSets())
            tools << set->tools();
    std::vector<std::unique_ptr<Tool>> extra;
    extra.push_back(std::make_unique<RescaleTool>());
    extra.push_back(std::make_unique<PlaceActorTool>());
    extra.push_back(std::make_unique<AlignDistributeTool>());
    extra.push_back(std::make_unique<GroupTool>());
    for (const auto &tool : extra)
        tools << tool.get();
    ASSERT_GT(tools.size(), 40);
    const QColor colour = ThemeManager::instance().palette().icon;
    for (const Tool *tool : std::as_const(tools)) {
        SCOPED_TRACE(tool->iconPath().toStdString());
        QFile file(tool->iconPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("currentColor"));
        EXPECT_FALSE(themedIcon(tool->iconPath(), colour, 24).isNull());
    }
}

// The truss tool's mode strip shows a button per insertion mode: each one
// needs an icon of its own to be told apart.
TEST(ToolIcons, TrussInsertionModesHaveThemedIcons)
{
    TrussTool tool;
    const QList<Tool::InsertionMode> modes = tool.insertionModes();
    ASSERT_EQ(modes.size(), 2);
    const QColor colour = ThemeManager::instance().palette().icon;
    for (const Tool::InsertionMode &mode : modes) {
        SCOPED_TRACE(mode.label.toStdString());
        QFile file(mode.iconPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << mode.iconPath.toStdString();
        EXPECT_TRUE(file.readAll().contains("currentColor"));
        EXPECT_FALSE(themedIcon(mode.iconPath, colour, 24).isNull());
    }
    EXPECT_NE(modes.at(0).iconPath, modes.at(1).iconPath);
}
