/*
 * Runs the application settings against a real INI file: defaults, a full round trip, loose and
 * damaged input, the recent-file list and the move of untitled documents out of an earlier folder.
 * The fixture deletes the settings file and both untitled folders before each of its tests, which
 * then writes its own starting state through save(), through QSettings or as raw bytes. load()
 * builds a fresh object from that file, while rawValue() reads single keys past AppConfig, so a
 * mistake made alike in save() and load() still shows. All fixture tests share the same paths on
 * disk and must not run at the same time.
 */
#include "settings/AppConfig.h"
#include "settings/ConfigFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using VRO::AppConfig;
using Backend = VRO::AppConfig::RhiBackend;

namespace {

QString configDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

// The earlier home of untitled files, inside the config folder. load() moves files from here to
// AppConfig::untitledDir(), so the migration tests fill this folder first.
QString legacyDir()
{
    return configDir() + QStringLiteral("/Untitled");
}

// Creates missing parent folders first, because QFile::open() does not. A failed ASSERT leaves
// only this helper, not the calling test, which carries on with the failure recorded. The file is
// flushed and closed when f goes out of scope, so its bytes are on disk before the caller runs
// load().
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Opens the file anew on each call. A key that is not stored gives an invalid QVariant, which is
// how the tests prove that something was left out of the file or removed from it.
QVariant rawValue(const QString &key)
{
    QSettings s(VRO::configFilePath(), QSettings::IniFormat);
    return s.value(key);
}

class AppConfigTest : public testing::Test
{
protected:
    // Cleans up before a test rather than after it, so leftovers of an aborted run cannot leak in.
    // The results are ignored because there is often nothing to remove.
    void SetUp() override
    {
        QFile::remove(VRO::configFilePath());
        QDir(legacyDir()).removeRecursively();
        QDir(AppConfig::untitledDir()).removeRecursively();
    }
};

} // namespace

TEST_F(AppConfigTest, FreshFileReadsDefaults)
{
    // SetUp() has removed the file, so these values come from the defaults alone. Snapping as a
    // whole starts off while each single kind of snapping starts on.
    const AppConfig c = AppConfig::load();
    EXPECT_FALSE(c.snappingEnabled);
    EXPECT_TRUE(c.snapEndpoints && c.snapIntersections && c.snapMidpoints && c.snapOnLine && c.snapAxisExtensions);
    EXPECT_EQ(c.endpointStrength, 100.0);
    EXPECT_EQ(c.intersectionStrength, 80.0);
    EXPECT_EQ(c.midpointStrength, 50.0);
    EXPECT_EQ(c.onLineStrength, 2.0);
    EXPECT_TRUE(c.lastFilePath.isEmpty());
    EXPECT_TRUE(c.autoloadLastFile);
    EXPECT_TRUE(c.autosaveOnClose);
    EXPECT_EQ(c.maxSavedUndoSteps, 100);
    EXPECT_TRUE(c.recentFiles.isEmpty());
    EXPECT_TRUE(c.compressedDwgImport);
    EXPECT_EQ(c.rhiBackend, Backend::Direct3D11);
    EXPECT_EQ(c.dismissedDisclaimerVersion, 0);
    EXPECT_TRUE(c.mcpServerEnabled);
}

