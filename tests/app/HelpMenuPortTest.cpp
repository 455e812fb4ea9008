// The Help menu on its own: a bare main window and a fake port.
#include "app/HelpMenu.h"

#include "app/UpdateCheck.h"
#include "widgets/help/AboutDialog.h"

#include "support/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using namespace VRO;

TEST(HelpMenuPort, TheFaqEntryAsksThePortAndTheAboutBoxBelongsToTheWindow)
{
    QMainWindow window;
    int faqs = 0;
    // The first callback only counts its calls, so triggering the FAQ entry can be checked without
    // any panel behind it.
    HelpMenu help(&window, {[&faqs] { ++faqs; }, [] { return true; }});
    QMenuBar bar;
    help.build(&bar);
    ASSERT_TRUE(help.menu());
    EXPECT_EQ(help.menu()->menuAction()->text(), QStringLiteral("&Help"));
    EXPECT_EQ(help.updateChecker()->parent(), &window);
    const QList<QAction *> entries = help.menu()->actions();
    // Separators count as actions too, so positions 0 and 6 below are the first and last of seven.
    ASSERT_EQ(entries.size(), 7);
    entries.value(0)->trigger();
    EXPECT_EQ(faqs, 1);
    QWidget *parent = nullptr;
    EXPECT_TRUE(test::answerModal<AboutDialog>(
        [&](AboutDialog *box) {
            // Read while the box is still open; after reject() it may already be destroyed, so
            // only the pointer value is compared later.
            parent = box->parentWidget();
            box->reject();
        },
        [&] { entries.value(6)->trigger(); }));
    EXPECT_EQ(parent, &window);
}
