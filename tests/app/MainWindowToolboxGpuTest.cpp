// The window's tool docks end to end: the toolbox's remembered set across a
// restart and a tool dropped on the Basic Tools dock.
#include "app/MainWindow.h"
#include "app/WorkbenchSwitch.h"
#include "tools/Tool.h"
#include "tools/ToolLayoutConfig.h"
#include "tools/ToolSet.h"
#include "ui/palette/ToolFlowContainer.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "ui/palette/ToolSetWidget.h"
#include "ui/palette/ToolWidget.h"
#include "ui/palette/ToolboxPanel.h"

#include "RegisteredTypes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>
#include <QTest>

using namespace VRO;

namespace {

// The buttons a user sees, in layout order; tools hidden in this mode
// have buttons too.
QList<ToolWidget *> shownButtons(ToolFlowContainer *flow)
{
    QList<ToolWidget *> buttons;
    QLayout *layout = flow->layout();
    // Items without a widget give a null pointer, which qobject_cast returns as null, so spacers
    // and foreign widgets drop out. isHidden() asks for the button's own hidden state, not whether
    // its dock is on screen.
    for (int i = 0; i < layout->count(); ++i)
        if (auto *button = qobject_cast<ToolWidget *>(layout->itemAt(i)->widget()); button && !button->isHidden())
            buttons << button;
    return buttons;
}

// Same order as shownButtons(), so an index found here fits that list too, as long as the layout
// doesn't change between the two calls.
QStringList shownKeys(ToolFlowContainer *flow)
{
    QStringList keys;
    for (ToolWidget *button : shownButtons(flow))
        keys << button->demoKey();
    return keys;
}

} // namespace

// The first window lives in an inner scope and is destroyed before the second is built. The choice
// is carried over as a name, since pointers into the first window are dead by then.
TEST(MainWindowToolbox, AClickedChipIsShownAgainAfterARestart)
{
    QString chosen;
    {
        MainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ToolboxPanel *toolbox = window.sidePanels().toolbox();
        ASSERT_EQ(toolbox->objectName(), QStringLiteral("dock-toolbox"));
        ToolSetWidget *other = nullptr;
        // Takes the first visible chip that isn't already selected; clicking the selected one
        // would prove nothing about what is remembered.
        for (ToolSetWidget *chip : toolbox->setButtons())
            if (!chip->isHidden() && chip->toolSet() != toolbox->selectedToolSet() && !other)
                other = chip;
        ASSERT_NE(other, nullptr);
        QTest::mouseClick(other, Qt::LeftButton);
        chosen = other->toolSet()->name();
        ASSERT_EQ(toolbox->selectedToolSet()->name(), chosen);
    }
    MainWindow restarted;
    ASSERT_NE(restarted.sidePanels().toolbox()->selectedToolSet(), nullptr);
    EXPECT_EQ(restarted.sidePanels().toolbox()->selectedToolSet()->name(), chosen);
    for (ToolSetWidget *chip : restarted.sidePanels().toolbox()->setButtons())
        EXPECT_EQ(chip->isChecked(), chip->text() == chosen) << chip->text().toStdString();
}

TEST(MainWindowToolbox, AToolDroppedOnBasicToolsMovesThere)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ToolFlowContainer *basic = window.sidePanels().basicTools()->flow();
    ToolFlowContainer *drawing = window.sidePanels().drawingTools()->flow();
    // Two buttons are needed on the basic dock because at(1) is read below, and one on the drawing
    // dock for constFirst().
    ASSERT_TRUE(test::waitUntil([&] { return shownKeys(basic).size() > 1 && !shownKeys(drawing).isEmpty(); }));
    const QString key = shownKeys(drawing).constFirst();
    ASSERT_FALSE(shownKeys(basic).contains(key));

    // Onto the left half of the second button, as a drag from the other dock.
    ToolWidget *second = shownButtons(basic).at(1);
    const QPoint at(second->geometry().left() + 2, second->geometry().center().y());
    // Both events hold just a pointer to this data, so it has to outlive them.
    QMimeData mime;
    mime.setData(k_toolMimeType, key.toUtf8());
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(basic, &enter);
    ASSERT_TRUE(enter.isAccepted());
    // dropIndex counts layout items, hidden buttons included, so it is compared with indexOf() and
    // not with 1.
    EXPECT_EQ(basic->dropIndex, basic->layout()->indexOf(second));
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(basic, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(basic->dropIndex, -1);

    // value(1) yields an empty string while the list is too short, so polling is harmless.
    // Dropping K before the second of [A, B] gives [A, K, B].
    ASSERT_TRUE(test::waitUntil([&] { return shownKeys(basic).value(1) == key; }));
    EXPECT_FALSE(shownKeys(drawing).contains(key));
    EXPECT_EQ(ToolLayoutConfig::instance().currentSetOf(key), window.workbenchSwitch()->generalSet()->name());
    // The layout configuration is one instance shared across windows, so the moved tool would
    // otherwise carry over into later tests.
    ToolLayoutConfig::instance().resetAll();
}
