/*
 * Exercises the store of recently used colours, its settings file and the button bar that shows
 * one of its lists. An added colour has to reach the store, the file and a bar that already
 * exists, and the tests compare these with one another. The store is a singleton and its file
 * outlives a test, so the fixture clears both before and after each one.
 */
#include "widgets/editors/RecentColors.h"

#include "ui/UiTestSupport.h"

#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

using namespace VRO;

namespace {

class RecentColorsTest : public testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        // The file goes first, so that load() finds nothing and empties the lists; the other way
        // round the old entries would be read back into memory.
        QFile::remove(RecentColors::configFilePath());
        RecentColors::instance().load();
    }

    // Reads the file through its own QSettings, not through the store, so the written form itself
    // is checked. A slot that was never written has size 0 and gives an empty list.
    static QStringList stored(const QString &slot)
    {
        QSettings settings(RecentColors::configFilePath(), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("RecentColours"));
        QStringList names;
        const int size = settings.beginReadArray(slot);
        for (int i = 0; i < size; ++i) {
            settings.setArrayIndex(i);
            names.append(settings.value(QStringLiteral("color")).toString());
        }
        settings.endArray();
        return names;
    }
};

} // namespace

TEST_F(RecentColorsTest, KeepsTenNewestFirstInFileAndBars)
{
    RecentColors &store = RecentColors::instance();
    RecentColorsBar bar(RecentColors::Fill);
    QSignalSpy spy(&store, &RecentColors::changed);
    // Reds run from 0 to 200 in steps of 20. The eleventh colour pushes out the first, so 200 (c8)
    // is at the front and 20 (14) at the back.
    for (int i = 0; i < 11; ++i)
        store.add(RecentColors::Fill, QColor(i * 20, 0, 0));
    EXPECT_EQ(spy.count(), 11);
    const QList<QColor> colours = store.colors(RecentColors::Fill);
    ASSERT_EQ(colours.size(), 10);
    EXPECT_EQ(colours.front(), QColor(200, 0, 0));
    EXPECT_EQ(colours.back(), QColor(20, 0, 0));
    const QStringList file = stored(QStringLiteral("Fill"));
    ASSERT_EQ(file.size(), 10);
    EXPECT_EQ(file.front(), QStringLiteral("#ffc80000"));
    EXPECT_EQ(file.back(), QStringLiteral("#ff140000"));
    // Buttons released with deleteLater() remain children until their deferred delete runs, and
    // findChildren() would count them too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto buttons = bar.findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 10);
    EXPECT_EQ(buttons.front()->toolTip(), QStringLiteral("#c80000"));
    EXPECT_TRUE(store.colors(RecentColors::Stroke).isEmpty());
    EXPECT_TRUE(stored(QStringLiteral("Stroke")).isEmpty());
}

TEST_F(RecentColorsTest, RepeatsMoveToFrontAndAlphaIsIgnoredForMatching)
{
    RecentColors &store = RecentColors::instance();
    store.add(RecentColors::Stroke, QColor(255, 0, 0));
    store.add(RecentColors::Stroke, QColor(0, 0, 255));
    store.add(RecentColors::Stroke, QColor(255, 0, 0));
    EXPECT_EQ(store.colors(RecentColors::Stroke), (QList<QColor>{QColor(255, 0, 0), QColor(0, 0, 255)}));
    const QColor halfRed(255, 0, 0, 128);
    // Same red, green and blue as the entry in front, so it replaces that entry instead of adding
    // a third, and the new alpha of 128 (hex 80) is kept.
    store.add(RecentColors::Stroke, halfRed);
    EXPECT_EQ(store.colors(RecentColors::Stroke), (QList<QColor>{halfRed, QColor(0, 0, 255)}));
    EXPECT_EQ(stored(QStringLiteral("Stroke")).front(), QStringLiteral("#80ff0000"));

    RecentColorsBar bar(RecentColors::Stroke);
    // value(0) gives null for an empty list, which the assertion then reports, where first() would
    // be undefined.
    auto *first = bar.findChildren<QPushButton *>().value(0);
    ASSERT_NE(first, nullptr);
    // The button is painted opaque, while a click still hands out the colour with its alpha.
    EXPECT_TRUE(first->styleSheet().startsWith(QStringLiteral("background-color: #ff0000;")));
    QSignalSpy picked(&bar, &RecentColorsBar::colorPicked);
    first->click();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).value<QColor>(), halfRed);
}

