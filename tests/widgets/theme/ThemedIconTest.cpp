/*
 * Writes small SVG files into a temporary folder, turns them into icons with themedIcon() and
 * judges the result by the colour of the middle pixel or by the icon being null. The fixture
 * supplies the folder, the file writer and the pixel reader, while squareSvg() supplies a picture
 * whose single fill covers the whole view box, so that one pixel speaks for the icon. The tests
 * settle which fills take the theme colour, which size comes out, and which inputs must end in a
 * null icon.
 */
#include "widgets/theme/ThemedIcon.h"

#include "ui/UiTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VRO;

namespace {

class ThemedIconTest : public testing::Test
{
protected:
    // Opening with WriteOnly truncates, so a loop can reuse one name for many contents. The local
    // QFile flushes and closes when it goes out of scope, so the bytes are on disk before the
    // caller uses the path.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    static QColor centre(const QIcon &icon, int size)
    {
        const QImage image = icon.pixmap(size, size).toImage();
        return image.pixelColor(size / 2, size / 2);
    }

    QTemporaryDir dir;
};

// The fill goes into the attribute as it is, so it must not contain a quote.
QByteArray squareSvg(const QByteArray &fill)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
           "<rect x=\"0\" y=\"0\" width=\"16\" height=\"16\" fill=\"" + fill + "\"/></svg>";
}

} // namespace

TEST_F(ThemedIconTest, RecolourCases)
{
    const QColor red(200, 30, 40);
    const struct
    {
        const char *label;
        QByteArray fill;
        QColor expected;
    } cases[] = {
        {"currentColor", "currentColor", red},
        {"grey lower case", "#c0c0c0", red},
        {"grey upper case", "#C0C0C0", red},
        {"grey mixed case", "#c0C0c0", red},
        {"other colour stays", "#00ff00", QColor(0, 255, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The same path is rewritten for each row with the same colour and size. An icon
        // remembered by path would still be red in the last row, where green is expected.
        const QIcon icon = themedIcon(write(QStringLiteral("icon.svg"), squareSvg(c.fill)), red, 16);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(centre(icon, 16), c.expected);
    }
    // The keyword is matched with its exact letter case only.
    const QIcon lower = themedIcon(write(QStringLiteral("lower.svg"), squareSvg("currentcolor")), red, 16);
    // Only the difference from red is checked; the colour the renderer picks for this spelling is
    // left open.
    EXPECT_NE(centre(lower, 16).rgb(), red.rgb());
}

TEST_F(ThemedIconTest, AlphaOfTheColourIsIgnoredAndSizeIsExact)
{
    const QString path = write(QStringLiteral("icon.svg"), squareSvg("currentColor"));
    for (int size : {14, 16, 24, 32}) {
        // The colour goes in with alpha 128 and must come out with 255: a half transparent theme
        // colour still gives an opaque icon.
        const QIcon icon = themedIcon(path, QColor(10, 120, 250, 128), size);
        ASSERT_FALSE(icon.isNull());
        // value(0) gives an invalid size when the icon lists none, so the check fails without
        // reading past the list.
        EXPECT_EQ(icon.availableSizes().value(0), QSize(size, size));
        EXPECT_EQ(centre(icon, size), QColor(10, 120, 250, 255)) << size;
    }
}

// Damaged and hostile icon files: an empty icon, no crash, no hang.
TEST_F(ThemedIconTest, DamagedAndHostileInputsGiveEmptyIcons)
{
    // The picture itself is good and trailing spaces are legal XML, so only the length can make
    // themedIcon() refuse it. The total passes the limit by the length of the SVG.
    QByteArray huge = squareSvg("currentColor");
    huge.append(QByteArray(int(k_maxIconFileBytes), ' '));
    // Entity a is ten characters and each later one is ten copies of the one before: b is 100, c
    // is 1000, and h would be 100 million characters from less than a kilobyte of file.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><text>&h;</text></svg>";
    const struct
    {
        const char *label;
        QByteArray content;
    } files[] = {
        {"empty", ""},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"truncated", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\""},
        {"not svg", "<html><body>hello</body></html>"},
        {"unclosed element", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect>"},
        {"bad utf-8", "<svg xmlns=\"http://www.w3.org/2000/svg\">\xff\xfe\xfd</svg"},
        {"over the size limit", huge},
        {"entity expansion", laughs},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.label);
        EXPECT_TRUE(themedIcon(write(QStringLiteral("bad.svg"), f.content), Qt::red, 16).isNull());
    }
    const QString good = write(QStringLiteral("good.svg"), squareSvg("currentColor"));
    // A file that does not exist, a folder, an empty path and an unknown resource.
    const QString paths[] = {dir.filePath(QStringLiteral("missing.svg")), dir.path(), QString(),
                             QStringLiteral(":/no/such/icon.svg")};
    for (const QString &path : paths)
        EXPECT_TRUE(themedIcon(path, Qt::red, 16).isNull()) << path.toStdString();
    // A device that never ends is refused.
    if (QFile::exists(QStringLiteral("/dev/zero"))) {
        EXPECT_TRUE(themedIcon(QStringLiteral("/dev/zero"), Qt::red, 16).isNull());
    }
    // The file is a good one here, so the size alone must cause the null icon.
    for (int size : {0, -5})
        EXPECT_TRUE(themedIcon(good, Qt::red, size).isNull()) << size;
}

// A pipe put where an icon file was expected (a script names the icon of its
// tool) gives an empty icon at once: nothing waits for a writer.
TEST_F(ThemedIconTest, APipeNamedAsTheIconGivesAnEmptyIconWithoutWaiting)
{
    const QString path = dir.filePath(QStringLiteral("pipe.svg"));
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer opens it, so the call runs on its
    // own thread and the test can give up waiting on it. The future's destructor joins that
    // thread, hence the release below when the wait runs out.
    auto icon = std::async(std::launch::async, [&] { return themedIcon(path, Qt::red, 16).isNull(); });
    const bool returned = icon.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned) {
        // Let a reader that waits in its open go: a writer comes and leaves.
        const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails when no reader has the pipe open, so there may be
        // nothing to close.
        if (writer >= 0)
            ::close(writer);
    }
    EXPECT_TRUE(returned) << "the read waited on the pipe";
    EXPECT_TRUE(icon.get());
}
