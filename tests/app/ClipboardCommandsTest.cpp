// The clipboard commands on their own: a bare canvas and document behind a
// fake port, no window.
#include "app/ClipboardCommands.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include "RegisteredTypes.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

using namespace VRO;

namespace {

// The commands reach the canvas and the document only through the callbacks given to them, so a
// test can take either away between two calls by flipping withCanvas or withDocument. Undo reports
// and refusals are recorded for the test to read.
struct Fixture
{
    Fixture()
    {
        // The clipboard belongs to the whole process, so objects copied by an earlier test would
        // otherwise enable the paste actions here.
        QApplication::clipboard()->clear();
        space = static_cast<GeneralSceneDescription *>(document.addObject(std::make_unique<GeneralSceneDescription>()));
        canvas.setDocument(&document);
        canvas.setContentContainer(space);
        // As the design space takes what is drawn or pasted.
        QObject::connect(&document, &Document::objectAdded, &document, [this](DocumentObject *object) {
            // The space must not become its own member, and an object that is a member already is
            // not added a second time.
            if (object != space && !space->containsMember(object))
                space->addMember(object);
        });
        commands.build(&edit);
    }
    // Detaches the canvas while canvas and document are both still whole. The members are then
    // destroyed in reverse order of declaration, the canvas before the document.
    ~Fixture() { canvas.setDocument(nullptr); }

    DocumentObject *addShape(double x) { return addRect(&document, x, 0); }

    Document document;
    GeneralSceneDescription *space = nullptr;
    Canvas2DView canvas;
    bool withCanvas = true;
    bool withDocument = true;
    int undoReports = 0;
    QMenu edit;
    QStringList refusals;
    // Declared after the canvas, the document and the lists its lambdas use, so it is destroyed
    // before them. The lambdas read the flags when called, not when built, which is why a flag
    // changed in mid-test takes effect.
    ClipboardCommands commands{nullptr,
                               {[this] { return withCanvas ? &canvas : nullptr; },
                                [this] { return withDocument ? &document : nullptr; }, [this] { ++undoReports; },
                                [this](const QString &reason) { refusals << reason; }}};

    // The order is copy, cut, paste, paste in place; the expected lists in the tests are read the
    // same way.
    QList<bool> enabled() const
    {
        return {commands.copyAction()->isEnabled(), commands.cutAction()->isEnabled(),
                commands.pasteAction()->isEnabled(), commands.pasteInPlaceAction()->isEnabled()};
    }
};

} // namespace

TEST(ClipboardCommands, TheEditMenuGetsTheFourCommandsWithTheirKeys)
{
    Fixture f;
    QStringList texts;
    // PortableText gives the same key names on every platform, which keeps the expected strings
    // below fixed. The list also pins the order of the menu.
    for (QAction *action : f.edit.actions())
        texts << action->text() + QLatin1Char(' ') + action->shortcut().toString(QKeySequence::PortableText);
    EXPECT_EQ(texts, (QStringList{"&Copy Ctrl+C", "Cu&t Ctrl+X", "&Paste Ctrl+V", "Paste in &Place Ctrl+Shift+V"}));
    EXPECT_EQ(f.enabled(), (QList<bool>{false, false, false, false}));
}

TEST(ClipboardCommands, CopyNeedsASelectionAndPasteObjectsOnTheClipboard)
{
    Fixture f;
    DocumentObject *rect = f.addShape(0);
    f.canvas.setSelectedObjects({rect});
    ASSERT_EQ(f.canvas.selectedObjects().size(), 1);
    // The test refreshes the actions itself after a selection change. After copy() and setText()
    // below it does not, so there the commands have to notice the new clipboard content on their
    // own.
    f.commands.updateActions();
    EXPECT_EQ(f.enabled(), (QList<bool>{true, true, false, false}));
    f.commands.copy();
    EXPECT_EQ(f.enabled(), (QList<bool>{true, true, true, true}));
    // Text from another program is nothing to paste, and the menu follows the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("elsewhere"));
    EXPECT_EQ(f.enabled(), (QList<bool>{true, true, false, false}));
    f.canvas.setSelectedObjects({});
    f.commands.updateActions();
    EXPECT_EQ(f.enabled(), (QList<bool>{false, false, false, false}));
}

