// The origin grid that moves an asset's origin onto a point of its bounds,
// and the "Set Part Origin" window built around it.
#include "library/OriginQuickSetWidget.h"
#include "library/PartOriginWindow.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace VRO;

namespace {

// A symbol whose one part covers (0, 0) to (2000, 1000), with one placed copy.
struct Symbol
{
    // The document must outlive the three pointers below: it hands the objects out through
    // addObject, and no test deletes them itself.
    Document document;
    Asset *asset = nullptr;
    RectangleObject *part = nullptr;
    Actor *copy = nullptr;

    // The whole fixture is one committed transaction, so a step that a test counts later comes on
    // top of it. With withPart false the asset stays empty and part stays null.
    explicit Symbol(bool withPart = true)
    {
        registerDocumentTypes();
        document.openTransaction(QStringLiteral("Set up"));
        asset = document.addObject<Asset>();
        asset->setName(QStringLiteral("Logo"));
        if (withPart) {
            part = Ops::drawRectangle(&document, {0, 0}, {2000, 1000});
            asset->childObjects().addLink(part);
        }
        copy = document.addObject<Actor>();
        copy->assetDef().setLink(asset);
        copy->setLocation({100, 100, 0});
        document.commitTransaction();
    }

    // Bounds of the part inside the asset, not of the placed copy. It dereferences part, so call
    // it only on a symbol built with its part.
    QRectF partBounds() const { return part->worldBounds(); }
};

} // namespace

TEST(OriginQuickSetWidget, AnchorButtonsNameTheirPointAndStartDisabled)
{
    OriginQuickSetWidget grid;
    EXPECT_FALSE(grid.isEnabled());
    EXPECT_TRUE(grid.movePivot());
    const char *names[3][3] = {{"Top-left", "Top-centre", "Top-right"},
                               {"Middle-left", "Centre", "Middle-right"},
                               {"Bottom-left", "Bottom-centre", "Bottom-right"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // anchorButton takes the column first, while the table is indexed by row first:
            // anchorButton(2, 0) must carry names[0][2], "Top-right".
            QToolButton *button = grid.anchorButton(column, row);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->toolTip(), QString::fromLatin1(names[row][column]) + QStringLiteral(" of bounds"));
            EXPECT_EQ(button->text(), QStringLiteral("\u2022"));
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        }
    // Columns run from 0 to 2. Column 3 gives null and does not wrap round to the first button of
    // the next row.
    EXPECT_EQ(grid.anchorButton(3, 0), nullptr);
    // The ids 0 and 1 are a contract: the next test picks its mode by clicking the button with
    // that id.
    ASSERT_TRUE(grid.modeButtons()->button(0));
    ASSERT_TRUE(grid.modeButtons()->button(1));
    EXPECT_EQ(grid.modeButtons()->button(0)->text(), QStringLiteral("Move Origin"));
    EXPECT_EQ(grid.modeButtons()->button(1)->text(), QStringLiteral("Move Contents"));

    Document document;
    Asset asset;
    // The complete target comes first. The grid starts disabled, so only after it has been enabled
    // do the other two rows prove that a missing asset or document switches it off again.
    const struct
    {
        Document *document;
        Asset *asset;
        bool enabled;
    } targets[] = {{&document, &asset, true}, {&document, nullptr, false}, {nullptr, &asset, false}};
    for (const auto &target : targets) {
        grid.setTarget(target.document, target.asset);
        EXPECT_EQ(grid.isEnabled(), target.enabled);
    }
}

