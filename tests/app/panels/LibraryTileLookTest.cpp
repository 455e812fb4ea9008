// The Library grid's tiles and list rows as the user sees them, in both
// themes: band colours and caption contrast, the count badge, folders with
// previews and the request tile, compared with reference grabs.
#include "app/panels/LibraryPanelWidgets.h"
#include "library/LibraryItemDelegate.h"
#include "tests/ui/UiTestSupport.h"
#include "widgets/theme/ThemeManager.h"

#include <QPainter>
#include <optional>

using namespace VRO;

namespace {

// The black diagonal gives the flat fill a direction, so a mirrored or turned picture would no
// longer match the reference.
QPixmap swatch(const QColor &colour)
{
    QPixmap picture(64, 48);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(0, 0, 63, 47);
    return picture;
}

// Adds eight entries: five assets, two folders and the request tile. The grid sizes in the
// reference test are worked out for eight, as four columns by two rows or as eight list rows, so
// another entry here means larger sizes there and new references.
void fill(QListWidget &grid)
{
    struct Tile
    {
        const char *caption;
        QColor band;
        quint32 quantity;
        bool picture;
        bool selected;
    };
    // The first two bands are one step of grey apart, on either side of the change from white to
    // dark captions. The quantities 999 and 1000 are neighbours too, and an invalid colour stands
    // for an item without a band colour.
    const Tile tiles[] = {
        {"Dark band", QColor(0x75, 0x75, 0x75), 0, true, false},
        {"Light band", QColor(0x76, 0x76, 0x76), 999, false, false},
        {"Badge 1000", QColor(0x2a, 0x6f, 0xb0), 1000, true, true},
        {"A caption long enough to need more than three lines of text", QColor(0xe0, 0xc0, 0x40), 3, false, false},
        {"No colour", QColor(), 0, false, false},
    };
    for (const Tile &t : tiles) {
        // Passing the grid appends the item at once and hands over ownership. The setSelected call
        // below relies on that, since selecting an item that is in no list does nothing.
        auto *item = new QListWidgetItem(QString::fromLatin1(t.caption), &grid);
        if (t.band.isValid())
            item->setData(LibraryRoles::TypeColourRole, t.band);
        item->setData(LibraryRoles::QuantityRole, t.quantity);
        item->setData(LibraryRoles::ItemIdRole, QString::fromLatin1(t.caption));
        if (t.picture)
            item->setData(Qt::DecorationRole, swatch(QColor(0x40, 0xa0, 0x60)));
        item->setSelected(t.selected);
    }
    auto *folder = new QListWidgetItem(QStringLiteral("Folder with a long name"), &grid);
    folder->setData(LibraryRoles::IsFolderRole, true);
    folder->setData(LibraryRoles::FolderColourRole, QColor(0xd0, 0x80, 0x30));
    // Four different colours make the order of the previews visible in the grab.
    folder->setData(LibraryRoles::FolderPreviewsRole,
                    QVariantList{swatch(Qt::red), swatch(Qt::green), swatch(Qt::blue), swatch(Qt::yellow)});
    auto *empty = new QListWidgetItem(QStringLiteral("Empty"), &grid);
    empty->setData(LibraryRoles::IsFolderRole, true);
    auto *request = new QListWidgetItem(QStringLiteral("Request an asset"), &grid);
    request->setData(LibraryRoles::RequestTileRole, true);
    // Enabled is the only flag kept, so unlike an ordinary item this tile cannot be selected or
    // dragged.
    request->setFlags(Qt::ItemIsEnabled);
}

} // namespace

TEST(LibraryTileLook, TilesAndRowsMatchTheirReferencesInBothThemes)
{
    for (const char *theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        // The theme has to be set before the grid is built, because the style sheet below copies
        // the background colour out of the current palette.
        ThemeManager::instance().setTheme(theme);
        for (int mode : {0, 1}) {
            QListWidget grid;
            grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
            // setItemDelegate does not take ownership; the grid deletes the delegate because it is
            // its parent.
            auto *delegate = new LibraryItemDelegate(&grid);
            delegate->setViewMode(mode);
            grid.setItemDelegate(delegate);
            grid.setStyleSheet(QStringLiteral("QListWidget { background: %1; border: none; }")
                                   .arg(ThemeManager::instance().palette().background.name()));
            // The delegate's mode and the list's own view mode are separate settings and must
            // agree. Tiles get 4 * 104 + 8 = 424 by 2 * 122 + 8 = 252 pixels, rows 8 * 28 + 8 =
            // 232 pixels of height.
            if (mode == 0) {
                grid.setViewMode(QListView::IconMode);
                grid.setGridSize(QSize(104, 122));
                grid.setWrapping(true);
                grid.resize(4 * 104 + 8, 2 * 122 + 8);
            } else {
                grid.setViewMode(QListView::ListMode);
                grid.resize(360, 8 * 28 + 8);
            }
            grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            fill(grid);
            const QString name = QStringLiteral("library-%1-%2")
                                     .arg(mode == 0 ? QStringLiteral("tiles") : QStringLiteral("rows"),
                                          QString::fromLatin1(theme).toLower());
            EXPECT_TRUE(matchesReference(&grid, name));
        }
    }
    // The theme manager is shared by the whole process, so the loop's last theme, Light, must not
    // carry over into later tests.
    ThemeManager::instance().setTheme("Dark");
}

