// The online catalogue against a loopback server that serves a tree made by
// our own publisher: listing, verified downloads, the cache, deferred
// placement, and servers that fail, stall, trickle or lie.
#include "library/CloudCatalogSource.h"
#include "library/JsonNumbers.h"
#include "library/LibraryPublisher.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "support/FifoReaderWatch.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCborMap>
#include <QCborValue>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace VRO;

namespace {

// The key the fixture stores. Requests are compared with it, and log lines are searched for it.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef");

// Serves files below a folder as "/catalog/<path>"; single paths can be made
// to fail, stall, trickle or answer with other bytes.
class CatalogServer : public QObject
{
public:
    // Serve answers normally and Fail sends status 500. Stall reads the request and stays silent,
    // Trickle sends a byte every 200 ms, and Flood sends 64 KiB blocks without end.
    enum class Mode { Serve, Fail, Stall, Trickle, Flood };
    struct Seen
    {
        QByteArray path;
        QByteArray key;
        // Tells a request without the header from one that sent an empty key.
        bool hasKey = false;
    };

    explicit CatalogServer(QString root)
        : root(std::move(root))
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                sockets << socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                // The socket deletes itself once the client is gone, and its timer, a child of it,
                // goes too. That is why the list holds QPointers, which turn null.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free one, so two servers can run side by side; base()
        // reads the number back.
        server.listen(QHostAddress::LocalHost, 0);
    }
    ~CatalogServer() override
    {
        // Stalled and trickling connections are still open at this point; they are cut while the
        // members their handlers use still exist.
        for (const QPointer<QTcpSocket> &s : std::as_const(sockets))
            if (s)
                s->abort();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/catalog/").arg(server.serverPort()); }
    // Counts requests received, whatever the answer was, and never goes down. A test that looks at
    // a later request has to compare with an earlier count.
    int count(const QByteArray &suffix) const
    {
        int n = 0;
        for (const Seen &s : seen)
            n += s.path.endsWith(suffix);
        return n;
    }

    QString root;
    // A key matches anywhere in the path. If two keys match the same path, the one visited last
    // wins, and a QHash has no fixed order, so keys should not overlap.
    QHash<QByteArray, Mode> modes;            // by a part of the path
    QHash<QByteArray, QByteArray> overrides;  // bodies by a part of the path
    QList<Seen> seen;

private:
    void read(QTcpSocket *socket)
    {
        // A request may arrive in pieces, so the bytes are gathered per socket until the blank
        // line that ends the headers. Requests with a body are not expected.
        QByteArray &buffer = buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.clear();
        Seen request;
        // The second word of the request line: "GET /catalog/manifest.json HTTP/1.1" gives
        // "/catalog/manifest.json". A malformed line gives an empty path.
        request.path = lines.value(0).split(' ').value(1);
        for (const QByteArray &line : lines)
            if (line.toLower().startsWith("x-vro-key:")) {
                request.hasKey = true;
                // The header name with its colon is 10 characters long; trimming also drops the
                // carriage return that splitting at line feeds leaves behind.
                request.key = line.mid(10).trimmed();
            }
        // Noted before the mode is looked up, so stalled and failed requests are counted as well.
        seen << request;
        Mode mode = Mode::Serve;
        QByteArray body;
        bool overridden = false;
        for (auto it = modes.cbegin(); it != modes.cend(); ++it)
            if (request.path.contains(it.key()))
                mode = it.value();
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            if (request.path.contains(it.key())) {
                body = it.value();
                // A flag of its own, because an override may be an empty body, which must be
                // served as such and not replaced by the file.
                overridden = true;
            }
        // No answer and no close: the client has to end the wait.
        if (mode == Mode::Stall)
            return;
        if (mode == Mode::Fail) {
            socket->write("HTTP/1.1 500 Broken\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        if (mode == Mode::Trickle || mode == Mode::Flood) {
            // No length: the body runs until the client gives up.
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            // As a child of the socket, the timer stops with the connection, so nothing is written
            // to a deleted socket.
            auto *timer = new QTimer(socket);
            const bool flood = mode == Mode::Flood;
            connect(timer, &QTimer::timeout, socket, [socket, flood] {
                socket->write(flood ? QByteArray(64 * 1024, 'x') : QByteArray("x"));
            });
            timer->start(flood ? 1 : 200);
            return;
        }
        if (!overridden) {
            const QByteArray prefix = "/catalog/";
            // The path is decoded before it is looked up below the root. A path without the
            // prefix, or a file that cannot be opened, gets status 404.
            QFile file(root + QLatin1Char('/') + QString::fromUtf8(QByteArray::fromPercentEncoding(request.path.mid(prefix.size()))));
            if (!request.path.startsWith(prefix) || !file.open(QIODevice::ReadOnly)) {
                socket->write("HTTP/1.1 404 Missing\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            body = file.readAll();
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QList<QPointer<QTcpSocket>> sockets;
    QHash<QTcpSocket *, QByteArray> buffers;
};

// Adds the rectangle to the caller's document, which needs an open transaction, as the fixture's
// scratch document has.
QString recordOf(Document &doc, double width)
{
    auto *rect = doc.addObject<RectangleObject>();
    rect->setCorner1({0, 0, 0});
    rect->setCorner2({width, 50, 0});
    QJsonArray record{SceneClipboard::serializeNode(rect)};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// Lower-case hex, 64 characters for SHA-256.
QByteArray sha(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Hidden files are not listed, and a folder that does not exist gives an empty list rather than an
// error.
QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// Replies are found as descendants of the source, so this turns true once they are deleted, not
// merely finished.
bool idle(const CloudCatalogSource &source)
{
    return source.findChildren<QNetworkReply *>().isEmpty();
}

// Publishes a small library of two items into a temporary tree, serves it from this machine and
// points the catalogue settings at that server. Sources are made by the tests themselves, after
// these settings are in place.
struct Catalogue : testing::Test
{
    void SetUp() override
    {
        registerDocumentTypes();
        cache = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/cache/vro-library");
        // The cache lies outside the temporary folder, so bundles and manifests from an earlier
        // test would otherwise be found here.
        QDir(cache).removeRecursively();
        UserLibraryStore store;
        ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
        Document scratch;
        scratch.openTransaction(QStringLiteral("scratch"));
        QImage picture(100, 50, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
        // The chair has a thumbnail and a folder while the desk has neither, so the tests can tell
        // both situations apart.
        ASSERT_TRUE(store.exportAsset(QStringLiteral("chair"), QStringLiteral("Chair"), recordOf(scratch, 100),
                                      png, QStringLiteral("2d-object"),
                                      QStringLiteral("Furniture"), {}, {}));
        ASSERT_TRUE(store.exportAsset(QStringLiteral("desk"), QStringLiteral("Desk"), recordOf(scratch, 200), {},
                                      QStringLiteral("2d-object"), QString(), {}, {}));
        ASSERT_EQ(publishLibrary(store.path(), tree(), 3), 0);
        server = std::make_unique<CatalogServer>(tree());
        // Address and key are settings shared by all sources, and a source starts its manifest
        // request while it is constructed. Both must therefore be set before the first source is
        // made.
        CloudCatalogSource::setConfiguredBaseUrl(server->base());
        ASSERT_TRUE(CloudCatalogSource::storeAccessKey(kKey));
    }
    // Undoes the shared settings; a later test would otherwise start with this server's address
    // and key.
    void TearDown() override
    {
        CloudCatalogSource::setConfiguredBaseUrl(QString());
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                      + QStringLiteral("/catalog-access-key"));
    }
    QString tree() const { return dir.filePath(QStringLiteral("tree")); }
    QJsonObject manifest() const
    {
        QFile f(tree() + QStringLiteral("/manifest.json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // The published manifest with one entry's payload changed.
    QByteArray manifestWith(const QString &id, const QJsonObject &payload) const
    {
        // Qt's JSON values are copies, so a change is written back at each level: payload into
        // entry, entry into array, array into manifest. A null QJsonValue sets the field to null
        // and does not remove it.
        QJsonObject m = manifest();
        QJsonArray assets = m.value(QStringLiteral("assets")).toArray();
        for (int i = 0; i < assets.size(); ++i) {
            QJsonObject a = assets[i].toObject();
            if (a.value(QStringLiteral("id")).toString() == id) {
                QJsonObject p = a.value(QStringLiteral("payload")).toObject();
                for (auto it = payload.begin(); it != payload.end(); ++it)
                    p.insert(it.key(), it.value());
                a.insert(QStringLiteral("payload"), p);
                assets[i] = a;
            }
        }
        m.insert(QStringLiteral("assets"), assets);
        return QJsonDocument(m).toJson();
    }
    std::unique_ptr<CloudCatalogSource> listed()
    {
        auto source = std::make_unique<CloudCatalogSource>();
        // Waits until the manifest was asked for and its reply is gone. On a second call in the
        // same test the count is already above zero and idle() alone does the waiting, which works
        // because the request is made during construction. EXPECT is used since ASSERT cannot
        // leave a function that returns a value.
        EXPECT_TRUE(test::waitUntil([&] { return server->count("/manifest.json") > 0 && idle(*source); }, 10000));
        return source;
    }

    // Destroyed last, after the server that reads from it.
    QTemporaryDir dir;
    QString cache;
    std::unique_ptr<CatalogServer> server;
};

} // namespace

TEST_F(Catalogue, ListsTheDiskCopyAtOnceAndFetchesTheManifestOnce)
{
    {
        // The block ends this source before the next one starts, so what the next one lists can
        // come just from disk.
        auto source = listed();
        EXPECT_EQ(server->count("/catalog/manifest.json"), 1);
        // The first request already carries the key.
        EXPECT_EQ(server->seen.value(0).key, kKey.toUtf8());
        EXPECT_EQ(source->folders(), QStringList{"Furniture"});
        EXPECT_EQ(source->items(QStringLiteral("Furniture")).value(0).name, QStringLiteral("Chair"));
        EXPECT_EQ(source->items(QString()).value(0).id, QStringLiteral("desk"));
        EXPECT_FALSE(source->isItemLocal(QStringLiteral("chair")));
        EXPECT_FALSE(source->rawGeometryJson(QStringLiteral("desk")).isEmpty()) << "small geometry comes inline";
    }
    // The next start lists the disk copy before any reply, even offline.
    server->modes.insert("/manifest.json", CatalogServer::Mode::Fail);
    CloudCatalogSource again;
    EXPECT_EQ(again.items(QString()).size(), 1);
    // The second request was made and failed, and the listing read from disk outlives that
    // failure.
    EXPECT_TRUE(test::waitUntil([&] { return server->count("/manifest.json") == 2 && idle(again); }, 10000));
    EXPECT_EQ(again.items(QString()).size(), 1);

    // A placeholder key or no address sends nothing.
    ASSERT_TRUE(CloudCatalogSource::storeAccessKey(QStringLiteral("PASTE_KEY_HERE")));
    // Made while the address is still valid, so the unusable key alone must hold the request back.
    // The next source has a good key and no address, so each condition is tested by itself.
    CloudCatalogSource placeholder;
    CloudCatalogSource::setConfiguredBaseUrl(QString());
    ASSERT_TRUE(CloudCatalogSource::storeAccessKey(kKey));
    CloudCatalogSource noAddress;
    // A request would have made its reply at once.
    EXPECT_TRUE(idle(placeholder));
    EXPECT_TRUE(idle(noAddress));
    EXPECT_EQ(placeholder.items(QString()).size(), 1) << "the disk copy is listed all the same";
}

TEST_F(Catalogue, AManifestThatDoesNotParseKeepsTheGoodCopy)
{
    // Run for its effect on disk: it leaves a good manifest in the cache.
    listed();
    QFile copy(cache + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray good = copy.readAll();
    copy.close();
    // Three replies with status 200 that are no manifest: nothing at all, a web page such as a
    // captive portal sends, and valid JSON whose top level is an array.
    for (const QByteArray &body : {QByteArray(), QByteArray("<html>Sign in to the hotel Wi-Fi</html>"),
                                   QByteArray("[1,2,3]")}) {
        server->overrides.insert("/manifest.json", body);
        // Requests add up over the loop, so the wait looks for one more than before.
        const int before = server->count("/manifest.json");
        CloudCatalogSource source;
        // Connected after construction but in time, since replies are handled when the event loop
        // runs in the wait below.
        QSignalSpy changed(&source, &LibrarySource::structureChanged);
        ASSERT_TRUE(test::waitUntil([&] { return server->count("/manifest.json") > before && idle(source); }, 10000));
        EXPECT_EQ(changed.count(), 0) << body.constData();
        EXPECT_EQ(source.items(QString()).size(), 1) << body.constData();
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // Compared byte for byte: the good copy must not even be rewritten in another form.
        EXPECT_EQ(copy.readAll(), good) << body.constData();
        copy.close();
    }
}

TEST_F(Catalogue, OnlyVerifiedBundlesAreKept)
{
    // Relies on the chair being the first entry of the published manifest.
    const QString chairSha = manifest().value(QStringLiteral("assets"))[0][QStringLiteral("payload")][QStringLiteral("sha256")].toString();
    QFile bundleFile(tree() + manifest().value(QStringLiteral("assets"))[0][QStringLiteral("payload")][QStringLiteral("url")].toString());
    ASSERT_TRUE(bundleFile.open(QIODevice::ReadOnly));
    const QByteArray bundle = bundleFile.readAll();
    QByteArray tampered = bundle;
    // Flips a single bit and keeps the length, so the size still fits and the digest has to reveal
    // the change.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x20);
    // Well-formed CBOR whose top level is a string, so it decodes but has none of a bundle's
    // fields.
    const QByteArray notAMap = QCborValue(QStringLiteral("just text")).toCbor();
    QCborMap evil = QCborValue::fromCbor(bundle).toMap();
    // The file name climbs out of its folder with "..", while the next variant uses an absolute
    // path. Both sit in an otherwise genuine bundle.
    evil.insert(QStringLiteral("balsam"),
                QCborMap{{QStringLiteral("part"), QCborMap{{QStringLiteral("../../outside.mesh"), QByteArray("x")}}}});
    const QByteArray escaping = evil.toCborValue().toCbor();
    QCborMap absolute = QCborValue::fromCbor(bundle).toMap();
    absolute.insert(QStringLiteral("balsam"),
                    QCborMap{{QStringLiteral("part"), QCborMap{{QStringLiteral("/etc/outside.mesh"), QByteArray("x")}}}});
    const QByteArray rooted = absolute.toCborValue().toCbor();
    // The 3D view would load the component as QML.
    QCborMap scripted = QCborValue::fromCbor(bundle).toMap();
    scripted.insert(QStringLiteral("balsam"),
                    QCborMap{{QStringLiteral("part"),
                              QCborMap{{QStringLiteral("Model.qml"),
                                        QByteArray("import QtQuick3D\nNode {\n    Component.onCompleted: "
                                                   "console.log(\"marker\")\n}\n")},
                                       {QStringLiteral("meshes/a.mesh"), QByteArray("m")}}}});
    const QByteArray script = scripted.toCborValue().toCbor();

    struct Case
    {
        const char *name;
        CatalogServer::Mode mode;
        QByteArray body;     // served instead of the file when set
        QJsonObject payload; // manifest changes
        bool ok;
    };
    // Where the body is replaced on purpose, digest and size in the manifest are mostly made to
    // match it, so the check of the content itself must refuse it. "tampered" keeps the old
    // digest, and "longer than its size" has the right digest with the old size.
    const Case cases[] = {
        {"sound", CatalogServer::Mode::Serve, {}, {}, true},
        {"upper-case digest", CatalogServer::Mode::Serve, {}, {{"sha256", chairSha.toUpper()}}, true},
        {"tampered", CatalogServer::Mode::Serve, tampered, {}, false},
        {"server error", CatalogServer::Mode::Fail, {}, {}, false},
        {"empty body", CatalogServer::Mode::Serve, QByteArray(""), {{"sha256", QString::fromLatin1(sha(""))}, {"size", 0}}, false},
        {"not a map", CatalogServer::Mode::Serve, notAMap,
         {{"sha256", QString::fromLatin1(sha(notAMap))}, {"size", notAMap.size()}}, false},
        {"longer than its size", CatalogServer::Mode::Serve, bundle + "x",
         {{"sha256", QString::fromLatin1(sha(bundle + "x"))}}, false},
        {"converted file outside", CatalogServer::Mode::Serve, escaping,
         {{"sha256", QString::fromLatin1(sha(escaping))}, {"size", escaping.size()}}, false},
        {"converted file absolute", CatalogServer::Mode::Serve, rooted,
         {{"sha256", QString::fromLatin1(sha(rooted))}, {"size", rooted.size()}}, false},
        {"converted component with script", CatalogServer::Mode::Serve, script,
         {{"sha256", QString::fromLatin1(sha(script))}, {"size", script.size()}}, false},
        {"no url", CatalogServer::Mode::Serve, {}, {{"url", QJsonValue()}}, false},
    };
    for (const Case &c : cases) {
        // Without this, the bundle kept by a case that succeeds would answer for the cases after
        // it.
        QDir(cache).removeRecursively();
        server->modes.clear();
        server->overrides.clear();
        server->overrides.insert("/manifest.json", manifestWith(QStringLiteral("chair"), c.payload));
        if (c.mode != CatalogServer::Mode::Serve)
            server->modes.insert(".bin", c.mode);
        // Null and empty differ here: QByteArray("") is not null, so the empty body is really
        // served, while {} leaves the published file in place.
        if (!c.body.isNull())
            server->overrides.insert(".bin", c.body);
        auto source = listed();
        QSignalSpy finished(source.get(), &CloudCatalogSource::downloadFinished);
        EXPECT_EQ(source->ensureLocalNow(QStringLiteral("chair")), c.ok) << c.name;
        // One signal per attempt, also for the entry without an address, so a listener is not left
        // waiting.
        ASSERT_EQ(finished.count(), 1) << c.name;
        EXPECT_EQ(finished[0][1].toBool(), c.ok) << c.name;
        EXPECT_EQ(source->isItemLocal(QStringLiteral("chair")), c.ok) << c.name;
        EXPECT_EQ(source->previewEntries(QStringLiteral("chair")).isEmpty(), !c.ok) << c.name;
        if (!c.ok) {
            // A refused bundle leaves no file at all, not even a partial one.
            EXPECT_TRUE(filesBelow(cache + QStringLiteral("/assets")).isEmpty()) << c.name;
            EXPECT_FALSE(source->localCopyComplete()) << c.name;
        }
        EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/outside.mesh")));
    }
}

TEST_F(Catalogue, ASynchronousWaitAlwaysEnds)
{
    // The three ways not to finish need different limits. Stall sends nothing, Trickle keeps
    // making progress so that a limit on silence alone would not end it, and Flood grows without
    // end.
    for (CatalogServer::Mode mode : {CatalogServer::Mode::Stall, CatalogServer::Mode::Trickle, CatalogServer::Mode::Flood}) {
        QDir(cache).removeRecursively();
        server->modes.insert(".bin", mode);
        auto source = listed();
        // Set after listing, so it bounds the bundle wait below and not the manifest request.
        source->syncWaitLimitMs = 1500;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(source->ensureLocalNow(QStringLiteral("chair"))) << int(mode);
        // Far above the 1500 ms limit, so a slow machine does not fail the test; the point is that
        // the call returns.
        EXPECT_LT(clock.elapsed(), 20000) << int(mode);
        EXPECT_TRUE(filesBelow(cache + QStringLiteral("/assets")).isEmpty()) << int(mode);
    }
}

TEST_F(Catalogue, DeferredPlacementLandsAtItsPointOnce)
{
    DocumentStore file;
    ASSERT_TRUE(file.create(dir.filePath(QStringLiteral("show.VRO"))));
    auto source = listed();
    source->setActiveAssetStore(&file.assetStore());
    Document doc;
    QSignalSpy finished(source.get(), &CloudCatalogSource::downloadFinished);
    // The point is read when importItem is called. The second import of the same item into the
    // same document replaces the first point, and the change to (-5, -5) comes after both calls
    // and has no effect.
    source->placeAt = QPointF(100, 200);
    EXPECT_TRUE(source->importItem(QStringLiteral("chair"), &doc));
    source->placeAt = QPointF(300, 400);
    EXPECT_TRUE(source->importItem(QStringLiteral("chair"), &doc)); // the same download serves it
    source->placeAt = QPointF(-5, -5);
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() > 0; }, 10000));
    EXPECT_TRUE(finished[0][1].toBool());
    // Two imports, one download.
    EXPECT_EQ(server->count(".bin"), 1);
    QList<glm::dvec3> placed;
    for (const auto &object : doc.objects())
        if (auto *actor = qobject_cast<Actor *>(object.get()))
            placed << actor->location();
    // One actor at (300, 400), not one per call.
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed[0].x, 300);
    EXPECT_EQ(placed[0].y, 400);

    // Nothing lands in a document closed before its bundle came.
    auto closing = std::make_unique<Document>();
    // The document is destroyed while the bundle is still on its way. The download must finish
    // without touching it, and the bundle is kept all the same.
    EXPECT_TRUE(source->importItem(QStringLiteral("desk"), closing.get()));
    closing.reset();
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() > 1; }, 10000));
    EXPECT_TRUE(finished[1][1].toBool());
    EXPECT_TRUE(source->isItemLocal(QStringLiteral("desk")));
}

TEST_F(Catalogue, TheKeyGoesOnlyToTheCataloguesOrigin)
{
    // Serves the same tree, so a request sent there would succeed and show up in its list.
    CatalogServer elsewhere(tree());
    const QJsonObject m = manifest();
    const QString url = m.value(QStringLiteral("assets"))[0][QStringLiteral("payload")][QStringLiteral("url")].toString();
    server->overrides.insert("/manifest.json",
                             manifestWith(QStringLiteral("chair"),
                                          {{"url", QStringLiteral("http://127.0.0.1:%1/catalog%2")
                                                       .arg(QUrl(elsewhere.base()).port())
                                                       .arg(url)}}));
    QStringList logged;
    // A message handler is a plain function pointer, so the lambda cannot capture; it reaches the
    // list through this static pointer.
    static QStringList *sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { sink->append(text); });
    // Listing and both downloads run under the handler, so what they log is collected.
    auto source = listed();
    // Another server is not the catalogue's: nothing is asked of it.
    EXPECT_FALSE(source->ensureLocalNow(QStringLiteral("chair")));
    EXPECT_TRUE(source->ensureLocalNow(QStringLiteral("desk")));
    // Put back before the checks that may leave the test early, as the handler writes into a local
    // list.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(elsewhere.seen.isEmpty());
    ASSERT_FALSE(server->seen.isEmpty());
    for (const CatalogServer::Seen &seen : std::as_const(server->seen))
        EXPECT_EQ(seen.key, kKey.toUtf8()) << seen.path.constData();
    for (const QString &line : logged)
        EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
    const QFileDevice::Permissions perms =
        QFile(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/catalog-access-key"))
            .permissions();
    // The key file may be read and written by its owner alone.
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
}

// A manifest names what to fetch, but only below the catalogue's own server:
// an address of another server, another port or scheme, or a file of this
// computer (a pipe among them, which would block the window for good) is
// neither read nor copied into the cache.
TEST_F(Catalogue, OnlyTheCataloguesOwnServerIsRead)
{
    const QJsonObject published = manifest();
    const QJsonObject chair = published.value(QStringLiteral("assets"))[0].toObject();
    const QJsonObject payload = chair.value(QStringLiteral("payload")).toObject();
    // A real bundle and thumbnail outside the served tree: read, they would pass every check.
    QFile bundleFile(tree() + payload.value(QStringLiteral("url")).toString());
    ASSERT_TRUE(bundleFile.open(QIODevice::ReadOnly));
    // A genuine copy that would match digest and size, so a refusal can rest on the address alone.
    const QString outsideBundle = dir.filePath(QStringLiteral("outside.bin"));
    ASSERT_TRUE(bundleFile.copy(outsideBundle));
    const QString thumbSource = tree() + chair.value(QStringLiteral("thumb"))[QStringLiteral("url")].toString();
    const QString outsideThumb = dir.filePath(QStringLiteral("outside.png"));
    ASSERT_TRUE(QFile::copy(thumbSource, outsideThumb));
    const QString pipePath = dir.filePath(QStringLiteral("pipe.png"));
    // Reports whether somebody opened the pipe for reading, which is checked at the end.
    test::FifoReaderWatch pipe(pipePath);
    ASSERT_TRUE(pipe.made());
    CatalogServer elsewhere(tree());
    // Host and port of the real server, so the ftp address differs from the catalogue in its
    // scheme only.
    const QString here = QUrl(server->base()).authority();
    const QString bundlePath = payload.value(QStringLiteral("url")).toString();
    const struct { const char *id; QString url; } foreign[] = {
        {"file", QUrl::fromLocalFile(outsideBundle).toString()},
        {"pipe", QUrl::fromLocalFile(pipePath).toString()},
        {"other-port", QStringLiteral("http://127.0.0.1:%1/catalog").arg(QUrl(elsewhere.base()).port()) + bundlePath},
        {"other-scheme", QStringLiteral("ftp://%1/catalog").arg(here) + bundlePath},
        {"other-host", QStringLiteral("http://127.0.0.2:%1/catalog").arg(QUrl(elsewhere.base()).port()) + bundlePath},
        {"no-host", QStringLiteral("http:///catalog") + bundlePath},
    };
    QJsonObject hostile = published;
    QJsonArray assets = published.value(QStringLiteral("assets")).toArray();
    for (const auto &f : foreign) {
        // A copy of the chair with its own id keeps the right digest and size; the addresses are
        // what changes.
        QJsonObject entry = chair;
        entry.insert(QStringLiteral("id"), QString::fromLatin1(f.id));
        QJsonObject p = payload;
        p.insert(QStringLiteral("url"), f.url);
        entry.insert(QStringLiteral("payload"), p);
        // The file entry gets a real picture as its thumbnail; the others use their foreign bundle
        // address for the thumbnail too.
        const QString thumbUrl = QString::fromLatin1(f.id) == QLatin1String("file")
                                     ? QUrl::fromLocalFile(outsideThumb).toString()
                                     : f.url;
        entry.insert(QStringLiteral("thumb"), QJsonObject{{QStringLiteral("hash"), QStringLiteral("h")},
                                                          {QStringLiteral("url"), thumbUrl}});
        assets.append(entry);
    }
    hostile.insert(QStringLiteral("assets"), assets);
    server->overrides.insert("/manifest.json", QJsonDocument(hostile).toJson());
    auto source = listed();
    // Foreign entries stay in the listing, 2 published and 6 added; they are refused when
    // something is to be fetched.
    ASSERT_EQ(source->manifestEntries().size(), 2 + qsizetype(std::size(foreign)));
    QSignalSpy changed(source.get(), &LibrarySource::itemChanged);
    for (const auto &f : foreign)
        EXPECT_TRUE(source->thumbnail(QString::fromLatin1(f.id), 0).isNull()) << f.id;
    // The catalogue's own thumbnail, asked for last, arrives after any other would have.
    EXPECT_TRUE(source->thumbnail(QStringLiteral("chair"), 0).isNull());
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() > 0 && idle(*source); }, 10000));
    // The one file is the chair's own thumbnail.
    EXPECT_EQ(filesBelow(cache + QStringLiteral("/thumbs")).size(), 1) << filesBelow(cache).join(' ').toStdString();
    for (const auto &f : foreign) {
        // Both ways to fetch are tried, the blocking call here and the background one below. Each
        // has to refuse.
        EXPECT_FALSE(source->ensureLocalNow(QString::fromLatin1(f.id))) << f.id;
        QSignalSpy finished(source.get(), &CloudCatalogSource::downloadFinished);
        source->prefetch(QString::fromLatin1(f.id));
        ASSERT_TRUE(test::waitUntil([&] { return finished.count() > 0; }, 10000)) << f.id;
        EXPECT_FALSE(finished[0][1].toBool()) << f.id;
        EXPECT_FALSE(source->isItemLocal(QString::fromLatin1(f.id))) << f.id;
    }
    EXPECT_TRUE(filesBelow(cache + QStringLiteral("/assets")).isEmpty());
    EXPECT_FALSE(pipe.opened());
    EXPECT_TRUE(elsewhere.seen.isEmpty());
    EXPECT_TRUE(source->ensureLocalNow(QStringLiteral("chair"))) << "the catalogue's own bundle still comes";
}

TEST_F(Catalogue, TheCataloguesOwnServerIsItsSchemeHostAndPort)
{
    const struct { const char *base; const char *url; bool own; } cases[] = {
        {"http://127.0.0.1:8123/catalog/", "http://127.0.0.1:8123/catalog/assets/a.bin", true},
        {"http://127.0.0.1:8123/catalog/", "HTTP://127.0.0.1:8123/elsewhere/on/it", true},
        {"http://127.0.0.1:8123/catalog/", "http://127.0.0.1:8124/catalog/a.bin", false},
        {"http://127.0.0.1:8123/catalog/", "https://127.0.0.1:8123/catalog/a.bin", false},
        {"http://127.0.0.1:8123/catalog/", "http://127.0.0.2:8123/catalog/a.bin", false},
        {"http://127.0.0.1:8123/catalog/", "http://localhost:8123/catalog/a.bin", false},
        {"http://127.0.0.1:8123/catalog/", "file:///etc/passwd", false},
        {"http://127.0.0.1:8123/catalog/", "ftp://127.0.0.1:8123/a.bin", false},
        {"http://127.0.0.1:8123/catalog/", "", false},
        {"http://127.0.0.1/catalog/", "http://127.0.0.1:80/catalog/a.bin", true},
        {"file:///srv/catalog/", "file:///srv/catalog/a.bin", false},
        {"", "http://127.0.0.1:8123/a.bin", false},
    };
    for (const auto &c : cases) {
        // Set before the source is made, so that each row is judged by its own base.
        CloudCatalogSource::setConfiguredBaseUrl(QString::fromLatin1(c.base));
        const CloudCatalogSource source;
        EXPECT_EQ(source.isCatalogueUrl(QUrl(QString::fromLatin1(c.url))), c.own) << c.base << " " << c.url;
    }
}

// The cap on a bundle is the program's: an entry that claims to be huge
// does not lift it, and an endless body is cut off there.
TEST_F(Catalogue, AnEntrysSizeDoesNotLiftTheCap)
{
    server->overrides.insert("/manifest.json",
                             manifestWith(QStringLiteral("chair"), {{"size", QJsonValue(1.0e12)}}));
    server->modes.insert(".bin", CatalogServer::Mode::Flood);
    // One mebibyte, lowered from the source's own setting so that the flood reaches it quickly.
    constexpr qint64 kCap = 1024 * 1024;
    auto source = listed();
    // The claimed size is read in full, so the cap is tested against a claim far above it.
    ASSERT_EQ(source->manifestEntries().value(0).size, qint64(1000000000000));
    source->maxBundleBytes = kCap;
    // The wait limit lies above the 6 seconds allowed below. Ending earlier shows that the cap
    // stopped the download and not the clock.
    source->syncWaitLimitMs = 8000;
    // The highest number of received bytes reported over both attempts.
    qint64 most = 0;
    QObject::connect(source.get(), &CloudCatalogSource::downloadProgress, source.get(),
            [&most](const QString &, qint64 received, qint64) { most = std::max(most, received); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(source->ensureLocalNow(QStringLiteral("chair")));
    EXPECT_LT(clock.elapsed(), 6000) << "cut off at the cap, not at the wait's end";
    QSignalSpy finished(source.get(), &CloudCatalogSource::downloadFinished);
    // The same entry through the background path, which has no wait limit of its own here.
    source->prefetch(QStringLiteral("chair"));
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() > 0; }, 10000));
    EXPECT_FALSE(finished[0][1].toBool());
    // Data arrives in blocks, so the count may pass the cap somewhat before the cut; eight times
    // the cap leaves room for that.
    EXPECT_LT(most, 8 * kCap);
    EXPECT_TRUE(filesBelow(cache + QStringLiteral("/assets")).isEmpty());
}

