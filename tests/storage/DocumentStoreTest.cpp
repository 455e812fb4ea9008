/*
 * Saves, opens and loads document files through DocumentStore, and checks both the Document that
 * comes back and the raw SQLite rows on disk. The fixture registers a few small object types and
 * gives each test a temporary directory of its own. A test either writes a file with one store and
 * reads it with another, or plants rows by hand through Sqlite and Stmt and then loads them.
 * Shared helpers compare two documents by objects, history, views and assets, while two scoped
 * helpers make writes fail and undo that when they go. Types have to be registered before a load,
 * since rows of an unknown type become no objects.
 */
#include "storage/DocumentStore.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/Transaction.h"
#include "storage/ImageAsset.h"
#include "storage/Sqlite.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "support/OddOutputs.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <unordered_set>

using namespace VRO;

namespace {

// A shape with one attribute of every kind, links included.
class TestShape : public DocumentObject
{
public:
    // The names given here are the keys of the stored rows. The tests below write rows by hand
    // with the same texts, so renaming an attribute here would turn those entries into unknown
    // keys that fill nothing.
    TestShape()
    {
        addAttribute(&count, QStringLiteral("Count"));
        addAttribute(&width, QStringLiteral("Width"));
        addAttribute(&filled, QStringLiteral("Filled"));
        addAttribute(&text, QStringLiteral("Text"));
        addAttribute(&weights, QStringLiteral("Weights"));
        addAttribute(&indices, QStringLiteral("Indices"));
        addAttribute(&names, QStringLiteral("Names"));
        addAttribute(&location, QStringLiteral("Location"));
        addAttribute(&points, QStringLiteral("Points"));
        addAttribute(&placement, QStringLiteral("Placement"));
        // The stored key differs from the member's name: rows must say ParentGroup, and an entry
        // called parent would not reach this link.
        addAttribute(&parent, QStringLiteral("ParentGroup"));
        addAttribute(&children, QStringLiteral("Children"));
    }
    // This text is written to the type_name column and picks the factory on load, so it has to
    // equal the name used in registerTestTypes.
    QString typeName() const override { return QStringLiteral("TestShape"); }

    // The constructor sets no values, and the truncation test relies on that: a shape whose row
    // could not be read must show count 0, empty text and lists, a location at the origin and a
    // null parent link.
    AttributeInt count;
    AttributeFloat width;
    AttributeBool filled;
    AttributeString text;
    AttributeFloatList weights;
    AttributeIntList indices;
    AttributeStringList names;
    AttributeVector location;
    AttributeVectorList points;
    AttributePlacement placement;
    AttributeLink parent;
    AttributeLinkList children;
};

// The smallest useful object, with one text. Tests that need thousands of rows use it, and the
// text usually carries the row's number, so that content landing in the wrong object shows.
class TestNote : public DocumentObject
{
public:
    // Body is the key that hand-written rows of this type use.
    TestNote() { addAttribute(&body, QStringLiteral("Body")); }
    QString typeName() const override { return QStringLiteral("TestNote"); }
    AttributeString body;
};

// A loaded row must fill its object as its decoded map would, or, where the
// row does not decode to a map, leave the defaults.
void expectFilledAsDecoded(const DocumentObject &loaded, const QByteArray &row)
{
    // The expected object is built the slow, general way: the whole row is decoded to a value,
    // turned into a variant map and handed to a fresh TestShape. The loader may take a quicker
    // path through the bytes, but has to end with the same attributes.
    QCborParserError error;
    const QCborValue decoded = QCborValue::fromCbor(row, &error);
    QVariantMap props;
    // A leading '{' marks a row as JSON text. The rows of that kind passed to this function are
    // all broken JSON, so they expect defaults, just as a decoding error or a row holding
    // something other than a map does.
    if (error.error == QCborError::NoError && decoded.isMap() && !row.startsWith('{'))
        props = decoded.toVariant().toMap();
    // take removes the entry as it reads it, so the reserved key with the modification times is
    // not offered to attributesFromVariantMap as though it were an attribute. A row without the
    // key gives an empty map of times.
    const QVariantMap times = props.take(QStringLiteral("@ptimes")).toMap();
    TestShape expected;
    expected.attributesFromVariantMap(props);
    expected.attributeModifiedTimesFromMap(times);
    // The walk goes over every attribute of the expected object, not just those the row names, so
    // a value that ended up in the wrong attribute is caught as well as one that is missing.
    for (const Attribute *attribute : expected.attributes()) {
        const Attribute *got = loaded.attributeByName(attribute->name());
        ASSERT_NE(got, nullptr);
        // Compared as encoded, so that NaN equals itself and -0 differs from 0.
        EXPECT_EQ(QCborValue::fromVariant(got->toVariant()).toCbor().toHex(),
                  QCborValue::fromVariant(attribute->toVariant()).toCbor().toHex())
            << attribute->name().toStdString();
        // Times are compared for attributes without a stored time too, which shows that the load
        // does not stamp values as newly changed while filling them in.
        EXPECT_EQ(got->modifiedTime(), attribute->modifiedTime()) << attribute->name().toStdString();
    }
}

// Stand-ins under the stored names whose keys older files wrote differently.
class LegacyDataTag : public DocumentObject
{
public:
    // The text and the two numbers are the targets of the key rewriting checked in
    // OlderKeyNamesAreRewrittenOnLoad, where old rows carry PropertyName and a TextHeight that has
    // to turn into a FontSize.
    LegacyDataTag()
    {
        addAttribute(&attributeName, QStringLiteral("AttributeName"));
        addAttribute(&fontSize, QStringLiteral("FontSize"));
        addAttribute(&textHeight, QStringLiteral("TextHeight"));
        // Starting both numbers at -1 lets the test tell an entry that was dropped from one that
        // was stored as 0. For example, a row with only TextHeight 0 must leave both at -1, while
        // TextHeight 254 must give FontSize 1 and still leave TextHeight at -1.
        fontSize.fromVariant(-1.0);
        textHeight.fromVariant(-1.0);
    }
    // The stored name selects this class on load; the C++ class name plays no part in the file.
    QString typeName() const override { return QStringLiteral("DataTag"); }
    AttributeString attributeName;
    AttributeFloat fontSize;
    AttributeFloat textHeight;
};

// Holds the two attributes involved when a row lacks LeaderObjectEnd. The flag is then derived
// from Shape: 3 gives true, 1 gives false. An explicit false next to Shape 3 stays false, so only
// a missing key may be filled in.
class LegacyAnnotation : public DocumentObject
{
public:
    LegacyAnnotation()
    {
        addAttribute(&shape, QStringLiteral("Shape"));
        addAttribute(&leaderObjectEnd, QStringLiteral("LeaderObjectEnd"));
    }
    QString typeName() const override { return QStringLiteral("Annotation"); }
    AttributeInt shape;
    AttributeBool leaderObjectEnd;
};

// Keeps ClassVisibility as a real attribute beside ObjectTypeVisibility. Without it the test could
// not show that an old ClassVisibility value is moved to the other key, or dropped when that key
// is already there, instead of being loaded under its own name.
class LegacyViewport : public DocumentObject
{
public:
    LegacyViewport()
    {
        addAttribute(&visibility, QStringLiteral("ObjectTypeVisibility"));
        addAttribute(&classVisibility, QStringLiteral("ClassVisibility"));
    }
    QString typeName() const override { return QStringLiteral("Viewport"); }
    AttributeString visibility;
    AttributeString classVisibility;
};

// The fixture calls this before each test, because a load can make objects only of types the
// factory knows.
void registerTestTypes()
{
    // A function-local static is initialised once per process, so the lambda registers the types
    // on the first call and later calls cost nothing. Its return value exists only to give the
    // static something to hold.
    static const bool done = [] {
        DocumentObjectFactory::registerType(QStringLiteral("TestShape"), [] { return new TestShape; });
        DocumentObjectFactory::registerType(QStringLiteral("TestNote"), [] { return new TestNote; });
        DocumentObjectFactory::registerType(QStringLiteral("DataTag"), [] { return new LegacyDataTag; });
        DocumentObjectFactory::registerType(QStringLiteral("Annotation"), [] { return new LegacyAnnotation; });
        DocumentObjectFactory::registerType(QStringLiteral("Viewport"), [] { return new LegacyViewport; });
        return true;
    }();
    (void)done;
}

// The document takes ownership through the unique_ptr, and the returned pointer is only borrowed:
// it is good as long as the document keeps the object. The cast is unchecked and relies on
// addObject handing back the very object it was given.
template <typename T>
T *addNew(Document &doc)
{
    return static_cast<T *>(doc.addObject(std::make_unique<T>()));
}

// Encodes the image in memory through a QBuffer that writes into the returned array. The default
// size of 4 by 3 is deliberately not square, so an asset whose width and height were exchanged
// would fail the comparison in expectSameAssets.
QByteArray pngBytes(QColor colour, int w = 4, int h = 3)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Turns a transaction into one line of text, so two histories can be compared whole and a
// difference is readable in the failure message. A null transaction gets a text of its own, so it
// equals another null but no real transaction.
QString transactionJson(const Transaction *t)
{
    if (!t)
        return QStringLiteral("<null>");
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(t->toVariantMap())).toJson(QJsonDocument::Compact));
}

