/*
 * Drives an update checker through feed reading, download and installer start, and judges it by
 * the message boxes shown, the files left on disk and what the local HTTP servers counted. Feed
 * replies are either handed straight to the checker or fetched from a server on this machine. The
 * boxes are modal, so a timer-driven recorder must be alive before one opens; it notes the box and
 * closes it, which lets the checker go on. A test starts an operation, pumps events until the
 * checker is idle and then reads the recorder. The application version and the settings belong to
 * the whole process, so tests that depend on them set them first.
 */
#include "app/UpdateCheck.h"
#include "support/WaitUntil.h"

#include "../support/FileSizeLimit.h"
#include "../support/HostileHttpServer.h"
#include "../support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

using VRO::UpdateChecker;

namespace {

// Content-Length is taken from the byte count of the body, so the client can tell a complete reply
// from one cut short.
QByteArray httpReply(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Values are pasted in without JSON escaping, so callers must pass text free of quotes and
// backslashes. `extra` lands right after the digest's closing quote and has to bring its own
// comma, as in ,"sizeBytes":12345678.
QString feedJson(const QString &version, const QString &url, const QString &sha, const QString &extra = QString())
{
    return QStringLiteral("{\"version\":\"%1\",\"url\":\"%2\",\"sha256\":\"%3\"%4}").arg(version, url, sha, extra);
}

// Records every message box and answers it: the offer with `offerChoice`.
struct Boxes
{
    QStringList seen; // "title|text|buttons"
    // Matched against the full button text. A box without such a button, for instance one that has
    // just OK, is closed with done(0) instead.
    QString offerChoice = QStringLiteral("Later");
    QTimer timer;
    Boxes()
    {
        // A modal box runs its own event loop inside the checker's call. The timer fires within
        // that loop, which is how a box gets answered while the test's own code is still waiting
        // for the call to return.
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Another kind of modal widget, such as a progress dialog, fails the cast and is left
            // alone.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            QStringList buttons;
            QAbstractButton *choice = nullptr;
            for (QAbstractButton *b : box->buttons()) {
                buttons << b->text();
                if (b->text() == offerChoice)
                    choice = b;
            }
            // Noted before the box is closed, and with the buttons in the order the box reports
            // them, so the expected strings pin that order too.
            seen << box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|') + buttons.join(QLatin1Char(','));
            if (choice)
                choice->click();
            else
                box->done(0);
        });
        timer.start();
    }
};

