// The test document generator in process: what each scene places, that the
// same options give the same document, and that every refusal leaves the
// file at the output path alone.
#include "exchange/ExchangeTestSupport.h"

#include "devtools/fixtures/PerfFixtureGen.h"
#include "devtools/fixtures/RigFixtureGen.h"
#include "devtools/fixtures/TestScenes.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "storage/DocumentStore.h"
#include "support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace VRO;
using vro_test::gdtfFixture;
using vro_test::gdtfFixtures;
using vro_test::readFile;

namespace {

// Every object in document order with its class and stored attributes, ids
// replaced by the document index of what they name: two runs compare equal
// exactly when they made the same objects, values and order.
QStringList content(const Document &doc)
{
    // Positions are keyed by the id's text without braces, because the pattern below matches bare
    // ids. QUuid writes its text in lower case, so the lookup further down lowers the match before
    // asking for it.
    QHash<QString, int> index;
    int n = 0;
    for (const auto &object : doc.objects())
        index.insert(object->id().toString().remove(QLatin1Char('{')).remove(QLatin1Char('}')), n++);
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    QStringList lines;
    for (const auto &object : doc.objects()) {
        const QVariantMap attributes = object->attributesToVariantMap();
        QString line = QString::fromLatin1(object->metaObject()->className());
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            // These two are left out because they may differ between runs that made the same
            // objects. Links to other objects stay in, with the id swapped for a position, so a
            // link to the wrong object still shows up as a difference.
            if (it.key() == QLatin1String("ModifiedAt") || it.key() == QLatin1String("Id"))
                continue;
            QString value;
            // The temporary QDebug ends with the statement, so its text has fully reached value
            // before the search for ids begins. Going through QDebug gives one text form for the
            // different kinds of attribute value.
            QDebug(&value) << it.value();
            QString mapped;
            qsizetype at = 0;
            // The text is rebuilt piece by piece: what lies between the last match and this one,
            // then the position in place of the id. "a<id>b" naming the fourth object becomes
            // "a#3b". An id that belongs to no object in the document becomes "#-1", so two
            // different dangling ids compare equal here.
            for (auto m = uuid.globalMatch(value); m.hasNext();) {
                const auto match = m.next();
                mapped += value.mid(at, match.capturedStart() - at);
                mapped += QStringLiteral("#%1").arg(index.value(match.captured().toLower(), -1));
                at = match.capturedEnd();
            }
            // What follows the last id, or the whole text when there was no id in it.
            mapped += value.mid(at);
            line += QLatin1Char(' ') + it.key() + QLatin1Char('=') + mapped;
        }
        lines << line;
    }
    return lines;
}

// Collects the objects that qobject_cast accepts as T, so instances of subclasses are included, in
// document order. The pointers are borrowed from the document and are dead once it is gone. A test
// that calls this on a temporary document may use only the size, or use the pointers within the
// same full expression.
template <typename T>
QList<T *> objectsOf(const Document &doc)
{
    QList<T *> out;
    for (const auto &object : doc.objects())
        if (auto *typed = qobject_cast<T *>(object.get()))
            out << typed;
    return out;
}

// The name of the layer or type an object's link attribute points at.
QString linkedName(const DocumentObject *object, const char *link)
{
    // Each step passes a null on: a missing attribute, one that is not a link, an unset link and a
    // target without a name all end in the empty string. A comparison with an expected name then
    // fails instead of crashing the test.
    const auto *l = dynamic_cast<const AttributeLink *>(object->attributeByName(QString::fromLatin1(link)));
    const DocumentObject *target = l ? l->linkedObject() : nullptr;
    const Attribute *name = target ? target->attributeByName(QStringLiteral("Name")) : nullptr;
    return name ? name->toVariant().toString() : QString();
}

// GoogleTest makes a new fixture object for each test, so each starts with an empty temporary
// folder and no socket. The usual path through it is generate(), which runs the generator and
// keeps the document with the printed text, then reopen(), which reads the saved file into a
// second document. The helpers for blocked outputs work together in the same way: blockedOutputs()
// sets up the paths, kindOf() tells what stands at each, and expectRefusal() checks the message.
class PerfGen : public ::testing::Test
{
protected:
    // Registration runs once for the whole suite, before its first test. The tests in the other
    // suites that build documents don't get this and call it themselves.
    static void SetUpTestSuite() { registerDocumentTypes(); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.filePath(name); }

    struct Run
    {
        // Starts at a value that is none of the codes expected here (0, 1 and 64), so it can't
        // pass for a result.
        int code = -1;
        std::unique_ptr<Document> document;
        QString err;
        QString out;
    };
    // Options come by value so that a caller can go on changing its own copy between runs. Both
    // streams are captured only around the generator call and are read before returning. The
    // document moves out with the result, so a test can look at what was built in memory as well
    // as at the file.
    Run generate(PerfGenOptions options)
    {
        Run run;
        run.document = std::make_unique<Document>(nullptr);
        StdStreamCapture err(stderr);
        StdStreamCapture out(stdout);
        run.code = runPerfFixtureGen(run.document.get(), options);
        run.out = QString::fromUtf8(out.take());
        run.err = QString::fromUtf8(err.take());
        return run;
    }
    // Reads the file into a new document, so what a test finds there came through the file and not
    // from the generator's memory. EXPECT is used because the ASSERT macros return without a value
    // and don't compile in a function that returns one. After a failed open the function therefore
    // still returns a document, and the size checks of the callers fail too.
    std::unique_ptr<Document> reopen(const QString &file)
    {
        auto doc = std::make_unique<Document>(nullptr);
        DocumentStore store;
        EXPECT_TRUE(store.open(file)) << store.lastError().toStdString();
        EXPECT_TRUE(store.load(doc.get(), false, true)) << store.lastError().toStdString();
        return doc;
    }

    // Paths a generator cannot write its document to: what stands there is
    // not a plain file, or its folder cannot be made.
    struct Blocked
    {
        // Used for the trace line when a case fails, so it holds string literals.
        const char *name;
        QString path;
        bool storeAsked; // nothing stands there: the store is asked to make the file and fails
    };
    // Sets up the five paths and lists them with the refusal each should meet. It can be called
    // again within a test: the pipe is made only if it isn't there yet and the socket only if none
    // is open. Like reopen(), it returns a value and so has to use EXPECT.
    std::vector<Blocked> blockedOutputs()
    {
        const QString folder = path(QStringLiteral("taken.VRO"));
        // This makes the ".VRO" path itself a folder with another folder in it. The tests look for
        // the inner folder afterwards, to see that the content was not cleared away to make room.
        QDir().mkpath(folder + QStringLiteral("/inside"));
        const QString emptyFolder = path(QStringLiteral("empty.VRO"));
        QDir().mkpath(emptyFolder);
        const QString fifo = path(QStringLiteral("pipe.VRO"));
        if (!QFileInfo::exists(fifo)) {
            EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        }
        const QString socketPath = path(QStringLiteral("sock.VRO"));
        if (m_socket < 0) {
            m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // sun_path is an array of fixed size, and the temporary folder's path may be long. The
            // strict comparison leaves room for the ending zero, and the capped copy keeps a path
            // that is too long from running over the array: the test then fails instead of writing
            // past it. The zero itself comes from the empty initialiser of address.
            const QByteArray encoded = QFile::encodeName(socketPath);
            EXPECT_LT(size_t(encoded.size()), sizeof address.sun_path);
            std::memcpy(address.sun_path, encoded.constData(), std::min(sizeof address.sun_path - 1, size_t(encoded.size())));
            // bind() is what creates the socket file at the path. Nothing listens on it, since the
            // tests need only its kind of file to be there.
            EXPECT_EQ(::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        }
        // A path below a plain file can't be made, because its parent is no folder. Nothing stands
        // at that path, so the check for something that can't be replaced doesn't apply, and the
        // failure has to come from opening the store.
        const QString plain = path(QStringLiteral("plain"));
        EXPECT_TRUE(vro_test::writeFile(plain, "x"));
        return {{"folder with content", folder, false}, {"empty folder", emptyFolder, false},
                {"named pipe", fifo, false},            {"socket", socketPath, false},
                {"below a plain file", plain + QStringLiteral("/doc.VRO"), true}};
    }
    // Tells a folder, pipe or socket apart from the rest; 'x' means that lstat found nothing.
    // lstat doesn't follow links, so a link put in place of one of these would not pass for it.
    // For the path below a plain file the answer is 'x' both before and after the run, which shows
    // that nothing was made there.
    static char kindOf(const QString &file)
    {
        struct stat info {};
        if (::lstat(QFile::encodeName(file).constData(), &info) != 0)
            return 'x';
        return S_ISDIR(info.st_mode) ? 'd' : S_ISFIFO(info.st_mode) ? 'p' : S_ISSOCK(info.st_mode) ? 's' : 'f';
    }
    // The whole message, or (where the store was asked) its line after the
    // store's own log line, ending with the store's reason.
    static void expectRefusal(const QString &err, const QString &tag, const Blocked &b)
    {
        // Where the store wasn't asked, the refusal must be the entire error output. Comparing as
        // std::string makes GoogleTest print both texts in readable form when they differ.
        if (!b.storeAsked) {
            EXPECT_EQ(err.toStdString(), (tag + QStringLiteral(": cannot replace existing %1\n").arg(b.path)).toStdString());
            return;
        }
        // The path holds characters with a meaning in patterns, such as the dot, so the fixed part
        // is escaped. After it the pattern asks for a reason of at least one character and a line
        // end. Lines ahead of it are allowed, because the match isn't tied to the start.
        const QString line = tag + QStringLiteral(": failed to open %1: ").arg(b.path);
        EXPECT_TRUE(err.contains(QRegularExpression(QRegularExpression::escape(line) + QStringLiteral(".+\\n$"))))
            << err.toStdString();
    }
    void TearDown() override
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    // Deleted with its content when the fixture object goes, after TearDown() has closed the
    // socket.
    QTemporaryDir dir;
    // -1 means that no socket has been made, which is what blockedOutputs() and TearDown() check.
    // The descriptor stays open for the whole test and is closed once at its end.
    int m_socket = -1;
};

} // namespace