// Variant maps compared through their JSON text, so an int read back as a
// double from a JSON row still counts as the same value.
QString mapJson(const QVariantMap &map)
{
    // Keys come out sorted, so maps with equal content give equal text. JSON has no NaN or
    // infinity, which is why expectFilledAsDecoded compares CBOR bytes instead of using this
    // function.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// Objects are paired by position, so the order of the objects has to survive as well as their
// content. A fatal assertion leaves only this helper, not the calling test, which goes on with its
// own checks.
void expectSameObjects(const Document &a, const Document &b)
{
    // Equal sizes have to be certain before the loop, which uses one index for both documents.
    ASSERT_EQ(a.objects().size(), b.objects().size());
    for (size_t i = 0; i < a.objects().size(); ++i) {
        const DocumentObject *x = a.objects()[i].get();
        const DocumentObject *y = b.objects()[i].get();
        SCOPED_TRACE(x->typeName().toStdString() + " " + x->id().toString().toStdString());
        EXPECT_EQ(x->id(), y->id());
        EXPECT_EQ(x->typeName(), y->typeName());
        const QVariantMap mx = x->attributesToVariantMap();
        const QVariantMap my = y->attributesToVariantMap();
        // The key lists are compared first, so an attribute that only the second object has is
        // noticed. The loop after it walks the first map alone and would miss such an extra key.
        EXPECT_EQ(mx.keys(), my.keys());
        // Each value is wrapped in a map with a single entry, so a failure names one attribute
        // instead of printing two whole objects.
        for (auto it = mx.cbegin(); it != mx.cend(); ++it)
            EXPECT_EQ(mapJson({{it.key(), it.value()}}), mapJson({{it.key(), my.value(it.key())}})) << it.key().toStdString();
        EXPECT_EQ(mapJson(x->attributeModifiedTimesToMap()), mapJson(y->attributeModifiedTimesToMap()));
        // Links point at the reloaded objects.
        for (const Attribute *attribute : y->attributes()) {
            // A link whose id is null points nowhere and is skipped. Any other must have been
            // resolved to an object, and by pointer to the one in document b: a link still aimed
            // at document a would carry the right id but the wrong address.
            if (auto link = dynamic_cast<const AttributeLink *>(attribute)) {
                if (!link->linkedId().isNull()) {
                    ASSERT_NE(link->linkedObject(), nullptr) << attribute->name().toStdString();
                    EXPECT_EQ(link->linkedObject(), b.objectById(link->linkedId()));
                }
            } else if (auto list = dynamic_cast<const AttributeLinkList *>(attribute)) {
                // Ids and resolved objects are parallel lists, so their lengths must match before
                // the index is used on both. Repeated members count separately, as with the group
                // in fill that lists one child twice.
                ASSERT_EQ(list->linkedObjects().size(), list->ids().size());
                for (size_t k = 0; k < list->ids().size(); ++k)
                    EXPECT_EQ(list->linkedObjects()[k], b.objectById(list->ids()[k]));
            }
        }
    }
}

// The names are asserted first, which fixes both order and depth, so every index in the two loops
// is valid for both documents. The JSON text then covers the snapshots, not just the titles.
void expectSameHistory(const Document &a, const Document &b)
{
    ASSERT_EQ(a.undoStackNames(), b.undoStackNames());
    ASSERT_EQ(a.redoStackNames(), b.redoStackNames());
    for (int i = 0; i < a.undoStackNames().size(); ++i)
        EXPECT_EQ(transactionJson(a.undoTransactionAt(i)), transactionJson(b.undoTransactionAt(i)));
    for (int i = 0; i < a.redoStackNames().size(); ++i)
        EXPECT_EQ(transactionJson(a.redoTransactionAt(i)), transactionJson(b.redoTransactionAt(i)));
}

// Doubles are compared exactly, without a tolerance. The fixture sets values such as 0.1 and 2.0 /
// 3.0, which come back equal only if the file keeps all their digits. The render mode is not
// compared here; ThreeDRenderModeIsReadBack looks at it.
void expectSameViews(const Document &a, const Document &b)
{
    const auto &p = a.viewState2D();
    const auto &q = b.viewState2D();
    EXPECT_EQ(p.valid, q.valid);
    EXPECT_EQ(p.centerX, q.centerX);
    EXPECT_EQ(p.centerY, q.centerY);
    EXPECT_EQ(p.zoom, q.zoom);
    EXPECT_EQ(p.rotation, q.rotation);
    const auto &r = a.viewState3D();
    const auto &s = b.viewState3D();
    EXPECT_EQ(r.valid, s.valid);
    EXPECT_EQ(r.targetX, s.targetX);
    EXPECT_EQ(r.targetY, s.targetY);
    EXPECT_EQ(r.targetZ, s.targetZ);
    EXPECT_EQ(r.yaw, s.yaw);
    EXPECT_EQ(r.pitch, s.pitch);
    EXPECT_EQ(r.distance, s.distance);
    EXPECT_EQ(r.ortho, s.ortho);
    EXPECT_EQ(a.splitLayout(), b.splitLayout());
    // All four slots are compared although fill sets only slot 1, so a frame restored into the
    // wrong slot shows up in two places.
    for (int slot = 0; slot < 4; ++slot) {
        const auto f = a.frameView(slot);
        const auto g = b.frameView(slot);
        SCOPED_TRACE(slot);
        EXPECT_EQ(f.valid, g.valid);
        EXPECT_EQ(f.is3D, g.is3D);
        EXPECT_EQ(f.hasCam, g.hasCam);
        EXPECT_EQ(f.cx, g.cx);
        EXPECT_EQ(f.cy, g.cy);
        EXPECT_EQ(f.zoom, g.zoom);
        EXPECT_EQ(f.rot, g.rot);
        EXPECT_EQ(f.tx, g.tx);
        EXPECT_EQ(f.ty, g.ty);
        EXPECT_EQ(f.tz, g.tz);
        EXPECT_EQ(f.yaw, g.yaw);
        EXPECT_EQ(f.pitch, g.pitch);
        EXPECT_EQ(f.dist, g.dist);
        EXPECT_EQ(f.ortho, g.ortho);
    }
}

// Makes a file immutable for the test's duration (root ignores file modes).
class ReadOnlyFile
{
public:
    // The constructor cannot report failure by a return value, so callers have to ask ok() before
    // relying on the file being unwritable. It stays false when the file system does not take the
    // immutable flag.
    explicit ReadOnlyFile(const QString &path)
        : m_path(path)
    {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // For an ordinary user the mode bits set above are enough, and no descriptor is opened.
        // The destructor then finds m_fd at -1 and only restores the permissions.
        if (geteuid() != 0) {
            m_ok = true;
            return;
        }
        // A descriptor opened for reading is enough to change the inode flags, and it is kept open
        // so the destructor can reach the same file again.
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
        int flags = 0;
        // The present flags are read first and the new one is added to them, because the second
        // call replaces the whole set. Writing the new flag alone would clear the others.
        if (m_fd >= 0 && ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_ok = ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // The immutable flag has to go before the permissions are restored, since the mode of an
    // immutable file cannot be changed. If the flag stayed, the temporary directory could not
    // remove the file either.
    ~ReadOnlyFile()
    {
        if (m_fd >= 0) {
            int flags = 0;
            if (ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(m_fd);
        }
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    bool ok() const { return m_ok; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_ok = false;
};

// Every test gets a new fixture object, and with it a new directory, so file names can repeat from
// test to test. The two asset ids are empty until fill has run.
class DocumentStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestTypes();
        ASSERT_TRUE(dir.isValid());
    }

    // Only builds a path inside the temporary directory and creates nothing. Calls without an
    // argument all mean the same file within one test.
    QString path(const QString &name = QStringLiteral("doc.VRO")) const { return dir.filePath(name); }

    // A document exercising everything a file keeps.
    void fill(Document &doc, DocumentStore &store)
    {
        doc.openTransaction(QStringLiteral("Create"));
        // The order of creation matters to the tests: the group becomes object 0, the two shapes 1
        // and 2, and the note 3. They fetch objects by these indices, and the failure test adds
        // 600 notes behind these four.
        auto *group = addNew<TestShape>(doc);
        auto *a = addNew<TestShape>(doc);
        auto *b = addNew<TestShape>(doc);
        auto *note = addNew<TestNote>(doc);
        doc.commitTransaction();

        // The edits form a transaction apart from the creation, so the saved history holds entries
        // of both kinds: objects created and earlier values of attributes.
        doc.openTransaction(QStringLiteral("Edit"));
        a->count.setValue(-42);
        a->width.setValue(0.1);
        a->filled.setValue(true);
        // Letters beyond ASCII, quotes and braces test the text in both row forms; in JSON the
        // quotes have to be escaped, and the braces must not be taken for structure.
        a->text.setValue(QStringLiteral("Zürich \u65e5\u672c \"quoted\" {json}"));
        a->weights.setValue({1.5, -2.25, 1e-300});
        a->indices.setValue({3, 1, 2});
        a->names.setValue({QStringLiteral("x"), QString(), QStringLiteral("z")});
        a->location.setValue({1.0, 2.5, -3.0});
        a->points.setValue({{0, 0, 0}, {1, 2, 3}});
        // The four quaternion parts of 0.5 have squares adding up to 1, so this is already a unit
        // rotation and needs no rounding to become one.
        a->placement.setPlacement({10, 20, 30}, glm::dquat(0.5, 0.5, 0.5, 0.5));
        a->parent.setLink(group);
        // The child a is added twice with b between, so the list reads a, b, a. A load that
        // dropped repeats or sorted the members would change it.
        group->children.addLink(a);
        group->children.addLink(b);
        group->children.addLink(a);
        b->parent.setLink(group);
        note->body.setValue(QStringLiteral("note"));
        note->setSortKey(QStringLiteral("m"));
        doc.commitTransaction();

        // A dynamic attribute from a schema.
        AttributeDefinition def;
        // This attribute is not among those the TestShape constructor adds. It exists on this one
        // object only, so its key tests what the file does with attributes the class does not
        // declare.
        def.key = QStringLiteral("Wattage");
        def.type = AttributeType::Float;
        def.defaultValue = 575.0;
        b->applySchema({def});

        // The steps set count to 1, 2 and 3, each in its own transaction. The undo after them
        // brings it back to 2, so both stacks hold something when the document is saved.
        for (int i = 0; i < 3; ++i) {
            doc.openTransaction(QStringLiteral("Step %1").arg(i));
            b->count.setValue(i + 1);
            doc.commitTransaction();
        }
        doc.undo(); // one redo entry

        Document::ViewState2D v2;
        v2.centerX = 0.1;
        v2.centerY = -1234.5;
        // Two thirds has no finite binary or decimal form, so it survives only if enough digits
        // are written.
        v2.zoom = 2.0 / 3.0;
        v2.rotation = 90;
        // A view without this mark counts as never seen. The metadata test shows that an unseen 3D
        // view leaves no keys of its own in the file.
        v2.valid = true;
        doc.setViewState2D(v2);
        Document::ViewState3D v3;
        v3.targetX = 1;
        v3.targetY = 2;
        v3.targetZ = 3;
        v3.yaw = 10;
        v3.pitch = -20;
        v3.distance = 5000;
        v3.ortho = true;
        v3.valid = true;
        doc.setViewState3D(v3);
        doc.setSplitLayout(3);
        doc.setViewRenderMode(2);
        // Starting from the default frame and changing two fields leaves the rest at values other
        // than zero where the defaults have such, so the comparison is not between blank
        // structures.
        Document::FrameView frame = Document::defaultFrameView(2);
        frame.cx = 7;
        frame.hasCam = true;
        doc.setFrameView(1, frame);

        // Assets belong to the store and not to the document, which is why fill needs both. They
        // reach the file when this same store saves.
        imageId = store.assetStore().importImageData(pngBytes(Qt::red), QStringLiteral("red"));
        // The length is given because the data holds a zero byte, where a plain C string would
        // end. Twelve characters stand before it and five after it, which makes 18 in all.
        rawId = store.assetStore().importRawData(QByteArray("%PDF-1.4 raw\0bytes", 18),
                                                 QStringLiteral("application/pdf"), QStringLiteral("plan.pdf"));
        ASSERT_FALSE(imageId.isEmpty());
        ASSERT_FALSE(rawId.isEmpty());
        ViewportRenderRecord render;
        render.stateKey = QStringLiteral("state-1");
        render.sourceRect = QRectF(0.1, 2, 300, 400);
        render.visible = {a->id().toString()};
        QImage picture(8, 6, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        render.setImage(picture);
        // The picture is filed under the id of the object it shows, and the record also names the
        // objects visible in it by their ids.
        store.assetStore().setViewportRender(note->id().toString(), render);
        store.assetCatalog().createFolder(QStringLiteral("Gobos/Breakups"));
        store.assetCatalog().setFolderOf(imageId, QStringLiteral("Gobos"));
        store.assetCatalog().setTagsOf(imageId, {QStringLiteral("warm")});
    }

    // Needs the ids that fill has stored in the fixture. The bytes, names, types and sizes are
    // checked for the two known assets, and the total count then catches any asset that appeared
    // in addition.
    void expectSameAssets(const DocumentStore &x, const DocumentStore &y)
    {
        for (const QString &id : {imageId, rawId}) {
            SCOPED_TRACE(id.toStdString());
            ASSERT_TRUE(y.assetStore().hasAsset(id));
            const auto p = x.assetStore().asset<ImageAsset>(id);
            const auto q = y.assetStore().asset<ImageAsset>(id);
            ASSERT_TRUE(p && q);
            EXPECT_EQ(p->data, q->data);
            EXPECT_EQ(p->name, q->name);
            EXPECT_EQ(p->mimeType, q->mimeType);
            EXPECT_EQ(p->width, q->width);
            EXPECT_EQ(p->height, q->height);
        }
        EXPECT_EQ(x.assetStore().allAssets().size(), y.assetStore().allAssets().size());
        EXPECT_EQ(x.assetCatalog().toJson(), y.assetCatalog().toJson());
    }

    // Rewrites every object row's data as the JSON text of the same map.
    void rewriteRowsAsJson(const QString &file)
    {
        // Works on the file through its own connection, below the store, so the rows change form
        // without the store taking part.
        Sqlite db;
        ASSERT_TRUE(db.open(file));
        std::vector<std::pair<QString, QByteArray>> rows;
        {
            // All rows are collected first and the statement ends with its scope, so no read is
            // still open on the table when the updates begin.
            Stmt select(db, QStringLiteral("SELECT id, data FROM objects"));
            while (select.step() == Stmt::Row) {
                const QVariantMap map = QCborValue::fromCbor(select.columnBlob(1)).toVariant().toMap();
                // An empty map would mean that the row did not decode. Stopping here keeps a bad
                // conversion from being taken later for a loading problem.
                ASSERT_FALSE(map.isEmpty());
                rows.emplace_back(select.columnText(0), QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact));
            }
        }
        // One prepared statement serves every row, with both parameters bound again each time. The
        // data goes in as a QString and so as text, while the store itself writes blobs.
        Stmt update(db, QStringLiteral("UPDATE objects SET data = ? WHERE id = ?"));
        for (const auto &[id, json] : rows) {
            ASSERT_EQ(json.front(), '{');
            ASSERT_TRUE(update.bind(1, QString::fromUtf8(json)) && update.bind(2, id) && update.exec());
        }
    }

    QTemporaryDir dir;
    QString imageId;
    QString rawId;
};

} // namespace

TEST_F(DocumentStoreTest, SaveAndReopenKeepsEverything)
{
    Document doc;
    DocumentStore store;
    ASSERT_TRUE(store.create(path()));
    fill(doc, store);
    ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    // The four objects made by fill; assets and undo entries are not included in this count.
    EXPECT_EQ(store.saveStats().objectCount, 4);
    EXPECT_GT(store.saveStats().serializeNs, 0);
    store.close();
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(store.path().isEmpty());

    // The binary rows must come first, because the rewriting to JSON changes the file for good.
    // Both passes use the same expectations, so the two forms have to load alike.
    for (bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "JSON rows" : "CBOR rows");
        if (asJson)
            rewriteRowsAsJson(path());
        DocumentStore reader;
        ASSERT_TRUE(reader.open(path()));
        Document back;
        ASSERT_TRUE(reader.load(&back, true, true)) << reader.lastError().toStdString();
        EXPECT_FALSE(back.isModified());
        EXPECT_FALSE(back.linkDependenciesDeferred());
        EXPECT_EQ(reader.loadStats().objectCount, 4);
        expectSameObjects(doc, back);
        expectSameHistory(doc, back);
        expectSameViews(doc, back);
        // The first store was closed above, yet its assets are still compared. Closing lets go of
        // the file and clears the path, while the assets held in memory remain readable.
        expectSameAssets(store, reader);
        // The graph knows the links: the group is referred to by both shapes.
        const auto *group = back.objects()[0].get();
        // Dependents are counted as objects and not as references: the two shapes name the group
        // as their parent, and that gives 2.
        EXPECT_EQ(back.dependencyGraph().dependents(group->id()).size(), 2u);

        // Saving the reloaded document again writes identical rows.
        DocumentStore again;
        // The second pass creates onto the file that the first one left. That works because the
        // earlier store has gone out of scope by then and released it.
        ASSERT_TRUE(again.create(path(QStringLiteral("again.VRO"))));
        ASSERT_TRUE(again.save(&back));
    }
}

// A rig's file is hundreds of megabytes: mapped while it is read, it is not
// left mapped, and so in the program's memory, while the document is open.
TEST_F(DocumentStoreTest, ALoadedFileIsNotLeftMappedIntoMemory)
{
    Document doc;
    DocumentStore store;
    ASSERT_TRUE(store.create(path()));
    fill(doc, store);
    ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    store.close();
    // The process map lists files by their resolved path. If the temporary directory were reached
    // through a link, the plain path would never be found there and the check would pass for no
    // reason.
    const QByteArray file = QFileInfo(path()).canonicalFilePath().toUtf8();
    // Reads the list of mappings anew at each call, so it shows the state at that moment. Any
    // mapping of the file counts, whichever part of the program made it.
    const auto mapped = [&file] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(file);
    };

    DocumentStore reader;
    ASSERT_TRUE(reader.open(path()));
    Document back;
    ASSERT_TRUE(reader.load(&back, true, true)) << reader.lastError().toStdString();
    EXPECT_EQ(reader.loadStats().objectCount, 4);
    EXPECT_FALSE(mapped()) << "the file is still mapped after its load";
    expectSameObjects(doc, back);
    ASSERT_TRUE(reader.save(&back)) << reader.lastError().toStdString();
    EXPECT_FALSE(mapped()) << "a save after the load mapped it again";
}

TEST_F(DocumentStoreTest, SavePhasesAddUpToTheSavesWallTime)
{
    // Enough rows for several chunks encoded on the pool while this thread
    // inserts the one before: the encoders' CPU time overlaps the writes.
    Document doc;
    // 12000 rows make the save long enough for the phase times to be compared with the clock.
    for (int i = 0; i < 12000; ++i)
        addNew<TestNote>(doc);
    DocumentStore store;
    ASSERT_TRUE(store.create(path()));
    QElapsedTimer wall;
    // The clock runs around the save alone; creating the file and building the document are not
    // part of the total.
    wall.start();
    ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    const qint64 total = wall.nsecsElapsed();
    const DocumentStore::SaveStats &s = store.saveStats();
    // These six phases follow each other on the saving thread, so their sum can be compared with
    // elapsed time. mapBuildNs and encodeNs are left out because they add up work of several
    // threads that overlaps the writing; they are only checked to be above zero.
    const qint64 phases = s.deleteNs + s.serializeNs + s.writeNs + s.assetNs + s.stackNs + s.commitNs;
    EXPECT_LE(phases, total) << "serialize " << s.serializeNs << " write " << s.writeNs << " of " << total;
    // The lower bound catches a phase that is no longer timed. A save of 100 ms must have at least
    // 80 ms accounted for, which leaves a fifth for the steps between the phases.
    EXPECT_GE(double(phases), 0.8 * double(total)) << "the phases leave part of the save out";
    EXPECT_GT(s.serializeNs, 0);
    EXPECT_GT(s.writeNs, 0);
    EXPECT_GT(s.mapBuildNs, 0);
    EXPECT_GT(s.encodeNs, 0);
}

TEST_F(DocumentStoreTest, LinksRegisteredOnOpenMatchTheGraphOfAWalk)
{
    // Enough objects for the links to be gathered on the pool, with single
    // and list links, a member named twice, a link to itself and one to an
    // object the file lacks.
    const UniqueId missing;
    std::vector<UniqueId> ids;
    {
        Document doc;
        auto *layer = addNew<TestShape>(doc);
        for (int i = 0; i < 3000; ++i) {
            auto *shape = addNew<TestShape>(doc);
            // Two of every three shapes name the layer as their parent, 2000 of the 3000. The step
            // for multiples of 7 below then changes some of them again.
            if (i % 3 != 2)
                shape->parent.setLink(layer);
            // 600 shapes take part here. Each names the layer twice and itself once, and the layer
            // names each of them once, so the graph has to count repeats and accept an object that
            // depends on itself.
            if (i % 5 == 0) {
                layer->children.addLink(shape);
                shape->children.addLink(layer);
                shape->children.addLink(layer);
                shape->children.addLink(shape);
            }
            // The target does not exist, so the link is set through its id as text. This comes
            // last and replaces the parent set above: 429 numbers are multiples of 7, 286 of these
            // had the layer as parent, and 2000 less 286 leaves the 1714 named further down.
            if (i % 7 == 0)
                shape->parent.fromVariant(missing.toString());
        }
        // The ids follow the document's order: ids[0] is the layer and ids[i + 1] the shape of
        // step i. So ids[11] is the shape of step 10, which is a multiple of 5 and not of 7, with
        // 10 % 3 = 1.
        for (const auto &object : doc.objects())
            ids.push_back(object->id());
        DocumentStore store;
        ASSERT_TRUE(store.create(path()));
        ASSERT_TRUE(store.save(&doc));
    }
    // Registered as read; registered later from the links kept as read;
    // registered later by a walk of the objects, which any touch of the
    // graph meanwhile asks for.
    Document registered;
    Document kept;
    Document walked;
    for (auto [doc, links] : {std::pair{&registered, true}, std::pair{&kept, false}, std::pair{&walked, false}}) {
        DocumentStore reader;
        ASSERT_TRUE(reader.open(path()));
        // The last argument decides whether the links enter the graph during the load. With false
        // the document reports them as deferred, and its graph is filled only when
        // registerLinkDependencies is called.
        ASSERT_TRUE(reader.load(doc, false, links)) << reader.lastError().toStdString();
        EXPECT_EQ(doc->linkDependenciesDeferred(), !links);
    }
    kept.registerLinkDependencies();
    // Clearing a graph that is still empty changes no edge, but it counts as a touch. The
    // registration after it can no longer use the links kept from reading and has to walk the
    // objects.
    walked.dependencyGraph().clear();
    walked.registerLinkDependencies();
    ASSERT_EQ(registered.objects().size(), ids.size());
    // Objects made on the pool belong to the loading thread, or their
    // signals would wait for a pool thread's event loop.
    EXPECT_TRUE(std::all_of(registered.objects().begin(), registered.objects().end(),
                            [](const auto &object) { return object->thread() == QThread::currentThread(); }));
    // The absent object joins the list now, after the sizes have been compared, so the loop also
    // checks that the graphs agree in having nothing for it.
    ids.push_back(missing);
    // Gives the neighbours of one object together with how often each is referred to. The graph's
    // own order is not part of the comparison, hence the sort. referenceCount takes the referring
    // object first, so the arguments change places when the neighbours are the dependents.
    auto counted = [](const DependencyGraph &graph, const UniqueId &id, bool dependents) {
        std::vector<std::pair<QString, int>> out;
        for (const UniqueId &other : dependents ? graph.dependents(id) : graph.dependencies(id))
            out.emplace_back(other.toString(), dependents ? graph.referenceCount(other, id)
                                                          : graph.referenceCount(id, other));
        std::sort(out.begin(), out.end());
        return out;
    };
    // Two graphs that were both empty would match each other, so the edges are counted as well.
    // The 1971 comes from 1714 parents plus 600 members, less the 343 shapes that are both.
    size_t edges = 0;
    for (const UniqueId &id : ids) {
        for (bool dependents : {true, false}) {
            const auto got = counted(registered.dependencyGraph(), id, dependents);
            EXPECT_EQ(got, counted(walked.dependencyGraph(), id, dependents)) << id.toString().toStdString();
            EXPECT_EQ(got, counted(kept.dependencyGraph(), id, dependents)) << id.toString().toStdString();
            edges += got.size();
        }
    }
    // Each edge shows from both ends: 1971 objects name the layer (1714 as
    // parent, 600 as members, some both), it names 600, and 600 name
    // themselves; the missing object has none.
    EXPECT_EQ(edges, 2u * (1971 + 600 + 600));
    EXPECT_TRUE(registered.dependencyGraph().dependents(missing).empty());
    // The tenth shape names the layer as parent and twice as a member.
    EXPECT_EQ(registered.dependencyGraph().referenceCount(ids[11], ids[0]), 3);
    // The graph handed over from the thread that built it takes edits as
    // the one built here.
    for (Document *doc : {&registered, &kept}) {
        doc->dependencyGraph().removeAllDependencies(ids[11]);
        doc->dependencyGraph().addDependency(ids[11], ids[2]);
        // The shape of step 11 has no link to the layer, since 11 % 3 = 2 and 11 is a multiple of
        // neither 5 nor 7. This removes an edge that is not there, and both graphs have to take it
        // alike.
        doc->dependencyGraph().removeDependency(ids[12], ids[0]);
    }
    for (const UniqueId &id : {ids[0], ids[2], ids[11], ids[12]})
        for (bool dependents : {true, false})
            EXPECT_EQ(counted(registered.dependencyGraph(), id, dependents),
                      counted(kept.dependencyGraph(), id, dependents));

    // A link changed before the registration shows in it, kept links or not.
    for (const bool add : {false, true}) {
        // Each round loads the file afresh, so the change made in one does not reach the other.
        // The links are still deferred when the object is altered.
        Document doc;
        DocumentStore reader;
        ASSERT_TRUE(reader.open(path()));
        ASSERT_TRUE(reader.load(&doc, false, false));
        auto *tenth = dynamic_cast<TestShape *>(doc.objectById(ids[11]));
        auto *other = dynamic_cast<TestShape *>(doc.objectById(ids[2]));
        ASSERT_TRUE(tenth && other);
        if (add)
            tenth->children.addLink(other);
        else
            tenth->parent.clearLink();
        doc.registerLinkDependencies();
        // The shape starts with three references to the layer: one as parent and two as members.
        // Clearing the parent leaves 2, while adding another object to the list leaves all 3 and
        // gives that object 1.
        EXPECT_EQ(doc.dependencyGraph().referenceCount(ids[11], ids[0]), add ? 3 : 2);
        EXPECT_EQ(doc.dependencyGraph().referenceCount(ids[11], ids[2]), add ? 1 : 0);
    }
}

TEST_F(DocumentStoreTest, ClosedStoreAndBadPaths)
{
    DocumentStore store;
    Document doc;
    // A store that has neither created nor opened a file refuses to save or load, with one fixed
    // message for both.
    EXPECT_FALSE(store.save(&doc));
    EXPECT_EQ(store.lastError(), QStringLiteral("No database open"));
    EXPECT_FALSE(store.load(&doc, true, true));
    EXPECT_FALSE(store.loadUndoRedoStacks(&doc));
    EXPECT_EQ(store.lastError(), QStringLiteral("No database open"));

    // The parent directory does not exist. The store must stay closed and replace the earlier
    // message with one about this failure, which is why the text is compared against the old one.
    EXPECT_FALSE(store.create(dir.filePath(QStringLiteral("missing/doc.VRO"))));
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(store.path().isEmpty());
    EXPECT_FALSE(store.lastError().isEmpty());
    EXPECT_NE(store.lastError(), QStringLiteral("No database open"));

    // A file that is no database at all: the tables cannot be created.
    QFile junk(path(QStringLiteral("junk.VRO")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file is longer than an SQLite header, so it is refused for its content and not for being
    // short.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_FALSE(store.create(junk.fileName()));
    EXPECT_TRUE(store.lastError().contains(QStringLiteral("not a database"))) << store.lastError().toStdString();
}

TEST_F(DocumentStoreTest, TruncatedFileFailsWithErrorAndNeverCrashes)
{
    {
        Document doc;
        DocumentStore store;
        ASSERT_TRUE(store.create(path()));
        // 400 notes of 200 characters spread the rows over many database pages, so the cuts below
        // fall at different places in the structure.
        for (int i = 0; i < 400; ++i)
            addNew<TestNote>(doc)->body.setValue(QString(200, QChar(u'a' + i % 26)));
        ASSERT_TRUE(store.save(&doc));
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    int failures = 0;
    for (double fraction : {0.9, 0.5, 0.2, 0.01}) {
        SCOPED_TRACE(fraction);
        // The share in percent goes into the name, giving cut90, cut50, cut20 and cut1, so each
        // cut has a file of its own.
        const QString cut = path(QStringLiteral("cut%1.VRO").arg(int(fraction * 100)));
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(whole.left(qsizetype(whole.size() * fraction)));
        out.close();
        DocumentStore store;
        Document doc;
        // A cut file may be refused on opening or only while its rows are read; both count as a
        // failure, and loading is not tried after a failed opening. If neither fails, nothing more
        // is asked of that cut.
        const bool opened = store.create(cut);
        const bool loaded = opened && store.load(&doc, true, true);
        if (!loaded) {
            ++failures;
            EXPECT_FALSE(store.lastError().isEmpty());
        }
    }
    // A load that gets through is accepted for single cuts, but if all four did, the damage would
    // have gone unnoticed. With 1% of the file left, hardly anything can be read.
    EXPECT_GE(failures, 1);
}

TEST_F(DocumentStoreTest, UndecodableRowsLoadWithDefaultsAndUnknownTypesAreSkipped)
{
    Document doc;
    DocumentStore store;
    ASSERT_TRUE(store.create(path()));
    auto *shape = addNew<TestShape>(doc);
    shape->text.setValue(QStringLiteral("a fairly long text to give the row some body"));
    shape->weights.setValue({1, 2, 3, 4, 5, 6, 7, 8});
    shape->names.setValue({QStringLiteral("alpha"), QStringLiteral("beta")});
    // The note is the second object and stays undamaged. It shows after the load that broken
    // neighbours do not disturb a good row.
    auto *note = addNew<TestNote>(doc);
    note->body.setValue(QStringLiteral("kept"));
    // Every kind read straight from the row has a value the damage can reach.
    shape->count.setValue(-42);
    shape->width.setValue(2.75);
    shape->filled.setValue(true);
    shape->indices.setValue({3, -1, 70000});
    shape->location.setValue({1.5, -2.0, 3.25});
    shape->points.setValue({{0.0, 0.5, 1.0}, {-1.0, 2.0, 3.0}});
    shape->parent.setLink(note);
    shape->children.addLink(note);
    shape->children.addLink(shape);
    ASSERT_TRUE(store.save(&doc));

    QByteArray cbor;
    Sqlite db;
    ASSERT_TRUE(db.open(path()));
    {
        Stmt select(db, QStringLiteral("SELECT data FROM objects WHERE id = ?"));
        ASSERT_TRUE(select.bind(1, shape->id().toString()));
        ASSERT_EQ(select.step(), Stmt::Row);
        cbor = select.columnBlob(0);
    }
    // Guards against a row with next to nothing in it, in which case the damage below would hardly
    // test anything.
    ASSERT_GT(cbor.size(), 50);
    // The data is a valid empty CBOR map, so only the unknown type name can be the reason for
    // leaving this row out.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO objects VALUES ('%1', 'NoSuchType', x'a0')")
                            .arg(UniqueId().toString())));

    // Every truncation, and every byte overwritten with values that start
    // long, indefinite or nested items; each damaged copy is a row of its own.
    std::vector<QByteArray> damaged;
    // Lengths run from 0 to one byte less than the whole, so the empty row is among them. These
    // copies come first in the list, which lets the later check find them by index alone.
    for (qsizetype n = 0; n < cbor.size(); ++n)
        damaged.push_back(cbor.left(n));
    const qsizetype truncations = qsizetype(damaged.size());
    for (qsizetype pos = 0; pos < cbor.size(); ++pos) {
        // Eleven values are tried at every position. Where the byte already had that value the
        // copy is intact, and the comparison still holds because it takes its expectations from
        // the row itself.
        for (int value : {0x00, 0x1b, 0x40, 0x58, 0x5b, 0x5f, 0x7b, 0x7f, 0x9f, 0xbf, 0xff}) {
            QByteArray bytes = cbor;
            bytes[pos] = char(value);
            damaged.push_back(bytes);
        }
    }
    // Three rows that hold no map for other reasons: broken JSON, a JSON array and a CBOR array.
    // All of them have to leave the defaults.
    damaged.push_back(QByteArray("{not json"));
    damaged.push_back(QByteArray("[1,2,3]"));
    damaged.push_back(QCborValue(QCborArray{1, 2}).toCbor());

    std::vector<QString> ids;
    // One transaction around all inserts, since there are more than eleven rows for each byte of
    // the original and a commit for each would be slow.
    ASSERT_TRUE(db.beginTransaction());
    Stmt insert(db, QStringLiteral("INSERT INTO objects VALUES (?, 'TestShape', ?)"));
    for (const QByteArray &bytes : damaged) {
        ids.push_back(UniqueId().toString());
        ASSERT_TRUE(insert.bind(1, ids.back()) && insert.bind(2, bytes) && insert.exec());
    }
    ASSERT_TRUE(db.commit());

    DocumentStore reader;
    ASSERT_TRUE(reader.open(path()));
    Document back;
    ASSERT_TRUE(reader.load(&back, false, true)) << reader.lastError().toStdString();
    // The two saved objects and every damaged row; the unknown type is left out.
    ASSERT_EQ(back.objects().size(), 2 + damaged.size());
    EXPECT_EQ(reader.loadStats().objectCount, int(2 + damaged.size()));
    EXPECT_EQ(static_cast<TestNote *>(back.objects()[1].get())->body.value(), QStringLiteral("kept"));
    EXPECT_EQ(static_cast<TestShape *>(back.objects()[0].get())->names.value().size(), 2u);
    // The truncated copies have the indices below this count, and ids was filled in the same order
    // as damaged, so ids[i] belongs to the copy cut to i bytes.
    for (qsizetype i = 0; i < truncations; ++i) {
        const auto *cut = static_cast<TestShape *>(back.objectById(UniqueId::fromString(ids[size_t(i)])));
        ASSERT_NE(cut, nullptr);
        // A row cut short keeps the defaults, also where it read some
        // values before the cut.
        EXPECT_TRUE(cut->text.value().isEmpty()) << i;
        EXPECT_TRUE(cut->weights.value().empty()) << i;
        EXPECT_EQ(cut->count.value(), 0) << i;
        EXPECT_EQ(cut->location.value(), glm::dvec3(0.0)) << i;
        EXPECT_TRUE(cut->parent.linkedId().isNull()) << i;
        EXPECT_EQ(cut->children.size(), 0) << i;
    }
    // Whatever a damaged row still decodes to is what its object holds,
    // however the row was read.
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "damaged row " << i);
        const DocumentObject *loaded = back.objectById(UniqueId::fromString(ids[i]));
        ASSERT_NE(loaded, nullptr);
        expectFilledAsDecoded(*loaded, damaged[i]);
    }
}

