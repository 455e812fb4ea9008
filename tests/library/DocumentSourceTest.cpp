// The open document as a library source: what it lists and counts, how it
// types assets and files, how its folders, colours and tags go to the
// catalogue, and when it tells listeners to list again.
#include "library/DocumentSource.h"

#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetCatalog.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "support/PngBytes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <functional>
#include <QTimer>

using namespace VRO;

namespace {

// The framework builds a new instance of this fixture for each test, so the document, the store
// and the source start empty every time. No catalogue is bound here, which is why tests that need
// folders, colours or tags for items create their own and pass it to setCatalog.
struct Source : testing::Test
{
    // Registers the document types first, before the source is bound and before a test body adds
    // objects. The document is bound before the store here, while other sources in these tests are
    // given the store first; both orders are used.
    void SetUp() override
    {
        registerDocumentTypes();
        source.setDocument(&doc);
        source.setAssetStore(&assets);
    }
    // Runs make inside one transaction, so all it adds or changes is committed together and one
    // undo takes it back. The result is held in a variable until after the commit, so make has to
    // return a value: callers with nothing to hand back return 0.
    template <typename F>
    auto edit(F make)
    {
        doc.openTransaction(QStringLiteral("Edit"));
        auto made = make();
        doc.commitTransaction();
        return made;
    }
    // Adds a named asset and, if content is given, ties the two together from both ends: the
    // content points to its asset and the asset lists the content as a child. It opens no
    // transaction of its own, so callers run it inside edit.
    Asset *asset(const QString &name, SceneObject *content = nullptr)
    {
        auto *a = doc.addObject<Asset>();
        a->setName(name);
        if (content) {
            content->parentAssetLink().setLink(a);
            a->childObjects().addLink(content);
        }
        return a;
    }
    // Returns a pointer into the caller's list, or null when no item has the id. The pointer holds
    // only while that list lives unchanged, so keep the list in a variable rather than passing a
    // temporary whose item is read later.
    const LibraryItem *find(const QList<LibraryItem> &items, const QString &id)
    {
        for (const LibraryItem &item : items)
            if (item.id == id)
                return &item;
        return nullptr;
    }
    // Runs the event loop until a turn posted now has run: what was posted
    // before it has run too.
    static void finishTurn()
    {
        bool done = false;
        QTimer::singleShot(0, [&done] { done = true; });
        // A failed ASSERT leaves only the function it stands in, so a timeout here marks the test
        // as failed but the caller still carries on with its next line.
        ASSERT_TRUE(test::waitUntil([&done] { return done; }, 2000));
    }

    // Members are destroyed in reverse order of declaration, so the source goes first, while the
    // document and the store it is bound to still exist. Keep the source last.
    Document doc;
    DocumentAssetStore assets;
    DocumentSource source;
};

} // namespace

// Builds one drawing with an example of several item types and checks name, type and uses against
// a table. The expected uses follow from the setup: five actors give the chair 5, and two slots in
// one layout plus one in the second give the logo 3.
TEST_F(Source, ListsAssetsLayoutsAndFilesWithTheirUses)
{
    const QString png = assets.importRawData(QByteArray("png"), QStringLiteral("image/png"), QStringLiteral("Cloth"));
    const QString gdtf = assets.importRawData(QByteArray("zip"), QStringLiteral("application/gdtf"), QStringLiteral("Spot"));
    const QString mesh = assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"), QStringLiteral("Body"));
    struct Made
    {
        Asset *symbol, *unnamed, *part, *fixture, *twin;
        TitleBlockLayout *layout;
    };
    const Made m = edit([&] {
        Made made;
        made.symbol = asset(QStringLiteral("Chair"), doc.addObject<RectangleObject>());
        // An asset with neither name nor content covers two fallbacks at once: it is listed as
        // "Unnamed" and typed "2d-object".
        made.unnamed = asset(QString());
        made.part = asset(QStringLiteral("Logo"));
        made.part->setTitleBlockPart(true);
        made.fixture = asset(QStringLiteral("Fixture"));
        made.twin = asset(QStringLiteral("Twin"));
        // Both assets name the same archive file, so the file has two uses, and it is expected to
        // be left out of the listing because these assets stand for it.
        for (Asset *a : {made.fixture, made.twin})
            a->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(gdtf);
        for (int i = 0; i < 5; ++i)
            doc.addObject<Actor>()->assetDef().setLink(made.symbol);
        made.layout = doc.addObject<TitleBlockLayout>();
        // The same part id fills both placeholders, so slots "a" and "b" count as two uses
        // although they sit in one layout. This layout gets no name and is expected to appear as
        // "Title Block".
        made.layout->setSlotsJson(QStringLiteral("[{\"id\":\"a\",\"part\":\"%1\"},{\"id\":\"b\",\"part\":\"%1\"}]")
                                      .arg(made.part->id().toString()));
        auto *second = doc.addObject<TitleBlockLayout>();
        second->setName(QStringLiteral("Second"));
        second->setSlotsJson(QStringLiteral("[{\"id\":\"c\",\"part\":\"%1\"}]").arg(made.part->id().toString()));
        // Three parts of one fixture show one mesh: one use; a second fixture, two.
        for (int f = 0; f < 2; ++f) {
            auto *group = doc.addObject<SceneGroup>();
            // The first group gets three parts and the second gets one. Counting parts would give
            // 4 uses of the mesh; counting groups gives the expected 2.
            for (int p = 0; p < (f == 0 ? 3 : 1); ++p) {
                auto *part = doc.addObject<SceneObject3D>();
                part->setMeshAssetId(mesh);
                part->parentGroupLink().setLink(group);
                group->childrenLink().addLink(part);
            }
        }
        return made;
    });
    const QList<LibraryItem> items = source.items(QString());
    struct Case
    {
        QString id;
        const char *name;
        const char *type;
        std::uint32_t quantity;
    };
    const Case cases[] = {
        {m.symbol->id().toString(), "Chair", "2d-object", 5},
        {m.unnamed->id().toString(), "Unnamed", "2d-object", 0},
        {m.part->id().toString(), "Logo", "title-block-part", 3},
        {m.layout->id().toString(), "Title Block", "title-block", 0},
        {png, "Cloth", "texture", 0},
        {mesh, "Body", "3d-object", 2},
    };
    // The count is checked twice, once as stored in the listed item and once through quantityOf,
    // so the two paths have to agree. No catalogue is bound, so no item may carry a valid colour.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LibraryItem *item = find(items, c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->name, QString::fromLatin1(c.name));
        EXPECT_EQ(item->contentType, QString::fromLatin1(c.type));
        EXPECT_EQ(item->quantity, c.quantity);
        EXPECT_EQ(source.quantityOf(c.id), c.quantity);
        EXPECT_EQ(item->sourceId, QStringLiteral("document"));
        EXPECT_FALSE(item->colour.isValid());
    }
    // The file two fixture types are made from is listed through them alone.
    EXPECT_EQ(find(items, gdtf), nullptr);
    // Being left out of the listing does not affect the count: the file still answers with the two
    // assets that name it.
    EXPECT_EQ(source.quantityOf(gdtf), 2u);
    // Nine is five assets, two layouts, the texture and the mesh. The archive would be the tenth,
    // so this total also catches an item listed twice or one too many.
    EXPECT_EQ(items.size(), 9);
    EXPECT_GT(find(items, m.symbol->id().toString())->modified, 0u);
    EXPECT_TRUE(source.isMeshItem(mesh));
    EXPECT_FALSE(source.isMeshItem(png));
    EXPECT_TRUE(source.items(QStringLiteral("elsewhere")).isEmpty()) << "without a catalogue all lies at the root";
    // There are two layouts, but the type may appear only once in the list of types.
    EXPECT_EQ(source.contentTypes().count(QStringLiteral("title-block")), 1);
    EXPECT_EQ(source.assetById(m.symbol->id().toString()), m.symbol);
    // Text that is no known id gives null here and zero from quantityOf below, so callers can pass
    // an unknown id without checking it first.
    EXPECT_EQ(source.assetById(QStringLiteral("nonsense")), nullptr);
    EXPECT_EQ(source.quantityOf(QStringLiteral("nonsense")), 0u);
}