TEST_F(Catalogue, DownloadAllCountsEveryBundleAndDeleteLocalCopyForgets)
{
    auto source = listed();
    QSignalSpy bulk(source.get(), &CloudCatalogSource::bulkProgress);
    // Matches the desk's bundle path, so one of the two downloads fails.
    server->modes.insert("desk/", CatalogServer::Mode::Fail);
    source->downloadAll();
    // A failed bundle counts as done. The run reaches 2 of 2 although only the chair arrived;
    // otherwise a progress display would never finish.
    ASSERT_TRUE(test::waitUntil([&] { return !bulk.isEmpty() && bulk.last()[0].toInt() == 2; }, 10000));
    EXPECT_EQ(bulk.first()[1].toInt(), 2);
    EXPECT_TRUE(source->isItemLocal(QStringLiteral("chair")));
    EXPECT_FALSE(source->isItemLocal(QStringLiteral("desk")));
    // Waits for the remaining replies, so that none writes to the cache after it is deleted.
    EXPECT_TRUE(test::waitUntil([&] { return idle(*source); }, 10000));
    source->deleteLocalCopy();
    EXPECT_FALSE(source->isItemLocal(QStringLiteral("chair")));
    EXPECT_FALSE(source->localCopyComplete());
    // Deleting the local copy forgets the bundles but keeps the listing.
    EXPECT_EQ(source->items(QStringLiteral("Furniture")).size(), 1);
}