TEST_F(DocumentStoreTest, BinaryRowsOfEveryShapeFillAsTheirDecodedMap)
{
    // Binary rows written by hand: each must load as its decoded map would
    // fill the object, whether the row is read straight into the attributes
    // or takes the general path.
    auto key = [](const QString &name) { return QCborValue(name).toCbor(); };
    auto value = [](const QCborValue &v) { return v.toCbor(); };
    auto map = [](const std::vector<QByteArray> &items) {
        // The map header holds the number of pairs in the byte itself, which works up to 23; the
        // items alternate between key and value, hence the halving. Larger maps would need a
        // longer header.
        QByteArray bytes(1, char(0xa0 + items.size() / 2));
        for (const QByteArray &item : items)
            bytes += item;
        return bytes;
    };
    // The text abcd in two chunks, closed by a break byte. The literal is split because a hex
    // escape takes every hex digit that follows it, and the letters a and b would be swallowed as
    // part of the number.
    const QByteArray chunkedText("\x7f\x62" "ab" "\x62" "cd" "\xff", 8);
    const QByteArray float16OneAndHalf("\xf9\x3e\x00", 3);
    // Count is written down by hand for each row, so at least one value is checked without relying
    // on Qt's decoder, which supplies the expectations for all other attributes.
    struct Case
    {
        const char *name;
        QByteArray row;
        qint64 count;
    };
    // The expected counts show how an int is read. Fractions are rounded, so 2.5 gives 3, 1.5
    // gives 2 and the single-precision 3.5 gives 4. The text 12 gives 12 and true gives 1. Whole
    // numbers outside the int range, such as 2 to the power of 40, give 0, while the most negative
    // int is kept. Where a row has no Count, 0 is the untouched default.
    const Case cases[] = {
        {"keys in reverse order",
         map({key(QStringLiteral("Width")), value(2.5), key(QStringLiteral("Text")), value(QStringLiteral("t")),
              key(QStringLiteral("Count")), value(7)}),
         7},
        {"a key twice: the later wins",
         map({key(QStringLiteral("Count")), value(1), key(QStringLiteral("Count")), value(9)}), 9},
        {"a key beyond ASCII", map({key(QStringLiteral("C\u00f6unt")), value(5), key(QStringLiteral("Count")), value(3)}),
         3},
        {"an integer key", map({value(5), value(1), key(QStringLiteral("Count")), value(4)}), 4},
        {"a very long key",
         map({key(QString(300, QLatin1Char('k'))), value(1), key(QStringLiteral("Count")), value(6)}), 6},
        {"modified times",
         map({key(QStringLiteral("@ptimes")), value(QCborMap{{QStringLiteral("Count"), 77}}),
              key(QStringLiteral("Count")), value(2)}),
         2},
        {"negative number, chunked text, half-precision float",
         map({key(QStringLiteral("Count")), value(-5), key(QStringLiteral("Text")), chunkedText,
              key(QStringLiteral("Width")), float16OneAndHalf}),
         -5},
        {"an unknown name", map({key(QStringLiteral("Nope")), value(QCborArray{1, 2}), key(QStringLiteral("Count")), value(8)}),
         8},
        {"lists of numbers and texts, a vector, a list of vectors",
         map({key(QStringLiteral("Weights")), value(QCborArray{1.5, 2, -3, 0.25}), key(QStringLiteral("Indices")),
              value(QCborArray{1, -2, 3}), key(QStringLiteral("Names")), value(QCborArray{QStringLiteral("a"), QString()}),
              key(QStringLiteral("Location")), value(QCborArray{1.0, 2.0, 3.0}), key(QStringLiteral("Points")),
              value(QCborArray{QCborArray{0.0, 0.0, 0.0}, QCborArray{1.0, 2.0, 3.0}}), key(QStringLiteral("Count")),
              value(1)}),
         1},
        {"arrays of indefinite length, chunked text and half floats inside",
         map({key(QStringLiteral("Weights")), QByteArray("\x9f\x01", 2) + float16OneAndHalf + QByteArray("\xff", 1),
              key(QStringLiteral("Names")), QByteArray("\x81", 1) + chunkedText, key(QStringLiteral("Count")),
              value(2)}),
         2},
        {"arrays nested deeper than vectors, with maps, null and a tag inside",
         map({key(QStringLiteral("Points")),
              value(QCborArray{QCborArray{QCborArray{QCborArray{QCborArray{QCborArray{1.0}}}}}}),
              key(QStringLiteral("Weights")),
              value(QCborArray{1.0, QCborValue(nullptr), QCborMap{{1, 2}}, QCborValue(QCborTag(1), 5)}),
              key(QStringLiteral("Indices")), QByteArray("\x81\x1b\xff\xff\xff\xff\xff\xff\xff\xff", 10),
              key(QStringLiteral("Count")), value(3)}),
         3},
        {"empty arrays", map({key(QStringLiteral("Weights")), value(QCborArray{}), key(QStringLiteral("Points")),
                              value(QCborArray{QCborArray{}}), key(QStringLiteral("Count")), value(4)}),
         4},
        // Each kind's own read against every form its value can take.
        {"whole numbers past an int, negative ones at and past its end",
         map({key(QStringLiteral("Indices")),
              value(QCborArray{qint64(1) << 31, qint64(-2147483647) - 1, qint64(-2147483647) - 2,
                               std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}),
              key(QStringLiteral("Count")), value(qint64(1) << 40)}),
         0},
        {"the most negative int", map({key(QStringLiteral("Count")), value(qint64(-2147483647) - 1)}),
         -2147483647 - 1},
        {"past the most negative int", map({key(QStringLiteral("Count")), value(qint64(-2147483647) - 2)}), 0},
        {"an unsigned number past any signed one",
         map({key(QStringLiteral("Count")), QByteArray("\x1b\xff\xff\xff\xff\xff\xff\xff\xff", 9),
              key(QStringLiteral("Width")), QByteArray("\x1b\x80\x00\x00\x00\x00\x00\x00\x00", 9)}),
         0},
        {"the most negative CBOR integer", map({key(QStringLiteral("Count")), QByteArray("\x3b\xff\xff\xff\xff\xff\xff\xff\xff", 9)}),
         0},
        {"fractions, half-way, NaN and infinity for ints",
         map({key(QStringLiteral("Count")), value(2.5), key(QStringLiteral("Indices")),
              value(QCborArray{-2.5, 1e10, std::nan(""), -std::numeric_limits<double>::infinity(), 0.49})}),
         3},
        {"a half float for an int", map({key(QStringLiteral("Count")), float16OneAndHalf}), 2},
        {"a single float for an int", map({key(QStringLiteral("Count")), QByteArray("\xfa\x40\x60\x00\x00", 5)}), 4},
        {"texts, truths and nothing for numbers",
         map({key(QStringLiteral("Count")), value(QStringLiteral("12")), key(QStringLiteral("Width")),
              value(QStringLiteral("2.5")), key(QStringLiteral("Indices")),
              value(QCborArray{QStringLiteral("4"), true, QCborValue(nullptr), QCborArray{1}})}),
         12},
        {"a truth for a number", map({key(QStringLiteral("Count")), value(true), key(QStringLiteral("Width")), value(true)}),
         1},
        {"numbers of every width for a float",
         map({key(QStringLiteral("Width")), value(-3), key(QStringLiteral("Weights")),
              value(QCborArray{-3, qint64(1) << 60, QStringLiteral("1.25"), false}), key(QStringLiteral("Count")),
              value(5)}),
         5},
        {"numbers and texts for a truth",
         map({key(QStringLiteral("Filled")), value(2), key(QStringLiteral("Count")), value(6)}), 6},
        {"a text for a truth", map({key(QStringLiteral("Filled")), value(QStringLiteral("true"))}), 0},
        {"a truth set", map({key(QStringLiteral("Filled")), value(true)}), 0},
        {"numbers, truths and lists for a text",
         map({key(QStringLiteral("Text")), value(-7), key(QStringLiteral("Names")),
              value(QCborArray{1, true, 2.5, QCborArray{QStringLiteral("x")}, QStringLiteral("y")}),
              key(QStringLiteral("Count")), value(7)}),
         7},
        {"a text and a map where lists belong",
         map({key(QStringLiteral("Weights")), value(QStringLiteral("1,2")), key(QStringLiteral("Indices")),
              value(QCborMap{{1, 2}}), key(QStringLiteral("Names")), value(QStringLiteral("ab")),
              key(QStringLiteral("Points")), value(QStringLiteral("p")), key(QStringLiteral("Children")),
              value(QStringLiteral("c")), key(QStringLiteral("Count")), value(8)}),
         8},
        {"vectors too short, too long, of texts and of lists",
         map({key(QStringLiteral("Location")), value(QCborArray{1.0, 2.0}), key(QStringLiteral("Points")),
              value(QCborArray{QCborArray{1, 2, 3, 4}, QCborArray{1.0}, 5, QStringLiteral("abc"),
                               QCborArray{QStringLiteral("1"), QCborArray{2}, true},
                               QCborArray{1.5, -1, qint64(1) << 62}}),
              key(QStringLiteral("Count")), value(9)}),
         9},
        {"a vector of whole, negative and text numbers",
         map({key(QStringLiteral("Location")), value(QCborArray{4, -2, QStringLiteral("0.5"), 7.0})}), 0},
        {"a vector of nested lists", map({key(QStringLiteral("Location")), value(QCborArray{QCborArray{1}, 2.0, 3.0})}),
         0},
        {"a vector as a text", map({key(QStringLiteral("Location")), value(QStringLiteral("1 2 3"))}), 0},
        {"links as ids with and without braces, as junk and as numbers",
         map({key(QStringLiteral("ParentGroup")), value(QStringLiteral("{5a8d1c1e-2f8b-4a31-9d2e-1c3b5d7f9a0b}")),
              key(QStringLiteral("Children")),
              value(QCborArray{QStringLiteral("5a8d1c1e-2f8b-4a31-9d2e-1c3b5d7f9a0b"), QStringLiteral("junk"), 12,
                               QStringLiteral("5A8D1C1E-2F8B-4A31-9D2E-1C3B5D7F9A0B"), QCborArray{}, QString()}),
              key(QStringLiteral("Count")), value(10)}),
         10},
        {"a link as a number", map({key(QStringLiteral("ParentGroup")), value(12)}), 0},
        {"a link as a list", map({key(QStringLiteral("ParentGroup")), value(QCborArray{QStringLiteral("x")})}), 0},
        {"a link beyond ASCII", map({key(QStringLiteral("ParentGroup")), value(QStringLiteral("\u00e9t\u00e9"))}), 0},
        {"a chunked link", map({key(QStringLiteral("ParentGroup")),
                                QByteArray("\x7f\x70", 2) + QByteArray("5a8d1c1e-2f8b-4a") + QByteArray("\x74", 1)
                                    + QByteArray("31-9d2e-1c3b5d7f9a0b") + QByteArray("\xff", 1)}),
         0},
        {"a vector named twice, the later too short",
         map({key(QStringLiteral("Location")), value(QCborArray{1.0, 2.0, 3.0}), key(QStringLiteral("Count")), value(11),
              key(QStringLiteral("Location")), value(QCborArray{4.0})}),
         11},
        {"a list named twice, the later a text",
         map({key(QStringLiteral("Children")), value(QCborArray{QStringLiteral("5a8d1c1e-2f8b-4a31-9d2e-1c3b5d7f9a0b")}),
              key(QStringLiteral("Children")), value(QStringLiteral("x"))}),
         0},
    };
    Document doc;
    DocumentStore store;
    ASSERT_TRUE(store.create(path()));
    // Saving an empty document first leaves a file with its tables and no object rows, so the
    // loaded rows are exactly those inserted below.
    ASSERT_TRUE(store.save(&doc));
    std::vector<QString> ids;
    {
        Sqlite db;
        ASSERT_TRUE(db.open(path()));
        Stmt insert(db, QStringLiteral("INSERT INTO objects VALUES (?, 'TestShape', ?)"));
        // The ids are collected in the order of the cases, and the checks use the same index for
        // both.
        for (const Case &c : cases) {
            ids.push_back(UniqueId().toString());
            ASSERT_TRUE(insert.bind(1, ids.back()) && insert.bind(2, c.row) && insert.exec());
        }
    }
    DocumentStore reader;
    ASSERT_TRUE(reader.open(path()));
    Document back;
    ASSERT_TRUE(reader.load(&back, false, true)) << reader.lastError().toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto *loaded = static_cast<TestShape *>(back.objectById(UniqueId::fromString(ids[i])));
        ASSERT_NE(loaded, nullptr);
        // Makes sure that a hand-written row is valid CBOR. A typing mistake would otherwise make
        // expectFilledAsDecoded expect plain defaults, and the case would no longer test what its
        // name says.
        QCborParserError error;
        QCborValue::fromCbor(cases[i].row, &error);
        ASSERT_EQ(error.error, QCborError::NoError);
        EXPECT_EQ(loaded->count.value(), cases[i].count);
        expectFilledAsDecoded(*loaded, cases[i].row);
    }
}