TEST(LibraryTileLook, CaptionContrastAndSizesFollowTheirRules)
{
    struct Case
    {
        QColor band;
        QColor caption;
    };
    // Grey 0x75 is the last to take white and 0x76 the first to take the dark caption.
    const Case cases[] = {
        {QColor(0x75, 0x75, 0x75), Qt::white},
        {QColor(0x76, 0x76, 0x76), QColor(0x1a, 0x1a, 0x1a)},
        {QColor(0x78, 0x78, 0x78), QColor(0x1a, 0x1a, 0x1a)},
        {Qt::black, Qt::white},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LibraryItemDelegate::captionColourOn(c.band), c.caption) << c.band.name().toStdString();

    LibraryItemDelegate delegate;
    EXPECT_EQ(delegate.sizeHint({}, {}), QSize(104, 122));
    // Thumbnail sizes are held between 32 and 256: 10 is raised and 300 is lowered.
    delegate.setThumbPx(10);
    EXPECT_EQ(delegate.thumbPx(), 32);
    delegate.setThumbPx(300);
    EXPECT_EQ(delegate.thumbPx(), 256);
    // The thumbnail size is still 256 here, so this also shows that it does not make list rows
    // taller. Without a widget in the option the width is 200.
    delegate.setViewMode(1);
    EXPECT_EQ(delegate.sizeHint({}, {}), QSize(200, 28));
    QListWidget wide;
    wide.resize(504, 300);
    QStyleOptionViewItem option;
    option.widget = &wide;
    // The viewport is asked for its width since the frame may take part of the 504 pixels. A
    // viewport 500 wide gives 496, and one of 204 or less gives 200.
    EXPECT_EQ(delegate.sizeHint(option, {}).width(), std::max(wide.viewport()->width() - 4, 200));
}

TEST(LibraryTileLook, AThumbnailFillsItsBoxExactly)
{
    ThemeManager::instance().setTheme("Dark");
    QListWidget grid;
    auto *tile = new QListWidgetItem(QStringLiteral("Red"), &grid);
    QPixmap red(76, 76);
    red.fill(Qt::red);
    tile->setData(Qt::DecorationRole, red);
    LibraryItemDelegate delegate;
    QStyleOptionViewItem option;
    // initFrom copies the widget's rectangle as well, so the tile's own rectangle has to be set
    // after it.
    option.initFrom(&grid);
    option.rect = QRect(0, 0, 104, 122);
    option.font = grid.font();
    option.fontMetrics = QFontMetrics(option.font);
    QImage image(104, 122, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, grid.model()->index(0, 0));
    }
    // The caption band leaves the picture area room for the full 76-pixel box.
    const int band = std::max(option.fontMetrics.height() + 6, 18);
    const int areaBottom = 122 - 4 - band;
    // With a band of 18 the area ends at 100 and the three limits are 76, 88 and 86. The edge
    // stays 76 up to a band of 28, which is a font height of 22; beyond that the assertion stops
    // the test, as the columns below hold only for 76.
    const int edge = std::min({76, 104 - 16, areaBottom - 3 + 1 - 12});
    ASSERT_EQ(edge, 76) << "caption band " << band;
    // The box is 76 wide around the middle of the picture area (3 to 100):
    // from 51 - 38 = 13 to 88.
    const auto isRed = [&image](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::red); };
    // Column 50 lies within the box's 13 to 88, so the first red pixel going down it is the top of
    // the thumbnail.
    std::optional<int> top;
    for (int y = 0; y < image.height() && !top; ++y)
        if (isRed(50, y))
            top = y;
    ASSERT_TRUE(top.has_value()) << "no thumbnail painted down the middle of the tile";
    // Thirty rows down is well inside the 76-pixel height, so the probes meet only the left and
    // right sides. With a band of 18 the top is 13 and this row is 43.
    const int row = *top + 30;
    EXPECT_FALSE(isRed(12, row));
    EXPECT_TRUE(isRed(13, row));
    EXPECT_TRUE(isRed(88, row));
    EXPECT_FALSE(isRed(89, row));
    // Vertically too: the box's top is half its edge above the area's middle.
    EXPECT_EQ(*top, (3 + areaBottom) / 2 - edge / 2);
}