TEST_F(PerfGen, TheSameOptionsTwiceGiveTheSameObjectsValuesAndOrder)
{
    struct Case
    {
        const char *name;
        PerfGenOptions options;
    };
    // Builds options with a small count and then lets the case change them. The edit comes last,
    // so a case could also set its own count.
    const auto with = [](auto edit) {
        PerfGenOptions o;
        o.count = 60;
        edit(o);
        return o;
    };
    const std::vector<Case> cases = {
        {"mixed scene", with([](PerfGenOptions &) {})},
        {"single type", with([](PerfGenOptions &o) { o.typeName = QStringLiteral("PolylineObject"); })},
        {"dimensions", with([](PerfGenOptions &o) { o.typeName = QStringLiteral("DimensionRadiusObject"); })},
        {"hidden-line scene", with([](PerfGenOptions &o) { o.hlr = true; })},
        {"3D mix with rand", with([](PerfGenOptions &o) {
             o.threed = true;
             o.rand = true;
         })},
        {"instancing", with([](PerfGenOptions &o) {
             o.threed = true;
             o.instancing = true;
         })},
        {"mixed instancing", with([](PerfGenOptions &o) {
             o.threed = true;
             o.instancingMixed = true;
         })},
        {"all types", with([](PerfGenOptions &o) { o.typeName = QStringLiteral("AllTypes"); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The two runs differ only in the output path. Separate files keep the second run from
        // replacing what the first one saved, which is reopened below.
        PerfGenOptions first = c.options;
        first.outPath = path(QStringLiteral("first.VRO"));
        PerfGenOptions second = c.options;
        second.outPath = path(QStringLiteral("second.VRO"));
        const Run a = generate(first);
        const Run b = generate(second);
        ASSERT_EQ(a.code, 0) << a.err.toStdString();
        ASSERT_EQ(b.code, 0) << b.err.toStdString();
        const QStringList made = content(*a.document);
        // Two empty lists would compare equal, so a generator that built nothing must fail here
        // first.
        EXPECT_GT(made.size(), 0);
        EXPECT_EQ(made, content(*b.document));
        // What was saved is what was made.
        EXPECT_EQ(content(*reopen(first.outPath)).size(), made.size());
        // The ids are new in each run. The equality above therefore comes from comparing objects
        // by position, and not from two runs that happen to share their ids.
        EXPECT_NE(a.document->objects().front()->id(), b.document->objects().front()->id());
    }
}

TEST_F(PerfGen, MixedSceneOfFourHoldsOneOfEachKindOnTheFirstLayersAndTypes)
{
    PerfGenOptions o;
    o.outPath = path(QStringLiteral("mixed.VRO"));
    // Four is enough to reach each of the four kinds once. The kind, the layer and the type all
    // step on with the object's index, so the three lists below line up: the circle at index 1 is
    // on "Floor 2" and of type "DOORS".
    o.count = 4;
    const Run run = generate(o);
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("perf-gen: wrote 4 objects to %1\n").arg(o.outPath)));
    QStringList kinds;
    QStringList layers;
    QStringList types;
    for (const auto &object : run.document->objects()) {
        auto *shape = qobject_cast<SceneObject *>(object.get());
        // Drops the layers, types and other objects the set-up adds, and keeps the 2D shapes in
        // the order they were made.
        if (!shape || !shape->inherits("VRO::SceneObject2D"))
            continue;
        kinds << QString::fromLatin1(shape->metaObject()->className());
        layers << linkedName(shape, "DesignLayer");
        types << linkedName(shape, "ObjectType");
    }
    EXPECT_EQ(kinds, (QStringList{"VRO::RectangleObject", "VRO::CircleObject", "VRO::LineObject",
                                  "VRO::PolylineObject"}));
    EXPECT_EQ(layers, (QStringList{"Floor 1", "Floor 2", "Site", "Details"}));
    EXPECT_EQ(types, (QStringList{"WALLS", "DOORS", "WINDOWS", "FURNITURE"}));
}

TEST_F(PerfGen, AllTypesPlacesSeventeenItemsOnAOneMetrePitch)
{
    PerfGenOptions o;
    o.outPath = path(QStringLiteral("all.VRO"));
    // AllTypes doesn't use the count to decide how much it places: 5 is asked for and 17 are
    // placed. The fourteen labels below make up indices 0 to 13, and the truss, the pipe and the
    // soft goods follow as 14 to 16.
    o.count = 5;
    o.typeName = QStringLiteral("AllTypes");
    const Run run = generate(o);
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("perf-gen: AllTypes placed 17 objects on a 1 m pitch\n")));
    // The requested count, not what was placed.
    EXPECT_TRUE(run.out.contains(QStringLiteral("perf-gen: wrote 5 AllTypes objects to ")));
    const QStringList labels = {"Line", "Rectangle", "Circle", "Ellipse", "Arc", "Polyline", "Spline", "Text",
                                "Point", "Hatch", "Construction Line", "Linear Dimension", "Aligned Dimension",
                                "Radius Dimension"};
    for (int k = 0; k < labels.size(); ++k) {
        SCOPED_TRACE(labels.at(k).toStdString());
        // Only the first object with the label is kept, and ASSERT_TRUE stops the test before a
        // missing one is used.
        SceneObject *found = nullptr;
        // The first of that label: the dimensions' own parts come after them.
        for (const auto &object : run.document->objects())
            if (!found && object->label() == labels.at(k))
                found = qobject_cast<SceneObject *>(object.get());
        ASSERT_TRUE(found);
        // Item k stands at 10000 * k on the X axis. The generator calls this a 1 m pitch, so 10000
        // units are a metre and one unit is a tenth of a millimetre. The other distances in these
        // tests use the same unit.
        EXPECT_EQ(found->location(), glm::dvec3(10000.0 * k, 0, 0));
    }
    // Looks for a rig member first, because a member's equipment has the same label and comes
    // earlier in the document. Only when no member has the label does the second loop take another
    // scene object, as it does for the soft goods. -1 means that nothing was found and equals none
    // of the positions expected here.
    const auto xOfLabelled = [&](const char *label) {
        for (const auto &object : run.document->objects())
            if (auto *s = qobject_cast<SceneObject *>(object.get()); s && s->label() == QLatin1String(label)
                                                                       && s->inherits("VRO::RigMemberObject"))
                return s->location().x;
        for (const auto &object : run.document->objects())
            if (auto *s = qobject_cast<SceneObject *>(object.get()); s && s->label() == QLatin1String(label))
                return s->location().x;
        return -1.0;
    };
    EXPECT_EQ(xOfLabelled("Straight Truss"), 140000.0);
    EXPECT_EQ(xOfLabelled("Lighting Position (Pipe)"), 150000.0);
    EXPECT_EQ(xOfLabelled("Soft Goods"), 160000.0);
}

TEST_F(PerfGen, AllTypesColoursEachItemAndSkipsAFolderWithoutSamples)
{
    // A folder that yields no sample skips the device with a message.
    const QString empty = path(QStringLiteral("no-archives"));
    // The folder exists but holds no archives. For AllTypes that is only a reason to leave the
    // device out, so the run still ends with 0. The plain LightingDevice type refuses the same
    // folder with 64, as the refusal test shows.
    QDir().mkpath(empty);
    PerfGenOptions o;
    o.outPath = path(QStringLiteral("finish.VRO"));
    o.typeName = QStringLiteral("AllTypes");
    o.gdtfDir = empty;
    const Run run = generate(o);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("perf-gen: AllTypes \u2014 no usable GDTF under '%1', skipping "
                                                   "LightingDevice\n")
                                     .arg(empty)))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("perf-gen: AllTypes placed 17 objects on a 1 m pitch\n")));
    EXPECT_TRUE(objectsOf<LightingDevice>(*run.document).isEmpty());

    // A missing attribute gives an invalid QVariant, which reads as 0. The expected colours are
    // opaque and therefore not 0, so a missing colour can't pass.
    const auto value = [](const DocumentObject *object, const char *name) {
        const Attribute *a = object->attributeByName(QLatin1String(name));
        return a ? a->toVariant() : QVariant();
    };
    // The colour is packed with its alpha of 255 in the top byte, which doesn't fit a positive
    // int. The cast brings it to the same signed form in which toInt() returns the stored value.
    const auto hsv = [](int hue, int saturation, int v) { return int(QColor::fromHsv(hue, saturation, v, 255).rgba()); };
    const QStringList labels = {"Line", "Rectangle", "Circle", "Ellipse", "Arc", "Polyline", "Spline", "Text",
                                "Point", "Hatch", "Construction Line", "Linear Dimension", "Aligned Dimension",
                                "Radius Dimension"};
    for (int k = 0; k < labels.size(); ++k) {
        SCOPED_TRACE(labels.at(k).toStdString());
        const DocumentObject *item = nullptr;
        for (const auto &object : run.document->objects())
            if (!item && object->label() == labels.at(k))
                item = object.get();
        ASSERT_TRUE(item);
        // Hues step by 20 degrees per item and the fill runs 40 degrees ahead of the stroke. For
        // the hatch, k = 9, that is a stroke hue of 180 and a fill hue of 220. Labels 11 to 13 are
        // the dimensions, so the checks on fill and width stop before them.
        EXPECT_EQ(value(item, "StrokeColor").toInt(), hsv((20 * k) % 360, 200, 220));
        if (k >= 11)
            continue; // a dimension keeps its own fill and width
        EXPECT_EQ(value(item, "FillColor").toInt(), hsv((20 * k + 40) % 360, 160, 230));
        EXPECT_EQ(value(item, "StrokeWidth").toDouble(), 16.0 / 3.0);
        EXPECT_EQ(value(item, "FillOpacity").toDouble(), 0.8);
    }
}

TEST_F(PerfGen, AllTypesWithAGdtfSamplePlacesTheDeviceEighteenth)
{
    const QString gdtf = gdtfFixtures();
    ASSERT_FALSE(gdtf.isEmpty());
    PerfGenOptions o;
    o.outPath = path(QStringLiteral("all18.VRO"));
    o.typeName = QStringLiteral("AllTypes");
    // The option takes a single archive as well as a folder. With one usable sample the device
    // joins the row as index 17, which puts it at 17 * 10000 = 170000.
    o.gdtfDir = gdtf + QStringLiteral("/head.gdtf");
    const Run run = generate(o);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("placed 18 objects")));
    const QList<LightingDevice *> devices = objectsOf<LightingDevice>(*run.document);
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.front()->label(), QStringLiteral("Lighting Device"));
    EXPECT_EQ(devices.front()->location().x, 170000.0);
}

TEST_F(PerfGen, RefusalsComeBeforeTheExistingOutputIsTouched)
{
    struct Case
    {
        const char *name;
        QString type;
        QString gdtfDir;
        int code;
        const char *message;
    };
    const QString empty = path(QStringLiteral("no-archives"));
    QDir().mkpath(empty);
    const QString archive = gdtfFixtures() + QStringLiteral("/head.gdtf");
    // The first 300 bytes of a real archive: the start looks right but the end is missing, so the
    // file can't be read as an archive.
    const QString damaged = path(QStringLiteral("damaged.gdtf"));
    {
        // The block closes the file before the generator gets to read it. Without that the bytes
        // could still sit in QFile's buffer.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gdtfFixture("head.gdtf").left(300));
    }
    const std::vector<Case> cases = {
        {"wrongly cased name", QStringLiteral("lineobject"), {}, 64, "unknown --type 'lineobject'"},
        {"unknown name", QStringLiteral("Banana"), {}, 64, "unknown --type 'Banana'"},
        {"devices without archives", QStringLiteral("LightingDevice"), empty, 64,
         "--type LightingDevice needs --gdtf-dir"},
        {"manufacturers without folders", QStringLiteral("LightingDeviceManufacturers"), empty, 64,
         "no usable fixtures under"},
        {"manufacturers under an archive file", QStringLiteral("LightingDeviceManufacturers"), archive, 64,
         "no usable fixtures under"},
        {"devices from a damaged archive", QStringLiteral("LightingDevice"), damaged, 64,
         "--type LightingDevice needs --gdtf-dir"},
        {"devices from a missing path", QStringLiteral("LightingDevice"), path(QStringLiteral("gone")), 64,
         "--type LightingDevice needs --gdtf-dir"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QStringLiteral("stage.VRO"));
        {
            // Each case first writes a good document to the path, so there is something to lose.
            // The output path is in order here, so the refusal has to come from the type or the
            // archives.
            PerfGenOptions first;
            first.outPath = out;
            first.count = 10;
            ASSERT_EQ(generate(first).code, 0);
        }
        // The whole content is kept and compared byte for byte after the refused run. A file that
        // was opened and written again with the same objects would not pass, as the ids would be
        // new.
        const QByteArray before = readFile(out);
        PerfGenOptions o;
        o.outPath = out;
        o.typeName = c.type;
        o.gdtfDir = c.gdtfDir;
        const Run run = generate(o);
        // A refused option gives 64, while an output that can't be written gives 1 in the test
        // after this one. A script can tell the two apart by the code.
        EXPECT_EQ(run.code, c.code);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
        // The 18 names, in order, once each.
        for (const QString &name : perfGenTypeNames())
            EXPECT_TRUE(run.err.contains(QStringLiteral("\n  ") + name + QLatin1Char('\n'))) << name.toStdString();
        EXPECT_EQ(perfGenTypeNames().size(), 18);
        EXPECT_EQ(readFile(out), before);
        // The refusal must also come before the first object is made, so the document passed in is
        // still empty.
        EXPECT_TRUE(run.document->objects().empty());
    }
}

