/*
 * Checks how panel presets are kept as one .pre file each in a folder: how a name becomes a file
 * stem, what a write adds and removes, and what a read accepts. The tests fill a temporary folder
 * through `writePanelPresets` or with raw stream bytes, then compare both the presets read back
 * and the file names on disk. The last two tests start from an array in the application's
 * QSettings and follow its move into files. Those settings are shared between tests, unlike the
 * folders, so a test that needs them empty has to clear them first.
 */
#include "app/PanelPresets.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

using namespace VRO::PanelPresets;

namespace {

// Sorted by name with capitals before small letters, which is why "Stage.pre" comes ahead of
// "a_b.pre" in the expected lists.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.pre")}, QDir::Files, QDir::Name);
}

// Writes a file field by field, so a test can build contents that `writePanelPresets` would not
// produce. The stream version is fixed so that strings and byte arrays are laid out the same under
// a newer Qt. A failed open ends only this helper; the calling test records the failure and goes
// on.
void writeRaw(const QString &path, const std::function<void(QDataStream &)> &body)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_0);
    body(out);
}

// Both byte arrays are derived from the name, "geo-Stage" and "state-Stage" for "Stage", so data
// that ends up under another preset's name is noticed.
PanelPreset preset(const QString &name)
{
    return {name, QByteArray("geo-") + name.toUtf8(), QByteArray("state-") + name.toUtf8()};
}

} // namespace

// A stem is the trimmed name with each character unfit for a file name turned into one underscore,
// so the eight in the fifth case give eight underscores. A name with nothing left becomes
// "preset". A taken stem gets the first free number from 2 up: with "stage" and "stage (2)" used,
// the result is "stage (3)". The fallback is numbered in the same way.
TEST(PanelPresets, FileStems)
{
    const struct { const char *name; QStringList used; const char *stem; } cases[] = {
        {" Stage ", {}, "Stage"},
        {"stage", {"stage"}, "stage (2)"},
        {"stage", {"stage", "stage (2)"}, "stage (3)"},
        {"a/b", {}, "a_b"},
        {"<>:\"\\|?*", {}, "________"},
        {"tab\there", {}, "tab_here"},
        {"   ", {}, "preset"},
        {"", {"preset"}, "preset (2)"},
    };
    for (const auto &c : cases) {
        const QSet<QString> used(c.used.begin(), c.used.end());
        EXPECT_EQ(presetFileStem(QString::fromUtf8(c.name), used), QString::fromUtf8(c.stem)) << c.name;
    }
}

TEST(PanelPresets, RoundTripKeepsNamesAndCaseDistinctFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writePanelPresets({preset("Stage"), preset("stage"), preset("a/b")}, dir.path()));
    // "Stage" and "stage" would be one file where the file system ignores case, so the second gets
    // a number although the names differ.
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"Stage.pre", "a_b.pre", "stage (2).pre"}));
    const auto read = readPanelPresets(dir.path());
    ASSERT_EQ(read.size(), 3);
    QStringList names;
    for (const auto &p : read) {
        names << p.name;
        EXPECT_EQ(p.geometry, QByteArray("geo-") + p.name.toUtf8());
        EXPECT_EQ(p.state, QByteArray("state-") + p.name.toUtf8());
    }
    // The order follows the files, but the names come from inside them: "a/b" returns with its
    // slash although its file is a_b.pre, and "stage" returns without the number.
    EXPECT_EQ(names, (QStringList{"Stage", "a/b", "stage"}));
    // Dropping one removes only its file.
    ASSERT_TRUE(writePanelPresets({preset("Stage"), preset("a/b")}, dir.path()));
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"Stage.pre", "a_b.pre"}));
}

// A preset is small enough to sit in the write buffer until the end; a save
// whose last flush fails (the file-size limit stands in for a full disk)
// says so and keeps the preset the file held.
TEST(PanelPresets, AFailedSaveKeepsThePresetTheFileHeld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writePanelPresets({preset("Stage")}, dir.path()));
    const qint64 oldSize = QFileInfo(QDir(dir.path()).filePath(QStringLiteral("Stage.pre"))).size();
    // The new geometry alone is four times the old file and the limit is twice that file, so the
    // write cannot fit: an old file of 50 bytes would give 200 bytes of geometry against a limit
    // of 100.
    const PanelPreset grown{QStringLiteral("Stage"), QByteArray(int(4 * oldSize), 'g'), QByteArray("state")};

    VRO::test::FileSizeLimit limit(rlim_t(2 * oldSize));
    ASSERT_TRUE(limit.active());
    const bool saved = writePanelPresets({grown}, dir.path());
    // Lifted before the first check, so that neither reading back nor the test's own output runs
    // under the limit.
    limit.lift();

    EXPECT_FALSE(saved);
    const auto read = readPanelPresets(dir.path());
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].geometry, QByteArray("geo-Stage"));
    // Hidden files are listed too, so a temporary file left behind by the failed save would fail
    // the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Stage.pre")});
}