TEST(ClipboardCommands, CutAndPasteAreUndoStepsOnTheBoundDocumentOnly)
{
    Fixture f;
    DocumentObject *rect = f.addShape(0);
    // The id is kept because rect must not be used once the cut has removed it; looking the id up
    // tells whether the object is still in the document.
    const UniqueId id = rect->id();
    f.canvas.setSelectedObjects({rect});
    // Without a document nothing is cut.
    f.withDocument = false;
    f.commands.cut();
    EXPECT_NE(f.document.objectById(id), nullptr);
    EXPECT_EQ(f.undoReports, 0);
    f.withDocument = true;
    // A base count, so that steps already on the stack do not matter: the cut has to add exactly
    // one.
    const qsizetype steps = qsizetype(f.document.undoStackNames().size());
    f.commands.cut();
    EXPECT_EQ(f.document.objectById(id), nullptr);
    EXPECT_EQ(qsizetype(f.document.undoStackNames().size()), steps + 1);
    EXPECT_EQ(f.undoReports, 1);

    struct Row
    {
        const char *name;
        void (ClipboardCommands::*paste)();
        bool withCanvas;
    };
    // The clipboard holds the rectangle from the cut, and a paste does not use it up, so all four
    // rows paste the same content. Each adds one object and one step, with or without a canvas.
    for (const Row &row : {Row{"paste", &ClipboardCommands::paste, true},
                           Row{"paste without a canvas", &ClipboardCommands::paste, false},
                           Row{"paste in place", &ClipboardCommands::pasteInPlace, true},
                           Row{"paste in place without a canvas", &ClipboardCommands::pasteInPlace, false}}) {
        SCOPED_TRACE(row.name);
        f.withCanvas = row.withCanvas;
        // Cleared so that the copy selected by the row before cannot pass for this row's. Without
        // a canvas nothing gets selected and the count has to stay 0.
        f.canvas.setSelectedObjects({});
        const size_t objects = f.document.objects().size();
        const int reports = f.undoReports;
        (f.commands.*row.paste)();
        EXPECT_EQ(f.document.objects().size(), objects + 1);
        EXPECT_EQ(f.document.undoStackNames().back(), QStringLiteral("Paste"));
        EXPECT_EQ(f.undoReports, reports + 1);
        // The copies become the canvas's selection.
        EXPECT_EQ(f.canvas.selectedObjects().size(), row.withCanvas ? 1 : 0);
    }
    // The clipboard still holds the rectangle, and the last row showed that a paste works without
    // a canvas, so only the missing document can stop these two.
    f.withDocument = false;
    const size_t objects = f.document.objects().size();
    f.commands.paste();
    f.commands.pasteInPlace();
    EXPECT_EQ(f.document.objects().size(), objects);
}

// A paste files its copies on their originals' layers: copies of objects on a
// locked layer (a click still selects one there) would lie where they could
// be neither edited nor deleted. Such a paste is refused, says why and leaves
// no step; a locked active layer alone refuses nothing, as the copies do not
// go on it.
TEST(ClipboardCommands, CopiesThatWouldLieOnALockedLayerAreNotPasted)
{
    Fixture f;
    f.document.openTransaction(QStringLiteral("Setup"));
    auto *venue = qobject_cast<DesignLayer *>(f.document.addDesignLayer(QStringLiteral("Venue")));
    f.document.commitTransaction();
    ASSERT_NE(venue, nullptr);
    DocumentObject *rect = f.addShape(0);
    // The whole test rests on this: the original is linked to Venue, and its copies follow that
    // link.
    ASSERT_EQ(qobject_cast<SceneObject *>(rect)->designLayerLink().linkedObject(), venue);
    f.canvas.setSelectedObjects({rect});
    f.commands.copy();
    // Rig is added after the copy, so the clipboard content keeps pointing at Venue while Rig can
    // be the active layer. That separates the source layer from the active one.
    f.document.openTransaction(QStringLiteral("Setup"));
    auto *rig = qobject_cast<DesignLayer *>(f.document.addDesignLayer(QStringLiteral("Rig")));
    f.document.commitTransaction();
    ASSERT_NE(rig, nullptr);

    struct Row
    {
        const char *name;
        void (ClipboardCommands::*paste)();
        bool venueLocked;
        bool rigLocked;
        bool pasted;
    };
    for (const Row &row : {Row{"paste, source layer locked", &ClipboardCommands::paste, true, false, false},
                           Row{"paste in place, source layer locked", &ClipboardCommands::pasteInPlace, true, false,
                               false},
                           Row{"paste, active layer locked", &ClipboardCommands::paste, false, true, true},
                           Row{"paste in place, none locked", &ClipboardCommands::pasteInPlace, false, false, true}}) {
        SCOPED_TRACE(row.name);
        // Both locks are set in every row, since they would otherwise carry over from the row
        // before.
        venue->setLocked(row.venueLocked);
        rig->setLocked(row.rigLocked);
        f.document.setActiveDesignLayer(rig);
        f.refusals.clear();
        const size_t objects = f.document.objects().size();
        const QStringList steps = f.document.undoStackNames();
        (f.commands.*row.paste)();
        // In the first row Venue is locked, so the object and step counts stay as they were. In
        // the third only Rig is locked, and both counts go up by one.
        EXPECT_EQ(f.document.objects().size(), objects + (row.pasted ? 1 : 0));
        EXPECT_EQ(f.document.undoStackNames().size(), steps.size() + (row.pasted ? 1 : 0));
        if (row.pasted) {
            EXPECT_TRUE(f.refusals.isEmpty());
            EXPECT_EQ(f.document.undoStackNames().back(), QStringLiteral("Paste"));
        } else {
            // Exactly one refusal is expected, and it names Venue, the layer of the original,
            // although Rig is the active one.
            EXPECT_EQ(f.refusals, QStringList{QStringLiteral("The design layer \u201cVenue\u201d is locked, so nothing "
                                                             "can be placed on it. Unlock it and try again.")});
        }
    }
}