// What stands at the output path and is not a plain file is left as it was:
// a pipe or a socket is not deleted to make room for the document.
TEST_F(PerfGen, AnOutputThatCannotBeReplacedFailsBeforeAnythingIsBuilt)
{
    for (const Blocked &b : blockedOutputs()) {
        SCOPED_TRACE(b.name);
        // Taken before the run, since the comparison after it is between the two states of the
        // path.
        const char kind = kindOf(b.path);
        PerfGenOptions o;
        o.outPath = b.path;
        o.count = 10;
        const Run run = generate(o);
        EXPECT_EQ(run.code, 1);
        expectRefusal(run.err, QStringLiteral("perf-gen"), b);
        EXPECT_FALSE(run.out.contains(QStringLiteral("perf-gen: wrote")));
        EXPECT_TRUE(run.document->objects().empty());
        EXPECT_EQ(kindOf(b.path), kind);
    }
    // Beyond the kind of file, the folder must still have its content and the plain file its
    // single byte.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("taken.VRO/inside"))).isDir());
    EXPECT_EQ(readFile(path(QStringLiteral("plain"))), QByteArray("x"));
}

TEST_F(PerfGen, AMissingOutputFolderIsMadeAndAWritableFileReplaced)
{
    // Two folder levels are missing here, so both must be made before the store can create the
    // file.
    const QString out = path(QStringLiteral("deep/er/doc.VRO"));
    PerfGenOptions o;
    o.outPath = out;
    o.count = 8;
    ASSERT_EQ(generate(o).code, 0);
    // The second document is smaller than the first on purpose. If the old file were added to
    // instead of replaced, the reopened document would hold more than three scene objects.
    o.count = 3;
    ASSERT_EQ(generate(o).code, 0);
    EXPECT_EQ(objectsOf<SceneObject>(*reopen(out)).size(), 3);
}

TEST_F(PerfGen, SingleTypeGridsFollowTheSweep)
{
    struct Case
    {
        const char *type;
        int count;
        const char *attribute;
        double first;
        double last;
    };
    // Sizes go in a straight line from first to last, with f = i / (count - 1). For five circles f
    // is 0, 0.25, 0.5, 0.75 and 1, and the radius ends at 6000. With a single object the divisor
    // would be 0, so that case has its own row.
    const std::vector<Case> cases = {
        {"CircleObject", 5, "Radius", 2000, 6000},
        {"EllipseObject", 3, "Semi-Minor", 2000, 4500},
        {"CircleObject", 1, "Radius", 2000, 2000}, // a count of one: f is 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " x" + std::to_string(c.count));
        PerfGenOptions o;
        o.outPath = path(QStringLiteral("grid.VRO"));
        o.count = c.count;
        o.typeName = QString::fromLatin1(c.type);
        const Run run = generate(o);
        ASSERT_EQ(run.code, 0);
        const QList<SceneObject *> made = objectsOf<SceneObject>(*run.document);
        // The grid may hold only the objects asked for, since the first and last entries are read
        // as the two ends of the sweep.
        ASSERT_EQ(made.size(), c.count);
        const auto value = [&](SceneObject *s) {
            return s->attributeByName(QString::fromLatin1(c.attribute))->toVariant().toDouble();
        };
        EXPECT_DOUBLE_EQ(value(made.front()), c.first);
        EXPECT_DOUBLE_EQ(value(made.back()), c.last);
        EXPECT_EQ(made.front()->attributeByName(QStringLiteral("StrokeColor"))->toVariant().toInt(),
                  hsvArgb(0, 200, 220));
        // The grid is as near to square as it gets, filled row by row with 3 m between places.
        // Five objects need 3 columns, so the last one, i = 4, stands in column 1 of row 1 at
        // (30000, 30000).
        const int cols = int(std::ceil(std::sqrt(double(c.count))));
        const int i = c.count - 1;
        EXPECT_EQ(made.back()->location(), glm::dvec3(30000.0 * (i % cols), 30000.0 * (i / cols), 0));
    }
}

TEST_F(PerfGen, ThreeDGridsTakeSweptExtrusionHeights)
{
    PerfGenOptions o;
    o.outPath = path(QStringLiteral("rects.VRO"));
    o.count = 3;
    o.typeName = QStringLiteral("RectangleObject");
    o.threed = true;
    const Run run = generate(o);
    ASSERT_EQ(run.code, 0);
    QList<double> heights;
    for (SceneObject *s : objectsOf<SceneObject>(*run.document))
        heights << s->attributeByName(QStringLiteral("ExtrudeHeight"))->toVariant().toDouble();
    // Heights run from 2000 to 20000 over the count. The middle one of three has f = 0.5 and gets
    // 2000 + 0.5 * 18000 = 11000.
    EXPECT_EQ(heights, (QList<double>{2000, 11000, 20000}));
}

namespace {

// Runs `load`; should it wait on the pipe for a writer past a bound, a guard
// thread opens the pipe for writing to let it go, and the test fails.
template <typename Load>
auto withoutWaitingOn(const QString &pipe, Load load)
{
    // Carries the news that load() has returned to the guard thread. The guard can then leave its
    // wait at once instead of sleeping out the bound.
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::atomic<bool> released{false};
    // The guard wakes every 50 ms to see whether load() is done and does nothing else until 20
    // seconds have passed. After the bound it opens the pipe again in each round, so a load that
    // waits on the pipe more than once is let go each time.
    std::thread guard([&] {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() < bound)
                continue;
            released = true;
            // Opening the pipe for writing ends the wait of a reader that is blocked in open().
            // O_NONBLOCK keeps the guard from blocking in turn: if no one is reading, the call
            // fails at once and there is nothing to close.
            const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
    });
    // The result is kept in a variable until the guard has ended, so load has to return a value.
    // The join must come before the function returns, because the thread uses the function's
    // locals by reference.
    auto result = load();
    finished.set_value();
    guard.join();
    EXPECT_FALSE(released) << "waited on " << pipe.toStdString();
    return result;
}

} // namespace

TEST(GdtfSamples, DamagedArchivesAreSkippedAndFoldersKeepTheirQuotas)
{
    QTemporaryDir dir;
    const QString fixtures = gdtfFixtures();
    ASSERT_FALSE(fixtures.isEmpty());
    // The ASSERT in here only leaves the lambda and not the test. A file that could not be written
    // shows up later through the number of samples. Missing subfolders are made on the way.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QByteArray head = gdtfFixture("head.gdtf");
    const QByteArray tds = gdtfFixture("head_3ds.gdtf");
    // Damaged and hostile archives first in the sorted order: each is skipped.
    write(QStringLiteral("a/empty.gdtf"), QByteArray());
    write(QStringLiteral("a/garbage.gdtf"), QByteArray(4096, '\x7f'));
    write(QStringLiteral("a/truncated.gdtf"), head.left(head.size() / 2));
    // Starts with the signature of a zip entry and contains the folder name of a glTF model, but
    // there is no archive behind it. Finding the name among the bytes must not be enough to count
    // the file as usable.
    write(QStringLiteral("a/named-gltf-but-broken.gdtf"), QByteArray("PK\x03\x04models/gltf/x"));
    for (int i = 0; i < 4; ++i)
        write(QStringLiteral("b/gltf%1.gdtf").arg(i), head);
    // A pipe is never opened (that would wait for a writer), a dangling
    // link has nothing to read, and a link back up the tree is not walked.
    const QString pipe = dir.filePath(QStringLiteral("a/pipe.gdtf"));
    // The pipe, the dangling link and the loop are all placed in the folder that sorts first. The
    // walk therefore meets them before it reaches the readable archives in "b" and "c".
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.gdtf")), dir.filePath(QStringLiteral("a/dangling.gdtf"))));
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("a/loop"))));
    for (int i = 0; i < 3; ++i)
        write(QStringLiteral("c/tds%1.gdtf").arg(i), tds);
    const std::vector<GdtfSample> samples = withoutWaitingOn(pipe, [&] { return loadGdtfSamples(dir.path()); });
    // Folder "a" gives nothing, and "b" and "c" hold seven readable archives between them. Only
    // four samples come back, so not every usable archive is taken.
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_TRUE(samples[0].fixture.ok);

    // An empty path, a path that doesn't exist and a single file that can't be used each give an
    // empty list, not an error. The callers decide what that means: the LightingDevice type
    // refuses it, while AllTypes goes on without the device.
    EXPECT_TRUE(loadGdtfSamples(QString()).empty());
    EXPECT_TRUE(loadGdtfSamples(dir.filePath(QStringLiteral("missing"))).empty());
    EXPECT_TRUE(loadGdtfSamples(dir.filePath(QStringLiteral("a/garbage.gdtf"))).empty());
    EXPECT_TRUE(withoutWaitingOn(pipe, [&] { return loadGdtfSamples(pipe); }).empty());
    EXPECT_TRUE(loadGdtfSamples(dir.filePath(QStringLiteral("a/dangling.gdtf"))).empty());
    EXPECT_EQ(loadGdtfSamples(dir.filePath(QStringLiteral("c/tds0.gdtf"))).size(), 1u);
}

TEST_F(PerfGen, RigFixturesHangThroughConnectionsThatSurviveAReopen)
{
    const QString gdtf = gdtfFixtures() + QStringLiteral("/head.gdtf");
    const QString out = path(QStringLiteral("rig.VRO"));
    // The document has to outlive the block below, as its undo stack is read afterwards.
    auto document = std::make_unique<Document>(nullptr);
    int code = -1;
    QString printed;
    {
        StdStreamCapture capture(stdout);
        // The count of background objects comes before the count of fixtures: 5 blocks and 3
        // devices here. Both are plain ints, so the compiler would not notice if they were
        // swapped.
        code = runPerfRigFixtureGen(document.get(), out, 5, 3, gdtf);
        printed = QString::fromUtf8(capture.take());
    }
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(printed.contains(
        QStringLiteral("perf-gen-rig: wrote truss + 3 fixtures (3 attached) + 5 background objects to %1\n").arg(out)));
    // Each attachment is one undo step.
    EXPECT_EQ(document->undoStackNames().count(QStringLiteral("Attach Fixture")), 3);

    const auto reopened = reopen(out);
    const QList<LightingDevice *> devices = objectsOf<LightingDevice>(*reopened);
    ASSERT_EQ(devices.size(), 3);
    QList<RigMemberObject *> members = objectsOf<RigMemberObject>(*reopened);
    ASSERT_EQ(members.size(), 1);
    // A connection runs from the device to the truss. Only those that end at the single member are
    // counted, and the set keeps a device that was connected twice from standing in for one that
    // was not connected at all.
    QSet<const DocumentObject *> hung;
    for (Connection *connection : objectsOf<Connection>(*reopened))
        if (connection->toObject().linkedObject() == members.front())
            hung.insert(connection->fromObject().linkedObject());
    EXPECT_EQ(hung.size(), 3);
    // Evenly spread along the chord, half a spacing in from its ends.
    const auto chords = members.front()->attachmentChordsWorld(RigMemberObject::Bottom);
    ASSERT_FALSE(chords.empty());
    const double chord = glm::length(chords.front().chordEnd - chords.front().chordStart);
    EXPECT_NEAR(chord, RigLayout::trussLength, 1);
    QList<double> xs;
    for (LightingDevice *device : devices) {
        EXPECT_TRUE(hung.contains(device));
        xs << device->worldMatrix()[3].x;
    }
    // Sorted because the devices come in document order, and the spacing between neighbours needs
    // them in order along the truss.
    std::sort(xs.begin(), xs.end());
    // Three fixtures share the chord in three equal parts and hang in the middle of each. That
    // gives chord / 6 from the start to the first one and chord / 3 from one to the next.
    EXPECT_NEAR(xs[0] - chords.front().chordStart.x, chord / 6, 1);
    EXPECT_NEAR(xs[1] - xs[0], chord / 3, 1);
    EXPECT_NEAR(xs[2] - xs[1], chord / 3, 1);
}