// Goes through the links and fields that count as a use, one kind per object type, so that a kind
// left out of the counting shows up by its label.
TEST_F(Source, CountsEveryKindOfUse)
{
    const QString png = assets.importRawData(QByteArray("png"), QStringLiteral("image/png"), QStringLiteral("Cloth"));
    const QString pdf = assets.importRawData(QByteArray("%PDF"), QStringLiteral("application/pdf"), QStringLiteral("Plan"));
    const QString glb = assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"), QStringLiteral("Truss"));
    struct Made
    {
        Asset *placed, *tagStyle;
    };
    const Made m = edit([&] {
        Made made{asset(QStringLiteral("Placed")), asset(QStringLiteral("Tag style"))};
        // Two shapes filled with the same image are two uses: shapes are counted one by one,
        // unlike mesh parts, which are counted by group.
        for (int i = 0; i < 2; ++i)
            doc.addObject<RectangleObject>()->appearance().fillTextureId.setValue(png);
        doc.addObject<PdfObject>()->setSourceAssetId(pdf);
        auto *equipment = doc.addObject<EquipmentObject>();
        equipment->setModel3DAssetId(glb);
        // The equipment object links the symbol that the asset instance below links too. The
        // symbol's count of 2 is therefore one use from each of two different object types, added
        // under one id.
        equipment->symbolAsset().setLink(made.placed);
        doc.addObject<AssetInstance>()->symbolAsset().setLink(made.placed);
        doc.addObject<DataTagInstance>()->styleLink().setLink(made.tagStyle);
        // A line that refers to no asset. It may not add to any of the counts below.
        doc.addObject<LineObject>();
        return made;
    });
    const struct
    {
        const char *name;
        QString id;
        std::uint32_t quantity;
    } cases[] = {
        {"fill texture", png, 2},
        {"placed PDF", pdf, 1},
        {"equipment model", glb, 1},
        {"placed symbol", m.placed->id().toString(), 2},
        {"tag style", m.tagStyle->id().toString(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(source.quantityOf(c.id), c.quantity);
    }
}

// A mesh counts once per outermost group that shows it, however deep its
// parts sit, when fixtures' parts interleave, a part stands alone, or the
// groups of a damaged file close a cycle (each part's walk ends where it
// closes, so the two parts there end at different groups).
TEST_F(Source, CountsAMeshOncePerOutermostGroup)
{
    // The four meshes share the same bytes and differ only in name. The different counts expected
    // below rely on the store giving each import an id of its own.
    const QString m = assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"), QStringLiteral("M"));
    const QString n = assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"), QStringLiteral("N"));
    const QString o = assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"), QStringLiteral("O"));
    const QString r = assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"), QStringLiteral("R"));
    edit([&] {
        // Links a child group from both sides, as its parent's child and by its own parent link.
        // With a null parent the group is a root.
        const auto group = [&](SceneGroup *parent) {
            auto *made = doc.addObject<SceneGroup>();
            if (parent) {
                made->parentGroupLink().setLink(parent);
                parent->childrenLink().addLink(made);
            }
            return made;
        };
        // Adds one part showing the mesh, linked to its group in both directions. A null parent
        // leaves the part alone, so it has to count as a use by itself.
        const auto part = [&](SceneGroup *parent, const QString &mesh) {
            auto *made = doc.addObject<SceneObject3D>();
            made->setMeshAssetId(mesh);
            if (parent) {
                made->parentGroupLink().setLink(parent);
                parent->childrenLink().addLink(made);
            }
        };
        SceneGroup *a = group(nullptr);
        SceneGroup *a1 = group(a);
        SceneGroup *a2 = group(a1);
        SceneGroup *b = group(nullptr);
        SceneGroup *b1 = group(b);
        // Mesh m sits at a2, which leads up through a1 to a; at b1, which leads to b; at a itself;
        // and on a part with no group. That gives the roots a, b, a again and the lone part, so 3
        // uses from four parts.
        part(a2, m);
        part(b1, m); // another fixture's part between two of the first's
        part(a, m);
        part(a1, n);
        part(b, n);
        part(nullptr, m);
        SceneGroup *c1 = group(nullptr);
        SceneGroup *c2 = group(c1);
        // Closes the loop: c2 was made under c1, and now c1 names c2 as its parent. Going up from
        // c1 reaches c2 and stops, and going up from c2 reaches c1 and stops. These two ends and
        // the roots a and b make the 4 uses of mesh n.
        c1->parentGroupLink().setLink(c2);
        part(c1, n);
        part(c2, n);
        // Deeper than a walk keeps on the stack: a chain of 40 groups with
        // parts at its foot and half-way, and a ring of 40 (a damaged file).
        SceneGroup *deep = group(nullptr);
        SceneGroup *middle = nullptr;
        // The root and 39 more groups make the chain of 40. The middle is the group made at level
        // 20, so one part is 39 steps below the root and the other 20. Both walks have to end at
        // the same root for the count to be 1.
        for (int level = 1; level < 40; ++level) {
            deep = group(deep);
            if (level == 20)
                middle = deep;
        }
        part(deep, o);
        part(middle, o);
        SceneGroup *ringTop = group(nullptr);
        SceneGroup *ring = ringTop;
        for (int level = 1; level < 40; ++level)
            ring = group(ring);
        // Makes the top group a child of the lowest one, so the ring has no root at all. The walk
        // has to notice that it has returned to a group already seen, or it would never finish.
        ringTop->parentGroupLink().setLink(ring);
        part(ring, r);
        return 0;
    });
    EXPECT_EQ(source.quantityOf(m), 3u) << "a, b and the lone part";
    EXPECT_EQ(source.quantityOf(n), 4u) << "a, b and each end of the cycle";
    EXPECT_EQ(source.quantityOf(o), 1u) << "one chain, one root";
    EXPECT_EQ(source.quantityOf(r), 1u) << "the ring's walk ends";
    EXPECT_TRUE(source.isMeshItem(m));
}

// The layouts the listing shows follow every edit at the next query, in the
// order of the document, without waiting for a turn of the event loop.
TEST_F(Source, TitleBlockLayoutsFollowEditsAtTheNextQuery)
{
    const auto layouts = [&] {
        QStringList shown;
        for (const LibraryItem &item : source.items(QString()))
            if (item.contentType == QLatin1String("title-block"))
                shown << item.name;
        return shown;
    };
    // The type list is asked separately from the items, because it has to gain and lose
    // "title-block" together with the first and the last layout.
    const auto typed = [&] { return source.contentTypes().contains(QStringLiteral("title-block")); };
    edit([&] { return asset(QStringLiteral("Chair")); });
    EXPECT_TRUE(layouts().isEmpty());
    EXPECT_FALSE(typed());

    auto *front = edit([&] {
        auto *made = doc.addObject<TitleBlockLayout>();
        made->setName(QStringLiteral("Front"));
        return made;
    });
    EXPECT_EQ(layouts(), QStringList{"Front"});
    EXPECT_TRUE(typed());

    // Adds the second layout and renames the first with no query between, so the next query has to
    // take in both changes. The renamed one keeps its place in front of "Back".
    auto *back = edit([&] {
        auto *made = doc.addObject<TitleBlockLayout>();
        made->setName(QStringLiteral("Back"));
        return made;
    });
    edit([&] {
        front->setName(QStringLiteral("Cover"));
        return 0;
    });
    EXPECT_EQ(layouts(), (QStringList{"Cover", "Back"}));

    // The id is taken before the removal, since it is what finds the layout again after the undo
    // and removes it the second time. The undo has to bring the object back under the same id.
    const UniqueId frontId = front->id();
    edit([&] {
        doc.removeObject(frontId);
        return 0;
    });
    EXPECT_EQ(layouts(), QStringList{"Back"});
    doc.undo();
    ASSERT_NE(doc.objectById(frontId), nullptr);
    // The expected order is read from the document itself instead of being written out, so the
    // test does not depend on where an undo puts a returned object, only on the listing using the
    // same order.
    QStringList inDocument;
    for (const auto &owned : doc.objects())
        if (auto *layout = qobject_cast<TitleBlockLayout *>(owned.get()))
            inDocument << layout->name();
    EXPECT_EQ(layouts(), inDocument) << "the one brought back stands where the document holds it";

    edit([&] {
        doc.removeObjects({frontId, back->id()});
        return 0;
    });
    EXPECT_TRUE(layouts().isEmpty());
    EXPECT_FALSE(typed());
}

// Checks the two static typing functions: contentTypeOf, which looks at an asset and its content,
// and storeAssetKind, which looks at a stored file's MIME type. Thumbnails for a GDTF file and for
// an unknown id are checked at the end.
TEST_F(Source, TypesAssetsAndFilesByTheirContent)
{
    struct Case
    {
        const char *what;
        // The builders are stored as functions and run one at a time inside edit, so each asset is
        // made in its own transaction when its case comes up.
        std::function<Asset *()> make;
        const char *type;
    };
    const Case cases[] = {
        {"flat 2D", [&] { return asset({}, doc.addObject<RectangleObject>()); }, "2d-object"},
        {"extruded 2D",
         [&] {
             auto *r = doc.addObject<RectangleObject>();
             // The same shape as in the flat case, apart from this height. An extrusion of 50 is
             // what moves the type from "2d-object" to "2d3d-object".
             r->attributeByName(QStringLiteral("ExtrudeHeight"))->fromVariant(50.0);
             return asset({}, r);
         },
         "2d3d-object"},
        {"group of 3D",
         [&] {
             auto *g = doc.addObject<SceneGroup>();
             auto *solid = doc.addObject<SceneObject3D>();
             // Only the group's link to its child is set here. The type "3d-object" therefore has
             // to be found by going down from the group to its children, not from the solid's own
             // parent link.
             g->childrenLink().addLink(solid);
             return asset({}, g);
         },
         "3d-object"},
        {"part with a type",
         [&] {
             Asset *a = asset({});
             // Both the title block flag and an equipment type are set, and the flag has to win.
             // The next case sets the equipment type alone, and then that text itself becomes the
             // content type.
             a->setTitleBlockPart(true);
             a->attributeByName(QStringLiteral("EquipmentType"))->fromVariant(QStringLiteral("Lighting Device"));
             return a;
         },
         "title-block-part"},
        {"equipment", [&] {
             Asset *a = asset({});
             a->attributeByName(QStringLiteral("EquipmentType"))->fromVariant(QStringLiteral("Lighting Device"));
             return a;
         },
         "Lighting Device"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DocumentSource::contentTypeOf(edit(c.make)), QString::fromLatin1(c.type)) << c.what;
    // A null asset is accepted and gets the same type as an asset without content.
    EXPECT_EQ(DocumentSource::contentTypeOf(nullptr), QStringLiteral("2d-object"));

    const struct
    {
        const char *mime;
        const char *kind;
    } kinds[] = {{"model/gltf-binary", "3d-object"}, {"application/octet-stream", "3d-object"},
                 {"image/png", "texture"},           {"Model/obj", "texture"},
                 {"", "texture"},                    {"application/gdtf", "gdtf"}};
    for (const auto &k : kinds) {
        AssetMetadata metadata;
        metadata.mimeType = QString::fromLatin1(k.mime);
        EXPECT_EQ(DocumentSource::storeAssetKind(metadata), QString::fromLatin1(k.kind)) << k.mime;
    }
    const QString gdtf = assets.importRawData(QByteArray("zip"), QStringLiteral("application/gdtf"));
    // The stored bytes are no real archive, yet a picture of the full size asked for still comes
    // back. Only an unknown id gives a null one.
    EXPECT_EQ(source.thumbnail(gdtf, 32).size(), QSize(32, 32));
    EXPECT_TRUE(source.thumbnail(QStringLiteral("nonsense"), 32).isNull());
}

// Keeps the cost of drawing low: adding objects that refer to no asset may not make listeners list
// again, and several placements in one turn may cause only one signal.
TEST_F(Source, PlainDrawingCausesNoRebuildAndAPlacementOneAtTheNextTurn)
{
    Asset *symbol = edit([&] { return asset(QStringLiteral("Chair"), doc.addObject<RectangleObject>()); });
    // Lets the work queued by adding the asset run out before the spy is attached. Otherwise its
    // signal could be counted against the lines drawn next.
    finishTurn();
    QSignalSpy changed(&source, &LibrarySource::structureChanged);
    edit([&] {
        for (int i = 0; i < 200; ++i)
            doc.addObject<LineObject>()->setEndPoint({double(i), 10, 0});
        return 0;
    });
    finishTurn();
    EXPECT_EQ(changed.count(), 0);

    edit([&] {
        // Two actors are placed in one transaction, so the expected single signal shows that the
        // additions of a turn are gathered. The count still has to rise by both, to 2.
        doc.addObject<Actor>()->assetDef().setLink(symbol);
        doc.addObject<Actor>()->assetDef().setLink(symbol);
        return 0;
    });
    EXPECT_EQ(changed.count(), 0) << "judged at the next turn, not at once";
    finishTurn();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(source.quantityOf(symbol->id().toString()), 2u);

    // Undo removes both actors: listeners hear of it, and the count follows.
    doc.undo();
    // Removal is heard at once, with no turn finished in between. Two objects leave, and the
    // number of signals for that is left open, so the check only asks for at least one more than
    // before.
    EXPECT_GE(changed.count(), 2);
    EXPECT_EQ(source.quantityOf(symbol->id().toString()), 0u);

    // Added and gone in the same turn: skipped.
    edit([&] {
        auto *actor = doc.addObject<Actor>();
        actor->assetDef().setLink(symbol);
        return 0;
    });
    doc.undo();
    // Taken after the undo, so that signals sent by the removal itself are left out. What remains
    // to be checked is that the waiting addition sends nothing once its object is gone.
    const qsizetype before = changed.count();
    finishTurn();
    EXPECT_EQ(changed.count(), before);
}

// A source bound to a drawing that holds assets already hears of their edits,
// and of those added later, as listings; edits of other objects say nothing.
TEST_F(Source, AssetEditsAfterBindingAreHeard)
{
    Document held;
    held.openTransaction(QStringLiteral("Setup"));
    Asset *present = held.addObject<Asset>();
    present->setName(QStringLiteral("Chair"));
    auto *line = held.addObject<LineObject>();
    held.commitTransaction();
    DocumentSource bound;
    bound.setDocument(&held);
    QSignalSpy changed(&bound, &LibrarySource::structureChanged);
    // Reads the name from the listing, not from the asset, so comparing the two shows whether the
    // listing has followed the edit. An asset that is not listed gives an empty name.
    const auto named = [&bound](const Asset *a) {
        for (const LibraryItem &item : bound.items(QString()))
            if (item.id == a->id().toString())
                return item.name;
        return QString();
    };
    EXPECT_EQ(named(present), QStringLiteral("Chair"));

    Asset *later = nullptr;
    held.openTransaction(QStringLiteral("Add"));
    later = held.addObject<Asset>();
    later->setName(QStringLiteral("Table"));
    held.commitTransaction();
    // Finishes the turn so that the signal for the added asset is out of the way before the
    // renames are counted.
    finishTurn();
    // Both assets go through the same rename: the one present at binding and the one added later.
    // The signal has to have arrived by the time the commit returns, as no turn is finished before
    // the check.
    for (Asset *a : {present, later}) {
        SCOPED_TRACE(a->name().toStdString());
        const qsizetype before = changed.count();
        held.openTransaction(QStringLiteral("Rename"));
        a->setName(a->name() + QStringLiteral(" 2"));
        held.commitTransaction();
        EXPECT_GT(changed.count(), before);
        EXPECT_EQ(named(a), a->name());
    }
    // Lets anything still waiting from the renames arrive first, so the settled count is a firm
    // base for the check that moving a line adds nothing.
    finishTurn();
    const qsizetype settled = changed.count();
    held.openTransaction(QStringLiteral("Move"));
    line->setEndPoint({5, 5, 0});
    held.commitTransaction();
    finishTurn();
    EXPECT_EQ(changed.count(), settled);
}

// Separates the two signals: a colour or tag change concerns one item and sends itemChanged, while
// moves and folder changes alter the arrangement and send structureChanged. The spies keep
// running, so the later counts are totals.
TEST_F(Source, CatalogueEditsSignalWhatTheyChange)
{
    Asset *symbol = edit([&] { return asset(QStringLiteral("Chair"), doc.addObject<RectangleObject>()); });
    const QString id = symbol->id().toString();
    // With no catalogue bound there is nowhere to store a folder, so the move is refused and the
    // folder list stays empty.
    EXPECT_FALSE(source.moveItem(id, QStringLiteral("A"))) << "nothing to keep it in";
    EXPECT_TRUE(source.folders().isEmpty());
    DocumentAssetCatalog catalogue;
    source.setCatalog(&catalogue);
    QSignalSpy structure(&source, &LibrarySource::structureChanged);
    QSignalSpy item(&source, &LibrarySource::itemChanged);
    EXPECT_TRUE(source.setItemColour(id, QColor(10, 20, 30)));
    EXPECT_TRUE(source.setItemTags(id, {QStringLiteral("red")}));
    EXPECT_EQ(structure.count(), 0);
    ASSERT_EQ(item.count(), 2);
    EXPECT_EQ(item[0][0].toString(), id);
    EXPECT_TRUE(source.moveItem(id, QStringLiteral("Stage/Chairs")));
    // Moving the item to a nested path is enough to make both levels appear, the parent "Stage"
    // included, without creating either folder first.
    EXPECT_EQ(source.folders(), (QStringList{"Stage", "Stage/Chairs"}));
    const QList<LibraryItem> listed = source.items(QStringLiteral("Stage/Chairs"));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].colour, QColor(10, 20, 30));
    EXPECT_EQ(listed[0].tags, QStringList{"red"});
    EXPECT_TRUE(source.renameFolder(QStringLiteral("Stage"), QStringLiteral("Set")));
    EXPECT_FALSE(source.renameFolder(QStringLiteral("Set"), QStringLiteral("Set")));
    // Renaming the parent carries the folder below it along: the item put in "Stage/Chairs" is now
    // found in "Set/Chairs".
    EXPECT_EQ(source.items(QStringLiteral("Set/Chairs")).size(), 1);
    EXPECT_TRUE(source.deleteFolder(QStringLiteral("Set")));
    EXPECT_FALSE(source.deleteFolder(QStringLiteral("Set")));
    // Deleting a folder does not delete what lies in it, even one level further down. The item is
    // back at the root.
    EXPECT_EQ(source.items(QString()).size(), 1);
    EXPECT_TRUE(source.setFolderColour(QStringLiteral("X"), QColor(Qt::red)));
    EXPECT_EQ(source.folderColour(QStringLiteral("X")), QColor(Qt::red));
    // An invalid colour is the way to clear a folder's colour. It counts as a change like setting
    // one, so it returns true and sends a signal.
    EXPECT_TRUE(source.setFolderColour(QStringLiteral("X"), QColor()));
    EXPECT_FALSE(source.folderColour(QStringLiteral("X")).isValid());
    // The five are the move, the rename, the deletion and the two folder colours. The refused
    // rename to the same name and the refused second deletion send nothing.
    EXPECT_EQ(structure.count(), 5);

    // The copy lands in the original's folder.
    EXPECT_TRUE(source.moveItem(id, QStringLiteral("Chairs")));
    const QString copy = source.duplicateItem(id);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(catalogue.folderOf(copy), QStringLiteral("Chairs"));
    EXPECT_TRUE(source.renameItem(copy, QStringLiteral("Stool")));
    EXPECT_EQ(source.assetById(copy)->name(), QStringLiteral("Stool"));
    EXPECT_TRUE(source.setItemEquipmentType(copy, QStringLiteral("Lighting Device")));
    // Setting the type the item already has is no change, and the answer is false.
    EXPECT_FALSE(source.setItemEquipmentType(copy, QStringLiteral("Lighting Device")));
    EXPECT_TRUE(source.deleteItem(copy));
    EXPECT_EQ(source.assetById(copy), nullptr);
    EXPECT_TRUE(source.duplicateItem(QStringLiteral("nonsense")).isEmpty());
}

// Deletes a mesh that the scene still shows, then undoes it. The part and its mesh have to return
// together, or the part would be left naming a mesh the store no longer holds.
TEST_F(Source, MeshItemsGoThroughTheMeshDeletionAndComeBackOnUndo)
{
    const QString mesh = assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"));
    const QString image = assets.importRawData(QByteArray("png"), QStringLiteral("image/png"));
    edit([&] {
        auto *group = doc.addObject<SceneGroup>();
        auto *part = doc.addObject<SceneObject3D>();
        part->setMeshAssetId(mesh);
        part->parentGroupLink().setLink(group);
        group->childrenLink().addLink(part);
        return 0;
    });
    // Asked in the same turn as the edit: the new part already counts.
    EXPECT_TRUE(source.isMeshItem(mesh));
    // Two ids are passed and the answer is 1, though both files leave the store. The mesh is shown
    // by a part in the scene; the image is used by nothing.
    EXPECT_EQ(source.deleteMeshItems({mesh, image}), 1u);
    EXPECT_FALSE(assets.hasAsset(image));
    EXPECT_FALSE(assets.hasAsset(mesh));
    // The deleted mesh is set aside in the store, not destroyed. The undo below depends on this,
    // as it needs the bytes again.
    EXPECT_TRUE(assets.hasRecycled(mesh));
    doc.undo();
    EXPECT_TRUE(assets.hasAsset(mesh)) << "the part's return brings its mesh back";
    EXPECT_EQ(source.quantityOf(mesh), 1u);
}

// Catalogue changes are made through the source, and the document has to be marked as modified for
// them. A refused change has to leave the mark alone, so one expected value serves for both the
// answer and the mark.
TEST_F(Source, EveryCatalogueChangeMarksTheDocumentModified)
{
    Asset *symbol = edit([&] { return asset(QStringLiteral("Chair"), doc.addObject<RectangleObject>()); });
    const QString id = symbol->id().toString();
    DocumentAssetCatalog catalogue;
    source.setCatalog(&catalogue);
    // This folder is made on the catalogue directly, as a starting point for the rename below. The
    // mark is cleared before each case, so this step cannot affect the results.
    catalogue.createFolder(QStringLiteral("Old"));
    struct Case
    {
        const char *label;
        std::function<bool()> change;
        bool modifies;
    };
    // The cases run in order and build on one another: "A" is created first and used by the next
    // ones, and "Old" becomes "New". Renaming "New" to "A" is then refused because "A" exists, and
    // "New" is deleted after that. Moving a line changes what later cases find.
    const Case cases[] = {
        {"create folder", [&] { return source.createFolder(QStringLiteral("A")); }, true},
        {"folder colour", [&] { return source.setFolderColour(QStringLiteral("A"), QColor(Qt::red)); }, true},
        {"move item", [&] { return source.moveItem(id, QStringLiteral("A")); }, true},
        {"item colour", [&] { return source.setItemColour(id, QColor(Qt::blue)); }, true},
        {"item tags", [&] { return source.setItemTags(id, {QStringLiteral("t")}); }, true},
        {"rename folder", [&] { return source.renameFolder(QStringLiteral("Old"), QStringLiteral("New")); }, true},
        {"refused rename", [&] { return source.renameFolder(QStringLiteral("New"), QStringLiteral("A")); }, false},
        {"delete folder", [&] { return source.deleteFolder(QStringLiteral("New")); }, true},
        {"refused delete", [&] { return source.deleteFolder(QStringLiteral("Nowhere")); }, false},
    };
    for (const Case &c : cases) {
        // Clears the mark left by the case before. Without this a refused change would appear to
        // have modified the document.
        doc.setModified(false);
        EXPECT_EQ(c.change(), c.modifies) << c.label;
        EXPECT_EQ(doc.isModified(), c.modifies) << c.label;
    }
}

// A drawing read a slice at a time lists as one read at once, whatever came
// or went between the slices.
TEST_F(Source, ADrawingReadASliceAtATimeListsAsOneReadAtOnce)
{
    const QString png = assets.importRawData(QByteArray("png"), QStringLiteral("image/png"), QStringLiteral("Cloth"));
    struct Made
    {
        Asset *placed, *tagStyle;
        LineObject *line;
        RectangleObject *filled;
    };
    auto build = [&] {
        return edit([&] {
            Made made{asset(QStringLiteral("Placed")), asset(QStringLiteral("Tag style")), nullptr, nullptr};
            for (int i = 0; i < 3; ++i)
                made.filled = doc.addObject<RectangleObject>();
            made.filled->appearance().fillTextureId.setValue(png);
            doc.addObject<AssetInstance>()->symbolAsset().setLink(made.placed);
            made.line = doc.addObject<LineObject>();
            doc.addObject<DataTagInstance>()->styleLink().setLink(made.tagStyle);
            doc.addObject<AssetInstance>()->symbolAsset().setLink(made.placed);
            return made;
        });
    };
    // What a source lists: every folder's items with their uses, and the types.
    auto listing = [](const DocumentSource &s) {
        QStringList out = s.contentTypes();
        for (const QString &folder : s.folders())
            for (const LibraryItem &item : s.items(folder))
                out << QStringLiteral("%1/%2 x%3").arg(folder, item.id).arg(s.quantityOf(item.id));
        return out;
    };
    const struct
    {
        const char *name;
        // The step to run in mid-reading. It receives the objects of the drawing just built, so it
        // can remove, rename or link to them while the source has seen only part of the document.
        std::function<void(Made &)> between;
    } cases[] = {
        {"nothing", [](Made &) {}},
        {"a line removed", [&](Made &m) { doc.removeObject(m.line->id()); }},
        {"an asset removed", [&](Made &m) { doc.removeObject(m.placed->id()); }},
        {"a filled shape removed", [&](Made &m) { doc.removeObject(m.filled->id()); }},
        {"a placement added", [&](Made &m) { doc.addObject<AssetInstance>()->symbolAsset().setLink(m.tagStyle); }},
        {"an asset renamed", [&](Made &m) { edit([&] { m.tagStyle->setName(QStringLiteral("Renamed")); return 0; }); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one document, so it is emptied before a new drawing is built. The last
        // object is looked up afresh on each pass, because the list changes with each removal.
        while (!doc.objects().empty())
            doc.removeObject(doc.objects().back()->id());
        Made made = build();
        // A new source for each case starts with nothing read. The fixture's own source stays
        // bound to the same document and takes no part in the comparison.
        DocumentSource sliced;
        sliced.setAssetStore(&assets);
        sliced.setDocument(&doc);
        // A limit of 0 still gets one object read per call, so repeated calls make progress. False
        // means there is more to read: the drawing holds nine objects, and after two calls the
        // change falls well inside the reading.
        EXPECT_FALSE(sliced.prepare(0)) << "one object a slice";
        EXPECT_FALSE(sliced.prepare(0));
        c.between(made);
        // A placement added meanwhile is read once more, as a query would.
        int slices = 2;
        // Asks for two finished answers in a row; a false one sets the count back to 0. Counting
        // starts at 2 for the calls already made, and the limit of 1000 turns a reading that never
        // finishes into a failure instead of a hang.
        for (int ready = 0; ready < 2 && slices < 1000; ++slices)
            ready = sliced.prepare(0) ? ready + 1 : 0;
        EXPECT_LT(slices, 1000);
        // This source is never prepared, so its first query has to read the whole document in one
        // go. It is made after the change and therefore sees only the final state.
        DocumentSource whole;
        whole.setAssetStore(&assets);
        whole.setDocument(&doc);
        EXPECT_EQ(listing(sliced), listing(whole));
        EXPECT_FALSE(listing(whole).isEmpty());
    }

    // A document that goes between the slices is no longer read.
    auto gone = std::make_unique<Document>();
    DocumentSource sliced;
    sliced.setDocument(gone.get());
    for (int i = 0; i < 5; ++i)
        gone->addObject<RectangleObject>();
    gone->addObject<Asset>()->setName(QStringLiteral("Gone"));
    EXPECT_FALSE(sliced.prepare(0));
    gone.reset();
    // With the document gone there is nothing left to read, so the call reports that it is
    // finished, and the listing is empty. The source may not touch the objects it had still to
    // read.
    EXPECT_TRUE(sliced.prepare(0));
    EXPECT_TRUE(sliced.items(QString()).isEmpty());
}

namespace {

// A fixture-type file of stored entries, as an archive writer makes it.
QByteArray storedArchive(const std::vector<std::pair<std::string, QByteArray>> &entries)
{
    vro_zip::Writer writer;
    for (const auto &[name, bytes] : entries) {
        const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
        // The bytes go in uncompressed, so the same length is passed for both sizes, and the
        // checksum is taken over those same bytes.
        writer.add(name, 0, data, std::uint64_t(bytes.size()), vro_zip::crc32(data, std::uint64_t(bytes.size())),
                   std::uint32_t(bytes.size()));
    }
    std::vector<std::uint8_t> out;
    writer.finish(out);
    // Makes a copy of the bytes, so the result stays valid after the local buffer is gone.
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

} // namespace

// The file's own tile and the fixture type made from it both show the picture
// the file brings (fitted, never grown); a file without one keeps the GDTF card.
TEST_F(Source, AFixtureTypeShowsThePictureItsFileBrings)
{
    const QByteArray description("<GDTF/>");
    const QString pictured = assets.importRawData(
        storedArchive({{"description.xml", description}, {"thumbnail.png", test::pngBytes(Qt::red, 200, 100)}}),
        QStringLiteral("application/gdtf"), QStringLiteral("Spot"));
    const QString small = assets.importRawData(
        storedArchive({{"description.xml", description}, {"thumbnail.png", test::pngBytes(Qt::blue, 16, 16)}}),
        QStringLiteral("application/gdtf"), QStringLiteral("Par"));
    // This archive does contain an image, but under a wheel path and not as the thumbnail. It
    // checks that an arbitrary picture in the file is not taken for the file's own.
    const QString plain = assets.importRawData(
        storedArchive({{"description.xml", description}, {"wheels/gobo1.png", test::pngBytes(Qt::green, 8, 8)}}),
        QStringLiteral("application/gdtf"), QStringLiteral("Wash"));
    // The asset holds no picture and no content, only the archive's id. Its tile can therefore
    // only come from the file it names.
    Asset *fixture = edit([&] {
        Asset *a = asset(QStringLiteral("Spot"));
        a->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(pictured);
        return a;
    });
    const struct
    {
        const char *label;
        QString id;
        int size;
        QSize expected;
        QColor centre;
    } cases[] = {
        {"the file's tile", pictured, 64, QSize(64, 32), Qt::red},
        {"the fixture type's tile", fixture->id().toString(), 64, QSize(64, 32), Qt::red},
        {"a small picture is not grown", small, 64, QSize(16, 16), Qt::blue},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QImage shown = source.thumbnail(c.id, c.size).toImage();
        // Stops the case if the size is wrong, since the pixel read next lies at a position worked
        // out from that size. The pictures are of one flat colour, so the centre pixel tells which
        // of them is shown.
        ASSERT_EQ(shown.size(), c.expected);
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), c.centre);
    }
    // No picture of its own (a gobo image is not one): the GDTF card, drawn in its colour.
    const QImage card = source.thumbnail(plain, 32).toImage();
    ASSERT_EQ(card.size(), QSize(32, 32));
    bool green = false;
    // Looks through the whole card for a pixel in the gobo's exact green. One such pixel would
    // mean that the gobo image was drawn.
    for (int y = 0; y < card.height(); ++y)
        for (int x = 0; x < card.width(); ++x)
            green = green || card.pixelColor(x, y) == QColor(Qt::green);
    EXPECT_FALSE(green);
    const QString notAnArchive =
        assets.importRawData(QByteArray("zip"), QStringLiteral("application/gdtf"), QStringLiteral("Bad"));
    // Bytes that cannot be opened as an archive lead to the very same card, pixel for pixel. The
    // two files have different names, so the card does not depend on the name either.
    EXPECT_EQ(card, source.thumbnail(notAnArchive, 32).toImage());
}

// A fixture type's part models stay stored and counted but are not listed as
// models of their own; a model no fixture type names is listed as before.
TEST_F(Source, AFixtureTypesPartModelsAreNotListedOnTheirOwn)
{
    const QString archive =
        assets.importRawData(QByteArray("zip"), QStringLiteral("application/gdtf"), QStringLiteral("Spot"));
    const QString base = assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"), QStringLiteral("Base"));
    const QString head = assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"), QStringLiteral("Head"));
    const QString chair = assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"), QStringLiteral("Chair"));
    // Each case gives the fixture type another map of part names to mesh ids, and the names
    // expected in the listing. "Spot" is expected once although the asset and its archive share
    // that name, because the archive is listed through the asset. A map that cannot be used hides
    // no model.
    const struct
    {
        const char *label;
        QString map;
        QStringList listed;
    } cases[] = {
        {"two parts named", QStringLiteral("{\"Base\":\"%1\",\"Head\":\"%2\"}").arg(base, head), {"Spot", "Chair"}},
        {"one part named", QStringLiteral("{\"Base\":\"%1\"}").arg(base), {"Spot", "Head", "Chair"}},
        {"a damaged map", QStringLiteral("{\"Base\":"), {"Spot", "Base", "Head", "Chair"}},
        {"a map that is a list", QStringLiteral("[\"%1\"]").arg(base), {"Spot", "Base", "Head", "Chair"}},
        {"ids that are no text", QStringLiteral("{\"Base\":7,\"Head\":null}"), {"Spot", "Base", "Head", "Chair"}},
    };
    Asset *fixture = edit([&] {
        Asset *a = asset(QStringLiteral("Spot"));
        a->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(archive);
        return a;
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The map is rewritten on the same asset for each case, so a case replaces the one before
        // it. Models hidden by the first map have to come back once a later map no longer names
        // them.
        edit([&] {
            fixture->attributeByName(QStringLiteral("GdtfMeshMap"))->fromVariant(c.map);
            return 0;
        });
        source.refresh();
        QStringList listed;
        for (const LibraryItem &item : source.items(QString()))
            listed << item.name;
        QStringList expected = c.listed;
        // Both lists are sorted because only the set of names matters here, not the order in which
        // they are listed.
        listed.sort();
        expected.sort();
        EXPECT_EQ(listed, expected);
        EXPECT_TRUE(assets.hasAsset(base));
        // The model "Chair" is named by none of the maps in the table, so there is still a model
        // to list and the type stays on offer.
        EXPECT_TRUE(source.contentTypes().contains(QStringLiteral("3d-object")));
    }
    // With no model left to list, the 3D Objects filter has nothing to offer.
    edit([&] {
        // Now the map names all three models, so none is left to be listed on its own.
        fixture->attributeByName(QStringLiteral("GdtfMeshMap"))
            ->fromVariant(QStringLiteral("{\"Base\":\"%1\",\"Head\":\"%2\",\"Chair\":\"%3\"}").arg(base, head, chair));
        return 0;
    });
    source.refresh();
    EXPECT_FALSE(source.contentTypes().contains(QStringLiteral("3d-object")));
    // A model that is not listed can still be asked for by its id and gives a picture of the full
    // size.
    EXPECT_EQ(source.thumbnail(base, 32).size(), QSize(32, 32));
}

// Three fixture types imported: three entries, one per type a designer
// places, each with its file's picture. The files stay stored, counted and
// reachable, and one whose fixture type is gone is listed again.
TEST_F(Source, EachFixtureTypeIsOneEntryWithoutItsFileBesideIt)
{
    const struct
    {
        const char *name;
        Qt::GlobalColor colour;
    } types[] = {{"P12 Spot HP", Qt::red}, {"Tetra2", Qt::blue}, {"Viper", Qt::green}};
    QStringList files;
    QList<Asset *> fixtures;
    for (const auto &t : types) {
        const QString name = QString::fromLatin1(t.name);
        const QString file = assets.importRawData(
            storedArchive({{"description.xml", QByteArray("<GDTF/>")}, {"thumbnail.png", test::pngBytes(t.colour, 32, 32)}}),
            QStringLiteral("application/gdtf"), name);
        // Every fixture type gets its own import of the same bytes under the same name. The ids
        // have to differ, because the end of the test expects one "Body" to reappear while the
        // other two stay hidden.
        const QString body =
            assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"), QStringLiteral("Body"));
        fixtures << edit([&] {
            Asset *a = asset(name);
            a->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(file);
            a->attributeByName(QStringLiteral("EquipmentType"))->fromVariant(QStringLiteral("Lighting Device"));
            a->attributeByName(QStringLiteral("GdtfMeshMap"))->fromVariant(QStringLiteral("{\"Body\":\"%1\"}").arg(body));
            // One actor per fixture type, which gives the quantity of 1 checked for each entry
            // below.
            doc.addObject<Actor>()->assetDef().setLink(a);
            return a;
        });
        files << file;
    }
    // No fixture type names this file, so it has to stay in the listing as an entry of its own.
    const QString loose = assets.importRawData(QByteArray("zip"), QStringLiteral("application/gdtf"), QStringLiteral("Loose"));

    const QList<LibraryItem> items = source.items(QString());
    QStringList listed;
    for (const LibraryItem &item : items)
        listed << item.name + QLatin1Char('/') + item.contentType;
    // Compared without sorting: the fixture types come first, in the order they were made, and the
    // loose file after them. Three archives and three bodies are missing from the list because
    // their types stand for them.
    EXPECT_EQ(listed, (QStringList{"P12 Spot HP/Lighting Device", "Tetra2/Lighting Device", "Viper/Lighting Device",
                                   "Loose/gdtf"}));
    for (int i = 0; i < fixtures.size(); ++i) {
        SCOPED_TRACE(types[i].name);
        const LibraryItem *entry = find(items, fixtures[i]->id().toString());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->quantity, 1u);
        const QImage shown = source.thumbnail(entry->id, 32).toImage();
        ASSERT_FALSE(shown.isNull());
        // The picture is 32 by 32 and asked for at 32, so pixel 16, 16 is its middle. A separate
        // colour per type shows that an entry has its own file's picture and not a neighbour's.
        EXPECT_EQ(shown.pixelColor(16, 16), QColor(types[i].colour));
        EXPECT_TRUE(assets.hasAsset(files[i]));
        EXPECT_EQ(source.quantityOf(files[i]), 1u);
        // The way back from a file to the asset made from it. With this a caller that holds only
        // the file's id can still reach the entry that is listed for it.
        EXPECT_EQ(source.placedAssetOf(files[i]), fixtures[i]);
        EXPECT_FALSE(source.thumbnail(files[i], 32).isNull());
    }
    EXPECT_TRUE(source.contentTypes().contains(QStringLiteral("gdtf"))) << "the loose file is still offered";

    // Removes the last type, "Viper". With the asset go the only references to its archive and its
    // body, so both files have to come back into the listing, while those of the other two types
    // stay out.
    ASSERT_TRUE(source.deleteItem(fixtures[2]->id().toString()));
    listed.clear();
    for (const LibraryItem &item : source.items(QString()))
        listed << item.name + QLatin1Char('/') + item.contentType;
    // Sorted this time, so the expected list is written in alphabetical order and does not depend
    // on where the returned files are placed.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Body/3d-object", "Loose/gdtf", "P12 Spot HP/Lighting Device",
                                   "Tetra2/Lighting Device", "Viper/gdtf"}));
}