TEST(CatalogueNumbers, HostileNumbersAreCutTowardsZeroWithinRange)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    // A double outside the range of qint64 cannot be cast, as that is undefined in C++, so such
    // values must be caught first. The upper limit is delicate: 9223372036854775808.0 is 2^63, one
    // more than the largest qint64, while 9223372036854774784.0, which is 2^63 - 1024, is the next
    // double below and converts exactly. NaN and values that are not numbers give 0, even the
    // string "1234".
    const struct
    {
        QJsonValue value;
        qint64 expected;
    } cases[] = {
        {QJsonValue(1e300), top},
        {QJsonValue(-1e300), bottom},
        {QJsonValue(qQNaN()), 0},
        {QJsonValue(qInf()), top},
        {QJsonValue(-qInf()), bottom},
        {QJsonValue(9.3e18), top},
        {QJsonValue(-9.3e18), bottom},
        {QJsonValue(9223372036854775808.0), top},
        {QJsonValue(-9223372036854775808.0), bottom},
        {QJsonValue(9223372036854774784.0), 9223372036854774784},
        {QJsonValue(-7.0), -7},
        {QJsonValue(1234.9), 1234},
        {QJsonValue(-1234.9), -1234},
        {QJsonValue(0.5), 0},
        {QJsonValue(QStringLiteral("1234")), 0},
        {QJsonValue(true), 0},
        {QJsonValue(), 0},
        {QJsonValue(QJsonValue::Undefined), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(truncatedInt64(c.value), c.expected) << QJsonDocument(QJsonArray{c.value}).toJson().constData();
}

TEST_F(Catalogue, ManifestNumbersOutOfRangeKeepToTheNearestEnd)
{
    // Listing shows the low 32 bits of modifiedAt; the first progress report carries the size.
    const struct
    {
        const char *number;
        qint64 expected;
    } cases[] = {
        {"1e300", std::numeric_limits<qint64>::max()},
        {"-1e300", std::numeric_limits<qint64>::min()},
        {"9.3e18", std::numeric_limits<qint64>::max()},
        {"-9.3e18", std::numeric_limits<qint64>::min()},
        {"-5.7", -5},
        {"1234.9", 1234},
    };
    for (const auto &c : cases) {
        // Built as text so that the number reaches the parser just as written. It is used twice,
        // as the modification time and as the size.
        const QByteArray crafted = QByteArray(R"({"assets": [{"id": "odd", "folder": "f", "modifiedAt": )") + c.number
                                   + R"(, "payload": {"url": "assets/missing.bin", "size": )" + c.number + "}}]}";
        server->overrides.insert("/manifest.json", crafted);
        auto source = listed();
        const QList<LibraryItem> items = source->items(QStringLiteral("f"));
        ASSERT_EQ(items.size(), 1) << c.number;
        // The cast keeps the low 32 bits: the largest qint64 gives 4294967295, the smallest gives
        // 0, and -5 gives 4294967291.
        EXPECT_EQ(items[0].modified, std::uint32_t(c.expected)) << c.number;
        QSignalSpy progress(source.get(), &CloudCatalogSource::downloadProgress);
        // The result is ignored, since the tree has no such bundle; the first progress report is
        // what matters.
        source->ensureLocalNow(QStringLiteral("odd"));
        ASSERT_GE(progress.count(), 1) << c.number;
        EXPECT_EQ(progress.first().at(2).toLongLong(), c.expected) << c.number;
    }
}

TEST_F(Catalogue, AHostileStateFileOnlyRebuildsTheCatalogue)
{
    // Numbers a damaged state file may hold: the run rebuilds and writes a sound state.
    for (const char *number : {"1e300", "-1e300", "9.3e18", "-5.7", "1234.9"}) {
        // Replaces the state the fixture's own publishing run left in the tree.
        QFile state(tree() + QStringLiteral("/.publish-state.json"));
        ASSERT_TRUE(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The entry claims a path and a digest that belong to no bundle, together with the odd
        // number as time and size.
        state.write(QByteArray(R"({"bundleFormat": 2, "assets": {"chair": {"mod": )") + number
                    + R"(, "rel": "x", "sha": "y", "size": )" + number + "}}}");
        state.close();
        ASSERT_EQ(publishLibrary(dir.filePath(QStringLiteral("lib.db")), tree(), 4), 0) << number;
        ASSERT_TRUE(state.open(QIODevice::ReadOnly));
        const QJsonObject chair = QJsonDocument::fromJson(state.readAll())
                                      .object().value(QStringLiteral("assets")).toObject()
                                      .value(QStringLiteral("chair")).toObject();
        state.close();
        // A SHA-256 digest in hex has 64 characters, so the planted "y" has been replaced by a
        // real one.
        EXPECT_EQ(chair.value(QStringLiteral("sha")).toString().size(), 64) << number;
    }
}

TEST_F(Catalogue, ListingReadsDamagedEntriesAsTheirDefaults)
{
    // Each entry is damaged in its own way: an empty or missing type, a time given as a string, no
    // id, an empty id, a bare number, a payload that is no object, and an id used twice.
    const QByteArray crafted = R"({"assets": [
        {"id": "b1", "name": "B", "type": "", "folder": "b", "modifiedAt": 1234.9},
        {"id": "A1", "type": "texture", "folder": "A", "modifiedAt": "1234"},
        {"name": "no id", "folder": "lost"},
        {"id": "", "folder": "lost"},
        7,
        {"id": "ax", "name": "AX", "folder": "a/x", "payload": "not an object"},
        {"id": "root", "name": "First", "type": "2d-object", "geometry": "[1]"},
        {"id": "root", "name": "Second", "type": "2d-object", "geometry": "[2]"}
    ]})";
    server->overrides.insert("/manifest.json", crafted);
    auto source = listed();
    // The folder "lost" is absent because both entries in it lack a usable id.
    EXPECT_EQ(source->folders(), (QStringList{"A", "a/x", "b"}));
    // An empty or missing type reads as "symbol". Here the types come in the order in which they
    // first appear.
    EXPECT_EQ(source->contentTypes(), (QStringList{"symbol", "texture", "2d-object"}));
    const QList<LibraryItem> b = source->items(QStringLiteral("b"));
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].contentType, QStringLiteral("symbol"));
    EXPECT_EQ(b[0].modified, 1234u);
    const QList<LibraryItem> a = source->items(QStringLiteral("A"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_TRUE(a[0].name.isEmpty());
    // The time was the string "1234", which is not converted, so it reads as 0.
    EXPECT_EQ(a[0].modified, 0u);
    EXPECT_TRUE(source->items(QStringLiteral("lost")).isEmpty());
    EXPECT_EQ(source->items(QString()).size(), 2) << "both entries of one id are listed";
    // Looking up by id finds the later of the two entries.
    EXPECT_EQ(source->rawGeometryJson(QStringLiteral("root")), QStringLiteral("[2]"));
    EXPECT_FALSE(source->ensureLocalNow(QStringLiteral("ax"))) << "no payload url";
    // An id the manifest does not list has nothing to fetch, and the call reports true for it.
    EXPECT_TRUE(source->ensureLocalNow(QStringLiteral("not listed")));

    // Paths resolve below the base folder; an absolute URL stays as it is.
    const QString base = server->base();
    // Leading slashes are dropped before joining. Under ordinary URL rules "//assets/x" would name
    // a host called assets, and "/assets/x" would lose the catalog folder.
    for (const char *path : {"/assets/x/y.bin", "assets/x/y.bin", "//assets/x/y.bin"})
        EXPECT_EQ(source->resolvedUrl(QString::fromLatin1(path)).toString(), base + QStringLiteral("assets/x/y.bin")) << path;
    // Resolving does not judge the address; whether it may be fetched is decided by
    // isCatalogueUrl.
    EXPECT_EQ(source->resolvedUrl(QStringLiteral("https://example.org/z.bin")).toString(),
              QStringLiteral("https://example.org/z.bin"));

    QSignalSpy structure(source.get(), &LibrarySource::structureChanged);
    EXPECT_FALSE(source->createFolder(QStringLiteral("New")));
    EXPECT_FALSE(source->canEditFolders());
    source->setDevEditing(true);
    // Setting the same value again sends no signal, so the count stays at 1.
    source->setDevEditing(true);
    EXPECT_EQ(structure.count(), 1);
    EXPECT_TRUE(source->createFolder(QStringLiteral("New")));
    source->setDevEditing(false);
    // A folder made while editing is gone from the listing once editing is switched off.
    EXPECT_FALSE(source->folders().contains(QStringLiteral("New")));
}

TEST_F(Catalogue, ThumbnailsArriveOnceAndRowsCanBeCopiedIn)
{
    auto source = listed();
    QSignalSpy changed(source.get(), &LibrarySource::itemChanged);
    EXPECT_TRUE(source->thumbnail(QStringLiteral("chair"), 64).isNull()) << "requested, not there yet";
    EXPECT_TRUE(source->thumbnail(QStringLiteral("chair"), 64).isNull());
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() > 0; }, 10000));
    EXPECT_EQ(server->count(".png"), 1) << "one request in flight per item";
    // The published picture is 100 by 50. Fitted into 64 it keeps its shape and becomes 64 by 32,
    // while size 0 asks for the original.
    EXPECT_EQ(source->thumbnail(QStringLiteral("chair"), 64).size(), QSize(64, 32));
    EXPECT_EQ(source->thumbnail(QStringLiteral("chair"), 0).size(), QSize(100, 50));
    EXPECT_TRUE(source->thumbnail(QStringLiteral("desk"), 64).isNull()) << "published without one";

    UserLibraryStore own;
    ASSERT_TRUE(own.open(dir.filePath(QStringLiteral("own.db"))));
    ASSERT_TRUE(own.exportAsset(QStringLiteral("mine"), QStringLiteral("Mine"), QStringLiteral("[]"), {},
                                QStringLiteral("texture"), QStringLiteral("Mine"), {}, {}));
    ASSERT_TRUE(own.setColour(QStringLiteral("mine"), int(0xff00ff00u)));
    QSignalSpy structure(source.get(), &LibrarySource::structureChanged);
    // A missing store and an unknown id are both refused without a signal, so views do not reload
    // for nothing.
    EXPECT_FALSE(source->addFromStore(nullptr, QStringLiteral("mine")));
    EXPECT_FALSE(source->addFromStore(&own, QStringLiteral("nope")));
    EXPECT_EQ(structure.count(), 0);
    EXPECT_TRUE(source->addFromStore(&own, QStringLiteral("mine")));
    EXPECT_EQ(structure.count(), 1);
    source->setDevEditing(true);
    QStringList editing;
    for (const LibraryItem &item : source->items(QStringLiteral("Mine")))
        editing << item.id + QLatin1Char('@') + item.sourceId;
    // The copied row keeps its id but is listed under the catalogue's source id, not that of the
    // store it came from.
    EXPECT_EQ(editing, QStringList{"mine@vro-library"});
}

