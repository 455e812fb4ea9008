// The room the asset editor's docks keep for their controls.
#include "library/EditorDockRoom.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

QDoubleSpinBox *squeezableBox(QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(-1000000.0, 1000000.0);
    // As the attributes' boxes: allowed to shrink to a few characters.
    box->setMinimumWidth(10);
    return box;
}

// A dock as the editor's panels are: a scroll area around a content widget,
// shown narrow and short.
struct Dock
{
    Dock()
    {
        auto *layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(&frame);
        scroll->setWidgetResizable(true);
        scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        content = new QWidget;
        rows = new QVBoxLayout(content);
        scroll->setWidget(content);
        layout->addWidget(scroll);
    }
    void show()
    {
        frame.resize(90, 60);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    QHBoxLayout *row()
    {
        auto *made = new QHBoxLayout;
        rows->addLayout(made);
        return made;
    }
    // A row of `count` squeezable boxes; the width they ask for together.
    int squeezableRow(int count)
    {
        QHBoxLayout *boxes = row();
        int need = 0;
        for (int i = 0; i < count; ++i) {
            QDoubleSpinBox *box = squeezableBox(content);
            boxes->addWidget(box);
            need += box->minimumSizeHint().width();
        }
        return need;
    }
    QWidget frame;
    QWidget *content = nullptr;
    QVBoxLayout *rows = nullptr;
};

} // namespace

// Each dock beside the canvas ends up wide enough for every control of its
// widest row at its asked-for width, and measuring again gives no more room
// than that (a control right of a stretch does not push the dock wider on
// every pass).
TEST(EditorDockRoom, ADockBesideTheCanvasKeepsTheWidthItsRowsNeed)
{
    struct Case
    {
        const char *what;
        std::function<int(Dock &)> build; // returns the least width the content needs
    };
    const Case cases[] = {
        {"three boxes squeezed in a row",
         [](Dock &d) { return d.squeezableRow(3); }},
        {"a fixed button asks only its own size",
         [](Dock &d) {
             auto *button = new QPushButton(QStringLiteral("A rather long caption"), d.content);
             button->setFixedSize(30, 20);
             d.row()->addWidget(button);
             return 30;
         }},
        {"a box before a stretch and a button after it",
         [](Dock &d) {
             QHBoxLayout *row = d.row();
             QDoubleSpinBox *box = squeezableBox(d.content);
             row->addWidget(box);
             row->addStretch(1);
             auto *button = new QPushButton(QStringLiteral("Reset"), d.content);
             row->addWidget(button);
             return box->minimumSizeHint().width() + button->minimumSizeHint().width();
         }},
        {"a box held below its hint before a stretch and a button",
         [](Dock &d) {
             QHBoxLayout *row = d.row();
             // As a font box: it never takes the width its longest item asks.
             auto *held = new QComboBox(d.content);
             held->addItem(QStringLiteral("A choice of a good many characters"));
             held->setMaximumWidth(60);
             row->addWidget(held);
             row->addStretch(1);
             auto *button = new QPushButton(QStringLiteral("Reset"), d.content);
             row->addWidget(button);
             return 60 + button->minimumSizeHint().width();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dock dock;
        const int need = c.build(dock);
        dock.show();
        EditorDockRoom room;
        room.keep(&dock.frame, dock.content, true);
        room.measure();
        const int first = dock.frame.minimumWidth();
        EXPECT_GE(first, need) << "too narrow for the row";
        EXPECT_LE(first, dock.content->sizeHint().width() + 40) << "wider than the content would ever take";
        // Laid out at its new width and measured again: it holds.
        dock.frame.resize(first, 60);
        QCoreApplication::processEvents();
        room.measure();
        EXPECT_EQ(dock.frame.minimumWidth(), first);
    }
}

// A dock above the canvas keeps the height its content asks for; one beside
// it keeps room for the tallest control, and below a scroll area of the
// content's own (a tool grid under its chips), for one control of it.
TEST(EditorDockRoom, ADockKeepsTheHeightItsControlsNeed)
{
    {
        SCOPED_TRACE("above the canvas");
        Dock dock;
        for (int i = 0; i < 3; ++i)
            dock.row()->addWidget(new QPushButton(QStringLiteral("Button"), dock.content));
        dock.show();
        EditorDockRoom room;
        room.keep(&dock.frame, dock.content, false);
        room.measure();
        EXPECT_GE(dock.frame.minimumHeight(), dock.content->sizeHint().height());
    }
    {
        SCOPED_TRACE("a grid under a header");
        Dock dock;
        auto *header = new QPushButton(QStringLiteral("Header"), dock.content);
        header->setFixedHeight(50);
        dock.rows->addWidget(header);
        auto *grid = new QScrollArea(dock.content);
        auto *tools = new QWidget;
        auto *column = new QVBoxLayout(tools);
        for (int i = 0; i < 6; ++i) {
            auto *tool = new QPushButton(QStringLiteral("Tool"), tools);
            tool->setFixedSize(40, 40);
            column->addWidget(tool);
        }
        grid->setWidget(tools);
        grid->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        dock.rows->addWidget(grid);
        dock.show();
        EditorDockRoom room;
        room.keep(&dock.frame, dock.content, true);
        room.measure();
        EXPECT_GE(dock.frame.minimumHeight(), 50 + 40);
        // Given that room, a tool of the grid shows whole in its view.
        dock.frame.resize(dock.frame.minimumWidth(), dock.frame.minimumHeight());
        EXPECT_TRUE(test::waitUntil([&] { return grid->viewport()->height() >= 40; }, 2000))
            << "the grid shows " << grid->viewport()->height() << " px";
    }
}

// A content that lays itself out anew (other rows) is measured again by
// itself.
TEST(EditorDockRoom, NewContentIsMeasuredAgain)
{
    Dock dock;
    dock.row()->addWidget(new QPushButton(QStringLiteral("A"), dock.content));
    dock.show();
    EditorDockRoom room;
    room.keep(&dock.frame, dock.content, true);
    room.measure();
    const int before = dock.frame.minimumWidth();
    const int need = dock.squeezableRow(4);
    EXPECT_TRUE(test::waitUntil([&] { return dock.frame.minimumWidth() >= need; }, 2000))
        << "stayed at " << dock.frame.minimumWidth() << " from " << before << ", needs " << need;
}