TEST_F(AppConfigTest, SaveAndLoadRoundTripEveryStoredField)
{
    // Each field gets a value that differs from its default, since a field that save() or load()
    // forgot would otherwise come back looking right.
    AppConfig c;
    c.snappingEnabled = true;
    c.snapEndpoints = false;
    c.snapIntersections = false;
    c.snapMidpoints = false;
    c.snapOnLine = false;
    c.snapAxisExtensions = false;
    // Neither 0.1 nor 199.9 has an exact binary form. The exact comparisons below therefore
    // require the stored text to carry enough digits to give back the same double.
    c.endpointStrength = 0.1;
    c.intersectionStrength = 199.9;
    c.midpointStrength = 12.5;
    c.onLineStrength = 7.25;
    // The space and the non-ASCII letter check that a path survives the escaping of the INI
    // format.
    c.lastFilePath = QStringLiteral("/shows/Plan ä.VRO");
    c.autoloadLastFile = false;
    c.autosaveOnClose = false;
    c.maxSavedUndoSteps = 10000;
    c.recentFiles = {QStringLiteral("/shows/b.VRO"), QStringLiteral("/shows/a.VRO")};
    c.compressedDwgImport = false;
    c.rhiBackend = Backend::Direct3D12;
    c.dismissedDisclaimerVersion = 7;
    c.mcpServerEnabled = false;
    c.save();

    const AppConfig r = AppConfig::load();
    EXPECT_TRUE(r.snappingEnabled);
    EXPECT_FALSE(r.snapEndpoints || r.snapIntersections || r.snapMidpoints || r.snapOnLine);
    // Never stored: on again after every load.
    EXPECT_TRUE(r.snapAxisExtensions);
    EXPECT_FALSE(rawValue(QStringLiteral("Snapping/axisExtensions")).isValid());
    EXPECT_EQ(r.endpointStrength, 0.1);
    EXPECT_EQ(r.intersectionStrength, 199.9);
    EXPECT_EQ(r.midpointStrength, 12.5);
    EXPECT_EQ(r.onLineStrength, 7.25);
    EXPECT_EQ(r.lastFilePath, c.lastFilePath);
    EXPECT_FALSE(r.autoloadLastFile);
    EXPECT_FALSE(r.autosaveOnClose);
    EXPECT_EQ(r.maxSavedUndoSteps, 10000);
    EXPECT_EQ(r.recentFiles, c.recentFiles);
    EXPECT_FALSE(r.compressedDwgImport);
    EXPECT_EQ(r.rhiBackend, Backend::Direct3D12);
    EXPECT_EQ(r.dismissedDisclaimerVersion, 7);
    EXPECT_FALSE(r.mcpServerEnabled);
    // The array convention of the settings library: size, then 1-based paths.
    EXPECT_EQ(rawValue(QStringLiteral("Document/RecentFiles/size")).toInt(), 2);
    EXPECT_EQ(rawValue(QStringLiteral("Document/RecentFiles/1/path")).toString(), QStringLiteral("/shows/b.VRO"));
}

TEST_F(AppConfigTest, ShorterRecentListLeavesNoStaleEntries)
{
    // QSettings does not drop higher indices when a shorter array is written over a longer one.
    // Five entries are saved, then one, so save() has to clear the old array itself; otherwise
    // index 3 would still hold a path although the size says 1.
    AppConfig c;
    for (int i = 0; i < 5; ++i)
        c.pushRecentFile(QStringLiteral("/p/%1.VRO").arg(i));
    c.save();
    c.recentFiles = {QStringLiteral("/p/only.VRO")};
    c.save();
    EXPECT_EQ(AppConfig::load().recentFiles, QStringList{QStringLiteral("/p/only.VRO")});
    EXPECT_FALSE(rawValue(QStringLiteral("Document/RecentFiles/3/path")).isValid());
}