// The rows' bytes are kept together in large blocks while the objects are
// made: rows of every size, from empty to larger than a block, around and
// across the block edges, on the loading thread and on the pool, each fill
// their object as their own decoded map does, under their own id.
TEST_F(DocumentStoreTest, RowsOfEverySizeFillTheirOwnObjects)
{
    // The sizes are used in turn, so row i has the size at i modulo the length of the list. With
    // sizes {0, 1, 300, 5000}, row 6 has 300 characters.
    struct Case
    {
        const char *name;
        int rows;
        std::vector<int> textSizes; // cycled over the rows
    };
    // The sizes 262100 and 262200 lie on either side of 262144, which is 256 KiB, so rows just
    // under and just over that length follow each other. Empty and very small texts are mixed in
    // to vary where each row begins.
    const Case cases[] = {
        {"few small rows", 20, {0, 1, 300, 5000}},
        {"many rows filling blocks", 1200, {2900, 3100, 1, 0, 7000}},
        {"rows beside a quarter block and beyond", 300, {262100, 262200, 900000, 10, 0, 4000, 70000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("sizes.VRO"));
        // All cases use one file name, so what the previous case wrote has to go before a new file
        // is created.
        QFile::remove(file);
        Document doc;
        DocumentStore store;
        ASSERT_TRUE(store.create(file));
        ASSERT_TRUE(store.save(&doc));
        std::vector<QString> ids;
        std::vector<QByteArray> rows;
        {
            Sqlite db;
            ASSERT_TRUE(db.open(file));
            ASSERT_TRUE(db.exec(QStringLiteral("BEGIN")));
            Stmt insert(db, QStringLiteral("INSERT INTO objects VALUES (?, 'TestShape', ?)"));
            for (int i = 0; i < c.rows; ++i) {
                const int size = c.textSizes[size_t(i) % c.textSizes.size()];
                // Each row's text differs from its neighbours' at both ends.
                QString text(size, QChar(u'a' + i % 26));
                // A text of 0 or 1 characters has no two separate ends to mark. For longer ones
                // the first character is a capital and the last a digit, so a row read one byte
                // too early or too late does not match.
                if (size > 1) {
                    text[0] = QChar(u'A' + i % 26);
                    text[size - 1] = QChar(u'0' + i % 10);
                }
                // The row carries its own index as Count, which shows directly whose bytes an
                // object was filled from.
                QCborMap map{{QStringLiteral("Count"), i}, {QStringLiteral("Text"), text}};
                rows.push_back(QCborValue(map).toCbor());
                // Ids in every spelling the parser takes.
                const UniqueId id;
                // Three spellings take turns: plain, upper case and in braces. All have to be read
                // as the id they stand for, and since no two rows share an id, the count of
                // re-identified objects stays at 0.
                ids.push_back(i % 3 == 0 ? id.toString() : i % 3 == 1 ? id.toString().toUpper()
                                                                        : QStringLiteral("{%1}").arg(id.toString()));
                ASSERT_TRUE(insert.bind(1, ids.back()) && insert.bind(2, rows.back()) && insert.exec());
            }
            ASSERT_TRUE(db.exec(QStringLiteral("COMMIT")));
        }
        DocumentStore reader;
        ASSERT_TRUE(reader.open(file));
        Document back;
        ASSERT_TRUE(reader.load(&back, false, true)) << reader.lastError().toStdString();
        ASSERT_EQ(back.objects().size(), rows.size());
        EXPECT_EQ(reader.loadStats().reidentifiedCount, 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const DocumentObject *loaded = back.objects()[i].get();
            EXPECT_EQ(loaded->id(), UniqueId::fromString(ids[i]));
            EXPECT_EQ(static_cast<const TestShape *>(loaded)->count.value(), qint64(i));
            expectFilledAsDecoded(*loaded, rows[i]);
            // One misplaced row usually spoils the rows after it too, so the first failure ends
            // the loop and keeps the report short.
            if (HasFailure())
                break;
        }
    }
}

TEST_F(DocumentStoreTest, RowsAndMetadataAreWrittenAsStored)
{
    Document doc;
    DocumentStore store;
    ASSERT_TRUE(store.create(path()));
    ASSERT_TRUE(store.save(&doc));
    // With no objects there is nothing to encode, and the time has to be exactly 0, not merely
    // small.
    EXPECT_EQ(store.saveStats().serializeNs, 0);
    EXPECT_EQ(store.saveStats().objectCount, 0);

    // Opens its own connection at each call and so sees only what a save has committed. Ordering
    // by rowid gives the order of writing, which makes the expected lists below depend on sequence
    // too.
    auto metadataKeys = [&] {
        Sqlite db;
        db.open(path());
        Stmt select(db, QStringLiteral("SELECT key FROM metadata ORDER BY rowid"));
        QStringList keys;
        while (select.step() == Stmt::Row)
            keys << select.columnText(0);
        return keys;
    };
    // An empty document that has not been looked at writes just these three entries. No 2D or 3D
    // view keys appear, because neither view is marked as valid.
    EXPECT_EQ(metadataKeys(), (QStringList{QStringLiteral("schema_version"), QStringLiteral("view3d_render_mode"),
                                           QStringLiteral("view_split_layout")}));

    auto *plain = addNew<TestNote>(doc); // added outside a transaction: never stamped
    doc.openTransaction(QStringLiteral("Edit"));
    auto *stamped = addNew<TestNote>(doc);
    stamped->body.setValue(QStringLiteral("x"));
    doc.commitTransaction();
    // A stamp of 0 would make the later comparison pass even for a row without times, so the time
    // is first shown to be set.
    ASSERT_NE(stamped->body.modifiedTime(), 0u);
    Document::ViewState3D v3;
    v3.valid = true;
    doc.setViewState3D(v3);
    ASSERT_TRUE(store.save(&doc));
    EXPECT_EQ(metadataKeys(),
              (QStringList{QStringLiteral("schema_version"), QStringLiteral("view3d_target_x"),
                           QStringLiteral("view3d_target_y"), QStringLiteral("view3d_target_z"),
                           QStringLiteral("view3d_yaw"), QStringLiteral("view3d_pitch"), QStringLiteral("view3d_dist"),
                           QStringLiteral("view3d_ortho"), QStringLiteral("view3d_render_mode"),
                           QStringLiteral("view_split_layout")}));

    Sqlite db;
    ASSERT_TRUE(db.open(path()));
    // typeof asks SQLite for the storage class, so the test sees that the data was stored as a
    // blob and not as text that merely reads the same.
    Stmt select(db, QStringLiteral("SELECT id, type_name, typeof(data), data FROM objects ORDER BY rowid"));
    QStringList ids;
    while (select.step() == Stmt::Row) {
        ids << select.columnText(0);
        EXPECT_EQ(select.columnText(1), QStringLiteral("TestNote"));
        EXPECT_EQ(select.columnText(2), QStringLiteral("blob"));
        const QVariantMap map = QCborValue::fromCbor(select.columnBlob(3)).toVariant().toMap();
        EXPECT_TRUE(map.contains(QStringLiteral("Body")));
        if (select.columnText(0) == plain->id().toString()) {
            // An object that was never stamped must not carry an empty map of times; the key is
            // left out altogether.
            EXPECT_FALSE(map.contains(QStringLiteral("@ptimes")));
        } else {
            EXPECT_EQ(map.value(QStringLiteral("@ptimes")).toMap().value(QStringLiteral("Body")).toUInt(),
                      stamped->body.modifiedTime());
        }
    }
    EXPECT_EQ(ids, (QStringList{plain->id().toString(), stamped->id().toString()}));
}

TEST_F(DocumentStoreTest, SavedUndoDepthFollowsTheSetting)
{
    Document doc;
    auto *note = addNew<TestNote>(doc);
    for (int i = 0; i < 50; ++i) {
        doc.openTransaction(QStringLiteral("Step %1").arg(i));
        note->body.setValue(QString::number(i));
        doc.commitTransaction();
    }
    // Two of the 50 steps are undone, which leaves Step 0 to Step 47 to undo and two to redo.
    doc.undo();
    doc.undo();
    ASSERT_EQ(doc.undoStackNames().size(), 48);
    ASSERT_EQ(doc.redoStackNames().size(), 2);

    // The expected rows are given for each stack, as the limit applies to undo and redo
    // separately.
    struct Case
    {
        int limit;
        int firstUndo; // first saved undo entry, -1: none
        int undoRows;
        int redoRows;
    };
    // The newest undo entries are kept. With 48 of them, a limit of 20 drops the first 28 and
    // starts at Step 28, and a limit of 1 keeps only Step 47 and one of the two redo steps. With 0
    // nothing is saved, and with -1 or a limit above the depth everything is.
    const Case cases[] = {{20, 28, 20, 2}, {1, 47, 1, 1}, {0, -1, 0, 0}, {-1, 0, 48, 2}, {100, 0, 48, 2}};
    DocumentStore store;
    ASSERT_TRUE(store.create(path()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        // The limit is a static setting that applies to all stores. The store is saved again onto
        // the same file for each limit, so a smaller limit also has to remove rows written under a
        // larger one.
        DocumentStore::setMaxSavedUndoSteps(c.limit);
        ASSERT_TRUE(store.save(&doc));
        Sqlite db;
        ASSERT_TRUE(db.open(path()));
        for (const QString &table : {QStringLiteral("undo_stack"), QStringLiteral("redo_stack")}) {
            Stmt select(db, QStringLiteral("SELECT position, data FROM %1 ORDER BY position").arg(table));
            int rows = 0;
            while (select.step() == Stmt::Row) {
                // Positions must start at 0 and have no gaps after the cut, and are not the
                // positions the entries had in the full history.
                EXPECT_EQ(select.columnInt(0), rows);
                const QString name = QJsonDocument::fromJson(select.columnText(1).toUtf8())[QLatin1String("name")].toString();
                if (table == QLatin1String("undo_stack")) {
                    EXPECT_EQ(name, QStringLiteral("Step %1").arg(c.firstUndo + rows));
                }
                ++rows;
            }
            EXPECT_EQ(rows, table == QLatin1String("undo_stack") ? c.undoRows : c.redoRows);
        }
    }
    // Leaves the limit at a value above the depths used in the other tests, since it outlives this
    // one.
    DocumentStore::setMaxSavedUndoSteps(100);
}

TEST_F(DocumentStoreTest, LoadingEightyUndoRowsKeepsTheNewestFifty)
{
    {
        DocumentStore store;
        // Creating the store and letting it go leaves the tables in place and the file free for
        // the inserts.
        ASSERT_TRUE(store.create(path()));
    }
    Sqlite db;
    ASSERT_TRUE(db.open(path()));
    Stmt insert(db, QStringLiteral("INSERT INTO undo_stack (position, data) VALUES (?, ?)"));
    for (int i = 0; i < 80; ++i) {
        const QString json = QStringLiteral(R"({"name":"Step %1","snapshots":[],"creations":[],"deletions":[]})").arg(i);
        ASSERT_TRUE(insert.bind(1, i) && insert.bind(2, json) && insert.exec());
    }
    // The unreadable entry has the highest position, so it would be the newest. It must be skipped
    // without using up one of the 50 places: the result is Step 30 to Step 79, not Step 31 to Step
    // 79.
    ASSERT_TRUE(insert.bind(1, 80) && insert.bind(2, QStringLiteral("{garbled")) && insert.exec());

    DocumentStore store;
    // create on a file that is already a document keeps its rows; the load after it finds all 81
    // entries.
    ASSERT_TRUE(store.create(path()));
    Document doc;
    ASSERT_TRUE(store.load(&doc, true, false));
    const QStringList names = doc.undoStackNames();
    ASSERT_EQ(names.size(), 50);
    EXPECT_EQ(names.first(), QStringLiteral("Step 30"));
    EXPECT_EQ(names.last(), QStringLiteral("Step 79"));
    EXPECT_TRUE(doc.redoStackNames().isEmpty());
}

TEST_F(DocumentStoreTest, FailedSaveLeavesPreviousContent)
{
    // Each value names one way a save can be stopped, and its number goes into the file name, so
    // the four rounds do not share a file.
    enum Failure { Locked, FullDisk, ReadOnly, CommitBusy };
    for (Failure failure : {Locked, FullDisk, ReadOnly, CommitBusy}) {
        SCOPED_TRACE(int(failure));
        const QString file = path(QStringLiteral("fail%1.VRO").arg(int(failure)));
        Document doc;
        DocumentStore store;
        ASSERT_TRUE(store.create(file));
        fill(doc, store);
        for (int i = 0; i < 600; ++i)
            addNew<TestNote>(doc)->body.setValue(QString::number(i));
        // The state that must survive: the 4 objects from fill and 600 notes, 604 in all, with
        // split layout 3.
        ASSERT_TRUE(store.save(&doc));

        // Second version: changed values, fewer objects.
        static_cast<TestNote *>(doc.objects()[3].get())->body.setValue(QStringLiteral("changed"));
        // The second version has 603 objects and split layout 4, so old and new content can be
        // told apart by count, by layout and by the text of the note.
        doc.removeObject(doc.objects().back()->id());
        doc.setSplitLayout(4);

        Sqlite other;
        ASSERT_TRUE(other.open(file));
        // Declared after the connection it reads from, and so destroyed before it if an assertion
        // leaves the loop early. A statement has to end before its connection closes.
        std::unique_ptr<Stmt> reader;
        std::unique_ptr<ReadOnlyFile> readOnly;
        switch (failure) {
        case Locked:
            // An open transaction on the second connection holds the write lock, so the save
            // cannot start writing.
            ASSERT_TRUE(other.beginTransaction());
            break;
        // The trigger lets 499 rows stand and aborts the next insert, so the save fails with much
        // of its work done and has to take all of it back. It is added after the store has opened
        // the file, because a file with triggers is refused on opening.
        case FullDisk:
            // Stands in for a write failing half-way (full disk, I/O error).
            ASSERT_TRUE(other.exec(QStringLiteral(
                "CREATE TRIGGER full BEFORE INSERT ON objects WHEN (SELECT COUNT(*) FROM objects) >= 499 "
                "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
            break;
        case ReadOnly:
            // The store lets go of the file and opens it again once it cannot be written, because
            // whether a store is read-only is settled when it opens.
            store.close();
            readOnly = std::make_unique<ReadOnlyFile>(file);
            if (!readOnly->ok()) {
                readOnly.reset();
                continue; // cannot make the file read-only here
            }
            ASSERT_TRUE(store.open(file)) << store.lastError().toStdString();
            EXPECT_TRUE(store.isReadOnly());
            break;
        case CommitBusy:
            // An unfinished read keeps a shared lock, so COMMIT cannot finish.
            reader = std::make_unique<Stmt>(other, QStringLiteral("SELECT id FROM objects"));
            ASSERT_EQ(reader->step(), Stmt::Row);
            break;
        }

        // The reason differs in each round, but each time the save has to return false and leave a
        // message.
        EXPECT_FALSE(store.save(&doc));
        EXPECT_FALSE(store.lastError().isEmpty());
        if (failure == FullDisk) {
            EXPECT_EQ(store.lastError(), QStringLiteral("database or disk is full"));
        }
        // The obstacles are removed before the file is read again, in an order that matters: the
        // open statement goes before its connection is closed, and the trigger is dropped while
        // that connection still exists. With the trigger left in place, the check below could not
        // open the file.
        reader.reset();
        if (failure == Locked)
            other.rollback();
        if (failure == FullDisk)
            other.exec(QStringLiteral("DROP TRIGGER full"));
        readOnly.reset();
        other.close();

        DocumentStore check;
        ASSERT_TRUE(check.open(file));
        Document back;
        ASSERT_TRUE(check.load(&back, true, true)) << check.lastError().toStdString();
        // All three values are those of the first version. Had the failed save left anything
        // behind, the count would be lower, the layout 4 or the note's text changed.
        EXPECT_EQ(back.objects().size(), 604u);
        EXPECT_EQ(back.splitLayout(), 3);
        EXPECT_NE(static_cast<TestNote *>(back.objects()[3].get())->body.value(), QStringLiteral("changed"));

        // The store remains usable: once the obstacle is gone a save succeeds.
        if (failure != ReadOnly) {
            ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
            DocumentStore after;
            ASSERT_TRUE(after.open(file));
            Document latest;
            ASSERT_TRUE(after.load(&latest, false, true));
            EXPECT_EQ(latest.objects().size(), 603u);
        }
    }
}

// While it lives, writes that would take any file of this process past
// `bytes` fail as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        // The default action for this signal ends the process when a write passes the limit. Once
        // it is ignored, the write returns an error instead, as it would on a full disk.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // The soft limit may not go above the hard one, hence the minimum. The hard limit is kept
        // as it was, because an ordinary process that lowers it cannot raise it again.
        const rlimit limited{std::min(bytes, m_saved.rlim_max), m_saved.rlim_max};
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // The limit is lifted before the signal handler comes back. The other way round, a write in
    // between could still meet the limit and end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};

TEST_F(DocumentStoreTest, ASaveOntoAFullDiskLeavesNothingWhereThereWasNothing)
{
    // 2000 notes of 200 characters come to 400,000 bytes of text alone, more than the 262,144
    // bytes of the roomiest case, so none of the saves can fit.
    Document large;
    for (int i = 0; i < 2000; ++i)
        addNew<TestNote>(large)->body.setValue(QString(200, QChar(u'a' + i % 26)));
    struct Case
    {
        const char *name;
        bool existing;
        qint64 room; // bytes the disk takes past what the file holds
    };
    // The rooms are chosen to make the write stop at different stages: at the very first byte,
    // after the tables, and in the middle of the rows. For the existing document the room is
    // counted on top of its present size.
    const Case cases[] = {
        {"new document, no room at all", false, 0},
        {"new document, room for the tables only", false, 48 * 1024},
        {"new document, room for half of it", false, 256 * 1024},
        {"existing document", true, 16 * 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1.VRO").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        if (c.existing) {
            Document small;
            addNew<TestNote>(small)->body.setValue(QStringLiteral("kept"));
            DocumentStore store;
            ASSERT_TRUE(store.create(file) && store.save(&small)) << store.lastError().toStdString();
        }
        // A missing file has size 0 here, so for new documents the limit is the room alone.
        const qint64 held = QFileInfo(file).size();
        {
            // The limit covers only this block. The store is declared after it and is destroyed
            // first, so its cleaning up also has to work while nothing more can be written.
            FileSizeLimit limit(rlim_t(held + c.room));
            ASSERT_TRUE(limit.ok());
            DocumentStore store;
            // Either step may be the one that fails, depending on the room; with too little space
            // for the tables, the save is never reached.
            EXPECT_FALSE(store.create(file) && store.save(&large));
            EXPECT_FALSE(store.lastError().isEmpty());
        }
        // A rollback journal left beside the file would mean that the failed write had not been
        // finished off.
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
        if (!c.existing) {
            // A save that failed on a new document must not leave a half-written file that looks
            // like one.
            EXPECT_FALSE(QFileInfo::exists(file));
            continue;
        }
        DocumentStore check;
        ASSERT_TRUE(check.open(file)) << check.lastError().toStdString();
        Document back;
        ASSERT_TRUE(check.load(&back, true, true)) << check.lastError().toStdString();
        ASSERT_EQ(back.objects().size(), 1u);
        EXPECT_EQ(static_cast<TestNote *>(back.objects()[0].get())->body.value(), QStringLiteral("kept"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "the existing document only";
}

TEST_F(DocumentStoreTest, PathsThatAreNoPlainFileAreNotWritten)
{
    // Provides a set of paths that are not plain files, each with a name for the trace and the
    // text its refusal has to contain. The size check makes sure that the set is not nearly empty.
    const VRO::test::OddOutputs odd(path(QStringLiteral("odd")));
    ASSERT_GE(odd.all().size(), 5u);
    Document doc;
    addNew<TestNote>(doc)->body.setValue(QStringLiteral("new"));
    for (const auto &output : odd.all()) {
        SCOPED_TRACE(output.name);
        // The entry is described before and after both attempts, so a path that was replaced,
        // emptied or removed is noticed even though the calls report failure.
        const std::string before = VRO::test::OddOutputs::entry(output.path);
        DocumentStore store;
        EXPECT_FALSE(store.create(output.path));
        EXPECT_TRUE(store.lastError().contains(QLatin1String(output.kind))) << store.lastError().toStdString();
        EXPECT_FALSE(store.isOpen());
        QString error;
        EXPECT_FALSE(DocumentStore::saveWholeFile(doc, output.path, &error));
        EXPECT_TRUE(error.contains(QLatin1String(output.kind))) << error.toStdString();
        EXPECT_EQ(VRO::test::OddOutputs::entry(output.path), before);
    }
    // A whole save onto a plain file replaces it, through a link too.
    const QString target = path(QStringLiteral("target.VRO"));
    // The link points to a file that does not exist yet, so the first save has to create the
    // target through it. The second save replaces the target by its own name. At the end the link
    // must still be a link and not a plain file put in its place.
    ASSERT_TRUE(QFile::link(target, path(QStringLiteral("link.VRO"))));
    QString error;
    ASSERT_TRUE(DocumentStore::saveWholeFile(doc, path(QStringLiteral("link.VRO")), &error)) << error.toStdString();
    ASSERT_TRUE(DocumentStore::saveWholeFile(doc, target, &error)) << error.toStdString();
    DocumentStore check;
    ASSERT_TRUE(check.open(target)) << check.lastError().toStdString();
    Document back;
    ASSERT_TRUE(check.load(&back, false, true));
    EXPECT_EQ(back.objects().size(), 1u);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link.VRO"))).isSymLink());
}

TEST_F(DocumentStoreTest, OlderKeyNamesAreRewrittenOnLoad)
{
    {
        DocumentStore store;
        ASSERT_TRUE(store.create(path()));
    }
    // The expected map is given as JSON text in compact form with its keys in alphabetical order,
    // because it is compared as text with the output of mapJson.
    struct Case
    {
        const char *type;
        const char *json;
        const char *expected; // the loaded object's map, less the base attributes
    };
    // A DataTag height of 254 becomes FontSize 1, and a height of 0 becomes nothing. Where the row
    // already has the newer key, as with FontSize 12 beside height 508 or AttributeName beside
    // PropertyName, the newer one wins and the old one is dropped.
    const Case cases[] = {
        {"DataTag", R"({"PropertyName":"Power","TextHeight":254})", R"({"AttributeName":"Power","FontSize":1,"TextHeight":-1})"},
        {"DataTag", R"({"TextHeight":0})", R"({"AttributeName":"","FontSize":-1,"TextHeight":-1})"},
        {"DataTag", R"({"TextHeight":508,"FontSize":12,"AttributeName":"A","PropertyName":"B"})",
         R"({"AttributeName":"A","FontSize":12,"TextHeight":-1})"},
        {"Annotation", R"({"Shape":3})", R"({"LeaderObjectEnd":true,"Shape":3})"},
        {"Annotation", R"({"Shape":1})", R"({"LeaderObjectEnd":false,"Shape":1})"},
        {"Annotation", R"({})", R"({"LeaderObjectEnd":false,"Shape":0})"},
        {"Annotation", R"({"Shape":3,"LeaderObjectEnd":false})", R"({"LeaderObjectEnd":false,"Shape":3})"},
        {"Viewport", R"({"ClassVisibility":"old","ObjectTypeVisibility":"new"})", R"({"ClassVisibility":"","ObjectTypeVisibility":"new"})"},
        {"Viewport", R"({"ClassVisibility":"old"})", R"({"ClassVisibility":"","ObjectTypeVisibility":"old"})"},
    };
    Sqlite db;
    ASSERT_TRUE(db.open(path()));
    std::vector<QString> ids;
    for (const Case &c : cases) {
        ids.push_back(UniqueId().toString());
        // Half of them as CBOR, to cover both row forms.
        const QVariantMap map = QJsonDocument::fromJson(c.json).toVariant().toMap();
        // The id is added before this test, so the second, fourth and further even cases go in as
        // CBOR. The others go in as the bytes of the JSON text and have to be recognised by their
        // content.
        const bool cbor = ids.size() % 2 == 0;
        Stmt insert(db, QStringLiteral("INSERT INTO objects VALUES (?, ?, ?)"));
        ASSERT_TRUE(insert.bind(1, ids.back()) && insert.bind(2, QString::fromLatin1(c.type))
                    && insert.bind(3, cbor ? QCborValue::fromVariant(map).toCbor() : QByteArray(c.json)) && insert.exec());
    }
    DocumentStore store;
    ASSERT_TRUE(store.create(path()));
    Document doc;
    ASSERT_TRUE(store.load(&doc, false, true));
    ASSERT_EQ(doc.objects().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].json);
        QVariantMap map = doc.objects()[i]->attributesToVariantMap();
        // These three are present without the test classes adding them, so they are removed to
        // leave only the attributes each case is about.
        for (const char *base : {"Label", "SortKey", "ModifiedAt"})
            map.remove(QLatin1String(base));
        EXPECT_EQ(mapJson(map), QString::fromLatin1(cases[i].expected));
    }
}

namespace {

// A fresh store file with the given metadata rows added as stored text.
void writeMetadataRows(const QString &file, const std::vector<std::pair<const char *, const char *>> &rows)
{
    {
        // The store makes the tables and is gone before the rows are added. It writes none of the
        // keys used here, so plain inserts do not collide with existing entries.
        DocumentStore store;
        ASSERT_TRUE(store.create(file));
    }
    Sqlite db;
    ASSERT_TRUE(db.open(file));
    Stmt insert(db, QStringLiteral("INSERT INTO metadata VALUES (?, ?)"));
    for (const auto &[key, value] : rows)
        ASSERT_TRUE(insert.bind(1, QString::fromLatin1(key)) && insert.bind(2, QString::fromLatin1(value))
                    && insert.exec());
}

} // namespace

TEST_F(DocumentStoreTest, MetadataRestoreRules)
{
    // The fields after the rows are the state the document must have after the load, including the
    // defaults for whatever the rows do not say.
    struct Case
    {
        const char *name;
        std::vector<std::pair<const char *, const char *>> rows;
        bool valid2D;
        double zoom;
        double centerX;
        bool valid3D;
        int splitLayout;
        bool frame1Valid;
        bool frame3Valid;
    };
    // The zoom decides whether a 2D view counts, so a centre alone is ignored and a zoom alone is
    // enough. The 3D view needs a distance above 0. A split of 2.9 is cut to 2, while one that is
    // no finite number or does not fit an int leaves the default of 1. Of six stored frames, only
    // the first four have a slot.
    const Case cases[] = {
        {"centre without zoom", {{"view_center_x", "5"}, {"view_center_y", "6"}}, false, 1.0, 0, false, 1, false, false},
        {"zoom alone", {{"view_zoom", "2.5"}}, true, 2.5, 0, false, 1, false, false},
        {"non-number ignored", {{"view_zoom", "abc"}, {"view_center_x", "x1"}}, false, 1.0, 0, false, 1, false, false},
        {"0.1 exact", {{"view_zoom", "0.10000000000000001"}, {"view_center_x", "0.1"}}, true, 0.1, 0.1, false, 1, false, false},
        {"3D distance 0", {{"view3d_dist", "0"}, {"view3d_yaw", "3"}}, false, 1.0, 0, false, 1, false, false},
        {"3D distance", {{"view3d_dist", "-5"}}, false, 1.0, 0, false, 1, false, false},
        {"3D valid", {{"view3d_dist", "12"}}, false, 1.0, 0, true, 1, false, false},
        {"split truncated", {{"view_split_layout", "2.9"}}, false, 1.0, 0, false, 2, false, false},
        {"split beyond int", {{"view_split_layout", "1e300"}}, false, 1.0, 0, false, 1, false, false},
        {"split below int", {{"view_split_layout", "-2147483649"}}, false, 1.0, 0, false, 1, false, false},
        {"split infinite", {{"view_split_layout", "inf"}}, false, 1.0, 0, false, 1, false, false},
        {"split nan", {{"view_split_layout", "nan"}}, false, 1.0, 0, false, 1, false, false},
        {"frames", {{"view_frames", R"([{"valid":false},{"valid":true,"cx":3},{"valid":false},{"valid":true},{"valid":true},{"valid":true}])"}},
         false, 1.0, 0, false, 1, true, true},
        {"frames not array", {{"view_frames", R"({"valid":true})"}}, false, 1.0, 0, false, 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1.VRO").arg(QString::fromLatin1(c.name).replace(u' ', u'_')));
        writeMetadataRows(file, c.rows);
        DocumentStore store;
        ASSERT_TRUE(store.create(file));
        Document doc;
        ASSERT_TRUE(store.load(&doc, false, true));
        EXPECT_EQ(doc.viewState2D().valid, c.valid2D);
        EXPECT_EQ(doc.viewState2D().zoom, c.zoom);
        EXPECT_EQ(doc.viewState2D().centerX, c.centerX);
        EXPECT_EQ(doc.viewState3D().valid, c.valid3D);
        EXPECT_EQ(doc.splitLayout(), c.splitLayout);
        EXPECT_EQ(doc.frameView(0).valid, false);
        EXPECT_EQ(doc.frameView(1).valid, c.frame1Valid);
        EXPECT_EQ(doc.frameView(3).valid, c.frame3Valid);
        // The stored frame gives only cx, so the other fields must come from the defaults: a zoom
        // of 1 and a pitch of -35.264, not zeros.
        if (c.frame1Valid) {
            EXPECT_EQ(doc.frameView(1).cx, 3.0);
            EXPECT_EQ(doc.frameView(1).zoom, 1.0);
            EXPECT_EQ(doc.frameView(1).pitch, -35.264);
        }
    }
}

// "nan" and "inf" read as numbers, but no view stands there: a saved rotation
// of NaN would put every object of the plan off the screen.
TEST_F(DocumentStoreTest, NonFiniteViewValuesAreIgnored)
{
    // The last text is a number in form, but too large for a double, so reading it yields
    // infinity.
    const char *const nonFinite[] = {"nan", "inf", "-inf", "NaN", "-nan", "1e999"};
    for (const char *bad : nonFinite) {
        SCOPED_TRACE(bad);
        // The minus sign is dropped from the name, so inf and -inf lead to the same file. That is
        // why an existing one is removed first.
        const QString file = path(QStringLiteral("nonfinite_%1.VRO").arg(QString::fromLatin1(bad).remove(u'-')));
        QFile::remove(file);
        // Zoom and distance are proper numbers here, so both views count as seen and each of the
        // other fields is judged alone. Those must fall back to their defaults, which are 0 for
        // the positions and the rotation, but 45 for yaw and -35.264 for pitch.
        writeMetadataRows(file, {{"view_center_x", bad}, {"view_center_y", bad}, {"view_rotation", bad},
                                 {"view_zoom", "2"}, {"view3d_target_x", bad}, {"view3d_target_y", bad},
                                 {"view3d_target_z", bad}, {"view3d_yaw", bad}, {"view3d_pitch", bad},
                                 {"view3d_dist", "12"}, {"view3d_ortho", bad}});
        DocumentStore store;
        ASSERT_TRUE(store.open(file));
        Document doc;
        ASSERT_TRUE(store.load(&doc, false, true));
        const Document::ViewState2D view2D = doc.viewState2D();
        EXPECT_TRUE(view2D.valid);
        EXPECT_EQ(view2D.zoom, 2.0);
        EXPECT_EQ(view2D.centerX, 0.0);
        EXPECT_EQ(view2D.centerY, 0.0);
        EXPECT_EQ(view2D.rotation, 0.0);
        const Document::ViewState3D view3D = doc.viewState3D();
        EXPECT_TRUE(view3D.valid);
        EXPECT_EQ(view3D.distance, 12.0);
        EXPECT_EQ(view3D.targetX, 0.0);
        EXPECT_EQ(view3D.targetY, 0.0);
        EXPECT_EQ(view3D.targetZ, 0.0);
        EXPECT_EQ(view3D.yaw, 45.0);
        EXPECT_EQ(view3D.pitch, -35.264);
        EXPECT_FALSE(view3D.ortho);
    }

    // A zoom or a distance that is no number marks no view as seen.
    const QString file = path(QStringLiteral("nonfinite_seen.VRO"));
    // The opposite case: the centre is usable, but the values that decide about each view are not,
    // so neither view may be marked as valid.
    writeMetadataRows(file, {{"view_zoom", "nan"}, {"view_center_x", "5"}, {"view3d_dist", "inf"},
                             {"view_frames", R"([{"valid":true,"cx":1e999,"rot":-1e999,"zoom":1e999,"dist":1e999,"yaw":2}])"}});
    DocumentStore store;
    ASSERT_TRUE(store.open(file));
    Document doc;
    ASSERT_TRUE(store.load(&doc, false, true));
    EXPECT_FALSE(doc.viewState2D().valid);
    EXPECT_FALSE(doc.viewState3D().valid);
    // JSON cannot carry them: the frames text does not read, the slot stays.
    EXPECT_FALSE(doc.frameView(0).valid);
}

TEST_F(DocumentStoreTest, LoadReportsProgressInChunksAndCountsTypes)
{
    // The expected counts below are worked out for this number of rows; changing it changes them.
    const int total = 40000;
    {
        Document doc;
        for (int i = 0; i < total; ++i)
            addNew<TestNote>(doc);
        DocumentStore store;
        ASSERT_TRUE(store.create(path()));
        ASSERT_TRUE(store.save(&doc));
    }
    struct Report
    {
        int phase;
        double fraction;
        QString caption;
    };
    std::vector<Report> reports;
    DocumentStore store;
    // The callback keeps a reference to the vector, which is declared before the store and so
    // outlives it.
    store.setProgressCallback([&](int phase, double fraction, const QString &caption) {
        reports.push_back({phase, fraction, caption});
    });
    ASSERT_TRUE(store.create(path()));
    // The counter belongs to the whole process and may already hold loads from other tests, so the
    // test compares the difference and not the value itself.
    const long long before = lifecycle::counterSnapshot().value(QStringLiteral("load.type.TestNote")).count;
    Document doc;
    ASSERT_TRUE(store.load(&doc, false, false));
    EXPECT_EQ(lifecycle::counterSnapshot().value(QStringLiteral("load.type.TestNote")).count - before, total);
    EXPECT_TRUE(doc.linkDependenciesDeferred());

    auto countOf = [&](int phase) {
        return std::count_if(reports.begin(), reports.end(), [phase](const Report &r) { return r.phase == phase; });
    };
    // Rows: one start report and 64 steps; decoding: 16 chunks of 2500 → 15
    // between-chunk reports; filling: 16 chunk reports plus 32 adding steps.
    EXPECT_EQ(countOf(0), 1 + 64);
    // The first report of a phase stands for its start. 40000 rows in chunks of 2500 make 16
    // chunks with 15 gaps between them, so 16 reports are expected.
    EXPECT_EQ(countOf(1), 1 + 15);
    EXPECT_EQ(countOf(2), 1 + 16 + 32);
    EXPECT_EQ(countOf(3), 1 + 15);
    EXPECT_EQ(countOf(4), 1 + 32 + 32 + 1);
    int lastPhase = 0;
    double lastFraction = 0;
    // Phases may not go backwards, and within a phase the fraction may not fall. When a new phase
    // starts, the fraction may drop again, so it is compared only with a report of the same phase.
    for (const Report &r : reports) {
        ASSERT_GE(r.phase, lastPhase);
        if (r.phase == lastPhase) {
            EXPECT_GE(r.fraction, lastFraction);
        }
        EXPECT_LE(r.fraction, 1.0);
        lastPhase = r.phase;
        lastFraction = r.fraction;
    }
    EXPECT_EQ(reports.front().caption, QStringLiteral("Reading document\u2026"));
    EXPECT_EQ(reports.back().caption, QStringLiteral("Loading embedded assets\u2026"));
    // The last report is not a full 1.0: the end of a load is told by load returning and not by a
    // final report.
    EXPECT_EQ(reports.back().fraction, 0.6);
}

TEST_F(DocumentStoreTest, EmptyFileLoadsAndQueryLoadFeatures)
{
    {
        // The file was created but never saved, so the tables exist without any rows. Loading that
        // is a success, and progress is reported even so.
        DocumentStore store;
        ASSERT_TRUE(store.create(path()));
        bool called = false;
        store.setProgressCallback([&](int, double, const QString &) { called = true; });
        Document doc;
        ASSERT_TRUE(store.load(&doc, true, true));
        EXPECT_TRUE(doc.objects().empty());
        EXPECT_FALSE(doc.isModified());
        EXPECT_TRUE(called);
    }
    LoadFeatures features;
    features.objectThousands = 99;
    // No rows gives false, as does a missing file, and a null output pointer is accepted. Setting
    // 99 beforehand shows that the fields were written and not just left alone.
    EXPECT_FALSE(DocumentStore::queryLoadFeatures(path(), &features));
    EXPECT_EQ(features.objectThousands, 0); // zeros written, but no rows means false
    EXPECT_FALSE(DocumentStore::queryLoadFeatures(path(), nullptr));
    EXPECT_FALSE(DocumentStore::queryLoadFeatures(dir.filePath(QStringLiteral("none/x.VRO")), &features));

    Sqlite db;
    ASSERT_TRUE(db.open(path()));
    Stmt insert(db, QStringLiteral("INSERT INTO objects VALUES (?, ?, ?)"));
    // The 2500 rows give 2.5 thousand objects. Only the 1500 of TextObject count as text, so
    // Text3DObject does not. The 0.75 thousand 3D objects are the 500 of SceneObject3D and 250
    // more. At 1000 bytes each, the data comes to 2.5 megabytes of a million bytes.
    const std::pair<const char *, int> rows[] = {{"TextObject", 1500}, {"SceneObject3D", 500}, {"Text3DObject", 250}, {"Line3d", 250}};
    int n = 0;
    ASSERT_TRUE(db.beginTransaction());
    for (const auto &[type, count] : rows)
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(insert.bind(1, QString::number(n++)) && insert.bind(2, QString::fromLatin1(type))
                        && insert.bind(3, QByteArray(1000, 'x')) && insert.exec());
    ASSERT_TRUE(db.commit());
    ASSERT_TRUE(DocumentStore::queryLoadFeatures(path(), &features));
    EXPECT_DOUBLE_EQ(features.objectThousands, 2.5);
    EXPECT_DOUBLE_EQ(features.textObjectThousands, 1.5);
    EXPECT_DOUBLE_EQ(features.objects3DThousands, 0.75);
    EXPECT_DOUBLE_EQ(features.dataMegabytes, 2.5);
}

namespace {

// An unreadable or missing file gives the same empty result as an empty one, so a caller that has
// to tell them apart must check for existence as well.
QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every object row of a file as (id, type name, data), each value with its
// storage class, in row order.
std::vector<std::array<QVariant, 3>> rawRows(const QString &file)
{
    // Reads the columns as variants and not as texts, which keeps a number, a blob, a text and
    // NULL distinct. A file that cannot be opened gives an empty list, so callers compare the size
    // first.
    Sqlite db;
    std::vector<std::array<QVariant, 3>> rows;
    if (!db.open(file, Sqlite::OpenMode::ReadOnly))
        return rows;
    Stmt select(db, QStringLiteral("SELECT id, type_name, data FROM objects ORDER BY rowid"));
    while (select.step() == Stmt::Row)
        rows.push_back({select.columnValue(0), select.columnValue(1), select.columnValue(2)});
    return rows;
}

} // namespace

TEST_F(DocumentStoreTest, OpeningRefusesWhatIsNoDocumentAndLeavesItAlone)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make; // null: the path stays missing
        const char *error;                         // part of the expected message
    };
    // Returns a function that keeps only the pointer to the SQL text. This is fine for string
    // literals, which live as long as the program.
    auto sqliteWith = [](const char *sql) {
        return [sql](const QString &file) {
            Sqlite db;
            ASSERT_TRUE(db.open(file));
            ASSERT_TRUE(db.exec(QString::fromLatin1(sql)));
        };
    };
    // The files come ever closer to a document: nothing, no bytes, wrong bytes, a database with
    // other tables, a database with none, and finally one where the name objects exists but
    // belongs to a view and not to a table.
    const Case cases[] = {
        {"missing file", nullptr, "does not exist"},
        {"empty file", [](const QString &file) { QFile f(file); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); },
         "empty"},
        {"junk bytes",
         [](const QString &file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         },
         "not a database"},
        {"another program's database",
         sqliteWith("CREATE TABLE people (name TEXT); INSERT INTO people VALUES ('ann')"), "not a document"},
        {"an empty SQLite database", sqliteWith("PRAGMA user_version = 7"), "not a document"},
        {"a view named objects",
         sqliteWith("CREATE TABLE rows (id TEXT, type_name TEXT, data TEXT); "
                    "CREATE VIEW objects AS SELECT * FROM rows"),
         "not a document"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1.VRO").arg(QString::fromLatin1(c.name).replace(u' ', u'_')));
        if (c.make)
            c.make(file);
        // Existence is noted apart from the content, so that for the missing file the test sees
        // whether the failed opening created one.
        const bool existed = QFile::exists(file);
        const QByteArray before = fileBytes(file);
        DocumentStore store;
        EXPECT_FALSE(store.open(file));
        EXPECT_FALSE(store.isOpen());
        EXPECT_TRUE(store.path().isEmpty());
        EXPECT_TRUE(store.lastError().contains(QLatin1String(c.error))) << store.lastError().toStdString();
        EXPECT_EQ(QFile::exists(file), existed);
        EXPECT_EQ(fileBytes(file), before);
        Document doc;
        // After a refused opening the store behaves as if it had never been given a file, and
        // neither loading nor saving does anything with it.
        EXPECT_FALSE(store.load(&doc, true, true));
        EXPECT_FALSE(store.save(&doc));
    }
    // A directory is no file either.
    DocumentStore store;
    EXPECT_FALSE(store.open(dir.path()));

    // Creating a new document still makes the file with its tables.
    const QString fresh = path(QStringLiteral("new.VRO"));
    ASSERT_TRUE(store.create(fresh)) << store.lastError().toStdString();
    EXPECT_FALSE(store.isReadOnly());
    Document doc;
    ASSERT_TRUE(store.save(&doc));
    store.close();
    // The same store object opens the file again after closing it, so a store is not used up by
    // one round.
    ASSERT_TRUE(store.open(fresh)) << store.lastError().toStdString();
    EXPECT_TRUE(store.load(&doc, true, true));
}

TEST_F(DocumentStoreTest, FilesCarryingTriggersOrViewsAreRefused)
{
    // Triggers run inside the store's own statements. With RAISE(IGNORE), an insert would report
    // success while the row is silently left out, and no later check of the return value could
    // notice. The list covers triggers on three tables and one view.
    const char *const extras[] = {
        "CREATE TRIGGER swallow BEFORE INSERT ON objects BEGIN SELECT RAISE(IGNORE); END",
        "CREATE TRIGGER keep BEFORE DELETE ON objects BEGIN SELECT RAISE(IGNORE); END",
        "CREATE TRIGGER meta AFTER INSERT ON metadata BEGIN DELETE FROM metadata; END",
        "CREATE TRIGGER undo BEFORE INSERT ON undo_stack BEGIN SELECT RAISE(IGNORE); END",
        "CREATE VIEW every_object AS SELECT id FROM objects",
    };
    for (const char *extra : extras) {
        SCOPED_TRACE(extra);
        const QString file = path(QStringLiteral("hostile.VRO"));
        QFile::remove(file);
        {
            Document doc;
            addNew<TestNote>(doc)->body.setValue(QStringLiteral("first"));
            DocumentStore store;
            ASSERT_TRUE(store.create(file));
            ASSERT_TRUE(store.save(&doc));
        }
        {
            Sqlite db;
            ASSERT_TRUE(db.open(file));
            ASSERT_TRUE(db.exec(QString::fromLatin1(extra)));
        }
        // Taken after the extra was added, so the comparison is with the file as the store finds
        // it.
        const QByteArray before = fileBytes(file);
        // Creating onto an existing file has to apply the same check as opening it, or the refusal
        // could be bypassed by choosing the same name for a new document.
        for (bool creating : {false, true}) {
            DocumentStore store;
            EXPECT_FALSE(creating ? store.create(file) : store.open(file));
            EXPECT_FALSE(store.isOpen());
            EXPECT_TRUE(store.lastError().contains(QLatin1String("refused"))) << store.lastError().toStdString();
        }
        EXPECT_EQ(fileBytes(file), before);
    }
}

TEST_F(DocumentStoreTest, ReadOnlyFilesOpenReadOnlyAndLocksAreWaitedFor)
{
    {
        Document doc;
        addNew<TestNote>(doc)->body.setValue(QStringLiteral("kept"));
        DocumentStore store;
        ASSERT_TRUE(store.create(path()));
        ASSERT_TRUE(store.save(&doc));
    }
    {
        // Lives for this block only. Its destructor makes the file writable again, which the
        // second half of the test needs.
        ReadOnlyFile readOnly(path());
        if (readOnly.ok()) {
            const QByteArray before = fileBytes(path());
            DocumentStore store;
            ASSERT_TRUE(store.open(path())) << store.lastError().toStdString();
            EXPECT_TRUE(store.isReadOnly());
            Document doc;
            ASSERT_TRUE(store.load(&doc, true, true)) << store.lastError().toStdString();
            ASSERT_EQ(doc.objects().size(), 1u);
            EXPECT_FALSE(store.save(&doc));
            EXPECT_TRUE(store.lastError().contains(QLatin1String("read-only")));
            store.close();
            EXPECT_EQ(fileBytes(path()), before);
        } else {
            // Unlike the failed-save test, which skips this case, a system where the file cannot
            // be made read-only is reported as a failure here, so the checks do not vanish
            // unnoticed.
            ADD_FAILURE() << "cannot make the file read-only here";
        }
    }

    // Another connection holds the write lock for a moment: the save waits
    // for it instead of failing at once.
    DocumentStore store;
    ASSERT_TRUE(store.open(path()));
    Document doc;
    ASSERT_TRUE(store.load(&doc, false, true));
    addNew<TestNote>(doc);
    Sqlite other;
    ASSERT_TRUE(other.open(path()));
    ASSERT_TRUE(other.beginTransaction());
    // The lock is released from a second thread because this one is blocked inside save in the
    // meantime. That thread is the only one to use the other connection until it is joined.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.commit();
    });
    // The result is kept and checked only after the join. An assertion that left the test before
    // it would destroy a thread that is still running, which ends the program.
    const bool saved = store.save(&doc);
    release.join();
    EXPECT_TRUE(saved) << store.lastError().toStdString();
    EXPECT_EQ(rawRows(path()).size(), 2u);
}

// Two rows collide when their ids mean the same, even if the texts differ. The document needs one
// object per id, so all but the first get a new one.
TEST_F(DocumentStoreTest, CollidingIdsAreGivenFreshOnesAndTheFileStaysWritable)
{
    const UniqueId shared;
    const QString lower = shared.toString();
    const QString upper = lower.toUpper();
    struct Case
    {
        const char *name;
        std::vector<QVariant> ids; // one TestNote row per id, in this order
        int reidentified;
    };
    // With the same id written plainly, in braces, and in braces and upper case, one row keeps it
    // and two are changed. Ids that are null, unreadable, numbers or SQL NULL stand for no object
    // and are always replaced. In the last case the spelling is unusual, but each id is unique, so
    // nothing changes.
    const Case cases[] = {
        {"case", {lower, upper}, 1},
        {"braces", {lower, QStringLiteral("{%1}").arg(lower), QStringLiteral("{%1}").arg(upper)}, 2},
        {"null id text", {QUuid().toString(QUuid::WithoutBraces), QString()}, 2},
        {"unparsable", {QStringLiteral("not-an-id"), QStringLiteral("also bad"), lower}, 2},
        {"SQL NULL and numbers", {QVariant(), QVariant(qlonglong(7)), QVariant(2.5), lower}, 3},
        {"the very same text", {lower, lower, lower}, 2},
        {"unique ids in other spellings", {upper, QStringLiteral("{%1}").arg(UniqueId().toString())}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1.VRO").arg(QString::fromLatin1(c.name).replace(u' ', u'_')));
        {
            // The table without constraints, as a damaged or crafted file may have it.
            Sqlite db;
            ASSERT_TRUE(db.open(file));
            // Without a primary key SQLite accepts repeated and NULL ids, which the store's own
            // table would not.
            ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE objects (id, type_name, data)")));
            Stmt insert(db, QStringLiteral("INSERT INTO objects VALUES (?, 'TestNote', ?)"));
            int n = 0;
            for (const QVariant &id : c.ids)
                ASSERT_TRUE(insert.bindValue(1, id)
                            && insert.bind(2, QCborValue::fromVariant(QVariantMap{{QStringLiteral("Body"), n++}}).toCbor())
                            && insert.exec());
        }
        DocumentStore store;
        ASSERT_TRUE(store.open(file)) << store.lastError().toStdString();
        Document doc;
        ASSERT_TRUE(store.load(&doc, true, true)) << store.lastError().toStdString();
        // A collision may cost a row its id, but never the row itself.
        ASSERT_EQ(doc.objects().size(), c.ids.size());
        EXPECT_EQ(store.loadStats().reidentifiedCount, c.reidentified);
        std::unordered_set<UniqueId> seen;
        for (const auto &object : doc.objects()) {
            EXPECT_FALSE(object->id().isNull());
            EXPECT_TRUE(seen.insert(object->id()).second);
            EXPECT_EQ(doc.objectById(object->id()), object.get());
        }
        // The first row of a spelling keeps the id, and every row its content.
        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(static_cast<TestNote *>(doc.objects()[i].get())->body.value(), QString::number(i));

        // Saving works, here and into a new file with the real constraints.
        ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
        // The copy gets the table as the store makes it. Any two objects that still shared an id
        // would make this save fail.
        DocumentStore copy;
        ASSERT_TRUE(copy.create(path(QStringLiteral("copy.VRO"))));
        ASSERT_TRUE(copy.save(&doc)) << copy.lastError().toStdString();
        QFile::remove(path(QStringLiteral("copy.VRO")));
        DocumentStore again;
        ASSERT_TRUE(again.open(file));
        Document back;
        ASSERT_TRUE(again.load(&back, true, true));
        EXPECT_EQ(back.objects().size(), c.ids.size());
        // The new ids were written by the save, so a second load finds nothing left to change and
        // the ids remain stable from then on.
        EXPECT_EQ(again.loadStats().reidentifiedCount, 0);
    }
}

TEST_F(DocumentStoreTest, RowsOfUnknownOrDamagedTypesSurviveOpenAndSave)
{
    const QByteArray futureData = QCborValue::fromVariant(QVariantMap{{QStringLiteral("Beam"), 12.5}}).toCbor();
    const UniqueId noteId;
    const UniqueId futureId;
    // (id, type name, data) as stored, each in its own storage class.
    const std::vector<std::array<QVariant, 3>> stored = {
        {noteId.toString().toUpper(), QStringLiteral("TestNote"), QCborValue::fromVariant(QVariantMap{{QStringLiteral("Body"), QStringLiteral("known")}}).toCbor()},
        {futureId.toString(), QStringLiteral("FutureLaserObject"), futureData},
        {UniqueId().toString(), QStringLiteral("FutureText"), QStringLiteral("{\"Text\":\"json row\"}")},
        {UniqueId().toString(), QString(), QByteArray("\xa0", 1)},
        {UniqueId().toString(), QVariant(qlonglong(42)), QByteArray("\xa0", 1)},
        {UniqueId().toString(), QVariant(), QVariant()},
        {UniqueId().toString(), QVariant(QByteArray("Test\0Note", 9)), QByteArray("", 0)},
        // Empty texts stay texts, never NULL.
        {QStringLiteral(""), QStringLiteral("FutureLaserObject"), QStringLiteral("")},
        // An unknown row under the text the known object's id is saved as:
        // both are kept, the unknown one under a fresh id the save can write.
        {noteId.toString(), QStringLiteral("FutureLaserObject"), futureData},
    };
    const QString file = path();
    {
        Sqlite db;
        ASSERT_TRUE(db.open(file));
        // The two columns without a type keep each value in the storage class it was given, so a
        // number stays a number. The id column is a primary key, but the first and last rows still
        // fit together, because SQLite sees upper and lower case as different texts.
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE objects (id TEXT PRIMARY KEY, type_name, data)")));
        Stmt insert(db, QStringLiteral("INSERT INTO objects VALUES (?, ?, ?)"));
        for (const auto &row : stored)
            ASSERT_TRUE(insert.bindValue(1, row[0]) && insert.bindValue(2, row[1]) && insert.bindValue(3, row[2])
                        && insert.exec());
    }
    DocumentStore store;
    ASSERT_TRUE(store.open(file)) << store.lastError().toStdString();
    Document doc;
    ASSERT_TRUE(store.load(&doc, true, true));
    // Of the nine rows only the note becomes an object; the other eight are counted as unread. One
    // of these has to take a new id, as the note will be saved in lower case and would then clash
    // with it.
    ASSERT_EQ(doc.objects().size(), 1u);
    EXPECT_EQ(store.loadStats().unreadRowCount, int(stored.size() - 1));
    EXPECT_EQ(store.loadStats().reidentifiedCount, 1);
    ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    store.close();

    // Every row is back with its values and storage classes; the known one
    // is rewritten by its object, the clashing unknown one has a new id.
    const auto rows = rawRows(file);
    ASSERT_EQ(rows.size(), stored.size());
    // The known row comes back in the object's own spelling of its id, in lower case, although it
    // was stored in upper case.
    EXPECT_EQ(rows[0][0], QVariant(noteId.toString()));
    // Leaves out the first row, which its object rewrites, and the last, which gets a new id. The
    // seven between them must come back unchanged.
    for (size_t i = 1; i + 1 < stored.size(); ++i) {
        SCOPED_TRACE(i);
        for (int column = 0; column < 3; ++column) {
            // The types are compared separately from the values, because a text and a blob with
            // the same characters could otherwise pass as equal.
            EXPECT_EQ(rows[i][size_t(column)].typeId(), stored[i][size_t(column)].typeId()) << column;
            EXPECT_EQ(rows[i][size_t(column)], stored[i][size_t(column)]) << column;
        }
    }
    // The clashing row gets a different id that can be parsed, while its type name and data stay
    // as they were.
    EXPECT_NE(rows.back()[0], stored.back()[0]);
    EXPECT_FALSE(UniqueId::fromString(rows.back()[0].toString()).isNull());
    EXPECT_EQ(rows.back()[1], stored.back()[1]);
    EXPECT_EQ(rows.back()[2], stored.back()[2]);

    // A second round keeps them again (a newer program's objects are not
    // lost by an older one), now with nothing to re-identify.
    DocumentStore again;
    ASSERT_TRUE(again.open(file));
    Document back;
    ASSERT_TRUE(again.load(&back, true, true));
    EXPECT_EQ(again.loadStats().unreadRowCount, int(stored.size() - 1));
    EXPECT_EQ(again.loadStats().reidentifiedCount, 0);
    ASSERT_TRUE(again.save(&back));
    again.close();
    EXPECT_EQ(rawRows(file).size(), stored.size());
}

TEST_F(DocumentStoreTest, ManyRowsReadInChunksKeepEveryValueAndEveryUnknownRow)
{
    // Enough rows for several chunks filled on the pool, with rows of an
    // unknown type first, last, on both sides of chunk edges and in a run:
    // each chunk's bytes go once it is filled, and what they held must have
    // reached its object or its kept row by then.
    constexpr int kRows = 10000;
    // 2048, 4096 and 8192 are multiples of 2048, and the rows just before and after them are taken
    // too, along with the first and the last row. There are eleven unknown rows in all, among
    // 10000.
    const std::set<int> unknownAt = {0, 1, 2047, 2048, 4095, 4096, 4097, 6000, 8191, 8192, kRows - 1};
    // The text holds the row's number, and its length varies with i, so neither exchanged rows nor
    // wrong offsets can give the right result by chance.
    const auto body = [](int i) { return QStringLiteral("note %1 ").arg(i) + QString(i % 97, QChar(u'a' + i % 26)); };
    const auto futureData = [](int i) {
        const QVariantMap values{{QStringLiteral("Beam"), i}, {QStringLiteral("Pad"), QString(i % 61, u'z')}};
        return QCborValue::fromVariant(values).toCbor();
    };
    std::vector<std::array<QVariant, 3>> stored;
    for (int i = 0; i < kRows; ++i) {
        if (unknownAt.count(i))
            stored.push_back({UniqueId().toString(), QStringLiteral("FutureLaserObject"), futureData(i)});
        else
            stored.push_back({UniqueId().toString(), QStringLiteral("TestNote"),
                              QCborValue::fromVariant(QVariantMap{{QStringLiteral("Body"), body(i)}}).toCbor()});
    }
    const QString file = path();
    {
        Sqlite db;
        ASSERT_TRUE(db.open(file));
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE objects (id TEXT PRIMARY KEY, type_name, data)")));
        ASSERT_TRUE(db.exec(QStringLiteral("BEGIN")));
        Stmt insert(db, QStringLiteral("INSERT INTO objects VALUES (?, ?, ?)"));
        for (const auto &row : stored)
            ASSERT_TRUE(insert.bindValue(1, row[0]) && insert.bindValue(2, row[1]) && insert.bindValue(3, row[2])
                        && insert.exec());
        ASSERT_TRUE(db.exec(QStringLiteral("COMMIT")));
    }
    // Both rounds work on the same file. The second one loads what the first has saved, so the
    // unknown rows are also tested through two saves.
    for (bool withProgress : {false, true}) {
        SCOPED_TRACE(withProgress);
        DocumentStore store;
        ASSERT_TRUE(store.open(file)) << store.lastError().toStdString();
        if (withProgress) // counts the rows first, which cuts the chunks elsewhere
            store.setProgressCallback([](int, double, const QString &) {});
        Document doc;
        ASSERT_TRUE(store.load(&doc, true, true));
        // 10000 rows less the 11 unknown ones leave 9989 objects.
        ASSERT_EQ(doc.objects().size(), size_t(kRows) - unknownAt.size());
        EXPECT_EQ(store.loadStats().unreadRowCount, int(unknownAt.size()));
        for (int i = 0; i < kRows; ++i) {
            if (unknownAt.count(i))
                continue;
            DocumentObject *object = doc.objectById(UniqueId::fromString(stored[size_t(i)][0].toString()));
            ASSERT_NE(object, nullptr) << i;
            ASSERT_EQ(object->typeName(), QStringLiteral("TestNote")) << i;
            auto *note = static_cast<TestNote *>(object);
            ASSERT_EQ(note->body.value(), body(i)) << i;
        }
        ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
        store.close();
        // Rows are found by id and not by position, so the check does not depend on where a save
        // puts the unknown rows. The size of the map also shows that no row was lost and no id
        // appears twice.
        std::map<QString, QVariant> dataById;
        for (const auto &row : rawRows(file))
            dataById[row[0].toString()] = row[2];
        ASSERT_EQ(dataById.size(), size_t(kRows));
        for (int i : unknownAt) {
            const auto found = dataById.find(stored[size_t(i)][0].toString());
            ASSERT_NE(found, dataById.end()) << i;
            EXPECT_EQ(found->second, stored[size_t(i)][2]) << i;
        }
    }
}

TEST_F(DocumentStoreTest, NonFiniteNumbersInUndoAndRedoSurviveSaveAndReopen)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {nan, inf, -inf, 1.5};
    Document doc;
    auto *shape = addNew<TestShape>(doc);
    // Each value goes through a single number, a list and a vector, so all three ways of keeping
    // an earlier value in the history are covered. The negated component puts both infinities into
    // one vector.
    for (double value : values) {
        doc.openTransaction(QStringLiteral("Set %1").arg(value));
        shape->width.setValue(value);
        shape->weights.setValue({value, 2.0, value});
        shape->location.setValue({value, 0.0, -value});
        doc.commitTransaction();
    }
    doc.undo(); // one redo entry holding 1.5, the undo top holds -inf
    DocumentStore store;
    ASSERT_TRUE(store.create(path()));
    ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();

    DocumentStore reader;
    ASSERT_TRUE(reader.open(path()));
    Document back;
    ASSERT_TRUE(reader.load(&back, true, true));
    // Equal text is not enough to show that the numbers themselves came back, so the test goes on
    // to step through the history.
    expectSameHistory(doc, back);
    auto *reloaded = static_cast<TestShape *>(back.objectById(shape->id()));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->width.value(), -inf); // object rows kept it before
    // Stepping back through the history gives the stored values again.
    back.undo();
    // The values were set in the order NaN, inf, -inf and 1.5. The document was saved at -inf, so
    // the first undo gives inf and the second NaN. The three redos then pass through inf and -inf
    // and end at 1.5.
    EXPECT_EQ(reloaded->width.value(), inf);
    EXPECT_EQ(reloaded->location.value().z, -inf);
    back.undo();
    // NaN is not equal to itself, so it has to be tested with isnan.
    EXPECT_TRUE(std::isnan(reloaded->width.value()));
    ASSERT_EQ(reloaded->weights.value().size(), 3u);
    EXPECT_TRUE(std::isnan(reloaded->weights.value()[2]));
    back.redo();
    back.redo();
    back.redo();
    EXPECT_EQ(reloaded->width.value(), 1.5);
}

TEST_F(DocumentStoreTest, StoredNumbersBeyondIntReadAsZero)
{
    {
        DocumentStore store;
        ASSERT_TRUE(store.create(path()));
    }
    // The third and fourth numbers are the first ones outside the int range on each side, and
    // 9.3e18 is just beyond a signed 64-bit number. The last one is ordinary and shows that valid
    // numbers still get through.
    const char *const counts[] = {"1e300", "-1e300", "2147483648", "-2147483649", "9.3e18", "7"};
    Sqlite db;
    ASSERT_TRUE(db.open(path()));
    std::vector<QString> ids;
    for (const char *count : counts) {
        ids.push_back(UniqueId().toString());
        Stmt insert(db, QStringLiteral("INSERT INTO objects VALUES (?, 'TestShape', ?)"));
        ASSERT_TRUE(insert.bind(1, ids.back())
                    && insert.bind(2, QStringLiteral(R"({"Count":%1,"Indices":[%1,3]})").arg(QLatin1String(count)))
                    && insert.exec());
    }
    // The connection is closed before the store opens the file, and each insert statement has
    // already ended with its round of the loop.
    db.close();
    DocumentStore store;
    ASSERT_TRUE(store.open(path()));
    Document doc;
    ASSERT_TRUE(store.load(&doc, false, true));
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(counts[i]);
        auto *shape = static_cast<TestShape *>(doc.objectById(UniqueId::fromString(ids[i])));
        ASSERT_NE(shape, nullptr);
        const int expected = i + 1 == ids.size() ? 7 : 0;
        EXPECT_EQ(shape->count.value(), expected);
        // Only the entry that does not fit becomes 0. The list keeps its length, and the 3 beside
        // it is untouched.
        EXPECT_EQ(shape->indices.value(), (std::vector<int>{expected, 3}));
    }
}

TEST_F(DocumentStoreTest, DamagedNonFiniteMarksInUndoRowsLoadAsPlainValues)
{
    {
        DocumentStore store;
        ASSERT_TRUE(store.create(path()));
    }
    // For marks that do not stand for a number, the expected text is the stored value itself: they
    // are kept as ordinary data and neither dropped nor turned into something else.
    struct Case
    {
        const char *prior; // the JSON of one snapshot's prior value
        bool isNan;        // read back as NaN
        const char *asJson; // otherwise: what the value reads back as
    };
    // A mark counts only as an object with this one key and a text that is known exactly. Capital
    // letters, a number, null or a second key beside it make it plain data, and so does an unknown
    // text deep inside nested lists.
    const Case cases[] = {
        {R"({"@nonfinite":"nan"})", true, nullptr},
        {R"({"@nonfinite":"NaN"})", false, R"({"@nonfinite":"NaN"})"},
        {R"({"@nonfinite":5})", false, R"({"@nonfinite":5})"},
        {R"({"@nonfinite":"inf","x":1})", false, R"({"@nonfinite":"inf","x":1})"},
        {R"({"@nonfinite":null})", false, R"({"@nonfinite":null})"},
        {R"([[[[[[[[[[[[[[[[[[[[{"@nonfinite":"bogus"}]]]]]]]]]]]]]]]]]]]])", false,
         R"([[[[[[[[[[[[[[[[[[[[{"@nonfinite":"bogus"}]]]]]]]]]]]]]]]]]]]])"},
    };
    Sqlite db;
    ASSERT_TRUE(db.open(path()));
    Stmt insert(db, QStringLiteral("INSERT INTO undo_stack (position, data) VALUES (?, ?)"));
    int position = 0;
    // Each case becomes one undo entry with a single snapshot. The object it names is not in the
    // file, so the entry has to load without its object being there.
    for (const Case &c : cases) {
        const QString json = QStringLiteral(R"({"name":"Step","snapshots":[{"objectId":"%1","propertyName":"Width",)"
                                            R"("priorValue":%2}],"creations":[],"deletions":[]})")
                                 .arg(UniqueId().toString(), QString::fromLatin1(c.prior));
        ASSERT_TRUE(insert.bind(1, position++) && insert.bind(2, json) && insert.exec());
    }
    db.close();
    DocumentStore store;
    ASSERT_TRUE(store.open(path()));
    Document doc;
    ASSERT_TRUE(store.load(&doc, true, true)) << store.lastError().toStdString();
    // None of the rows may be rejected for its odd value; otherwise the index in the loop below
    // would no longer match the cases.
    ASSERT_EQ(doc.undoStackNames().size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].prior);
        const Transaction *t = doc.undoTransactionAt(int(i));
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->snapshots().size(), 1u);
        const QVariant prior = t->snapshots()[0].priorValue;
        if (cases[i].isNan) {
            EXPECT_TRUE(std::isnan(prior.toDouble()));
        } else {
            EXPECT_EQ(QString::fromUtf8(QJsonDocument::fromVariant(prior).toJson(QJsonDocument::Compact)),
                      QString::fromLatin1(cases[i].asJson));
        }
    }
}

