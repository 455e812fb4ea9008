/*
 * Drives CanvasDropTarget without a widget, through a fake host that answers the target's
 * questions from plain fields and writes its calls down as text lines. A test builds MIME data,
 * calls enter, move, drop or leave with a widget point, then compares the returned Answer with the
 * host's lists and with the document's objects and undo stack. The host holds bare pointers to a
 * document and a store that belong to the test, so a test can switch what is shown in the middle
 * of a drag. The drop of a fixture type ends on a later turn of the event loop, so its outcome has
 * to be waited for.
 */
#include "canvas/CanvasDropTarget.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentAssetStore.h"
#include "support/WaitUntil.h"

#include <QMimeData>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;
using Answer = CanvasDropTarget::Answer;

namespace {

// The format names are spelled out here, so a name changed in the target alone makes these tests
// fail.
const QString kSymbol = QStringLiteral("application/x-vro-symbol-id");
const QString kPlace = QStringLiteral("application/x-vro-library-place");
const QString kPreview = QStringLiteral("application/x-vro-library-preview");
const QString kTitleBlock = QStringLiteral("application/x-vro-title-block-layout");
const QString kAsset = QStringLiteral("application/x-vro-asset-id");

// Writes down what the target asks, one line a call; the world is the
// widget point shifted by (1000, 2000), and one shape takes fills.
struct RecordingHost final : CanvasDropTarget::Host
{
    // Gives the field as it stands at the moment of the call; null plays a canvas with no
    // document.
    Document *document() const override { return shown; }
    DocumentAssetStore *assetStore() const override { return store; }
    bool paperwork() const override { return sheet; }
    // The shift makes a forgotten conversion visible: a drop at (5, 6) has to be recorded as
    // 1005,2006.
    QPointF toWorld(const QPointF &p) const override { return p + QPointF(1000, 2000); }
    // Offers the same shape wherever it is asked and records the point, so what gets checked is
    // the point handed in, not a hit test.
    SceneObject2D *fillTargetAt(const QPointF &world) override
    {
        calls << QStringLiteral("fillTarget %1,%2").arg(world.x()).arg(world.y());
        return fillable;
    }
    // The point is left out of the line, so the tests pin which ghost is asked for and not where
    // it goes.
    void showSymbolGhost(const QString &id, const QPointF &) override { calls << QStringLiteral("ghost ") + id; }
    // Records the byte count alone: the preview bytes xyz give the line "preview 3".
    void showSerializedGhost(const QByteArray &bytes, const QPointF &) override
    {
        calls << QStringLiteral("preview %1").arg(bytes.size());
    }
    void clearGhost() override { calls << QStringLiteral("clear"); }
    void dropFailed(const QString &message) override { failures << message; }
    void placeLibraryItem(const QString &source, const QString &item, const QPointF &world) override
    {
        calls << QStringLiteral("place %1|%2 at %3,%4").arg(source, item).arg(world.x()).arg(world.y());
    }
    void dropTitleBlockLayout(const QString &source, const QString &item) override
    {
        calls << QStringLiteral("title %1|%2").arg(source, item);
    }
    // The pointers are borrowed. They hold as long as the document keeps the objects.
    void placed(SceneObject *object) override { placedObjects << object; }

    Document *shown = nullptr;
    DocumentAssetStore *store = nullptr;
    bool sheet = false;
    SceneObject2D *fillable = nullptr;
    QStringList calls;
    QStringList failures;
    QList<SceneObject *> placedObjects;
};

// One QMimeData can hold several formats, which is how a library item carries its ids and its
// preview together. The caller owns the result and has to keep it until the target has read it.
std::unique_ptr<QMimeData> mime(std::initializer_list<std::pair<QString, QByteArray>> parts)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto &[type, bytes] : parts)
        data->setData(type, bytes);
    return data;
}

// No canvas: a document with a model space, the host and the target.
struct Target
{
    Target() : target(host, &context)
    {
        registerDocumentTypes();
        // addObject takes the object over and hands back the stored one, whose type is known from
        // this very line, so a static cast will do.
        space = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        // The symbol test looks for the new actor among the members of this container.
        doc.setActiveContainer(space);
        host.shown = &doc;
    }