// Pumps events at least once, even when the checker is not busy, and gives up silently after `ms`.
// A test that must tell a finished checker from a timeout has to look at isBusy() itself.
void waitIdle(UpdateChecker &checker, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    while (checker.isBusy() && clock.elapsed() < ms);
    // Extra rounds for whatever is still queued when the checker stops being busy, so that a late
    // box is recorded before the test looks.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A loopback server that answers with `body`, and a shown window whose
// checker downloads into `folder`.
struct DownloadRig
{
    // Members are destroyed in reverse order: the checker goes before the window it was given, and
    // the server outlives both. Keep this order when adding members.
    LoopbackHttpServer server{200, 20000};
    QWidget window;
    // The .invalid domain never resolves. Tests with this rig call downloadAndRun directly, so the
    // feed address is not needed.
    UpdateChecker checker{&window, QStringLiteral("https://unused.invalid")};
    DownloadRig(const QByteArray &body, const QString &folder)
    {
        server.setMode(LoopbackHttpServer::Mode::RawReply);
        server.setRawReply(httpReply(body));
        window.show();
        checker.downloadDir = folder;
    }
    QString url(const char *path) const { return server.baseUrl() + QLatin1String(path); }
};

// Every file below folder, at any depth.
QStringList filesUnder(const QString &folder)
{
    // Hidden and special files are listed too, and so are links to files. Linked folders are not
    // entered, because FollowSymlinks is not set.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Stricter than an empty filesUnder(): a leftover subfolder counts here even with no file in it. A
// folder that does not exist lists nothing and so passes as empty.
bool emptyFolder(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

} // namespace

TEST(UpdateCheck, VersionsSizesAndAddresses)
{
    // The first differing number decides, so 2 beats 1 whatever follows it.
    EXPECT_TRUE(UpdateChecker::isNewer(QStringLiteral("2.0"), QStringLiteral("1.9.12+build.7")));
    // The part after the plus sign does not count: both sides compare as 1.9.12, and equal is not
    // newer.
    EXPECT_FALSE(UpdateChecker::isNewer(QStringLiteral("1.9.12"), QStringLiteral("1.9.12+build.7")));
    EXPECT_TRUE(UpdateChecker::isNewer(QStringLiteral("1.9.12.1"), QStringLiteral("1.9.12")));
    // A missing trailing number counts as zero, so 1.10 equals 1.10.0.
    EXPECT_FALSE(UpdateChecker::isNewer(QStringLiteral("1.10"), QStringLiteral("1.10.0")));
    // Units are decimal: 12345678 / 1000000 gives 12.3, where a division by 1048576 would give
    // 11.8.
    EXPECT_EQ(UpdateChecker::sizeText(12345678), QStringLiteral("12.3 MB"));
    // HTTPS may go to a named host, plain HTTP just to this machine. Being local does not excuse
    // another scheme, and an address without a host is refused even with https.
    const struct { const char *url; bool allowed; } urls[] = {
        {"https://updates.example.net/releases/latest.json", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://updates.example.net/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///tmp/setup", false},
        {"https://", false},
        {"", false},
    };
    for (const auto &u : urls)
        EXPECT_EQ(UpdateChecker::isAllowedUrl(QUrl(QString::fromLatin1(u.url))), u.allowed) << u.url;
}

// Hands feed bodies straight to onFeedReply, without a network, and compares the complete text of
// the resulting box.
TEST(UpdateCheck, FeedOutcomes)
{
    // The build suffix must not show up in messages: the expected texts say v1.9.12.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.9.12+build.7"));
    // A SHA-256 digest in hex is 32 bytes times two digits, 64 characters. The recorder answers
    // Later, so nothing is downloaded and the digest needs the right shape but no matching file.
    const QString digest = QString(64, QLatin1Char('a'));
    const QString url = QStringLiteral("https://updates.example.net/setup.bin");
    // If 2.0 were still remembered as skipped, the start-up case below would show no offer.
    QSettings().remove(QStringLiteral("Updates/SkippedVersion"));
    // An empty `expect` means no box at all. Interactive checks report every outcome listed here;
    // quiet ones speak up just for a newer version, and then offer a third button for skipping it.
    const struct { const char *name; QByteArray body; bool interactive; QString expect; } cases[] = {
        {"up to date", feedJson("1.9.12", url, digest).toUtf8(), true, "Check for Updates|You're up to date (v1.9.12).|OK"},
        {"up to date quiet", feedJson("1.9.12", url, digest).toUtf8(), false, ""},
        {"newer", feedJson("2.0", url, digest, ",\"sizeBytes\":12345678").toUtf8(), true,
         "Update Available|VRO Quillet v2.0 is available (you have v1.9.12).\n\nDownload size: 12.3 MB\n\nUpdate now? "
         "VRO Quillet will close and the installer will run.|Update Now,Later"},
        {"newer at start-up offers skip", feedJson("2.0", url, digest).toUtf8(), false,
         "Update Available|VRO Quillet v2.0 is available (you have v1.9.12).\n\nUpdate now? VRO Quillet will close and "
         "the installer will run.|Update Now,Later,Skip This Version"},
        {"not json", "<html>", true, "Check for Updates|The update feed could not be read.|OK"},
        {"array", "[1,2]", true, "Check for Updates|The update feed could not be read.|OK"},
        {"no version", feedJson("beta", url, digest).toUtf8(), true, "Check for Updates|The update feed could not be read.|OK"},
        {"short digest", feedJson("2.0", url, "abc").toUtf8(), true, "Check for Updates|The update feed could not be read.|OK"},
        {"plain http installer", feedJson("2.0", "http://updates.example.net/s", digest).toUtf8(), true,
         "Check for Updates|The update feed could not be read.|OK"},
        {"broken quietly", "{", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Window, checker and recorder are new for each case, so a box left over from one case
        // cannot be counted in the next.
        QWidget window;
        UpdateChecker checker(&window, QStringLiteral("https://unused.invalid"));
        Boxes boxes;
        checker.onFeedReply(c.interactive, c.body, QString());
        waitIdle(checker);
        EXPECT_EQ(boxes.seen, c.expect.isEmpty() ? QStringList() : QStringList{c.expect});
    }
}

// Follows one skipped version through four replies: skipped at start-up, silent at the next
// start-up, offered again on request, and overtaken by a newer release.
TEST(UpdateCheck, SkippedVersionIsSilentOnlyAtStartup)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    const QString digest = QString(64, QLatin1Char('b'));
    const QByteArray feed = feedJson("3.1", "https://updates.example.net/s.bin", digest).toUtf8();
    QSettings().remove(QStringLiteral("Updates/SkippedVersion"));
    QWidget window;
    UpdateChecker checker(&window, QStringLiteral("https://unused.invalid"));
    {
        // This recorder must be gone before the next one is created. Two timers would otherwise
        // compete for the same box, and one of them would answer with the skip button.
        Boxes boxes;
        boxes.offerChoice = QStringLiteral("Skip This Version");
        checker.onFeedReply(false, feed, QString());
        waitIdle(checker);
        ASSERT_EQ(boxes.seen.size(), 1);
    }
    // The skip is remembered as the bare version text, which later feeds are compared with.
    EXPECT_EQ(QSettings().value(QStringLiteral("Updates/SkippedVersion")).toString(), QStringLiteral("3.1"));
    Boxes boxes;
    checker.onFeedReply(false, feed, QString());
    waitIdle(checker);
    EXPECT_TRUE(boxes.seen.isEmpty());
    // A check the user asked for disregards the skip and does not offer to skip again, so the
    // button list ends at Later.
    checker.onFeedReply(true, feed, QString());
    waitIdle(checker);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen[0].endsWith(QStringLiteral("|Update Now,Later")));
    // The skip covers exactly 3.1, not later releases: 3.1.1 is offered at start-up. The total of
    // two is the interactive offer plus this one.
    checker.onFeedReply(false, feedJson("3.1.1", "https://updates.example.net/s.bin", digest).toUtf8(), QString());
    waitIdle(checker);
    EXPECT_EQ(boxes.seen.size(), 2);
}

TEST(UpdateCheck, LoopbackFeedAndNoServerConfigured)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    {
        // Nothing configured: the interactive check says so.
        qunsetenv("VRO_UPDATE_URL");
        // No address is passed and the environment variable is unset, which leaves the checker
        // without a server to ask.
        QWidget window;
        UpdateChecker checker(&window);
        Boxes boxes;
        checker.checkInteractive();
        waitIdle(checker);
        ASSERT_EQ(boxes.seen.size(), 1);
        // Just the beginning is compared; the reason that follows the blank line is left open.
        EXPECT_TRUE(boxes.seen[0].startsWith(QStringLiteral("Check for Updates|Could not reach the update server.\n\n")));
        // The same failure at start-up is silent, so the count stays at the one box from the
        // interactive check.
        checker.checkOnStartup();
        waitIdle(checker);
        EXPECT_EQ(boxes.seen.size(), 1);
    }
    LoopbackHttpServer server(200, 20000);
    ASSERT_TRUE(server.isListening());
    server.setMode(LoopbackHttpServer::Mode::RawReply);
    // The feed names the version that is running, so the check ends in a single box with no offer
    // to answer.
    server.setRawReply(httpReply(feedJson("1.0", "https://updates.example.net/s", QString(64, QLatin1Char('c'))).toUtf8()));
    QWidget window;
    UpdateChecker checker(&window, server.baseUrl());
    Boxes boxes;
    checker.checkInteractive();
    // The request runs asynchronously: the call has returned and the reply is still to come.
    EXPECT_TRUE(checker.isBusy());
    checker.checkInteractive(); // ignored while the first one runs
    waitIdle(checker);
    // One connection shows that the second call was dropped and not queued for later.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(boxes.seen, QStringList{QStringLiteral("Check for Updates|You're up to date (v1.0).|OK")});
}

TEST(UpdateCheck, InstallerRunsOnlyWhenItsDigestMatches)
{
    QTemporaryDir dir;
    // The installer is a shell script whose one effect is to create this file, so its existence
    // proves that the script ran.
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QByteArray installer = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n";
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
    // The refused case has to come first. Both share `dir`, and the accepted installer stays on
    // disk, which would spoil the expected count of zero.
    const struct { const char *name; QString sha; bool runs; } cases[] = {
        {"wrong digest", QString(64, QLatin1Char('0')), false},
        {"upper-case digest", digest.toUpper(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DownloadRig rig(installer, dir.path());
        QWidget &window = rig.window;
        UpdateChecker &checker = rig.checker;
        Boxes boxes;
        checker.downloadAndRun(QStringLiteral("2.0"), rig.url("/dl/setup.sh"), c.sha.toLower());
        EXPECT_TRUE(checker.isBusy());
        waitIdle(checker);
        // The installer is saved under the last part of its address, in a subfolder, hence the
        // search at any depth.
        const QStringList saved = filesUnder(dir.path()).filter(QStringLiteral("/setup.sh"));
        EXPECT_EQ(saved.size(), c.runs ? 1 : 0);
        if (c.runs) {
            QElapsedTimer clock;
            clock.start();
            // The script runs as a process of its own and may still be starting when the checker
            // is already idle.
            while (!QFileInfo::exists(marker) && clock.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_TRUE(QFileInfo::exists(marker));
            // Starting the installer closes the window, so that the program's files can be
            // replaced.
            EXPECT_FALSE(window.isVisible());
            EXPECT_TRUE(boxes.seen.isEmpty());
        } else {
            EXPECT_EQ(boxes.seen,
                      QStringList{QStringLiteral("Update|The downloaded installer failed verification. Please try again.|OK")});
        }
    }
}

TEST(UpdateCheck, CancelledOrFailedDownloadLeavesNoFile)
{
    QTemporaryDir dir;
    {
        // The server never answers; the user cancels.
        LoopbackHttpServer server(200, 20000);
        // With no reply there is neither data nor an error to end the download, so the cancel has
        // to do it.
        server.setMode(LoopbackHttpServer::Mode::Silent);
        QWidget window;
        UpdateChecker checker(&window, QStringLiteral("https://unused.invalid"));
        checker.downloadDir = dir.path();
        Boxes boxes;
        // The address ends in a slash, so its path supplies no file name for the installer.
        checker.downloadAndRun(QStringLiteral("2.0"), server.baseUrl() + QStringLiteral("/dl/"), QString(64, QLatin1Char('d')));
        // The delay gives the download time to open its progress dialog. The dialog is looked up
        // among the window's children, since the checker does not hand it out.
        QTimer::singleShot(300, [&window] {
            for (auto *progress : window.findChildren<QProgressDialog *>())
                emit progress->canceled(); // what its Cancel button sends
        });
        waitIdle(checker);
        // Needed because waitIdle also returns on a timeout: this tells a cancel that worked from
        // one that was ignored.
        EXPECT_FALSE(checker.isBusy());
        // A cancel is the user's own choice and is not reported as an error.
        EXPECT_TRUE(boxes.seen.isEmpty());
        EXPECT_TRUE(emptyFolder(dir.path()));
    }
    {
        // Refused by the server: one message, no file.
        LoopbackHttpServer server(404, 20000);
        QWidget window;
        UpdateChecker checker(&window, QStringLiteral("https://unused.invalid"));
        checker.downloadDir = dir.path();
        Boxes boxes;
        checker.downloadAndRun(QStringLiteral("2.0"), server.baseUrl() + QStringLiteral("/x/setup.bin"), QString(64, QLatin1Char('d')));
        waitIdle(checker);
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_TRUE(boxes.seen[0].startsWith(QStringLiteral("Update|Download failed.")));
        EXPECT_TRUE(emptyFolder(dir.path()));
    }
}

// The shared temporary folder is everybody's: a name planted there before the
// download (a link to the user's own file, say) is neither written through
// nor started, and the installer lies in a folder of the download's own.
TEST(UpdateCheck, InstallerGoesIntoAPrivateFolderOfItsOwn)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        // The block closes the file, which gets its text onto the disk before the link is made and
        // the download starts.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    // The link carries the name the installer will have. A download written straight to
    // `dir`/setup.sh would go through it and overwrite victim.txt.
    ASSERT_TRUE(QFile::link(victim, dir.filePath(QStringLiteral("setup.sh"))));
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QByteArray installer = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n";
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
    DownloadRig rig(installer, dir.path());
    Boxes boxes;
    rig.checker.downloadAndRun(QStringLiteral("2.0"), rig.url("/dl/setup.sh"), digest);
    UpdateChecker &checker = rig.checker;
    waitIdle(checker);
    // The real installer still has to run; a checker that simply gave up on seeing the planted
    // name would not pass.
    EXPECT_TRUE(VRO::test::waitUntil([&] { return QFileInfo::exists(marker); }, 5000));
    QFile planted(victim);
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), QByteArray("mine"));
    const QStringList saved = filesUnder(dir.path()).filter(QStringLiteral("/setup.sh"));
    ASSERT_EQ(saved.size(), 2) << saved.join(' ').toStdString(); // the planted link and the installer
    // The installer's path has the form `dir`/vro-update-.../setup.sh, while the planted link
    // lacks that middle folder. value(0) yields an empty string if nothing matches, which the next
    // line catches.
    const QString installed = saved.filter(QStringLiteral("/vro-update-")).value(0);
    ASSERT_FALSE(installed.isEmpty());
    const QFileInfo folder(QFileInfo(installed).absolutePath());
    // The new folder sits directly inside the download folder, not deeper.
    EXPECT_EQ(folder.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    // None of the six group and other bits may be set. Mode 0700 passes; 0750 would leave
    // ReadGroup and ExeGroup and fail.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(boxes.seen.isEmpty());
}

// A body over the limit says so; it does not end silently like a cancel.
TEST(UpdateCheck, DownloadOverTheLimitSaysSo)
{
    QTemporaryDir dir;
    // 4096 bytes against a limit of 1000. The digest passed below is the right one, so the limit
    // is the one thing that can stop this download.
    const QByteArray installer(4096, 'x');
    DownloadRig rig(installer, dir.path());
    UpdateChecker &checker = rig.checker;
    checker.maxDownloadBytes = 1000;
    Boxes boxes;
    checker.downloadAndRun(QStringLiteral("2.0"), rig.url("/dl/setup.bin"),
                           QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex()));
    waitIdle(checker);
    // The message names the limit, not the size of the download.
    EXPECT_EQ(boxes.seen, QStringList{QStringLiteral("Update|The download is larger than %1 and was stopped.|OK")
                                          .arg(UpdateChecker::sizeText(1000))});
    EXPECT_TRUE(emptyFolder(dir.path()));
}

namespace {

// The path the checker requests when it is given just a server's base address, so feed routes have
// to be registered under it.
const QByteArray kFeedPath = "/releases/latest.json";

// The boxes seen, one a line, for messages that can be read.
std::string shown(const QStringList &boxes)
{
    return boxes.join(QLatin1Char('\n')).toStdString();
}

// The digest has a valid length but belongs to no file. These feeds serve tests that read the
// offer and never accept it.
QByteArray feedBytes(const char *version, const QString &url = QStringLiteral("https://updates.example.net/s.bin"))
{
    return feedJson(QString::fromLatin1(version), url, QString(64, QLatin1Char('e'))).toUtf8();
}

// A shown window whose checker reads its feed from a hostile server and
// downloads into a folder of the test's.
struct HostileRig
{
    // Declared first because the checker's construction needs its address; being destroyed last,
    // it also stays up until the checker is gone.
    HostileHttpServer server;
    QTemporaryDir dir;
    QWidget window;
    // Held by pointer so that a test can destroy the checker in mid-download while window, folder
    // and server live on.
    std::unique_ptr<UpdateChecker> checker;
    Boxes boxes;
    HostileRig()
        : checker(std::make_unique<UpdateChecker>(&window, server.baseUrl()))
    {
        window.show();
        checker->downloadDir = dir.path();
    }
};

} // namespace

// A feed is a few hundred bytes: one that runs on, or claims to, is cut off
// at the bound and said to be too large, whether or not anyone asked.
TEST(UpdateCheck, AFeedPastItsBoundIsStoppedWithAMessage)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    // Loopback's socket buffers take tens of MB on their own (a receive
    // buffer grows to tcp_rmem's 32 MB here) before the client's stop is felt:
    // a stopped feed stays well under a quarter of what the server would send.
    constexpr qint64 kSent = 256 * 1024 * 1024;
    // The 20 GB claim can be refused from the header alone, the others only by counting. Blanks
    // before a JSON object are legal, so the last body would parse as an offer of 2.0 if it were
    // read whole.
    const struct { const char *name; HostileHttpServer::Answer answer; bool interactive; } cases[] = {
        {"endless, no length", HostileHttpServer::endless(kSent), true},
        {"claims 20 GB", HostileHttpServer::endless(kSent, 20000000000ll), true},
        {"endless at start-up", HostileHttpServer::endless(kSent), false},
        {"valid feed after 2 MB of blanks", HostileHttpServer::ok(QByteArray(2 * 1024 * 1024, ' ') + feedBytes("2.0")), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostileRig rig;
        rig.server.route(kFeedPath, c.answer);
        c.interactive ? rig.checker->checkInteractive() : rig.checker->checkOnStartup();
        // Asserts with a longer limit than waitIdle has; the waitIdle after it then just collects
        // late boxes.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return !rig.checker->isBusy(); }, 30000));
        waitIdle(*rig.checker);
        const QString tooLarge = QStringLiteral("Check for Updates|The update feed is larger than %1 and was not read.|OK")
                                     .arg(UpdateChecker::sizeText(UpdateChecker::kMaxFeedBytes));
        // At start-up the feed is dropped without a box.
        EXPECT_EQ(shown(rig.boxes.seen), c.interactive ? shown({tooLarge}) : std::string());
        // The ceiling is 256 / 4 = 64 MB, so a checker that read the stream to its end would fail
        // here.
        EXPECT_LT(rig.server.streamed(), kSent / 4);
    }
}

// Each hop of a redirect is held to the rule the first address was: a feed
// or an installer that leads from this machine to another host over plain
// HTTP is not fetched from there, nor run.
TEST(UpdateCheck, EveryRedirectHopIsHeldToTheRule)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    HostileHttpServer elsewhere("127.0.0.2"); // another host, reached over plain HTTP
    ASSERT_TRUE(elsewhere.isListening());
    // A feed that would work if it were fetched: following the redirect would show an offer of 2.0
    // instead of the refusal.
    elsewhere.route("/feed.json", HostileHttpServer::ok(feedBytes("2.0")));
    const QString refused = QStringLiteral("Check for Updates|Could not reach the update server.\n\nThe server "
                                           "redirected to %1, which is not allowed: updates come over HTTPS, or over "
                                           "plain HTTP from this machine only.|OK")
                                .arg(elsewhere.url("/feed.json"));
    struct Hop { QByteArray path; QString to; };
    // The %1 in the localhost addresses stands for the port of the rig's server, which is not
    // known until the loop creates it.
    const struct { const char *name; QList<Hop> hops; QString expect; } cases[] = {
        {"to another host", {{kFeedPath, elsewhere.url("/feed.json")}}, refused},
        {"through this machine to another host",
         {{kFeedPath, QStringLiteral("http://localhost:%1/hop")}, {"/hop", elsewhere.url("/feed.json")}}, refused},
        {"within this machine", {{kFeedPath, QStringLiteral("http://localhost:%1/same.json")}},
         QStringLiteral("Check for Updates|You're up to date (v1.0).|OK")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostileRig rig;
        // An address without a placeholder comes through arg() unchanged.
        for (const Hop &hop : c.hops)
            rig.server.route(hop.path, HostileHttpServer::redirect(hop.to.arg(rig.server.port())));
        // Routed in each case but reached just by the last one. Its version equals the running
        // one, so a permitted redirect ends in the up-to-date box.
        rig.server.route("/same.json", HostileHttpServer::ok(feedBytes("1.0")));
        rig.checker->checkInteractive();
        ASSERT_TRUE(VRO::test::waitUntil([&] { return !rig.checker->isBusy(); }, 20000));
        waitIdle(*rig.checker);
        EXPECT_EQ(shown(rig.boxes.seen), shown({c.expect}));
    }
    // Summed over the three cases: the refusal comes before the foreign host is contacted, not
    // after its reply is in.
    EXPECT_EQ(elsewhere.requests(), 0);

    // An installer named on this machine that is fetched from another host.
    HostileRig rig;
    const QString marker = rig.dir.filePath(QStringLiteral("ran"));
    const QByteArray installer = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n";
    // The digest matches the script, so verification would pass and the redirect rule alone has to
    // stop it.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
    elsewhere.route("/setup.sh", HostileHttpServer::ok(installer));
    rig.server.route("/dl/setup.sh", HostileHttpServer::redirect(elsewhere.url("/setup.sh")));
    rig.checker->downloadAndRun(QStringLiteral("2.0"), rig.server.url("/dl/setup.sh"), digest);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !rig.checker->isBusy(); }, 20000));
    waitIdle(*rig.checker);
    EXPECT_EQ(elsewhere.requests("/setup.sh"), 0);
    ASSERT_EQ(rig.boxes.seen.size(), 1);
    EXPECT_TRUE(rig.boxes.seen[0].startsWith(QStringLiteral("Update|Download failed.\n\nThe server redirected to ")))
        << rig.boxes.seen[0].toStdString();
    // Still visible, because starting an installer would have closed it.
    EXPECT_TRUE(rig.window.isVisible());
    // The marker would appear in this folder too, so one check covers both a saved installer and
    // one that ran.
    EXPECT_TRUE(emptyFolder(rig.dir.path()));
}

