// Every tool demonstration is registered under the icon path of a tool or of
// one of its insertion modes in the workbenches' tool sets.
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "widgets/help/ToolDemos.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace VRO;

TEST(ToolDemoCoverage, EveryToolDemoNamesAToolOrMode)
{
    DesignWorkbench design;
    PaperworkWorkbench paperwork;
    QSet<QString> paths;
    for (const Workbench *bench : {static_cast<const Workbench *>(&design), static_cast<const Workbench *>(&paperwork)})
        for (const ToolSet *set : bench->toolSets())
            for (const Tool *tool : set->tools()) {
                paths.insert(tool->iconPath());
                for (const Tool::InsertionMode &mode : tool->insertionModes())
                    paths.insert(mode.iconPath);
            }
    int tools = 0;
    for (const QString &key : ToolDemoRegistry::instance().keys()) {
        if (!key.startsWith(QLatin1String(":/icons/tools/")))
            continue;
        ++tools;
        EXPECT_TRUE(paths.contains(key)) << key.toStdString();
    }
    EXPECT_EQ(tools, 31);
}