    Asset *asset()
    {
        auto *made = static_cast<Asset *>(doc.addObject(std::make_unique<Asset>()));
        // The fixture case searches the failure message for this name.
        made->setName(QStringLiteral("Spot 1"));
        return made;
    }

    Document doc;
    GeneralSceneDescription *space = nullptr;
    RecordingHost host;
    QObject context;
    // Declared last: its constructor is handed the host and the context, which must be built
    // before it and are destroyed after it.
    CanvasDropTarget target;
};

} // namespace

// Whatever was dragged, a bad payload is refused, says why where the user
// can act on it, and changes nothing.
TEST(CanvasDropTarget, DamagedAndHostilePayloadsAreRefusedWithoutAChange)
{
    struct Case
    {
        const char *name;
        QString type;
        QByteArray payload;
        bool sheet;
        // In this table Ignore goes with a format the target knows but refuses, PassOn with a
        // format it does not take at all.
        Answer answer;
        // A refusal may also be silent: damaged title blocks on a sheet and the texture rows
        // expect no message.
        bool message;
    };
    // 1 << 20 is 1 048 576 bytes with neither an id nor a newline in them, so both the symbol and
    // the place row must refuse it.
    const QByteArray huge(1 << 20, 'a');
    // The length has to be given: the first byte is zero, and without a length the array would end
    // there and be empty.
    const QByteArray binary("\x00\xff\xfe\n\x01", 5);
    const QByteArray badUtf8("\xc3\x28\n\xa0\xa1", 5);
    const Case cases[] = {
        {"symbol empty", kSymbol, "", false, Answer::Ignore, true},
        {"symbol garbage", kSymbol, "not-an-id", false, Answer::Ignore, true},
        {"symbol binary", kSymbol, binary, false, Answer::Ignore, true},
        {"symbol unknown id", kSymbol, "{00000000-0000-0000-0000-000000000001}", false, Answer::Ignore, true},
        {"symbol huge", kSymbol, huge, false, Answer::Ignore, true},
        {"place empty", kPlace, "", false, Answer::Ignore, true},
        {"place no separator", kPlace, "source-item", false, Answer::Ignore, true},
        {"place empty source", kPlace, "\nitem", false, Answer::Ignore, true},
        {"place huge", kPlace, huge, false, Answer::Ignore, true},
        {"title block off a sheet", kTitleBlock, "src\nitem", false, Answer::Ignore, true},
        {"title block empty", kTitleBlock, "", true, Answer::Ignore, false},
        {"title block empty source", kTitleBlock, "\nitem", true, Answer::Ignore, false},
        {"texture empty id", kAsset, "", false, Answer::Ignore, false},
        {"texture over nothing", kAsset, "some-id", false, Answer::Ignore, false},
        {"unknown format", QStringLiteral("application/x-vro-library-item"), "a\nb", false, Answer::PassOn, false},
        {"plain text", QStringLiteral("text/plain"), badUtf8, false, Answer::PassOn, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each row, so no recorded call or change reaches the next one.
        Target t;
        t.host.sheet = c.sheet;
        // Taken after the constructor, which has already added the model space.
        const size_t count = t.doc.objects().size();
        const auto data = mime({{c.type, c.payload}});
        EXPECT_EQ(t.target.drop(*data, QPointF(5, 6)), c.answer);
        EXPECT_EQ(t.host.failures.size(), c.message ? 1 : 0);
        EXPECT_TRUE(t.host.placedObjects.isEmpty());
        // The list need not be empty, since clearing the ghost is recorded as well. What may not
        // appear is a line that hands an item on.
        for (const QString &call : std::as_const(t.host.calls))
            EXPECT_FALSE(call.startsWith(QStringLiteral("place")) || call.startsWith(QStringLiteral("title"))) << call.toStdString();
        EXPECT_EQ(t.doc.objects().size(), count);
        EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
        EXPECT_FALSE(t.doc.hasActiveTransaction());
    }
    // The two out pointers are null as well, so the empty payload must be turned down before
    // anything is written through them.
    EXPECT_FALSE(CanvasDropTarget::splitLibraryPayload(QString(), nullptr, nullptr));
}

// A good payload is handed on with its ids as they came and the world point
// of the drop; the drop clears the ghost first.
TEST(CanvasDropTarget, LibraryAndTitleBlockDropsAreHandedOn)
{
    Target t;
    // The first newline alone separates the ids: lib-1 is the source, and "item", newline, "7"
    // stays together as the item.
    const auto place = mime({{kPlace, "lib-1\nitem\n7"}});
    EXPECT_EQ(t.target.drop(*place, QPointF(5, 6)), Answer::Accept);
    // The whole list is compared, so an extra call or another order fails too.
    EXPECT_EQ(t.host.calls, (QStringList{QStringLiteral("clear"), QStringLiteral("place lib-1|item\n7 at 1005,2006")}));

    t.host.calls.clear();
    // Layouts are taken on a sheet only; with the flag still false the drop would end in a
    // message.
    t.host.sheet = true;
    const auto title = mime({{kTitleBlock, "lib-2\nsheet-a"}});
    EXPECT_EQ(t.target.drop(*title, QPointF(0, 0)), Answer::Accept);
    EXPECT_EQ(t.host.calls, (QStringList{QStringLiteral("clear"), QStringLiteral("title lib-2|sheet-a")}));
    EXPECT_TRUE(t.host.failures.isEmpty());
    // The target just passes both requests on, so it leaves no undo step of its own.
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
}

// Entering and moving show the ghost and tell whether a drop would be
// taken; without a document only a library item is.
TEST(CanvasDropTarget, EnterAndMoveAnswerWithAndWithoutADocument)
{
    struct Case
    {
        const char *name;
        QList<std::pair<QString, QByteArray>> parts;
        bool document;
        bool fillable;
        // Entry and move have separate answers because they can differ: an asset without a
        // document is accepted on entry and ignored on the move.
        Answer enter;
        Answer move;
        QStringList calls; // of the move
    };
    // Names no object of the document, and still entry and move accept it. An unknown id is turned
    // down at the drop, as the test of damaged payloads shows.
    const QString id = QStringLiteral("{00000000-0000-0000-0000-00000000000a}");
    const Case cases[] = {
        {"symbol", {{kSymbol, id.toUtf8()}}, true, false, Answer::Accept, Answer::Accept, {QStringLiteral("ghost ") + id}},
        {"symbol, no document", {{kSymbol, id.toUtf8()}}, false, false, Answer::PassOn, Answer::Ignore, {}},
        {"place with preview", {{kPlace, "a\nb"}, {kPreview, "xyz"}}, false, false, Answer::Accept, Answer::Accept,
         {QStringLiteral("preview 3")}},
        {"title block", {{kTitleBlock, "a\nb"}}, true, false, Answer::Accept, Answer::Accept, {}},
        {"title block, no document", {{kTitleBlock, "a\nb"}}, false, false, Answer::PassOn, Answer::Ignore, {}},
        {"texture over a shape", {{kAsset, "x"}}, true, true, Answer::Accept, Answer::Accept,
         {QStringLiteral("fillTarget 1005,2006")}},
        {"texture over nothing", {{kAsset, "x"}}, true, false, Answer::Accept, Answer::Ignore,
         {QStringLiteral("fillTarget 1005,2006")}},
        {"texture, no document", {{kAsset, "x"}}, false, false, Answer::Accept, Answer::Ignore, {}},
        {"nothing known", {{QStringLiteral("text/uri-list"), "file:///etc/passwd"}}, true, false, Answer::PassOn,
         Answer::Ignore, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        auto r = std::make_unique<RectangleObject>();
        // Taken before the move below, which leaves r empty.
        RectangleObject *shape = r.get();
        t.doc.addObject(std::move(r));
        // The shape is in the document in each row; this decides whether the host offers it to the
        // target.
        t.host.fillable = c.fillable ? shape : nullptr;
        if (!c.document)
            t.host.shown = nullptr;
        QMimeData data;
        for (const auto &[type, bytes] : c.parts)
            data.setData(type, bytes);
        EXPECT_EQ(t.target.enter(data, QPointF(5, 6)), c.enter);
        t.host.calls.clear();
        EXPECT_EQ(t.target.move(data, QPointF(5, 6)), c.move);
        EXPECT_EQ(t.host.calls, c.calls);
        t.host.calls.clear();
        // leave is told nothing about the data and has to clear the ghost in each row, even where
        // none was shown.
        t.target.leave();
        EXPECT_EQ(t.host.calls, QStringList{QStringLiteral("clear")});
    }
}

// A symbol of the document becomes an actor where it is dropped, one step;
// a fixture type is placed a turn later, and only on the document still
// shown then.
TEST(CanvasDropTarget, SymbolsPlaceAtTheDropAndFixtureTypesOnTheDocumentStillShown)
{
    Target t;
    Asset *symbol = t.asset();
    const auto data = mime({{kSymbol, symbol->id().toString().toUtf8()}});
    EXPECT_EQ(t.target.drop(*data, QPointF(5, 6)), Answer::Accept);
    ASSERT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Place Asset")});
    // An assertion that stops the test, because first() on the next line needs an entry.
    ASSERT_EQ(t.host.placedObjects.size(), 1);
    auto *actor = qobject_cast<Actor *>(t.host.placedObjects.first());
    ASSERT_NE(actor, nullptr);
    // The drop gives x and y; the height is 0.
    EXPECT_EQ(actor->location(), glm::dvec3(1005, 2006, 0));
    // The actor refers to the symbol itself, not to a copy of it.
    EXPECT_EQ(actor->assetDef().linkedObject(), symbol);
    EXPECT_TRUE(t.space->containsMember(actor));

    // A fixture type whose archive is missing: reported on the next turn.
    Asset *fixtureType = t.asset();
    // With this attribute set and a store at hand the drop takes the deferred way. The store below
    // is empty, so the archive cannot be found.
    fixtureType->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(QStringLiteral("missing-archive"));
    DocumentAssetStore store;
    t.host.store = &store;
    const auto fixture = mime({{kSymbol, fixtureType->id().toString().toUtf8()}});
    const size_t count = t.doc.objects().size();
    // Accept means here that the drop was taken, not that something was placed: the failure
    // follows on a later turn.
    EXPECT_EQ(t.target.drop(*fixture, QPointF(0, 0)), Answer::Accept);
    EXPECT_TRUE(t.host.failures.isEmpty()) << "not yet";
    ASSERT_TRUE(test::waitUntil([&] { return !t.host.failures.isEmpty(); }));
    EXPECT_TRUE(t.host.failures.first().contains(QStringLiteral("Spot 1")));
    EXPECT_EQ(t.doc.objects().size(), count);
    EXPECT_FALSE(t.doc.hasActiveTransaction());

    // Another document shown before the turn: nothing happens to either.
    t.host.failures.clear();
    Document other;
    EXPECT_EQ(t.target.drop(*fixture, QPointF(0, 0)), Answer::Accept);
    // The switch comes after the drop and before the event loop runs, so the placement is still
    // pending and finds another document shown.
    t.host.shown = &other;
    // Zero timers of one thread run in the order they were started: once
    // this one has run, the placement's turn has passed.
    bool turnPassed = false;
    QTimer::singleShot(0, &t.context, [&turnPassed] { turnPassed = true; });
    ASSERT_TRUE(test::waitUntil([&] { return turnPassed; }));
    // Without the switch this same drop reported the missing archive, so an empty list shows that
    // the placement ended before it got that far.
    EXPECT_TRUE(t.host.failures.isEmpty());
    EXPECT_EQ(t.doc.objects().size(), count);
    EXPECT_TRUE(other.undoStackNames().isEmpty());
}
