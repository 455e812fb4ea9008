// The canvas's "Replace Symbol…" in the running window: the document's
// assets are offered in the library picker, and the actors take the chosen
// one in one step.
#include "ShownMainWindow.h"

#include "canvas/Canvas2DView.h"
#include "library/LibraryPickerDialog.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "support/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QListWidget>

using namespace VRO;

// Builds two actors that both link to one asset, then sends the canvas signal once per table row
// and answers the picker from a callback. The callback copies out the picker's title and entries,
// then cancels it or activates Desk. The rows share one document, so the links and undo count
// checked after the loop are the sum of both runs.
TEST(MainWindowReplaceSymbol, TheCanvasRequestReplacesThroughThePicker)
{
    ShownMainWindow shown;
    Document *doc = shown.doc;
    ASSERT_TRUE(doc);
    Canvas2DView *canvas = shown.window.viewFrames().designCanvas();
    ASSERT_TRUE(canvas);
    doc->openTransaction(QStringLiteral("Make"));
    Asset *chair = doc->addObject<Asset>();
    chair->setName(QStringLiteral("Chair"));
    Asset *desk = doc->addObject<Asset>();
    desk->setName(QStringLiteral("Desk"));
    Actor *first = doc->addObject<Actor>();
    first->assetDef().setLink(chair);
    Actor *second = doc->addObject<Actor>();
    second->assetDef().setLink(chair);
    doc->commitTransaction();
    // Counted after the setup transaction is committed, so Make is already in the baseline.
    const qsizetype steps = doc->undoStackNames().size();

    struct Case
    {
        const char *label;
        QList<Actor *> actors;
        QString title;
        QStringList offered;
        bool accept;
    };
    // The cancelled row comes first and must leave both actors on Chair for the second. With two
    // actors Chair is offered as well, although both already use it. The lists are compared in
    // order.
    const Case cases[] = {
        // One actor: its own asset is not offered.
        {"one actor, cancelled", {first}, QStringLiteral("Replace Instance With"), {"Desk"}, false},
        {"two actors", {first, second}, QStringLiteral("Replace 2 Instances With"), {"Chair", "Desk"}, true},
    };
    for (const Case &each : cases) {
        QString title;
        QStringList offered;
        // Title and entries go into locals so that they can be compared once the picker has been
        // answered.
        EXPECT_TRUE(test::answerModal<LibraryPickerDialog>(
            [&](LibraryPickerDialog *picker) {
                title = picker->windowTitle();
                for (int row = 0; row < picker->grid()->count(); ++row)
                    offered << picker->grid()->item(row)->text();
                if (!each.accept)
                    return picker->reject();
                for (int row = 0; row < picker->grid()->count(); ++row)
                    if (picker->grid()->item(row)->text() == QLatin1String("Desk"))
                        picker->onActivated(picker->grid()->item(row));
            },
            [&] { emit canvas->replaceSymbolRequested(each.actors); }))
            << each.label;
        EXPECT_EQ(title, each.title) << each.label;
        EXPECT_EQ(offered, each.offered) << each.label;
    }
    EXPECT_EQ(first->assetDef().linkedObject(), desk);
    EXPECT_EQ(second->assetDef().linkedObject(), desk);
    // The cancelled run adds no step and the accepted one adds a single step for both actors: 0 +
    // 1.
    EXPECT_EQ(doc->undoStackNames().size(), steps + 1);
    EXPECT_EQ(doc->undoText(), QStringLiteral("Replace Symbol"));
    doc->undo();
    EXPECT_EQ(first->assetDef().linkedObject(), chair);
}