// A rig is laid out as a show hangs one: every fixture on a truss, no two
// closer than a designer's spacing, rows a walkway apart, and the rig about
// as wide as it is deep however many fixtures it holds.
TEST_F(PerfGen, RigLayoutSpacesFixturesAsAShowDoes)
{
    // Zero and negative counts both give a layout without trusses. Its width must be 0 and not a
    // value worked out from a first truss that isn't there.
    EXPECT_TRUE(RigLayout::of(0).trusses.empty());
    EXPECT_TRUE(RigLayout::of(-3).trusses.empty());
    EXPECT_EQ(RigLayout::of(0).width(), 0.0);
    struct Case
    {
        int fixtures, trusses, columns, rows;
    };
    // The first rows lie on either side of the limit of one truss: 62 fixtures fit and the 63rd
    // calls for a second truss. After that the number of trusses is the count divided by 62,
    // rounded up: 5000 / 62 = 80.6 gives 81, and 81 trusses in 2 columns need 41 rows.
    for (const Case &c : {Case{1, 1, 1, 1}, Case{62, 1, 1, 1}, Case{63, 2, 1, 2}, Case{1000, 17, 1, 17},
                          Case{5000, 81, 2, 41}, Case{20000, 323, 5, 65}}) {
        SCOPED_TRACE(c.fixtures);
        const RigLayout layout = RigLayout::of(c.fixtures);
        ASSERT_EQ(int(layout.trusses.size()), c.trusses);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.rows, c.rows);
        // The lowest count starts at the total and the highest at 0, so the first truss sets both.
        // The extent starts inside out for the same reason.
        int total = 0, fewest = c.fixtures, most = 0;
        glm::dvec2 lo(1e300), hi(-1e300);
        QSet<QPair<qint64, qint64>> starts;
        for (const RigLayout::Truss &truss : layout.trusses) {
            total += truss.fixtures;
            fewest = std::min(fewest, truss.fixtures), most = std::max(most, truss.fixtures);
            // The share of the truss that falls to one fixture must not be smaller than the pitch.
            // This is the check that fails if a truss is given one fixture too many.
            EXPECT_GE(RigLayout::trussLength / truss.fixtures, RigLayout::fixturePitch);
            const glm::dvec2 start(truss.position);
            // A truss's position is its starting end and the truss runs along X, so the far corner
            // adds its length to X only. In Y the extent goes from the first row's line to the
            // last one's, which makes the depth of a single row 0.
            lo = glm::min(lo, start), hi = glm::max(hi, start + glm::dvec2(RigLayout::trussLength, 0));
            // On the grid of columns and rows, each place taken once.
            const double column = (start.x - layout.trusses.front().position.x) / RigLayout::columnPitch;
            const double row = (start.y - layout.trusses.front().position.y) / RigLayout::rowPitch;
            EXPECT_NEAR(column, std::round(column), 1e-9);
            EXPECT_NEAR(row, std::round(row), 1e-9);
            // The places are rounded to whole columns and rows before they go into the set. Two
            // trusses on the same place then fall together, and the set ends up smaller than the
            // list of trusses.
            starts.insert({std::llround(column), std::llround(row)});
            EXPECT_EQ(truss.position.z, 0.0);
        }
        EXPECT_EQ(starts.size(), layout.trusses.size());
        EXPECT_EQ(total, c.fixtures);
        // Fixtures are dealt out evenly instead of filling one truss after another. With 63
        // fixtures the trusses get 32 and 31, not 62 and 1.
        EXPECT_LE(most - fewest, 1);
        // Centred on the origin, the extent as told.
        EXPECT_NEAR(lo.x + hi.x, 0.0, 1e-6);
        EXPECT_NEAR(lo.y + hi.y, 0.0, 1e-6);
        EXPECT_DOUBLE_EQ(hi.x - lo.x, layout.width());
        EXPECT_DOUBLE_EQ(hi.y - lo.y, layout.depth());
        // The shape is checked only for the two large rigs. A single truss has a depth of 0, which
        // would be a division by zero, and with two trusses the rig is 25 m by 2 m whatever the
        // layout does.
        if (c.trusses > 40)
            EXPECT_LT(std::max(layout.width(), layout.depth()) / std::min(layout.width(), layout.depth()), 2.0);
    }
}

// A generated rig of more fixtures than one truss holds: each fixture hangs
// from its own truss's chord, a designer's spacing from its neighbours.
TEST_F(PerfGen, RigFixturesHangSpacedOnRowsOfTrusses)
{
    const QString out = path(QStringLiteral("rows.VRO"));
    Document document(nullptr);
    QString printed;
    {
        StdStreamCapture capture(stdout);
        // No background blocks, so only the rig itself is printed and saved. The 130 fixtures are
        // more than two trusses of 62 can take, so a third is needed.
        ASSERT_EQ(runPerfRigFixtureGen(&document, out, 0, 130, gdtfFixtures() + QStringLiteral("/head.gdtf")), 0);
        printed = QString::fromUtf8(capture.take());
    }
    // One column is as wide as a truss is long, 25 m. Three rows have two gaps between them, and
    // the depth of 4 m puts the rows 2 m apart.
    EXPECT_TRUE(printed.contains(QStringLiteral("perf-gen-rig: 3 trusses in 1 columns and 3 rows, 25.00 x 4.00 m\n")))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(
        QStringLiteral("perf-gen-rig: wrote 3 trusses + 130 fixtures (130 attached) + 0 background objects to %1\n")
            .arg(out)));
    const auto reopened = reopen(out);
    const QList<RigMemberObject *> members = objectsOf<RigMemberObject>(*reopened);
    ASSERT_EQ(members.size(), 3);
    // Gathers the X positions of the fixtures under the truss they are connected to. Spacing
    // matters only between neighbours on the same truss, since fixtures on different rows may well
    // have the same X.
    QHash<const DocumentObject *, QList<double>> along;
    for (Connection *connection : objectsOf<Connection>(*reopened))
        if (auto *device = qobject_cast<LightingDevice *>(connection->fromObject().linkedObject())) {
            const auto *truss = qobject_cast<const RigMemberObject *>(connection->toObject().linkedObject());
            ASSERT_NE(truss, nullptr);
            // Under its own truss's row.
            const glm::dvec3 at(device->worldMatrix()[3]);
            // A quarter of the row pitch leaves room for how a fixture hangs, yet is small enough
            // that a fixture under the next row's truss would fail.
            EXPECT_NEAR(at.y, truss->location().y, RigLayout::rowPitch / 4);
            along[truss] << at.x;
        }
    ASSERT_EQ(along.size(), 3);
    int hung = 0;
    // Taken by value, because the list is sorted here and the map's own lists stay as they are.
    for (QList<double> xs : along) {
        hung += int(xs.size());
        std::sort(xs.begin(), xs.end());
        // Starts at the second fixture, since each one is compared with the one before it. The 1
        // taken off the pitch allows for rounding.
        for (qsizetype k = 1; k < xs.size(); ++k)
            EXPECT_GE(xs[k] - xs[k - 1], RigLayout::fixturePitch - 1);
    }
    // Counts over all trusses, so a fixture without a connection would be missing from the sum.
    EXPECT_EQ(hung, 130);
}

// The choice of a folder's archives by file name: every usable archive a
// wildcard names is taken, in name order; a wildcard that names no usable
// archive, or reaches out of the folder, writes nothing.
TEST_F(PerfGen, RigTakesTheChosenArchivesOfAFolder)
{
    const QString folder = path(QStringLiteral("chosen/sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(vro_test::writeFile(folder + QStringLiteral("/a.gdtf"), "not a zip"));
    // A real archive outside the chosen folder, where "../../outside.gdtf" leads from the
    // subfolder. Because the file is usable, refusing it can only be due to the path.
    ASSERT_TRUE(vro_test::writeFile(path(QStringLiteral("outside.gdtf")), readFile(gdtfFixtures() + "/head.gdtf")));
    // Upper and lower case are mixed to show that neither the order nor the match depends on case.
    // Together with the damaged "a.gdtf" this makes four usable archives out of five.
    for (const char *name : {"B.gdtf", "c.gdtf", "D.gdtf", "e.gdtf"})
        ASSERT_TRUE(QFile::copy(gdtfFixtures() + QStringLiteral("/head.gdtf"), folder + '/' + QLatin1String(name)));
    struct Case
    {
        const char *name;
        QStringList choice;
        int code;
        // The number of symbol assets of lighting devices, which is one for each archive that was
        // taken.
        int symbols;
    };
    // A wildcard passes over damaged archives as long as it finds a usable one, so "*.gdtf" takes
    // four of the five. Each entry has to find something of its own, though: "a.gdtf" next to
    // "B.gdtf" refuses the whole choice. An archive matched by two entries, such as "D.gdtf" and
    // "d*", counts once. Entries are compared with the file name alone, so "sub/B.gdtf" finds
    // nothing.
    const Case cases[] = {
        {"one by name, any case", {"b.GDTF"}, 0, 1},
        {"two names", {"c.gdtf", "e.gdtf"}, 0, 2},
        {"a wildcard past the three a folder gives", {"*.gdtf"}, 0, 4},
        {"a name twice is one type", {"D.gdtf", "d*"}, 0, 1},
        {"only a damaged archive", {"a.gdtf"}, 64, 0},
        {"a damaged and a good one", {"a.gdtf", "B.gdtf"}, 64, 0},
        {"a name found nowhere", {"B.gdtf", "missing.gdtf"}, 64, 0},
        {"a path out of the folder", {"../../outside.gdtf"}, 64, 0},
        {"a path into the folder", {"sub/B.gdtf"}, 64, 0},
        {"an empty name", {""}, 64, 0},
        {"an unclosed set", {"[B.gdtf"}, 64, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes to a path of its own. The check that a refused run left no file would
        // otherwise see the file of an earlier case.
        const QString out = path(QStringLiteral("chosen%1.VRO").arg(n++));
        Document document(nullptr);
        StdStreamCapture capture(stderr);
        // Five fixtures are one more than the largest choice of archives, so each chosen archive
        // gets used and has its symbol made.
        EXPECT_EQ(runPerfRigFixtureGen(&document, out, 0, 5, path(QStringLiteral("chosen")), c.choice), c.code);
        const QString said = QString::fromUtf8(capture.take());
        int symbols = 0;
        for (Asset *asset : objectsOf<Asset>(document)) {
            const Attribute *type = asset->attributeByName(QStringLiteral("EquipmentType"));
            // The bool adds 1 for a match and 0 otherwise. An asset without the attribute counts
            // as 0, because the pointer is tested first.
            symbols += type && type->toVariant().toString() == QLatin1String("Lighting Device");
        }
        EXPECT_EQ(symbols, c.symbols);
        EXPECT_EQ(QFileInfo::exists(out), c.code == 0);
        if (c.code != 0) {
            EXPECT_TRUE(said.contains(QStringLiteral("perf-gen-rig: no usable .gdtf archive of '%1' is named like")
                                          .arg(path(QStringLiteral("chosen")))))
                << said.toStdString();
            EXPECT_TRUE(document.objects().empty());
        } else {
            EXPECT_EQ(objectsOf<LightingDevice>(document).size(), 5);
        }
    }
}

TEST_F(PerfGen, RigGeneratorWithoutArchivesWritesNothing)
{
    const QString out = path(QStringLiteral("rig-none.VRO"));
    Document document(nullptr);
    StdStreamCapture capture(stderr);
    // An empty path for the archives is a refusal here, with the same code as a bad option. The
    // rig has no other source for its fixtures, so nothing is built and no file is made.
    EXPECT_EQ(runPerfRigFixtureGen(&document, out, 5, 3, QString()), 64);
    EXPECT_TRUE(QString::fromUtf8(capture.take()).contains(QStringLiteral("perf-gen-rig: --gdtf-dir '' has no usable")));
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(document.objects().empty());
}

// Outputs the rig generator cannot write stop it before anything is built,
// and an existing writable file is replaced.
TEST_F(PerfGen, RigOutputsThatCannotBeWrittenStopBeforeAnythingIsBuilt)
{
    const QString gdtf = gdtfFixtures() + QStringLiteral("/head.gdtf");
    for (const Blocked &b : blockedOutputs()) {
        // The same five paths as in the test of the other generator, with the tag of this one in
        // the message. Both generators have to treat a blocked output alike.
        SCOPED_TRACE(b.name);
        const char kind = kindOf(b.path);
        Document document(nullptr);
        StdStreamCapture capture(stderr);
        EXPECT_EQ(runPerfRigFixtureGen(&document, b.path, 5, 2, gdtf), 1);
        expectRefusal(QString::fromUtf8(capture.take()), QStringLiteral("perf-gen-rig"), b);
        EXPECT_TRUE(document.objects().empty());
        EXPECT_EQ(kindOf(b.path), kind);
    }
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("taken.VRO/inside"))).isDir());
    EXPECT_EQ(readFile(path(QStringLiteral("plain"))), QByteArray("x"));

    const QString old = path(QStringLiteral("old.VRO"));
    // The old file is plain text and not a document. It must be replaced all the same: whether a
    // file may be replaced depends on its being a plain file and not on what it holds.
    ASSERT_TRUE(vro_test::writeFile(old, "an older file"));
    Document document(nullptr);
    StdStreamCapture capture(stdout);
    ASSERT_EQ(runPerfRigFixtureGen(&document, old, 0, 1, gdtf), 0);
    EXPECT_TRUE(QString::fromUtf8(capture.take()).contains(
        QStringLiteral("perf-gen-rig: wrote truss + 1 fixtures (1 attached) + 0 background objects to %1\n").arg(old)));
    EXPECT_EQ(objectsOf<LightingDevice>(*reopen(old)).size(), 1);
}