// While the disk (here: the GUI thread) falls behind, the network is not
// read ahead into memory without end; the limit then still holds and
// nothing is left behind.
TEST(UpdateCheck, AnEndlessInstallerIsNotBufferedAheadOfTheDisk)
{
    HostileRig rig;
    constexpr qint64 kMB = 1024 * 1024;
    // The server offers 400 MB while the checker accepts 48, so both the limit and any reading
    // ahead show up in what was sent.
    rig.server.route("/dl/setup.bin", HostileHttpServer::endless(400 * kMB));
    rig.checker->maxDownloadBytes = 48 * kMB;
    rig.checker->downloadAndRun(QStringLiteral("2.0"), rig.server.url("/dl/setup.bin"), QString(64, QLatin1Char('f')));
    // Data must be flowing before the pause is measured; a server that had sent nothing yet would
    // look stalled as well.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return rig.server.streamed() > 0; }, 10000));
    // The GUI thread does not read now: what the server gets rid of is
    // what the program holds.
    const qint64 before = rig.server.streamed();
    // The allowance of 160 MB leaves room for socket buffers, which fill without the program
    // reading. With no cap on the program's own buffer the server could carry on towards its 400
    // MB.
    EXPECT_TRUE(rig.server.waitStalled(1000, before + 160 * kMB, 30000))
        << "sent " << (rig.server.streamed() - before) / kMB << " MB ahead of a thread that read nothing";
    // Events are handled again from here: the download resumes, passes 48 MB and is stopped.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !rig.checker->isBusy(); }, 30000));
    waitIdle(*rig.checker);
    EXPECT_EQ(shown(rig.boxes.seen), shown({QStringLiteral("Update|The download is larger than %1 and was stopped.|OK")
                                                .arg(UpdateChecker::sizeText(48 * kMB))}));
    EXPECT_LT(rig.server.streamed(), 200 * kMB);
    EXPECT_TRUE(emptyFolder(rig.dir.path()));
}