TEST_F(DocumentStoreTest, ThreeDRenderModeIsReadBack)
{
    // Only a stored 0 gives mode 0 here. The unknown, negative, fractional and unreadable values
    // all lead to 1, the same as the hidden line mode.
    const struct
    {
        const char *name;
        const char *stored;
        int expected;
    } cases[] = {
        {"shaded", "0", 0},   {"hidden line", "1", 1}, {"unknown mode", "7", 1}, {"negative", "-1", 1},
        {"fraction", "0.5", 1}, {"not a number", "abc", 1}, {"nan", "nan", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("render-%1.VRO").arg(QString::fromLatin1(c.name).replace(u' ', u'_')));
        writeMetadataRows(file, {{"view3d_render_mode", c.stored}});
        DocumentStore store;
        ASSERT_TRUE(store.create(file));
        Document doc;
        ASSERT_TRUE(store.load(&doc, false, true));
        EXPECT_EQ(doc.viewRenderMode(), c.expected);
    }

    // A saved mode comes back from the file.
    Document saved;
    // Mode 0 is used because unusable values are read as 1. Getting 0 back shows that the mode was
    // really stored and not replaced by the fallback.
    saved.setViewRenderMode(0);
    const QString file = path(QStringLiteral("render-saved.VRO"));
    {
        DocumentStore store;
        ASSERT_TRUE(store.create(file));
        ASSERT_TRUE(store.save(&saved));
    }
    DocumentStore store;
    ASSERT_TRUE(store.create(file));
    Document reopened;
    ASSERT_TRUE(store.load(&reopened, false, true));
    EXPECT_EQ(reopened.viewRenderMode(), 0);
}