// A folder of five archives, the first damaged: the first three usable ones
// serve the fixtures in turn, each with one symbol asset, and the background
// blocks stand on their grid beside the truss.
TEST_F(PerfGen, RigFixturesCycleThreeSamplesBesideAGridOfBlocks)
{
    const QString folder = path(QStringLiteral("archives/sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The damaged archive comes first by name, so it would take one of the three places if it were
    // counted before being read.
    ASSERT_TRUE(vro_test::writeFile(folder + QStringLiteral("/a.gdtf"), "not a zip"));
    for (const char *name : {"B.gdtf", "c.gdtf", "D.gdtf", "e.gdtf"})
        ASSERT_TRUE(QFile::copy(gdtfFixtures() + QStringLiteral("/head.gdtf"), folder + '/' + QLatin1String(name)));
    const QString out = path(QStringLiteral("rig-grid.VRO"));
    Document document(nullptr);
    int code = -1;
    QString printed;
    {
        StdStreamCapture capture(stdout);
        // Without a choice of names the generator takes three archives from the folder, although
        // four are usable. The six fixtures then go round these three twice.
        code = runPerfRigFixtureGen(&document, out, 10, 6, path(QStringLiteral("archives")));
        printed = QString::fromUtf8(capture.take());
    }
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(printed.contains(
        QStringLiteral("perf-gen-rig: wrote truss + 6 fixtures (6 attached) + 10 background objects to %1\n").arg(out)))
        << printed.toStdString();

    int symbols = 0;
    for (Asset *asset : objectsOf<Asset>(document)) {
        const Attribute *type = asset->attributeByName(QStringLiteral("EquipmentType"));
        symbols += type && type->toVariant().toString() == QLatin1String("Lighting Device");
    }
    // Three and not six: fixtures made from the same archive share one symbol. It is also not
    // four, which would mean that the last archive had been used as well.
    EXPECT_EQ(symbols, 3);

    // Ten blocks: four columns, 3 m apart, the first row 40 m off in Y.
    QList<RectangleObject *> blocks;
    // The symbols may contain rectangles too. The blocks are told apart by their Y, which starts
    // 40 m from the origin.
    for (RectangleObject *rect : objectsOf<RectangleObject>(document))
        if (rect->location().y >= 400000)
            blocks << rect;
    ASSERT_EQ(blocks.size(), 10);
    struct Block
    {
        int k;
        double x, y, height;
    };
    // Block k stands in column k % 4 and row k / 4. The heights start over after seven blocks and
    // fit 4000 + 8000 * (k % 7) / 6. For k = 9 that is column 1 of row 2, at (30000, 460000), with
    // a height of 4000 + 8000 * 2 / 6 = 6666.667.
    for (const Block &b : {Block{0, 0, 400000, 4000}, Block{3, 90000, 400000, 8000}, Block{4, 0, 430000, 9333.333},
                           Block{6, 60000, 430000, 12000}, Block{7, 90000, 430000, 4000},
                           Block{9, 30000, 460000, 6666.667}}) {
        SCOPED_TRACE(b.k);
        EXPECT_DOUBLE_EQ(blocks[b.k]->location().x, b.x);
        EXPECT_DOUBLE_EQ(blocks[b.k]->location().y, b.y);
        EXPECT_NEAR(blocks[b.k]->extrudeHeight(), b.height, 1e-3);
        // All the blocks have the same footprint, 1 m by 0.6 m, and differ only in height.
        EXPECT_EQ(blocks[b.k]->corner2() - blocks[b.k]->corner1(), glm::dvec3(10000, 6000, 0));
    }
}

// Progress is told every hundred fixtures after the first, and never for the
// first one.
TEST_F(PerfGen, RigProgressLinesComeEveryHundredFixtures)
{
    Document document(nullptr);
    StdStreamCapture capture(stdout);
    // With 201 fixtures a line is due at 100 and at 200. The one fixture beyond that shows that
    // the end of the run doesn't add a line of its own.
    ASSERT_EQ(runPerfRigFixtureGen(&document, path(QStringLiteral("many.VRO")), 0, 201,
                                   gdtfFixtures() + QStringLiteral("/head.gdtf")),
              0);
    const QStringList progress = QString::fromUtf8(capture.take())
                                     .split(QLatin1Char('\n'))
                                     .filter(QRegularExpression(QStringLiteral("^perf-gen-rig: placed ")));
    ASSERT_EQ(progress.size(), 2) << progress.join('\n').toStdString();
    for (int k = 0; k < 2; ++k) {
        // The time taken differs from run to run, so only its form is checked. The brackets are
        // escaped because they would otherwise form a group.
        const QRegularExpression line(
            QStringLiteral("^perf-gen-rig: placed %1/201 fixtures \\(\\d+ ms\\)$").arg(100 * (k + 1)));
        EXPECT_TRUE(progress[k].contains(line)) << progress[k].toStdString();
    }
}

TEST_F(PerfGen, ManufacturersSceneGivesOneLabelledDevicePerSubfolder)
{
    const QString root = path(QStringLiteral("makers"));
    // Writes below the root and makes the maker's subfolder if it's missing. As in the other
    // helpers of this kind, a failed ASSERT leaves only the lambda.
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(root + QLatin1Char('/') + name).absolutePath());
        QFile file(root + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    put(QStringLiteral("alpha/broken.gdtf"), QByteArray("PK"));
    // The name starts with 0 so that the pipe sorts ahead of the archives in its folder. A walk
    // that opened it would wait there, which is why the run below is guarded.
    const QString pipe = root + QStringLiteral("/alpha/0pipe.gdtf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    put(QStringLiteral("alpha/head.gdtf"), gdtfFixture("head.gdtf"));
    put(QStringLiteral("Beta/other.gdtf"), gdtfFixture("head_other.gdtf"));
    put(QStringLiteral("empty/readme.txt"), QByteArray("none"));
    // Only archives without a mesh: the first that parses is taken.
    put(QStringLiteral("delta/prim.gdtf"), gdtfFixture("prim.gdtf"));
    // A mesh-less archive first: the later one with a mesh wins.
    put(QStringLiteral("gamma/0prim.gdtf"), gdtfFixture("prim.gdtf"));
    put(QStringLiteral("gamma/head.gdtf"), gdtfFixture("head.gdtf"));
    PerfGenOptions o;
    o.outPath = path(QStringLiteral("makers.VRO"));
    o.typeName = QStringLiteral("LightingDeviceManufacturers");
    o.gdtfDir = root;
    const Run run = withoutWaitingOn(pipe, [&] { return generate(o); });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Five subfolders and four devices: "empty" has no archive in it and is passed over without
    // failing the run.
    EXPECT_TRUE(run.out.contains(QStringLiteral("perf-gen: placed 4 manufacturers\n")));
    const QList<LightingDevice *> devices = objectsOf<LightingDevice>(*run.document);
    // The labels and the grid checks below use fixed positions in this list, so the number must be
    // right first.
    ASSERT_EQ(devices.size(), 4);
    QStringList labels;
    for (LightingDevice *device : devices)
        labels << device->label();
    // Subfolders by name ignoring case; maker and name trimmed, joined by an em dash.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Maker \u2014 Spot"), QStringLiteral("Maker \u2014 Other"),
                                   QStringLiteral("Acme/Lights \u2014 Prim"), QStringLiteral("Maker \u2014 Spot")}));
    // Four samples: a 2 x 2 grid on a 3 m pitch.
    EXPECT_EQ(devices[1]->location().x - devices[0]->location().x, 30000.0);
    // Samples fill the grid row by row: 0 and 1 in the first row, 2 and 3 in the second. Devices 1
    // and 3 therefore share a column and lie one pitch apart in Y.
    EXPECT_EQ(devices[3]->location().x, devices[1]->location().x);
    EXPECT_EQ(devices[3]->location().y - devices[1]->location().y, 30000.0);
}