TEST_F(RecentColorsTest, EmptyBarHiddenUntilFirstColourAndInvalidIgnored)
{
    QWidget parent;
    auto *bar = new RecentColorsBar(RecentColors::Fill, &parent);
    parent.show();
    // isHidden() reads the bar's own flag, so the answer does not depend on when the parent
    // reaches the screen.
    EXPECT_TRUE(bar->isHidden());
    QSignalSpy spy(&RecentColors::instance(), &RecentColors::changed);
    RecentColors::instance().add(RecentColors::Fill, QColor());
    EXPECT_EQ(spy.count(), 0);
    // The fixture removed the file, so its absence shows that an invalid colour does not even
    // cause a write.
    EXPECT_FALSE(QFile::exists(RecentColors::configFilePath()));
    RecentColors::instance().add(RecentColors::Fill, Qt::green);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->findChildren<QPushButton *>().size(), 1);
}

TEST_F(RecentColorsTest, LoadTakesEntriesAsStoredAndKeepsOtherGroups)
{
    {
        // The inner scope destroys this object, which writes the foreign group to disk before the
        // store touches the same file.
        QSettings settings(RecentColors::configFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Toolbox/LastToolSet"), QStringLiteral("Design"));
    }
    RecentColors::instance().add(RecentColors::Fill, Qt::blue);
    QSettings settings(RecentColors::configFilePath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Toolbox/LastToolSet")).toString(), QStringLiteral("Design"));
    EXPECT_EQ(settings.value(QStringLiteral("RecentColours/Fill/size")).toInt(), 1);
    // Array entries are numbered from 1 in the file, although setArrayIndex() counts from 0.
    EXPECT_EQ(settings.value(QStringLiteral("RecentColours/Fill/1/color")).toString(), QStringLiteral("#ff0000ff"));
}

// Damaged and hostile configuration files: no crash, bounded lists.
TEST_F(RecentColorsTest, DamagedFilesLoadSafely)
{
    // The two numbers are the list sizes right after loading. Loading trusts the stored size up to
    // 1000 and keeps entries that are no colour or have no value: size 3 with one entry gives 3. A
    // negative or non-numeric size counts as 0.
    const struct
    {
        const char *label;
        QByteArray content;
        int fill;
        int stroke;
    } cases[] = {
        {"empty", "", 0, 0},
        {"binary", QByteArray("\0\x01\xff\xfe[Recent\0", 12), 0, 0},
        {"not a colour", "[RecentColours]\nFill\\1\\color=banana\nFill\\size=1\n", 1, 0},
        {"duplicates kept as stored", "[RecentColours]\nStroke\\1\\color=#ff000000\nStroke\\2\\color=#ff000000\nStroke\\size=2\n", 0, 2},
        {"size beyond entries", "[RecentColours]\nFill\\1\\color=#ff112233\nFill\\size=3\n", 3, 0},
        {"negative size", "[RecentColours]\nFill\\size=-4\n", 0, 0},
        {"huge size", "[RecentColours]\nFill\\size=2000000000\n", 1000, 0},
        {"size not a number", "[RecentColours]\nStroke\\size=lots\n", 0, 0},
        {"unterminated group header", "[RecentColours\nFill\\size=2\n", 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        {
            QFile file(RecentColors::configFilePath());
            // WriteOnly truncates, which also discards what the previous round's add() stored;
            // leaving the scope closes the file before load() reads it.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        RecentColors::instance().load();
        EXPECT_EQ(RecentColors::instance().colors(RecentColors::Fill).size(), c.fill);
        EXPECT_EQ(RecentColors::instance().colors(RecentColors::Stroke).size(), c.stroke);
        // A bar over damaged entries still builds.
        RecentColorsBar bar(RecentColors::Fill);
        // And the next addition leaves a bounded, valid list.
        RecentColors::instance().add(RecentColors::Fill, Qt::red);
        EXPECT_LE(RecentColors::instance().colors(RecentColors::Fill).size(), RecentColors::k_maxColours);
        // Red must come first even when the loaded list was full of entries without a valid
        // colour.
        EXPECT_EQ(RecentColors::instance().colors(RecentColors::Fill).front(), QColor(Qt::red));
    }
}