// The cached thumbnail holds what the server sent. It is a PNG or nothing:
// a drawing or another picture format placed there reaches no other image
// reader (Qt's SVG reader opens the files a drawing names), and a pipe or a
// folder in its place is no picture, read without blocking.
TEST_F(Catalogue, CachedThumbnailsAreReadAsPngAlone)
{
    auto source = listed();
    QSignalSpy changed(source.get(), &LibrarySource::itemChanged);
    EXPECT_TRUE(source->thumbnail(QStringLiteral("chair"), 0).isNull());
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() > 0; }, 10000));
    const QStringList thumbs = filesBelow(cache + QStringLiteral("/thumbs"));
    ASSERT_EQ(thumbs.size(), 1);
    // The cases below replace the file at this path, which the source itself chose.
    const QString path = thumbs.first();
    const QByteArray name = QFile::encodeName(path);
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray png = original.readAll();
    original.close();
    // Encodes a real picture in the named format, so a refusal is due to the format and not to
    // broken data.
    const auto encoded = [](const char *format) {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                           R"(<rect width="40" height="20" fill="red"/></svg>)";
    struct Case
    {
        const char *name;
        std::function<void()> place;
        QSize size; // empty: no picture
    };
    // Returns an action to run later. The bytes are captured by value because the arguments are
    // temporaries that are gone by then; the path is captured by reference and lives as long as
    // the test.
    const auto write = [&](const QByteArray &bytes) {
        return [&, bytes] {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        };
    };
    // The order matters at the end: the folder case removes the file, and the pipe case removes
    // that folder. Cases that write a file must stay before them.
    const Case cases[] = {
        {"the PNG sent", write(png), QSize(100, 50)},
        {"a drawing", write(svg), QSize()},
        {"a drawing after a PNG's signature", write(png.left(8) + svg), QSize()},
        {"a JPEG", write(encoded("JPEG")), QSize()},
        {"a bitmap", write(encoded("BMP")), QSize()},
        {"an icon", write(encoded("ICO")), QSize()},
        {"a PNG cut short", write(png.left(png.size() / 2)), QSize()},
        {"empty", write(QByteArray()), QSize()},
        {"noise", write(QByteArray(4096, '\x89')), QSize()},
        {"a folder",
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QDir().mkdir(path));
         },
         QSize()},
        {"a pipe",
         [&] {
             ASSERT_TRUE(QDir().rmdir(path));
             // Opening a pipe that has no writer blocks an ordinary read, so a reader that does
             // not check first would hang here.
             ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
         },
         QSize()},
    };
    for (const Case &c : cases) {
        c.place();
        // The same source is asked each time, so its answer has to follow the file and not an
        // earlier picture.
        const QPixmap shown = source->thumbnail(QStringLiteral("chair"), 0);
        // A null pixmap has size 0 by 0 whereas QSize() is -1 by -1, so null is mapped to QSize()
        // before comparing.
        EXPECT_EQ(shown.isNull() ? QSize() : shown.size(), c.size) << c.name;
    }
}