TEST_F(PerfGen, HatchesHoldAnOuterLoopAndAHoleOfFourPointsEach)
{
    struct Case
    {
        const char *name;
        // Gives a finished document, however it came about. The first case goes through the file,
        // so the loops are checked after saving and loading; the second calls the builder directly
        // and looks at the object in memory.
        std::function<std::unique_ptr<Document>()> make;
    };
    const QString out = path(QStringLiteral("hatch.VRO"));
    const std::vector<Case> cases = {
        {"single-type grid",
         [&] {
             PerfGenOptions o;
             o.outPath = out;
             o.count = 2;
             o.typeName = QStringLiteral("HatchObject");
             EXPECT_EQ(generate(o).code, 0);
             return reopen(out);
         }},
        {"extruded solid mix, index 5",
         [] {
             auto doc = std::make_unique<Document>(nullptr);
             QRandomGenerator random(7u);
             addExtrudedSolidMix(doc.get(), nullptr, nullptr, 5, random);
             return doc;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = c.make();
        const QList<HatchObject *> hatches = objectsOf<HatchObject>(*doc);
        ASSERT_FALSE(hatches.isEmpty());
        for (HatchObject *hatch : hatches) {
            // loopSizes() tells how to divide the flat list of points: the first four are the
            // outer loop and the next four the hole. The sizes must add up to the number of
            // points, here 4 + 4 = 8.
            EXPECT_EQ(hatch->points().size(), 8u);
            EXPECT_EQ(hatch->loopSizes(), (std::vector<double>{4, 4}));
        }
    }
}

TEST_F(PerfGen, SeededScenesDrawTheirValuesInTheGivenOrder)
{
    const auto hsv = [](int h, int s, int v) { return int(QColor::fromHsv(h, s, v, 255).rgba()); };
    const auto intOf = [](DocumentObject *o, const char *name) {
        return o->attributeByName(QString::fromLatin1(name))->toVariant().toInt();
    };
    {
        SCOPED_TRACE("2D mixed scene");
        Document doc(nullptr);
        populateFixture(&doc, 4);
        // A second generator with the seed of the scene repeats its draws. The values below must
        // be drawn in the same order as the scene draws them. One draw too many, one too few or
        // two swapped would shift all that follow, so a change in the order shows up at once.
        QRandomGenerator r(3514558917u);
        const auto u = [&] { return r.generateDouble(); };
        const QList<SceneObject *> made = [&] {
            QList<SceneObject *> shapes;
            for (SceneObject *s : objectsOf<SceneObject>(doc))
                if (s->inherits("VRO::SceneObject2D"))
                    shapes << s;
            return shapes;
        }();
        ASSERT_EQ(made.size(), 4);
        // The draws that end each object. Y takes the first and X the second, and both reach from
        // -500000 to 500000. They go into named variables first, because C++ doesn't fix the order
        // in which two calls inside one argument list are made. The stroke hue is drawn before the
        // fill hue.
        const auto tail = [&](SceneObject *o) {
            const double a = u();
            const double b = u();
            EXPECT_EQ(o->location(), glm::dvec3((2 * b - 1) * 500000, (2 * a - 1) * 500000, 0));
            EXPECT_EQ(intOf(o, "StrokeColor"), hsv(int(359 * u()), 200, 220));
            EXPECT_EQ(intOf(o, "FillColor"), hsv(int(359 * u()), 200, 220));
        };
        auto *rect = qobject_cast<RectangleObject *>(made[0]);
        ASSERT_TRUE(rect);
        // Half a side, from 500 up to just under 10000, as the full side runs from 1000 to 20000.
        // The rectangle is centred on its own origin, so its corners are the same values with
        // opposite signs.
        const double dx = (19000 * u() + 1000) / 2;
        const double dy = (19000 * u() + 1000) / 2;
        EXPECT_EQ(rect->corner1(), glm::dvec3(-dx, -dy, 0));
        EXPECT_EQ(rect->corner2(), glm::dvec3(dx, dy, 0));
        tail(rect);
        auto *circle = qobject_cast<CircleObject *>(made[1]);
        ASSERT_TRUE(circle);
        EXPECT_DOUBLE_EQ(circle->attributeByName(QStringLiteral("Radius"))->toVariant().toDouble(),
                         (19000 * u() + 1000) / 2);
        tail(circle);
        auto *line = qobject_cast<LineObject *>(made[2]);
        ASSERT_TRUE(line);
        const double lx = (19000 * u() + 1000) / 2;
        const double ly = (19000 * u() + 1000) / 2;
        EXPECT_EQ(line->startPoint(), glm::dvec3(-lx, -ly, 0));
        EXPECT_EQ(line->endPoint(), glm::dvec3(lx, ly, 0));
        tail(line);
        auto *poly = qobject_cast<PolylineObject *>(made[3]);
        ASSERT_TRUE(poly);
        // generateDouble() stays below 1, so the integer part of 5 * u is 0 to 4 and the polyline
        // gets 4 to 8 points. The number is drawn before the points, each of which takes two more
        // draws, again Y before X.
        const int n = 4 + int(5 * u());
        std::vector<glm::dvec3> points;
        for (int k = 0; k < n; ++k) {
            const double a = u();
            const double b = u();
            points.emplace_back((2 * b - 1) * 20000, (2 * a - 1) * 20000, 0);
        }
        EXPECT_EQ(poly->points(), points);
        tail(poly);
    }
    {
        SCOPED_TRACE("hidden-line scene");
        Document doc(nullptr);
        populateHiddenLineFixture(&doc, 3);
        QRandomGenerator r(0x484C5200u);
        const QList<SceneObject3D *> made = objectsOf<SceneObject3D>(doc);
        ASSERT_EQ(made.size(), 3);
        // Three draws per object: Y, X, then the turn about Z. The height isn't drawn but rises by
        // 25000 with the index. The comparison is exact, so the factor of the turn must be written
        // with the same digits here as in the scene.
        for (int i = 0; i < 3; ++i) {
            const double a = r.generateDouble();
            const double b = r.generateDouble();
            EXPECT_EQ(made[i]->location(), glm::dvec3((2 * b - 1) * 500000, (2 * a - 1) * 500000, 25000.0 * i));
            EXPECT_EQ(made[i]->rotation(), glm::dvec3(0, 0, 6.283185307 * r.generateDouble()));
        }
    }
}

namespace {

// Objects that stand in the scene, not the shapes of a symbol asset.
QList<SceneObject *> sceneObjectsOf(const Document &doc, const char *kind)
{
    QList<SceneObject *> out;
    // The kind is a class name with its namespace, as inherits() expects. An object with a parent
    // asset belongs to a symbol and is left out.
    for (SceneObject *s : objectsOf<SceneObject>(doc))
        if (s->inherits(kind) && !s->parentAssetLink().linkedObject())
            out << s;
    return out;
}

} // namespace

TEST(ThreeDScenes, TheGeneralMixComesInSweepsAndFallsBackToSolidsWithoutArchives)
{
    registerDocumentTypes();
    struct Case
    {
        const char *name;
        QString gdtf;
        int solids;
        int devices;
        const char *warning;
    };
    const QString head = gdtfFixtures() + QStringLiteral("/head.gdtf");
    // With an archive, the ten objects are one solid, eight devices and one soft-goods run.
    // Without one the eight devices turn into solids, so there are nine, and the total stays at
    // ten.
    const std::vector<Case> cases = {
        {"with an archive", head, 1, 8, nullptr},
        {"without archives", QString(), 9, 0,
         "perf-gen: no usable GDTF archives under '' -- the lighting-device decile falls back to solids\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentStore store;
        QTemporaryDir dir;
        // The devices need somewhere to keep their assets, so a store is created on disk and its
        // asset store is passed to the scene.
        ASSERT_TRUE(store.create(dir.filePath(QStringLiteral("mix.VRO"))));
        Document doc(nullptr);
        QString err;
        {
            StdStreamCapture capture(stderr);
            populate3DFixture(&doc, 10, false, false, &store.assetStore(), c.gdtf);
            err = QString::fromUtf8(capture.take());
        }
        if (c.warning) {
            // The warning must be all that is printed, and printed once, although eight objects
            // fall back.
            EXPECT_EQ(err, QString::fromLatin1(c.warning));
        } else {
            EXPECT_FALSE(err.contains(QStringLiteral("perf-gen:"))) << err.toStdString();
        }
        // Index 0 and the fallbacks are solids; 1 to 8 devices; 9 a soft-goods run.
        // A device's own 2D parts are not extruded.
        QList<SceneObject *> solids;
        for (SceneObject *s : sceneObjectsOf(doc, "VRO::SceneObject2D"))
            if (s->attributeByName(QStringLiteral("ExtrudeHeight"))->toVariant().toDouble() >= 3000)
                solids << s;
        EXPECT_EQ(solids.size(), c.solids);
        const QList<LightingDevice *> devices = objectsOf<LightingDevice>(doc);
        ASSERT_EQ(devices.size(), c.devices);
        // Height goes in three levels by index, and devices are raised by another 45000. Index 1
        // gives 25000 + 45000 = 70000 and index 3 gives 45000. Devices start at index 1, hence the
        // i - 1.
        for (int i = 1; i <= c.devices; ++i)
            EXPECT_EQ(devices[i - 1]->location().z, (i % 3) * 25000.0 + 45000) << i;
        for (int i = 0; i < solids.size(); ++i)
            EXPECT_EQ(solids[i]->location().z, (i % 3) * 25000.0) << i;
        const QList<SoftGoodsObject *> goods = objectsOf<SoftGoodsObject>(doc);
        ASSERT_EQ(goods.size(), 1);
        // Index 9 is on the lowest level, since 9 % 3 is 0, so the 40000 is what soft goods are
        // raised by.
        EXPECT_EQ(goods.front()->location().z, 40000.0);
        EXPECT_EQ(goods.front()->label(), QStringLiteral("Soft Goods"));
        // Added without a layer or type: the last layer and type level the set-up made.
        EXPECT_EQ(linkedName(goods.front(), "DesignLayer"), QStringLiteral("Set"));
        EXPECT_EQ(linkedName(goods.front(), "ObjectType"), QStringLiteral("TEXT"));
        EXPECT_EQ(linkedName(solids.front(), "DesignLayer"), QStringLiteral("Deck"));
        EXPECT_EQ(linkedName(solids.front(), "ObjectType"), QStringLiteral("TRUSS"));
        if (c.devices > 0) {
            // Eight devices of one sample share the symbol asset the first one built.
            Document one(nullptr);
            StdStreamCapture quiet(stderr);
            // Two objects are one solid and one device, which gives the number of assets that a
            // single device needs.
            populate3DFixture(&one, 2, false, false, &store.assetStore(), c.gdtf);
            ASSERT_EQ(objectsOf<LightingDevice>(one).size(), 1);
            EXPECT_EQ(objectsOf<Asset>(doc).size(), objectsOf<Asset>(one).size());
        }
    }
}

TEST(ThreeDScenes, TextsBecomeSolidsWithNoTextAndRandomElevationsScaleOnlyShapes)
{
    registerDocumentTypes();
    // Without archives the scenes print their fallback warning, which this test has no interest
    // in.
    StdStreamCapture quiet(stderr);
    {
        Document doc(nullptr);
        populate3DFixture(&doc, 60, false, false, nullptr, QString());
        const QList<TextObject *> texts = objectsOf<TextObject>(doc);
        ASSERT_EQ(texts.size(), 34); // indices 17 to 50
        EXPECT_EQ(texts.front()->attributeByName(QStringLiteral("RichText"))->toVariant().toString(),
                  QStringLiteral("<p>Fixture 17</p>"));
        Document without(nullptr);
        populate3DFixture(&without, 60, false, true, nullptr, QString());
        EXPECT_TRUE(objectsOf<TextObject>(without).isEmpty());
        // The texts are replaced, not left out, so both scenes hold the same number of 2D objects.
        EXPECT_EQ(sceneObjectsOf(without, "VRO::SceneObject2D").size(), sceneObjectsOf(doc, "VRO::SceneObject2D").size());
    }
    Document doc(nullptr);
    populate3DFixture(&doc, 60, true, false, nullptr, QString());
    for (SceneObject *s : objectsOf<SceneObject>(doc)) {
        // Keeps to the kinds the scene places itself. Other scene objects, such as the 3D half of
        // a rig member, have no elevation or scale of their own to check.
        if (!s->inherits("VRO::SceneObject2D") && !s->inherits("VRO::SoftGoodsObject")
            && !s->inherits("VRO::RigMemberObject"))
            continue;
        SCOPED_TRACE(s->metaObject()->className());
        EXPECT_GE(s->location().z, 0.0);
        EXPECT_LT(s->location().z, 80000.0);
        const double scale = s->scale().x;
        // Scaling is for shapes only. Texts, soft goods and rig members stay at 1, while the other
        // shapes get a factor from 0.5 up to but not including 2.
        if (s->inherits("VRO::TextObject") || !s->inherits("VRO::SceneObject2D")) {
            EXPECT_EQ(scale, 1.0);
        } else {
            EXPECT_GE(scale, 0.5);
            EXPECT_LT(scale, 2.0);
        }
    }
}

TEST(ThreeDScenes, InstancingScenesPlaceActorsOfAFewSymbolAssets)
{
    registerDocumentTypes();
    {
        SCOPED_TRACE("instancing");
        Document doc(nullptr);
        populate3DInstancingFixture(&doc, 10);
        const QList<Asset *> assets = objectsOf<Asset>(doc);
        ASSERT_EQ(assets.size(), 5);
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(assets[j]->name(), QStringLiteral("InstAsset %1").arg(j));
            EXPECT_EQ(assets[j]->childObjects().linkedObjects().size(), 3u);
        }
        const QList<Actor *> actors = objectsOf<Actor>(doc);
        ASSERT_EQ(actors.size(), 10);
        for (int j = 0; j < 10; ++j) {
            // Actors go round the five assets in turn, so actors 0 and 5 both show the first one.
            // Their own block colour is what tells them apart, which is why it must not be
            // inherited.
            EXPECT_EQ(actors[j]->assetDef().linkedObject(), assets[j % 5]) << j;
            EXPECT_FALSE(actors[j]->blockColorInherited());
            EXPECT_EQ(actors[j]->location().z, (j % 3) * 25000.0);
        }
        // Actors 0 and 5 share an asset and differ by 37 hue steps.
        EXPECT_EQ(actors[0]->blockColor(), int(QColor::fromHsv(0, 200, 230, 255).rgba()));
        EXPECT_EQ(actors[5]->blockColor(), int(QColor::fromHsv(37, 200, 230, 255).rgba()));
        Document none(nullptr);
        // The assets are made before the count is looked at. A count of 0 still gives all five,
        // only without actors.
        populate3DInstancingFixture(&none, 0);
        EXPECT_EQ(objectsOf<Asset>(none).size(), 5);
        EXPECT_TRUE(objectsOf<Actor>(none).isEmpty());
    }
    {
        SCOPED_TRACE("mixed instancing");
        Document none(nullptr);
        populate3DInstancingMixedFixture(&none, 0);
        const QList<Asset *> assets = objectsOf<Asset>(none);
        ASSERT_EQ(assets.size(), 500);
        EXPECT_EQ(assets[499]->name(), QStringLiteral("MixAsset 499"));
        // The assets differ in size: the first three have one, two and three shapes.
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(assets[g]->childObjects().linkedObjects().size(), size_t(g + 1)) << g;
        EXPECT_TRUE(objectsOf<Actor>(none).isEmpty());
        Document doc(nullptr);
        populate3DInstancingMixedFixture(&doc, 400);
        const QList<Actor *> actors = objectsOf<Actor>(doc);
        // About three in ten are instances, the popular assets most.
        EXPECT_GT(actors.size(), 80);
        EXPECT_LT(actors.size(), 160);
        const auto first = objectsOf<Asset>(doc).front();
        const auto onFirst = std::count_if(actors.begin(), actors.end(),
                                           [&](Actor *a) { return a->assetDef().linkedObject() == first; });
        // With an even spread over 500 assets the first would get about one actor in 500. More
        // than one in ten shows that the choice leans strongly towards the front of the list.
        EXPECT_GT(onFirst, actors.size() / 10);
    }
}

TEST(GdtfSamples, OnlyTheFirstFourHundredSortedFilesAreVisited)
{
    QTemporaryDir dir;
    const QByteArray head = gdtfFixture("head.gdtf");
    ASSERT_FALSE(head.isEmpty());
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Sorted ignoring case, so "B.gdtf" comes after every "a…" file.
    for (int i = 0; i < 400; ++i)
        write(QStringLiteral("a%1.gdtf").arg(i, 3, 10, QLatin1Char('0')), QByteArray("models/gltf/ but no archive"));
    write(QStringLiteral("B.gdtf"), head);
    // Neither a folder named like an archive nor a file of another suffix counts.
    QDir(dir.path()).mkpath(QStringLiteral("0folder.gdtf"));
    write(QStringLiteral("0head.gdtf.bak"), head);
    // The 400 unusable files use up all the visits, and the good archive in place 401 isn't
    // reached. If the ".bak" copy counted as an archive it would be read first and give a sample.
    EXPECT_TRUE(loadGdtfSamples(dir.path()).empty());
    // With one file less, "B.gdtf" is number 400 and is reached. This also shows that the folder
    // and the ".bak" file take up no place: either of them would push it back to 401.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("a399.gdtf"))));
    EXPECT_EQ(loadGdtfSamples(dir.path()).size(), 1u);
}

TEST_F(PerfGen, RigMembersSoftGoodsAndTextsTakeTheirOwnGridAndSweep)
{
    // Makes a grid of the given type and returns the run, so the document stays alive while the
    // caller looks at its objects. It uses EXPECT for the same reason as the other helpers that
    // return a value.
    const auto run = [&](const char *type, int count) {
        PerfGenOptions o;
        o.outPath = path(QStringLiteral("kinds.VRO"));
        o.count = count;
        o.typeName = QString::fromLatin1(type);
        o.threed = true; // no effect on members, soft goods or devices
        Run r = generate(o);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r;
    };
    struct Member
    {
        const char *type;
        const char *label;
        const char *shapeKey;
    };
    for (const Member &m : {Member{"TrussObject", "Straight Truss", "crossSectionShape"},
                            Member{"PipeObject", "Lighting Position (Pipe)", "diameter"}}) {
        SCOPED_TRACE(m.type);
        const Run r = run(m.type, 4);
        const QList<RigMemberObject *> members = objectsOf<RigMemberObject>(*r.document);
        ASSERT_EQ(members.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(members[i]->label(), QString::fromLatin1(m.label));
            // Two columns on a 9 m by 6 m pitch; lengths sweep from 1 m to 6 m.
            EXPECT_EQ(members[i]->location(), glm::dvec3(90000.0 * (i % 2), 60000.0 * (i / 2), 0));
            ASSERT_TRUE(members[i]->equipment());
            // The default of -1 is returned when the key is missing, which no expected length
            // equals. The four lengths are 10000, 26666.7, 43333.3 and 60000.
            EXPECT_DOUBLE_EQ(members[i]->equipment()->schemaFloat(QStringLiteral("length"), -1),
                             50000.0 * i / 3 + 10000);
        }
    }
    {
        SCOPED_TRACE("SoftGoodsObject");
        const Run r = run("SoftGoodsObject", 4);
        const QList<SoftGoodsObject *> goods = objectsOf<SoftGoodsObject>(*r.document);
        ASSERT_EQ(goods.size(), 4);
        // Soft goods have a wider grid than the plain shapes, 9 m both ways. Four of them make two
        // columns, so the last one is in column 1 of row 1.
        EXPECT_EQ(goods[3]->location(), glm::dvec3(90000, 90000, 0));
        EXPECT_DOUBLE_EQ(goods[0]->goodsWidth(), 20000);
        EXPECT_DOUBLE_EQ(goods[3]->goodsWidth(), 80000);
        EXPECT_DOUBLE_EQ(goods[3]->drop(), 50000);
        EXPECT_DOUBLE_EQ(goods[3]->attributeByName(QStringLiteral("Fullness"))->toVariant().toDouble(), 100);
    }
    {
        SCOPED_TRACE("TextObject");
        const Run r = run("TextObject", 2);
        const QList<TextObject *> texts = objectsOf<TextObject>(*r.document);
        ASSERT_EQ(texts.size(), 2);
        // The number in the text counts from 1, unlike the texts of the 3D scene, which carry the
        // index itself. The second of two objects has hue 180, which makes its fill hue 180 + 40 =
        // 220.
        EXPECT_EQ(texts[1]->attributeByName(QStringLiteral("RichText"))->toVariant().toString(),
                  QStringLiteral("<p>Text sample 2</p>"));
        EXPECT_EQ(texts[1]->attributeByName(QStringLiteral("FillColor"))->toVariant().toInt(),
                  hsvArgb(220, 160, 230));
    }
    {
        SCOPED_TRACE("LightingDevice");
        PerfGenOptions o;
        o.outPath = path(QStringLiteral("devices.VRO"));
        o.count = 3;
        o.typeName = QStringLiteral("LightingDevice");
        o.gdtfDir = gdtfFixtures() + QStringLiteral("/head.gdtf");
        const Run r = generate(o);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("perf-gen: wrote 3 LightingDevice objects to %1\n").arg(o.outPath)));
        const QList<LightingDevice *> devices = objectsOf<LightingDevice>(*r.document);
        ASSERT_EQ(devices.size(), 3);
        // Three devices make a grid of two columns. The third starts the second row, at X = 0 and
        // one pitch of 3 m up in Y.
        EXPECT_EQ(devices[2]->location().x, 0.0);
        EXPECT_EQ(devices[2]->location().y, 30000.0);
    }
}

