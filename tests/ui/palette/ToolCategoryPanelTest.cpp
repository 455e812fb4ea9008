/*
 * Checks that ToolCategoryPanel makes a chip for each tool set it is given and announces the
 * chosen set through toolSetSelected. The signal spy counts over the whole test, so every expected
 * number builds on the steps before it.
 */
#include "ui/palette/ToolCategoryPanel.h"

#include "tools/ToolSet.h"
#include "ui/palette/ToolSetWidget.h"

#include "PaletteTestTools.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace VRO;

TEST(ToolCategoryPanel, OneChipPerSetAndClicksAnnounceTheirSet)
{
    // Declared before the panel, so the sets outlive the chips made for them.
    ToolSet empty(QStringLiteral("Empty"));
    ToolSet drawing(QStringLiteral("Drawing"));
    drawing.addTool(std::make_unique<KeyedTool>(QStringLiteral("a")));
    ToolCategoryPanel panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("panel-tool-categories"));
    QSignalSpy selected(&panel, &ToolCategoryPanel::toolSetSelected);

    panel.setToolSets({});
    EXPECT_TRUE(panel.setButtons().isEmpty());
    EXPECT_EQ(selected.count(), 0);

    // Empty sets get a chip too; the first is chosen.
    panel.setToolSets({&empty, &drawing});
    panel.show();
    ASSERT_EQ(panel.setButtons().size(), 2);
    EXPECT_FALSE(panel.setButtons()[0]->isHidden());
    // Setting the list already announces the first set, without a click.
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.last().at(0).value<ToolSet *>(), &empty);
    EXPECT_TRUE(panel.setButtons()[0]->isChecked());

    ToolSetWidget *second = panel.setButtons()[1];
    for (int click = 0; click < 2; ++click) {
        // The checked chip clicked again stays checked and announces again.
        QTest::mouseClick(second, Qt::LeftButton);
        // One announcement came from setting the list, so the two clicks bring the count to 2 and
        // then 3.
        ASSERT_EQ(selected.count(), 2 + click);
        EXPECT_EQ(selected.last().at(0).value<ToolSet *>(), &drawing);
        EXPECT_TRUE(second->isChecked());
        EXPECT_FALSE(panel.setButtons()[0]->isChecked());
    }

    ToolSet stranger(QStringLiteral("Stranger"));
    // A set the panel has no chip for is ignored, and the count stays at 3.
    panel.selectToolSet(&stranger);
    EXPECT_EQ(selected.count(), 3);
    // Choosing a set from code announces it just as a click does.
    panel.selectToolSet(&empty);
    EXPECT_EQ(selected.count(), 4);
    EXPECT_TRUE(panel.setButtons()[0]->isChecked());
    EXPECT_EQ(panel.helpDescription(), QStringLiteral("An animated guide for this panel is coming soon."));
}
