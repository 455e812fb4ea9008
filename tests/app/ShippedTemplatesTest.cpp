#include "app/ShippedTemplates.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

using namespace VRO;

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Templates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_shipped.isValid());
        QDir(ShippedTemplates::userFolder()).removeRecursively();
    }
    QString shipped(const QString &name) const { return m_shipped.filePath(name); }

    QTemporaryDir m_shipped;
};

} // namespace

TEST_F(Templates, ListsByNameWithTheExampleLast)
{
    struct Case
    {
        const char *name;
        QStringList files;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"example last", {"club.VRO", "Example.VRO", "Arena.VRO"}, {"Arena.VRO", "club.VRO", "Example.VRO"}},
        {"example in capitals", {"EXAMPLE.VRO", "Zoo.VRO"}, {"Zoo.VRO", "EXAMPLE.VRO"}},
        {"other files and hidden ones left out", {"notes.txt", ".Hidden.VRO", "b.VRO"}, {"b.VRO"}},
        {"empty folder", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        for (const QString &file : c.files)
            writeFile(dir.filePath(file), "x");
        QStringList expected;
        for (const QString &file : c.expected)
            expected << QFileInfo(dir.filePath(file)).absoluteFilePath();
        EXPECT_EQ(ShippedTemplates::templatePathsIn(dir.path()), expected);
    }
    EXPECT_TRUE(ShippedTemplates::templatePathsIn(m_shipped.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST_F(Templates, DisplayNameDropsTheLastExtension)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/t/Arena.VRO", "Arena"}, {"/t/Show.v2.VRO", "Show.v2"}, {"/t/plain", "plain"}, {"/t/.VRO", ""}};
    for (const auto &[path, name] : cases)
        EXPECT_EQ(ShippedTemplates::displayName(QString::fromLatin1(path)), QString::fromLatin1(name)) << path;
}

TEST_F(Templates, ExampleCopyIsNeverOverwritten)
{
    writeFile(shipped(QStringLiteral("Example.VRO")), "shipped");
    const QString copy = ShippedTemplates::makeUserCopy(shipped(QStringLiteral("Example.VRO")), true);
    EXPECT_EQ(copy, QDir(ShippedTemplates::userFolder()).filePath(QStringLiteral("Example.VRO")));
    EXPECT_EQ(readFile(copy), QByteArray("shipped"));
    writeFile(copy, "edited by the user");
    EXPECT_EQ(ShippedTemplates::makeUserCopy(shipped(QStringLiteral("Example.VRO")), true), copy);
    EXPECT_EQ(readFile(copy), QByteArray("edited by the user"));
}

TEST_F(Templates, DatedCopiesGetACounter)
{
    const QString source = shipped(QStringLiteral("Arena.VRO"));
    writeFile(source, "arena");
    // Both minutes the copy may fall in are taken already.
    const QDir user(ShippedTemplates::userFolder());
    QDir().mkpath(user.path());
    const QDateTime now = QDateTime::currentDateTime();
    for (const QDateTime &when : {now, now.addSecs(60)})
        writeFile(user.filePath(QStringLiteral("Arena %1.VRO").arg(when.toString(QStringLiteral("yyyy-MM-dd HHmm")))),
                  "earlier");
    const QString second = ShippedTemplates::makeUserCopy(source, false);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(second.endsWith(QStringLiteral(" (2).VRO"))) << second.toStdString();
    const QString third = ShippedTemplates::makeUserCopy(source, false);
    EXPECT_TRUE(third.endsWith(QStringLiteral(" (3).VRO")) || third.endsWith(QStringLiteral(" (2).VRO")))
        << third.toStdString();
    EXPECT_NE(third, second);
    EXPECT_EQ(readFile(second), QByteArray("arena"));
}

TEST_F(Templates, CopyOfAReadOnlyTemplateIsWritable)
{
    const QString source = shipped(QStringLiteral("Locked.VRO"));
    writeFile(source, "locked");
    ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup));
    const QString copy = ShippedTemplates::makeUserCopy(source, false);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(QFile::permissions(copy) & QFile::WriteOwner);
    EXPECT_EQ(readFile(copy), QByteArray("locked"));
}

TEST_F(Templates, FailedCopyLeavesNothing)
{
    struct Case
    {
        const char *name;
        QString source;
        bool stable;
    };
    QDir().mkpath(shipped(QStringLiteral("Folder.VRO")));
    const std::vector<Case> cases = {
        {"missing source", shipped(QStringLiteral("Missing.VRO")), true},
        {"unreadable source (a folder)", shipped(QStringLiteral("Folder.VRO")), true},
        {"unreadable source, dated", shipped(QStringLiteral("Folder.VRO")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ShippedTemplates::makeUserCopy(c.source, c.stable).isEmpty());
        const QStringList left = QDir(ShippedTemplates::userFolder()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(Templates, ExampleShownFlag)
{
    QSettings().remove(QStringLiteral("Beta/exampleShown"));
    EXPECT_FALSE(ShippedTemplates::exampleShown());
    ShippedTemplates::markExampleShown();
    EXPECT_TRUE(ShippedTemplates::exampleShown());
    EXPECT_TRUE(QSettings().value(QStringLiteral("Beta/exampleShown")).toBool());
    QSettings().remove(QStringLiteral("Beta/exampleShown"));
    EXPECT_FALSE(ShippedTemplates::exampleShown());
}