TEST(ExtrudedSolidMix, EachOfTheSevenKindsDrawsItsSizesInOrder)
{
    registerDocumentTypes();
    constexpr double pi = 3.14159265358979323846;
    // Turns a draw into half a size, from 1000 up to just under 10000. The kinds below use it for
    // half sides, radii and half widths.
    const auto R = [](double u) { return (18000 * u + 2000) / 2; };
    const auto num = [](DocumentObject *o, const char *name) {
        return o->attributeByName(QString::fromLatin1(name))->toVariant().toDouble();
    };
    Document doc(nullptr);
    // Two generators with one seed: the builder draws from the first and the test repeats the
    // draws with the second. They run on through all the cases without a restart, so a kind that
    // draws too much or too little also breaks the kinds after it.
    QRandomGenerator made(99u);
    QRandomGenerator r(99u);
    const auto u = [&] { return r.generateDouble(); };
    // Index 7 is kind 0 again, and a negative index is taken as unsigned.
    const std::vector<std::pair<int, const char *>> cases = {
        {0, "VRO::RectangleObject"}, {1, "VRO::CircleObject"}, {2, "VRO::ArcObject"}, {3, "VRO::EllipseObject"},
        {4, "VRO::SplineObject"},    {5, "VRO::HatchObject"},  {6, "VRO::PolylineObject"}, {7, "VRO::RectangleObject"},
        {-1, "VRO::EllipseObject"}, // 2^32 - 1 = 3 (mod 7)
    };
    for (const auto &[index, kind] : cases) {
        SCOPED_TRACE(index);
        SceneObject2D *o = addExtrudedSolidMix(&doc, nullptr, nullptr, index, made);
        ASSERT_TRUE(o);
        ASSERT_STREQ(o->metaObject()->className(), kind);
        // Chooses the kind as the builder must. The conversion to unsigned keeps the remainder
        // between 0 and 6 for negative indices too, where the signed one could be negative and
        // match no kind.
        switch (unsigned(index) % 7u) {
        case 0: {
            const double a = R(u());
            const double b = R(u());
            EXPECT_EQ(static_cast<RectangleObject *>(static_cast<DocumentObject *>(o))->corner2(), glm::dvec3(a, b, 0));
            break;
        }
        case 1:
            EXPECT_DOUBLE_EQ(num(o, "Radius"), R(u()));
            break;
        case 2:
            EXPECT_DOUBLE_EQ(num(o, "Radius"), R(u()));
            EXPECT_DOUBLE_EQ(num(o, "StartAngle"), 0);
            // The arc starts at 0 and ends between a quarter of pi and 1.75 pi, so it is neither
            // empty nor a full circle.
            EXPECT_DOUBLE_EQ(num(o, "EndAngle"), (1.5 * u() + 0.25) * pi);
            break;
        case 3: {
            const double major = R(u());
            EXPECT_DOUBLE_EQ(num(o, "Semi-Major"), major);
            // The minor axis is a share of the major one, from 0.3 to under 0.9, so it stays the
            // shorter of the two. It has to be drawn second because it depends on the first draw.
            EXPECT_DOUBLE_EQ(num(o, "Semi-Minor"), (0.6 * u() + 0.3) * major);
            break;
        }
        case 4: {
            const double w = R(u());
            const double h = R(u()) / 2;
            EXPECT_EQ(qobject_cast<SplineObject *>(o)->fitPoints(),
                      (std::vector<glm::dvec3>{{-w, 0, 0}, {-w / 2, h, 0}, {0, 0, 0}, {w / 2, -h, 0}, {w, 0, 0}}));
            break;
        }
        case 5: {
            const double a = R(u());
            EXPECT_EQ(qobject_cast<HatchObject *>(o)->points().front(), glm::dvec3(-a, -a, 0));
            // The outer loop comes first in the list and the hole last. The hole's corners lie at
            // 0.4 of the outer half side, well inside the outer loop.
            EXPECT_EQ(qobject_cast<HatchObject *>(o)->points().back(), glm::dvec3(-0.4 * a, 0.4 * a, 0));
            break;
        }
        default: {
            // Five to eight corners. They go round the origin at equal angles, each at 0.7 to 1.0
            // of the base radius, so the outline doesn't cross itself. The number comes first,
            // then the base radius, then one draw per corner.
            const int n = 5 + int(4 * u());
            const double r0 = R(u());
            std::vector<glm::dvec3> points;
            for (int k = 0; k < n; ++k) {
                const double theta = 2 * pi * k / n;
                const double radius = (0.3 * u() + 0.7) * r0;
                points.emplace_back(radius * std::cos(theta), radius * std::sin(theta), 0);
            }
            auto *poly = qobject_cast<PolylineObject *>(o);
            EXPECT_EQ(poly->points(), points);
            EXPECT_TRUE(poly->isClosed());
            break;
        }
        }
        // Placement, colours and extrusion are the caller's.
        EXPECT_EQ(o->location(), glm::dvec3(0, 0, 0));
        EXPECT_DOUBLE_EQ(num(o, "ExtrudeHeight"), 0);
    }
}