// However a download ends short of a verified installer, its folder goes.
TEST(UpdateCheck, AFailedDownloadLeavesNothingBehind)
{
    constexpr qint64 kMB = 1024 * 1024;
    {
        // The window (and its checker) closes in the middle of a download.
        HostileRig rig;
        rig.server.route("/dl/setup.bin", HostileHttpServer::endless(4 * kMB, 0, 5));
        rig.checker->downloadAndRun(QStringLiteral("2.0"), rig.server.url("/dl/setup.bin"), QString(64, QLatin1Char('f')));
        // The download's file has to exist before the checker is destroyed, or there would be
        // nothing to clean up.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return filesUnder(rig.dir.path()).size() == 1; }, 10000));
        ASSERT_TRUE(VRO::test::waitUntil([&] { return rig.server.streamed() > 2; }, 10000));
        rig.checker.reset();
        // Checked without pumping events in between, so the checker's destructor has to remove the
        // folder itself and cannot leave that to the event loop.
        EXPECT_TRUE(emptyFolder(rig.dir.path())) << filesUnder(rig.dir.path()).join(' ').toStdString();
        // The progress dialog may be deleted later from the event loop, so it is given up to five
        // seconds.
        EXPECT_TRUE(rig.window.findChildren<QProgressDialog *>().isEmpty()
                    || VRO::test::waitUntil([&] { return rig.window.findChildren<QProgressDialog *>().isEmpty(); }, 5000));
    }
    {
        // The disk fills: the download stops there and says so.
        HostileRig rig;
        rig.server.route("/dl/setup.bin", HostileHttpServer::endless(64 * kMB, 64 * kMB));
        // Stands in for a full disk: the installer is 64 MB and the file may grow to 1 MB.
        VRO::test::FileSizeLimit full(1 * kMB);
        // Without the limit in force the download would fail on its digest instead, and the test
        // would show nothing about writing.
        ASSERT_TRUE(full.active());
        rig.checker->downloadAndRun(QStringLiteral("2.0"), rig.server.url("/dl/setup.bin"), QString(64, QLatin1Char('f')));
        ASSERT_TRUE(VRO::test::waitUntil([&] { return !rig.checker->isBusy(); }, 30000));
        waitIdle(*rig.checker);
        full.lift();
        ASSERT_EQ(rig.boxes.seen.size(), 1);
        EXPECT_TRUE(rig.boxes.seen[0].startsWith(QStringLiteral("Update|Could not write the installer to ")))
            << rig.boxes.seen[0].toStdString();
        // Less than half of the 64 MB was sent, so the failed write ended the transfer instead of
        // letting it run out.
        EXPECT_LT(rig.server.streamed(), 32 * kMB);
        EXPECT_TRUE(emptyFolder(rig.dir.path()));
    }
}