TEST_F(Catalogue, LocalStatusAndBulkRunsFollowWhatIsOnDisk)
{
    {
        auto source = listed();
        // The published bundle has no thumbnail: the row takes the file shown before.
        QSignalSpy changed(source.get(), &LibrarySource::itemChanged);
        // Has to be cached before the bundle is fetched, since the row takes its picture from that
        // file.
        EXPECT_TRUE(source->thumbnail(QStringLiteral("chair"), 0).isNull());
        ASSERT_TRUE(test::waitUntil([&] { return changed.count() > 0; }, 10000));
        ASSERT_TRUE(source->ensureLocalNow(QStringLiteral("chair")));
        const QStringList thumbs = filesBelow(cache + QStringLiteral("/thumbs"));
        ASSERT_EQ(thumbs.size(), 1);
        QFile thumb(thumbs.first());
        ASSERT_TRUE(thumb.open(QIODevice::ReadOnly));
        UserLibraryStore rows;
        ASSERT_TRUE(rows.open(cache + QStringLiteral("/catalog_cache.db")));
        // Read through a second store on the same database, so what is checked is what was really
        // written.
        EXPECT_EQ(rows.thumbnail(QStringLiteral("chair")), thumb.readAll());
        EXPECT_TRUE(rows.thumbnail(QStringLiteral("desk")).isEmpty());
    }

    // A new run: a bundle on disk is local at once, with no signal and no request.
    auto source = listed();
    QSignalSpy progress(source.get(), &CloudCatalogSource::downloadProgress);
    QSignalSpy finished(source.get(), &CloudCatalogSource::downloadFinished);
    QSignalSpy bulk(source.get(), &CloudCatalogSource::bulkProgress);
    // The server has already delivered the chair's bundle, so later checks count from here.
    const int bundlesBefore = server->count(".bin");
    EXPECT_TRUE(source->isItemLocal(QStringLiteral("chair")));
    EXPECT_TRUE(source->ensureLocalNow(QStringLiteral("chair")));
    EXPECT_EQ(progress.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(source->localCopyComplete()) << "desk has no row yet";

    // A bulk run joins the download a prefetch started instead of asking twice.
    source->prefetch(QStringLiteral("desk"));
    source->downloadAll();
    ASSERT_TRUE(test::waitUntil([&] { return !bulk.isEmpty() && bulk.last()[0].toInt() == bulk.last()[1].toInt(); },
                                10000));
    EXPECT_EQ(bulk.first()[0].toInt(), 0);
    // Just the desk is missing, so the run is 0 of 1 at first; bundles already on disk are not
    // part of the total.
    EXPECT_EQ(bulk.first()[1].toInt(), 1);
    // One request more, although two callers wanted the bundle.
    EXPECT_EQ(server->count(".bin"), bundlesBefore + 1);
    EXPECT_TRUE(test::waitUntil([&] { return idle(*source); }, 10000));
    EXPECT_TRUE(source->localCopyComplete());

    // Nothing missing: one empty report and no request at all, thumbnails included.
    bulk.clear();
    // Counts requests of any kind, so a thumbnail fetched again would be noticed too.
    const qsizetype requests = server->seen.size();
    source->downloadAll();
    ASSERT_EQ(bulk.count(), 1);
    EXPECT_EQ(bulk[0][0].toInt(), 0);
    EXPECT_EQ(bulk[0][1].toInt(), 0);
    EXPECT_TRUE(idle(*source));
    EXPECT_EQ(server->seen.size(), requests);
}

TEST_F(Catalogue, ABundleWithoutADigestIsKeptUnderItsIdAlone)
{
    // With a null digest there is nothing to compare the bundle with, and it is still accepted.
    server->overrides.insert("/manifest.json", manifestWith(QStringLiteral("chair"), {{"sha256", QJsonValue()}}));
    auto source = listed();
    EXPECT_TRUE(source->ensureLocalNow(QStringLiteral("chair")));
    // The name is all suffix, so the listing must take hidden files too.
    QStringList stored;
    QDirIterator it(cache + QStringLiteral("/assets"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        stored << it.next();
    // The file name is the digest followed by ".bin"; with no digest the suffix alone remains, in
    // a folder named after the id.
    EXPECT_EQ(stored, QStringList{cache + QStringLiteral("/assets/chair/.bin")});
    // Previews must work from that name as well, so reading the bundle back does not depend on a
    // digest.
    EXPECT_FALSE(source->previewEntries(QStringLiteral("chair")).isEmpty());
}