TEST_F(AppConfigTest, BackendTextParsesLooselyAndSavesShortForm)
{
    // Where the text is recognised, the fallback is the opposite backend, so merely returning the
    // fallback cannot pass. Unknown text is tried with both fallbacks to show that the caller's
    // choice is returned. Case and outer blanks are ignored, but the rest must match as a whole:
    // "d3d 12" and "d3d12x" both count as unknown.
    struct Case { const char *text; Backend fallback; Backend expected; };
    const Case cases[] = {
        {"d3d11", Backend::Direct3D12, Backend::Direct3D11},
        {"Direct3D11", Backend::Direct3D12, Backend::Direct3D11},
        {"direct3d12", Backend::Direct3D11, Backend::Direct3D12},
        {"DiReCt3D12", Backend::Direct3D11, Backend::Direct3D12},
        {"  d3d12\t", Backend::Direct3D11, Backend::Direct3D12},
        {"D3D12", Backend::Direct3D11, Backend::Direct3D12},
        {"vulkan", Backend::Direct3D11, Backend::Direct3D11},
        {"vulkan", Backend::Direct3D12, Backend::Direct3D12},
        {"d3d 12", Backend::Direct3D11, Backend::Direct3D11},
        {"d3d12x", Backend::Direct3D11, Backend::Direct3D11},
        {"", Backend::Direct3D12, Backend::Direct3D12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VRO::rhiBackendFromString(QString::fromUtf8(c.text), c.fallback), c.expected) << c.text;

    // Stored words: anything unknown reads as Direct3D 11; saving normalises.
    const std::pair<const char *, Backend> stored[] = {
        {"DIRECT3D12", Backend::Direct3D12}, {" d3d12 ", Backend::Direct3D12},
        {"metal", Backend::Direct3D11}, {"12", Backend::Direct3D11}};
    for (const auto &[text, expected] : stored) {
        {
            // The inner scope destroys this QSettings, which writes its pending change to the file
            // before load() reads it.
            QSettings s(VRO::configFilePath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("Graphics/rhiBackend"), QString::fromUtf8(text));
        }
        const AppConfig c = AppConfig::load();
        EXPECT_EQ(c.rhiBackend, expected) << text;
        // Saving replaces the stored word with the short form of what was understood: "metal"
        // loads as Direct3D 11 and is "d3d11" in the file from then on.
        c.save();
        EXPECT_EQ(rawValue(QStringLiteral("Graphics/rhiBackend")).toString(),
                  expected == Backend::Direct3D12 ? QStringLiteral("d3d12") : QStringLiteral("d3d11"));
    }
}

TEST_F(AppConfigTest, PushRecentFileKeepsOneEntryPerPathNewestFirst)
{
    // Paths are compared without regard to case, and the newest spelling wins. The list goes from
    // [Plan] to [other, Plan], stays so for the empty path, and ends as [plan.vro, other].
    AppConfig c;
    c.pushRecentFile(QStringLiteral("/Shows/Plan.VRO"));
    c.pushRecentFile(QStringLiteral("/shows/other.VRO"));
    c.pushRecentFile(QString()); // ignored
    c.pushRecentFile(QStringLiteral("/shows/plan.vro"));
    EXPECT_EQ(c.recentFiles, (QStringList{QStringLiteral("/shows/plan.vro"), QStringLiteral("/shows/other.VRO")}));

    AppConfig ten;
    // Eleven pushes meet a limit of ten. Number 0 is the oldest and falls out, which leaves 10 at
    // the front and 1 at the back.
    for (int i = 0; i < 11; ++i)
        ten.pushRecentFile(QStringLiteral("/p/%1.VRO").arg(i));
    ASSERT_EQ(ten.recentFiles.size(), 10);
    EXPECT_EQ(ten.recentFiles.front(), QStringLiteral("/p/10.VRO"));
    EXPECT_EQ(ten.recentFiles.back(), QStringLiteral("/p/1.VRO"));
    // Re-pushing an existing entry moves it, nothing is dropped.
    ten.pushRecentFile(QStringLiteral("/P/5.vro"));
    EXPECT_EQ(ten.recentFiles.size(), 10);
    // count() compares with case, so zero means that the old spelling was replaced, not kept
    // beside the new one. With the old entry taken out before the limit applies, 1 keeps its place
    // at the back.
    EXPECT_EQ(ten.recentFiles.count(QStringLiteral("/p/5.VRO")), 0);
    EXPECT_EQ(ten.recentFiles.back(), QStringLiteral("/p/1.VRO"));
}

TEST_F(AppConfigTest, RecentFilesReachTheFileOnlyWithSave)
{
    AppConfig c = AppConfig::load();
    c.pushRecentFile(QStringLiteral("/a.VRO"));
    // This second load() sees only the file, not the list held in c, so an empty result proves
    // that pushing alone writes nothing.
    EXPECT_TRUE(AppConfig::load().recentFiles.isEmpty());
    c.save();
    EXPECT_EQ(AppConfig::load().recentFiles, QStringList{QStringLiteral("/a.VRO")});
}

TEST_F(AppConfigTest, SaveKeepsOtherGroups)
{
    {
        QSettings s(VRO::configFilePath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Grid/spacingSu"), 250.0);
        s.setValue(QStringLiteral("ToolModes/select"), QStringLiteral("lasso"));
        // This key lies in a group that save() also writes to. Clearing the whole Document group
        // before writing would lose it, so save() may only touch its own keys.
        s.setValue(QStringLiteral("Document/someoneElses"), 3);
    }
    AppConfig::load().save();
    EXPECT_EQ(rawValue(QStringLiteral("Grid/spacingSu")).toDouble(), 250.0);
    EXPECT_EQ(rawValue(QStringLiteral("ToolModes/select")).toString(), QStringLiteral("lasso"));
    EXPECT_EQ(rawValue(QStringLiteral("Document/someoneElses")).toInt(), 3);
}

TEST_F(AppConfigTest, DamagedFilesLoadWithoutHarm)
{
    // The expectations take one value from the Document group, one from Snapping and the length of
    // the array. Whatever a case does not set must keep its default of 100, 100.0 or 0, so damage
    // in one place may not spill into another.
    struct Case { const char *name; QByteArray bytes; int undo; double endpoint; int recentCount; };
    // The length is given because the data starts with a zero byte, which would end a C string at
    // once. The ninth byte is the literal's own terminator. fromRawData() does not copy, which
    // works here because a literal lives as long as the program.
    const QByteArray binary = QByteArray::fromRawData("\0\xff\xfe[\x01=\n\0", 9);
    // In INI text a backslash stands for the slash in a key, so RecentFiles\1\path under
    // [Document] is Document/RecentFiles/1/path. Only entries that exist within the stated size
    // count. With size 4 and the indices 4, 01, 2 and 9, the entries 2 and 4 remain: 01 is not the
    // key 1, and 9 is past the end. A size of 2147483647 with one path gives one entry.
    const Case cases[] = {
        {"binary garbage", binary + QByteArray(4096, '\xab'), 100, 100.0, 0},
        {"empty file", QByteArray(), 100, 100.0, 0},
        {"header without bracket still names the group", "[Snapping\nendpointStrength=5\n", 100, 5.0, 0},
        {"non-numeric strength reads as 0", "[Snapping]\nendpointStrength=strong\n", 100, 0.0, 0},
        {"taken as stored, not clamped", "[Document]\nmaxSavedUndoSteps=-7\n", -7, 100.0, 0},
        {"array claims two billion elements",
         "[Document]\nRecentFiles\\size=2147483647\nRecentFiles\\1\\path=/a.VRO\n", 100, 100.0, 1},
        {"negative array size", "[Document]\nRecentFiles\\size=-3\nRecentFiles\\1\\path=/a.VRO\n", 100, 100.0, 0},
        {"holes and odd indices",
         "[Document]\nRecentFiles\\size=4\nRecentFiles\\4\\path=/d.VRO\nRecentFiles\\01\\path=/x.VRO\n"
         "RecentFiles\\2\\path=/b.VRO\nRecentFiles\\9\\path=/i.VRO\n", 100, 100.0, 2},
        {"more than ten stored are all read",
         "[Document]\nRecentFiles\\size=12\n" + [] {
             // Writes the indices 1 to 12. The limit of ten belongs to pushRecentFile(), so load()
             // keeps all twelve.
             QByteArray b;
             for (int i = 1; i <= 12; ++i)
                 b += "RecentFiles\\" + QByteArray::number(i) + "\\path=/" + QByteArray::number(i) + ".VRO\n";
             return b;
         }(), 100, 100.0, 12},
    };
    for (const Case &c : cases) {
        writeFile(VRO::configFilePath(), c.bytes);
        const AppConfig cfg = AppConfig::load();
        EXPECT_EQ(cfg.maxSavedUndoSteps, c.undo) << c.name;
        EXPECT_EQ(cfg.endpointStrength, c.endpoint) << c.name;
        EXPECT_EQ(cfg.recentFiles.size(), c.recentCount) << c.name;
    }
    // Index 4 stands before index 2 in the text. The list must follow the indices, not the order
    // of lines, and close the gaps at 1 and 3.
    writeFile(VRO::configFilePath(),
              "[Document]\nRecentFiles\\size=4\nRecentFiles\\4\\path=/d.VRO\nRecentFiles\\2\\path=/b.VRO\n");
    EXPECT_EQ(AppConfig::load().recentFiles, (QStringList{QStringLiteral("/b.VRO"), QStringLiteral("/d.VRO")}));
}

TEST_F(AppConfigTest, MigrationMovesFilesAndRewritesOnlyMovedPaths)
{
    const QString legacy = legacyDir();
    const QString target = AppConfig::untitledDir();
    writeFile(legacy + QStringLiteral("/a.VRO"), "a");
    writeFile(legacy + QStringLiteral("/b.VRO"), "old b");
    writeFile(legacy + QStringLiteral("/.hidden.VRO"), "h");
    writeFile(legacy + QStringLiteral("/sub/nested.VRO"), "n");
    writeFile(target + QStringLiteral("/b.VRO"), "new b"); // a clash stays behind
    // This folder's path begins with the same characters as the earlier folder's path, and a c.VRO
    // also waits in the new folder. A plain prefix comparison without the separator would wrongly
    // rewrite the path.
    writeFile(configDir() + QStringLiteral("/UntitledX/c.VRO"), "c");
    writeFile(target + QStringLiteral("/c.VRO"), "c");

    AppConfig stored;
    stored.lastFilePath = legacy + QStringLiteral("/a.VRO");
    // One entry for each outcome: moved, held back by a clash, present in neither folder, in a
    // folder with a similar name, and elsewhere under the same file name.
    stored.recentFiles = {legacy + QStringLiteral("/a.VRO"), legacy + QStringLiteral("/b.VRO"),
                          legacy + QStringLiteral("/gone.VRO"),
                          configDir() + QStringLiteral("/UntitledX/c.VRO"), QStringLiteral("/elsewhere/a.VRO")};
    // The paths must be in the file first, because load() both reads them and runs the migration.
    stored.save();

    const AppConfig c = AppConfig::load();
    EXPECT_EQ(c.lastFilePath, target + QStringLiteral("/a.VRO"));
    // Only the first entry changes. The path of b.VRO still points to the old copy although the
    // new folder has a file of that name, because the two hold different documents.
    const QStringList expected{target + QStringLiteral("/a.VRO"), legacy + QStringLiteral("/b.VRO"),
                               legacy + QStringLiteral("/gone.VRO"),
                               configDir() + QStringLiteral("/UntitledX/c.VRO"), QStringLiteral("/elsewhere/a.VRO")};
    EXPECT_EQ(c.recentFiles, expected);
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/.hidden.VRO")));
    // Only files directly in the earlier folder move. One in a subfolder is not lifted to the top
    // of the new folder.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/nested.VRO")));
    QFile kept(target + QStringLiteral("/b.VRO"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("new b"));
    EXPECT_TRUE(QFileInfo::exists(legacy + QStringLiteral("/b.VRO")));
    EXPECT_TRUE(QFileInfo::exists(legacy)); // not empty, so kept

    // Written back at once, without a save.
    EXPECT_EQ(rawValue(QStringLiteral("Document/lastFilePath")).toString(), target + QStringLiteral("/a.VRO"));
    EXPECT_EQ(rawValue(QStringLiteral("Document/RecentFiles/1/path")).toString(), target + QStringLiteral("/a.VRO"));
    // Still five, so entries that could not be rewritten were kept, not dropped.
    EXPECT_EQ(rawValue(QStringLiteral("Document/RecentFiles/size")).toInt(), 5);
}

TEST_F(AppConfigTest, MigrationRemovesEmptiedFolderAndRewritesWithoutIt)
{
    const QString legacy = legacyDir();
    const QString target = AppConfig::untitledDir();
    writeFile(legacy + QStringLiteral("/only.VRO"), "o");
    AppConfig stored;
    stored.lastFilePath = legacy + QStringLiteral("/only.VRO");
    stored.save();
    EXPECT_EQ(AppConfig::load().lastFilePath, target + QStringLiteral("/only.VRO"));
    EXPECT_FALSE(QFileInfo::exists(legacy));

    // The earlier folder is gone, but a stored path still points into it and
    // its file is in the new folder: rewritten all the same.
    writeFile(target + QStringLiteral("/late.VRO"), "l");
    stored.lastFilePath = legacy + QStringLiteral("/late.VRO");
    stored.save();
    EXPECT_EQ(AppConfig::load().lastFilePath, target + QStringLiteral("/late.VRO"));

    // Nothing to rewrite: the result says so and the file keeps the old path.
    AppConfig plain;
    plain.lastFilePath = QStringLiteral("/elsewhere/x.VRO");
    // Called directly here, while the cases above reach it through load(). The returned bool tells
    // whether a stored path was changed.
    EXPECT_FALSE(plain.migrateLegacyUntitledDir());
    EXPECT_EQ(plain.lastFilePath, QStringLiteral("/elsewhere/x.VRO"));
}

TEST_F(AppConfigTest, UntitledNamesAndScratchPaths)
{
    // The parts are zero-padded, so 7:08:09 becomes 07.08.09 and names sort by time. Dots replace
    // colons, which Windows does not allow in file names. The title resolves to one second.
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(AppConfig::untitledTitle(t), QStringLiteral("Untitled 2024-03-05 07.08.09"));
    EXPECT_NE(AppConfig::untitledTitle(t), AppConfig::untitledTitle(t.addSecs(1)));

    EXPECT_TRUE(AppConfig::untitledDir().endsWith(QStringLiteral("/VRO Quillet/Untitled")));
    EXPECT_TRUE(AppConfig::untitledDir().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    const QString scratch = AppConfig::untitledScratchPath(AppConfig::untitledTitle(t));
    EXPECT_EQ(scratch, AppConfig::untitledDir() + QStringLiteral("/Untitled 2024-03-05 07.08.09.VRO"));
    // SetUp() removed this folder, so the calls above must have created it. The scratch path is
    // only a name until something is written there.
    EXPECT_TRUE(QFileInfo(AppConfig::untitledDir()).isDir());
    EXPECT_FALSE(QFileInfo::exists(scratch));
}

// The backend is one value for the whole process, so the first check holds only while nothing has
// set it before. The last call puts the default back for tests that run later.
TEST(ActiveRhiBackend, DefaultsToDirect3D11AndKeepsWhatIsSet)
{
    EXPECT_EQ(VRO::activeRhiBackend(), Backend::Direct3D11);
    VRO::setActiveRhiBackend(Backend::Direct3D12);
    EXPECT_EQ(VRO::activeRhiBackend(), Backend::Direct3D12);
    VRO::setActiveRhiBackend(Backend::Direct3D11);
    EXPECT_EQ(VRO::activeRhiBackend(), Backend::Direct3D11);
}