// A feed that trickles keeps no check busy for good: it ends with a message,
// and the next check asks again.
TEST(UpdateCheck, ATricklingFeedEndsInBoundedTime)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    HostileRig rig;
    // Data keeps arriving, so a timeout that restarts with each piece would not fire; the deadline
    // has to cover the whole reply.
    rig.server.route(kFeedPath, HostileHttpServer::endless(100000, 0, 100));
    // Shortened for the test. The message below derives its 2 s from this value.
    rig.checker->feedDeadlineMs = 2000;
    rig.checker->checkInteractive();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !rig.checker->isBusy(); }, 15000));
    waitIdle(*rig.checker);
    EXPECT_EQ(shown(rig.boxes.seen), shown({QStringLiteral("Check for Updates|Could not reach the update server.\n\n"
                                                           "The update server did not send its feed within 2 s.|OK")}));
    // Replaces the slow answer under the same path, so the second check succeeds if the first left
    // the checker usable.
    rig.server.route(kFeedPath, HostileHttpServer::ok(feedBytes("1.0")));
    rig.checker->checkInteractive();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !rig.checker->isBusy(); }, 15000));
    waitIdle(*rig.checker);
    EXPECT_EQ(rig.server.requests(kFeedPath), 2);
    // The second box. value(1) gives an empty string if it is missing, which fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(rig.boxes.seen.value(1).toStdString(), "Check for Updates|You're up to date (v1.0).|OK");
}