TEST(PanelPresets, ForeignAndDamagedFilesAreSkippedAndKept)
{
    QTemporaryDir dir;
    // Most entries break one thing: the version (2 and -1), the leading number, or the name.
    // "truncated" stops after three of the four bytes of a length, and "huge" announces 0x7ffffff0
    // bytes with none behind them. Only "old", with version 0, is to be read.
    const struct { const char *file; std::function<void(QDataStream &)> body; } files[] = {
        {"newer.pre", [](QDataStream &o) { o << qint32(0x56524F50) << qint16(2) << QStringLiteral("Newer") << QByteArray("g") << QByteArray("s"); }},
        {"negative.pre", [](QDataStream &o) { o << qint32(0x56524F50) << qint16(-1) << QStringLiteral("Neg") << QByteArray("g") << QByteArray("s"); }},
        {"magic.pre", [](QDataStream &o) { o << qint32(0x12345678) << qint16(1) << QStringLiteral("Magic") << QByteArray("g") << QByteArray("s"); }},
        {"truncated.pre", [](QDataStream &o) { o << qint32(0x56524F50) << qint16(1) << QStringLiteral("Cut"); o.writeRawData("\x00\x00\x10", 3); }},
        {"huge.pre", [](QDataStream &o) { o << qint32(0x56524F50) << qint16(1) << QStringLiteral("Huge") << quint32(0x7ffffff0); }},
        {"noname.pre", [](QDataStream &o) { o << qint32(0x56524F50) << qint16(1) << QString() << QByteArray("g") << QByteArray("s"); }},
        {"empty.pre", [](QDataStream &) {}},
        {"old.pre", [](QDataStream &o) { o << qint32(0x56524F50) << qint16(0) << QStringLiteral("Old") << QByteArray("g") << QByteArray("s"); }},
    };
    for (const auto &f : files)
        writeRaw(QDir(dir.path()).filePath(QLatin1String(f.file)), f.body);
    const auto read = readPanelPresets(dir.path());
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].name, QStringLiteral("Old"));
    // Saving never destroys what this version cannot read, nor takes its name.
    ASSERT_TRUE(writePanelPresets({preset("newer")}, dir.path()));
    const QStringList after = filesIn(dir.path());
    for (const char *kept : {"newer.pre", "negative.pre", "magic.pre", "truncated.pre", "huge.pre", "noname.pre", "empty.pre"})
        EXPECT_TRUE(after.contains(QLatin1String(kept))) << kept;
    // old.pre was readable and is not in the list just written, so it goes like any dropped
    // preset. The unreadable newer.pre stays and keeps its name, which moves the new preset to
    // "newer (2).pre".
    EXPECT_FALSE(after.contains(QStringLiteral("old.pre")));
    EXPECT_TRUE(after.contains(QStringLiteral("newer (2).pre")));
}

TEST(PanelPresets, OldSettingsMoveOnceAndStayWhenFilesFail)
{
    QTemporaryDir dir;
    // Three entries go in, the middle one without a name, and two are expected back. `endArray`
    // records the length under "panelPresets/size", the key the checks use to see whether the old
    // array is still there.
    const auto seed = [] {
        QSettings settings;
        settings.beginWriteArray(QStringLiteral("panelPresets"));
        const char *names[] = {"Show", "", "Rig"};
        for (int i = 0; i < 3; ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("name"), QString::fromLatin1(names[i]));
            settings.setValue(QStringLiteral("geometry"), QByteArray("g"));
            settings.setValue(QStringLiteral("state"), QByteArray("s"));
        }
        settings.endArray();
    };
    // The folder is a file: nothing can be written, so the old array stays.
    seed();
    const QString blocked = QDir(dir.path()).filePath(QStringLiteral("blocked"));
    { QFile f(blocked); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
    // The presets are still handed to the caller when they cannot be written, so the user loses
    // nothing in a failed move.
    EXPECT_EQ(readPanelPresets(blocked).size(), 2);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("panelPresets/size")));

    const QString folder = QDir(dir.path()).filePath(QStringLiteral("ok"));
    QDir().mkpath(folder);
    // No second `seed` is needed: the array that survived the blocked attempt is the source here.
    // The result keeps the array's order, Show then Rig, while the file list is sorted.
    const auto moved = readPanelPresets(folder);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0].name, QStringLiteral("Show"));
    EXPECT_EQ(moved[1].name, QStringLiteral("Rig"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("panelPresets/size")));
    EXPECT_EQ(filesIn(folder), (QStringList{"Rig.pre", "Show.pre"}));
}

TEST(PanelPresets, StartupMigrationTouchesNothingWithoutOldSettings)
{
    QTemporaryDir dir;
    // Clears whatever another test left in the shared settings; a leftover array would make the
    // migration create the folder.
    QSettings().remove(QStringLiteral("panelPresets"));
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("presets"));
    migrateLegacyPanelPresets(folder);
    EXPECT_FALSE(QDir(folder).exists());

    {
        QSettings settings;
        settings.beginWriteArray(QStringLiteral("panelPresets"));
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("name"), QStringLiteral("Show"));
        settings.setValue(QStringLiteral("geometry"), QByteArray("g"));
        settings.setValue(QStringLiteral("state"), QByteArray("s"));
        settings.endArray();
    }
    // The folder still does not exist at this point, so the migration has to create it itself once
    // there is something to move.
    migrateLegacyPanelPresets(folder);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("panelPresets/size")));
    EXPECT_EQ(filesIn(folder), (QStringList{"Show.pre"}));
}