// A file taken out of the library stays out when reopened, unless an object
// of the document still names it (alone or inside a longer text): then it
// opens in the library, so nothing the document uses goes missing.
TEST_F(DocumentStoreTest, RecycledFilesReopenOutOfTheLibraryUnlessAnObjectNamesThem)
{
    Document doc;
    DocumentStore store;
    ASSERT_TRUE(store.create(path()));
    // A reference to the store's own asset store, so the files imported and recycled through it
    // are the ones that store.save writes.
    DocumentAssetStore &assets = store.assetStore();
    // Four files for four situations: recycled and named nowhere, recycled but named inside a
    // text, recycled but named in a list, and never recycled at all.
    const QString unused = assets.importRawData("unused", QString(), QStringLiteral("Unused"));
    const QString byText = assets.importRawData("text", QString(), QStringLiteral("By text"));
    const QString byList = assets.importRawData("list", QString(), QStringLiteral("By list"));
    const QString kept = assets.importRawData("kept", QString(), QStringLiteral("Kept"));
    doc.openTransaction(QStringLiteral("Create"));
    auto *shape = addNew<TestShape>(doc);
    // The id stands inside a longer JSON text, so a search that compared only whole values would
    // not find it.
    shape->text.setValue(QStringLiteral("{\"parts\":[\"%1\"]}").arg(byText));
    shape->names.setValue({QStringLiteral("x"), byList});
    doc.commitTransaction();
    // The files are recycled although the object already names two of them. Recycling therefore
    // succeeds in any case, and it is the load that decides what returns to the library.
    for (const QString &id : {unused, byText, byList})
        ASSERT_TRUE(assets.recycleAsset(id));
    ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    store.close();

    DocumentStore reader;
    ASSERT_TRUE(reader.open(path()));
    Document back;
    ASSERT_TRUE(reader.load(&back, true, true)) << reader.lastError().toStdString();
    const DocumentAssetStore &loaded = reader.assetStore();
    // The unused file is out of the library but not lost: it is still held among the recycled ones
    // and could be brought back from there.
    EXPECT_FALSE(loaded.hasAsset(unused));
    EXPECT_TRUE(loaded.hasRecycled(unused));
    // The two named files return to the library and must no longer be listed as recycled. The one
    // that was never recycled goes through the same checks to show that it is unaffected.
    for (const QString &id : {byText, byList, kept}) {
        EXPECT_TRUE(loaded.hasAsset(id)) << id.toStdString();
        EXPECT_FALSE(loaded.hasRecycled(id)) << id.toStdString();
    }
}