// A member is its equipment, then its 3D half, then the member pairing them;
// every size the builder writes lands in the equipment's schema.
TEST(RigMemberBuilder, EquipmentCarriesTheMembersSizesAndTheTrioSharesTheType)
{
    registerDocumentTypes();
    struct Case
    {
        bool truss;
        const char *name;
        std::vector<std::pair<const char *, double>> floats;
    };
    const Case cases[] = {
        {true, "Straight Truss", {{"length", 42000}, {"width", 3000}, {"height", 3000}, {"chordDiameter", 500}}},
        {false, "Lighting Position (Pipe)", {{"length", 42000}, {"diameter", 483}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document doc(nullptr);
        // The type is made before the objects are counted, so that the three new ones counted
        // below are the builder's alone.
        ObjectType *type = ensureEquipmentObjectType(&doc, QString::fromLatin1(c.name));
        ASSERT_TRUE(type);
        const size_t before = doc.objects().size();
        RigMemberObject *member = addRigMember(&doc, type, c.truss, 42000, {1000, 2000, 3000}, 0.5);
        ASSERT_TRUE(member);
        ASSERT_EQ(doc.objects().size(), before + 3);
        // The three objects are found by their place after the old count. This fixes the order in
        // which they are added: the equipment, its 3D half, then the member that refers to both.
        auto *equipment = qobject_cast<EquipmentObject *>(doc.objects()[before].get());
        auto *threeD = qobject_cast<SceneObject3D *>(doc.objects()[before + 1].get());
        ASSERT_TRUE(equipment);
        ASSERT_TRUE(threeD);
        EXPECT_EQ(doc.objects()[before + 2].get(), member);
        EXPECT_EQ(equipment->label(), QString::fromLatin1(c.name));
        EXPECT_EQ(member->label(), QString::fromLatin1(c.name));
        for (const auto &[key, value] : c.floats)
            EXPECT_DOUBLE_EQ(equipment->schemaFloat(QString::fromLatin1(key), -1), value) << key;
        EXPECT_TRUE(equipment->schemaBool(QStringLiteral("isGeneric"), false));
        if (c.truss) {
            EXPECT_EQ(equipment->schemaText(QStringLiteral("crossSectionShape")), QStringLiteral("Square"));
        }
        EXPECT_EQ(member->equipment(), equipment);
        EXPECT_EQ(member->threeD(), threeD);
        EXPECT_FALSE(threeD->meshVertices().empty());
        EXPECT_EQ(member->location(), glm::dvec3(1000, 2000, 3000));
        EXPECT_EQ(member->rotation(), glm::dvec3(0, 0, 0.5));
        // The casts bring the three to one pointer type, which the braced list needs. A type
        // missing on only one of them would leave the trio split between types, so each is checked
        // on its own.
        for (DocumentObject *made : {static_cast<DocumentObject *>(equipment), static_cast<DocumentObject *>(threeD),
                                     static_cast<DocumentObject *>(member)}) {
            const auto *link = dynamic_cast<const AttributeLink *>(made->attributeByName(QStringLiteral("ObjectType")));
            ASSERT_TRUE(link);
            EXPECT_EQ(link->linkedObject(), type) << made->metaObject()->className();
        }
    }
}

// The first and last object of a two-object grid (f = 0 and f = 1, hues 0
// and 180) of the rows no other case reads; dimensions take only their own
// stroke colour.
TEST_F(PerfGen, TypeRowsGiveTheirGeometryAtBothEndsOfTheSweep)
{
    constexpr double pi = 3.14159265358979323846;
    // An attribute that is missing or not a vector gives (-1, -1, -1), which is none of the
    // expected points. The check then fails without a null being used.
    const auto vec = [](DocumentObject *o, const char *name) {
        const auto *v = dynamic_cast<const AttributeVector *>(o->attributeByName(QString::fromLatin1(name)));
        return v ? v->value() : glm::dvec3(-1, -1, -1);
    };
    // -1 for an attribute the object does not have.
    const auto num = [](DocumentObject *o, const char *name) {
        const Attribute *a = o->attributeByName(QString::fromLatin1(name));
        return a ? a->toVariant().toDouble() : -1.0;
    };
    // Allows a tiny difference, since the sine of pi in floating point is close to 0 but not
    // exactly 0.
    const auto near = [](const glm::dvec3 &a, const glm::dvec3 &b) { return glm::length(a - b) < 1e-9; };
    struct Case
    {
        const char *type;
        std::function<void(DocumentObject *first, DocumentObject *last)> check;
    };
    // Each row reads the object at f = 0 and the one at f = 1. The arc's end angle, for instance,
    // goes from 0.25 pi to 1.75 pi, and the construction line's direction from 0.05 pi to 0.95 pi.
    const std::vector<Case> cases = {
        {"LineObject",
         [&](DocumentObject *a, DocumentObject *b) {
             EXPECT_TRUE(near(vec(a, "StartPoint"), {-5000, 0, 0}));
             EXPECT_TRUE(near(vec(b, "EndPoint"), {-5000, 5000 * std::sin(pi), 0}));
         }},
        {"ArcObject",
         [&](DocumentObject *a, DocumentObject *b) {
             EXPECT_DOUBLE_EQ(num(a, "Radius"), 5000);
             EXPECT_DOUBLE_EQ(num(a, "EndAngle"), 0.25 * pi);
             EXPECT_DOUBLE_EQ(num(b, "EndAngle"), 1.75 * pi);
         }},
        {"PolylineObject",
         [&](DocumentObject *a, DocumentObject *b) {
             const auto first = qobject_cast<PolylineObject *>(a)->points();
             const auto last = qobject_cast<PolylineObject *>(b)->points();
             ASSERT_EQ(first.size(), 6u);
             EXPECT_EQ(first.front(), glm::dvec3(-6000, -1500, 0));
             EXPECT_EQ(last.back(), glm::dvec3(6000, 4000, 0));
         }},
        {"SplineObject",
         [&](DocumentObject *, DocumentObject *b) {
             EXPECT_EQ(qobject_cast<SplineObject *>(b)->fitPoints(),
                       (std::vector<glm::dvec3>{{-6000, 0, 0}, {-3000, 5000, 0}, {0, 0, 0}, {3000, -5000, 0}, {6000, 0, 0}}));
         }},
        {"PointObject", [&](DocumentObject *a, DocumentObject *) { EXPECT_DOUBLE_EQ(num(a, "MarkerSize"), 500); }},
        {"ConstructionLineObject",
         [&](DocumentObject *a, DocumentObject *b) {
             EXPECT_TRUE(near(vec(a, "Direction"), {std::cos(0.05 * pi), std::sin(0.05 * pi), 0}));
             EXPECT_TRUE(near(vec(b, "Direction"), {std::cos(0.95 * pi), std::sin(0.95 * pi), 0}));
             EXPECT_TRUE(a->attributeByName(QStringLiteral("Infinite"))->toVariant().toBool());
             EXPECT_FALSE(b->attributeByName(QStringLiteral("Infinite"))->toVariant().toBool());
         }},
        {"DimensionRadiusObject",
         [&](DocumentObject *a, DocumentObject *b) {
             EXPECT_TRUE(near(vec(a, "ArcPoint"), {4000, 0, 0}));
             EXPECT_TRUE(near(vec(b, "ArcPoint"), {4000 * std::cos(2 * pi), 4000 * std::sin(2 * pi), 0}));
             EXPECT_DOUBLE_EQ(num(a, "LeaderLength"), 2000);
         }},
        {"DimensionLinearObject",
         [&](DocumentObject *a, DocumentObject *) {
             EXPECT_EQ(vec(a, "Point1"), glm::dvec3(-5000, -1000, 0));
             EXPECT_EQ(vec(a, "LinePoint"), glm::dvec3(0, 4000, 0));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        PerfGenOptions o;
        o.outPath = path(QStringLiteral("rows.VRO"));
        o.count = 2;
        o.typeName = QString::fromLatin1(c.type);
        o.threed = true;
        const Run run = generate(o);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        QList<SceneObject *> made;
        for (SceneObject *s : objectsOf<SceneObject>(*run.document))
            if (QLatin1String(s->metaObject()->className()) == QLatin1String("VRO::") + QLatin1String(c.type))
                made << s;
        ASSERT_EQ(made.size(), 2);
        c.check(made[0], made[1]);
        EXPECT_EQ(made[1]->location(), glm::dvec3(30000, 0, 0));
        EXPECT_EQ(made[1]->attributeByName(QStringLiteral("StrokeColor"))->toVariant().toInt(), hsvArgb(180, 200, 220));
        const bool dimension = QLatin1String(c.type).startsWith(QLatin1String("Dimension"));
        // A new object from the factory supplies the default values. Dimensions are compared with
        // these, so the test doesn't have to repeat numbers that belong to the class.
        const std::unique_ptr<DocumentObject> fresh(DocumentObjectFactory::create(made[1]->typeName()));
        ASSERT_TRUE(fresh);
        for (const char *name : {"StrokeWidth", "FillColor", "FillOpacity"}) {
            const double expected = dimension ? num(fresh.get(), name)
                                   : QLatin1String(name) == QLatin1String("StrokeWidth") ? 16.0 / 3.0
                                   : QLatin1String(name) == QLatin1String("FillOpacity") ? 0.8
                                                                                          : double(hsvArgb(220, 160, 230));
            EXPECT_DOUBLE_EQ(num(made[1], name), expected) << name;
        }
        // At the end of the sweep a shape has the full height of 20000. Dimensions aren't
        // extruded, even though the 3D option is set for all the rows.
        EXPECT_DOUBLE_EQ(num(made[1], "ExtrudeHeight"), dimension ? num(fresh.get(), "ExtrudeHeight") : 20000.0);
    }
}

// Which scene a mix of options builds: the type wins over the hidden-line
// scene, which wins over the 3D scenes; mixed instancing wins over
// instancing; --rand and --no-text alone leave the 2D mixed scene as it is.
TEST_F(PerfGen, OptionsPickTheirSceneInOrder)
{
    // The layers show which set-up ran. The last one is "Details" after the 2D mixed scene and
    // "Set" after the 3D scenes, while the type grids and the hidden-line scene make no layers at
    // all.
    const auto layerNames = [](const Document &doc) {
        QStringList names;
        for (const auto &object : doc.objects())
            if (object->typeName() == QLatin1String("DesignLayer"))
                names << object->attributeByName(QStringLiteral("Name"))->toVariant().toString();
        return names;
    };
    struct Case
    {
        const char *name;
        std::function<void(PerfGenOptions &)> set;
        const char *kind; // the class every generated scene object has
        QString lastLayer;
        int assets;
    };
    // Each row sets options that compete, and the result must be that of the stronger one. The
    // number of assets separates the two instancing scenes, with 500 for the mixed one and 5 for
    // the other.
    const std::vector<Case> cases = {
        {"type over hidden-line and 3D", [](PerfGenOptions &o) { o.typeName = "CircleObject"; o.hlr = o.threed = true; },
         "VRO::CircleObject", QString(), 0},
        {"hidden-line over 3D", [](PerfGenOptions &o) { o.hlr = o.threed = o.instancing = true; }, "VRO::SceneObject3D",
         QString(), 0},
        {"mixed instancing over instancing",
         [](PerfGenOptions &o) { o.threed = o.instancing = o.instancingMixed = true; }, nullptr, "Set", 500},
        {"instancing", [](PerfGenOptions &o) { o.threed = o.instancing = true; }, "VRO::Actor", "Set", 5},
        {"rand and no-text without threed", [](PerfGenOptions &o) { o.rand = o.noText = true; }, nullptr, "Details", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PerfGenOptions o;
        o.outPath = path(QStringLiteral("pick.VRO"));
        o.count = 8;
        c.set(o);
        const Run run = generate(o);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QStringList layers = layerNames(*run.document);
        EXPECT_EQ(layers.isEmpty() ? QString() : layers.back(), c.lastLayer);
        EXPECT_EQ(objectsOf<Asset>(*run.document).size(), c.assets);
        // Scenes of several kinds have no single class to count, so their kind is null and only
        // the layers and assets are checked.
        if (c.kind) {
            int found = 0;
            for (SceneObject *s : objectsOf<SceneObject>(*run.document))
                found += QLatin1String(s->metaObject()->className()) == QLatin1String(c.kind);
            EXPECT_EQ(found, 8);
        }
    }
    // The scene is built once directly and once through the options. Equal content shows that the
    // two options draw no random values and change no object unless the 3D option is set.
    Document plain(nullptr);
    populateFixture(&plain, 8);
    PerfGenOptions o;
    o.outPath = path(QStringLiteral("plain.VRO"));
    o.count = 8;
    o.rand = o.noText = true;
    EXPECT_EQ(content(*generate(o).document), content(plain));
}