// Picking the centre of (0, 0) to (2000, 1000) makes (1000, 500) the new origin, so the part's
// top-left becomes (-1000, -500) in both modes. Move Origin adds the same offset to the copy, from
// (100, 100) to (1100, 600), and what it shows stays where it was. Move Contents leaves the copy's
// location alone, so its picture shifts.
TEST(OriginQuickSetWidget, AnchorsMoveTheOriginOrTheContents)
{
    struct Row
    {
        const char *name;
        int mode; // 0 Move Origin, 1 Move Contents
        int column, row;
        QPointF partTopLeft; // after the move
        QPointF copyAt;      // after the move
    };
    const Row rows[] = {
        {"centre, copies stay put", 0, 1, 1, {-1000, -500}, {1100, 600}},
        {"centre, copies move", 1, 1, 1, {-1000, -500}, {100, 100}},
        {"bottom-right", 0, 2, 2, {-2000, -1000}, {2100, 1100}},
        {"top-centre", 1, 1, 0, {-1000, 0}, {100, 100}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh symbol for each row, because a move changes the part and may change the copy,
        // and the expected numbers start from the untouched layout.
        Symbol symbol;
        OriginQuickSetWidget grid;
        grid.setTarget(&symbol.document, symbol.asset);
        grid.modeButtons()->button(row.mode)->click();
        EXPECT_EQ(grid.movePivot(), row.mode == 0);
        int changed = 0;
        QObject::connect(&grid, &OriginQuickSetWidget::originChanged, [&changed] { ++changed; });
        const qsizetype steps = symbol.document.undoStackNames().size();
        grid.anchorButton(row.column, row.row)->click();
        EXPECT_EQ(changed, 1);
        // The part and the copy move in a single step, so one undo can cover both.
        EXPECT_EQ(symbol.document.undoStackNames().size(), steps + 1);
        EXPECT_EQ(symbol.document.undoStackNames().last(), QStringLiteral("Set Origin"));
        EXPECT_EQ(symbol.partBounds().topLeft(), row.partTopLeft);
        EXPECT_DOUBLE_EQ(symbol.copy->location().x, row.copyAt.x());
        EXPECT_DOUBLE_EQ(symbol.copy->location().y, row.copyAt.y());
    }
}

// Applying an anchor must leave the undo stack untouched when there is no offset to apply or no
// asset to apply it to. In the second row the part's top-left already lies at (0, 0), so the
// offset is zero.
TEST(OriginQuickSetWidget, NothingToMoveMakesNoStep)
{
    struct Row
    {
        const char *name;
        bool withPart;
        bool liveAsset;
        int column, row;
    };
    const Row rows[] = {
        {"asset without parts", false, true, 1, 1},
        {"anchor already at the origin", true, true, 0, 0},
        {"asset deleted meanwhile", true, false, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Symbol symbol(row.withPart);
        OriginQuickSetWidget grid;
        grid.setTarget(&symbol.document, symbol.asset);
        // The asset goes after setTarget, so the grid still has it as its target when the anchor
        // is applied. Its id is read before the removal, and the pointer is not used afterwards.
        if (!row.liveAsset) {
            symbol.document.openTransaction(QStringLiteral("Delete"));
            symbol.document.removeObject(symbol.asset->id());
            symbol.document.commitTransaction();
        }
        // Taken after the deletion, so that the "Delete" step is part of the expected list.
        const QStringList steps = symbol.document.undoStackNames();
        // Called directly and not through a button, because a click on a disabled button does
        // nothing and would hide what applyAnchor itself decides.
        grid.applyAnchor(row.column, row.row);
        EXPECT_EQ(symbol.document.undoStackNames(), steps);
        EXPECT_DOUBLE_EQ(symbol.copy->location().x, 100.0);
    }
}

TEST(PartOriginWindow, ExplainsTheOriginAndAimsItsGridAtThePart)
{
    Symbol symbol;
    // Declared before the window so that it is destroyed after it. In the other order the parent
    // would try to delete its child, which lives on the stack.
    QWidget parent;
    PartOriginWindow window(&symbol.document, symbol.asset, &parent);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Set Part Origin"));
    EXPECT_FALSE(window.isModal());
    QStringList texts;
    QLabel *small = nullptr;
    // Wrapping is required of each label, while the object name singles out the one whose text
    // depends on the asset.
    for (QLabel *label : window.findChildren<QLabel *>()) {
        texts << label->text();
        EXPECT_TRUE(label->wordWrap());
        if (label->objectName() == QStringLiteral("vro-small-label"))
            small = label;
    }
    EXPECT_NE(texts.indexOf(QStringLiteral("The origin is the point a title block layout pins to the sheet.")), -1);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->text(), QStringLiteral("Click the part on the canvas (an anchor square, corner or endpoint) or "
                                            "pick a grid square below to move the origin of \"Logo\"."));
    ASSERT_TRUE(window.originGrid());
    EXPECT_TRUE(window.originGrid()->isEnabled());

    // The grid acts on the part.
    window.originGrid()->applyAnchor(1, 1);
    EXPECT_EQ(symbol.partBounds().topLeft(), QPointF(-1000, -500));

    // "Done" accepts and so closes the window.
    auto *box = window.findChild<QDialogButtonBox *>();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->buttons().size(), 1);
    auto *done = qobject_cast<QPushButton *>(box->buttons().first());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    // A push button inside a dialog is auto-default unless told otherwise, which would let the
    // Enter key press it.
    EXPECT_FALSE(done->autoDefault());
    // Shown first, since a window that was never visible would pass the last check without having
    // been closed.
    window.show();
    int finished = 0;
    QObject::connect(&window, &QDialog::finished, [&finished] { ++finished; });
    done->click();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(window.result(), int(QDialog::Accepted));
    EXPECT_FALSE(window.isVisible());
}

// A null asset is a valid argument: the window still builds its grid, disabled, and its hint puts
// an empty name between the quotes.
TEST(PartOriginWindow, WithoutAnAssetTheGridStaysDisabled)
{
    Document document;
    PartOriginWindow window(&document, nullptr);
    ASSERT_TRUE(window.originGrid());
    EXPECT_FALSE(window.originGrid()->isEnabled());
    QLabel *small = nullptr;
    for (QLabel *label : window.findChildren<QLabel *>())
        if (label->objectName() == QStringLiteral("vro-small-label"))
            small = label;
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->text().endsWith(QStringLiteral("origin of \"\".")));
}
