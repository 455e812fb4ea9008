/*
 * Shows the sheets of the bar held in `controls` as a grid of page pictures, and passes selecting,
 * renaming, adding and removing back to that bar. Signals from the bar and the listed sheets queue
 * a refresh, which rebuilds the items from the bar's list. Pictures take a separate path: canvas
 * signals restart a timer, whose timeout renders the active sheet into a cache keyed by sheet
 * address, and the item icons are drawn from that cache. Code that changes items sets `filling`,
 * so that the list's own signals aren't taken for user edits.
 */
#include "paperwork/ui/SheetControls.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QToolButton>

#include <cmath>

namespace VRO {

namespace {

// Reads back the sheet address that refresh() stored as a number. The item doesn't keep the sheet
// alive, so the result is fit for comparing, while using the sheet needs the check in
// listedSheet().
PaperProperties *itemSheet(const QListWidgetItem *item)
{
    return item ? reinterpret_cast<PaperProperties *>(item->data(Qt::UserRole).toULongLong()) : nullptr;
}

// Compares addresses without touching the sheets, so a stale item does no harm here. Returns null
// when the list has no item for the sheet, which callers must handle.
QListWidgetItem *sheetItem(const QListWidget *list, const PaperProperties *sheet)
{
    for (int row = 0; row < list->count(); ++row)
        if (itemSheet(list->item(row)) == sheet)
            return list->item(row);
    return nullptr;
}

QString sizeText(const PaperProperties *sheet)
{
    // A custom size is given in whole millimetres, width first: 300.2 by 199.8 reads "300 × 200
    // mm". Named sizes show their label and orientation instead.
    if (sheet->paperSize() == PaperProperties::Custom)
        return QStringLiteral("%1 \u00d7 %2 mm").arg(sheet->widthMm(), 0, 'f', 0).arg(sheet->heightMm(), 0, 'f', 0);
    return QStringLiteral("%1 %2").arg(PaperProperties::sizeLabel(sheet->paperSize()),
                                       sheet->orientation() == PaperProperties::Landscape
                                           ? SheetsPanel::tr("Landscape")
                                           : SheetsPanel::tr("Portrait"));
}

} // namespace

SheetsPanel::SheetsPanel(QWidget *parent)
    : PanelBase(tr("Sheets"), parent)
{
    setObjectName(QStringLiteral("dock-sheets"));
    const int s = style()->pixelMetric(QStyle::PM_SmallIconSize);
    auto headerButton = [this, s](const QString &name, const QString &tip) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // With a small icon size of 16 this makes a 22 pixel button around an 18 pixel icon.
        button->setFixedSize(s + 6, s + 6);
        button->setIconSize(QSize(s + 2, s + 2));
        button->setFocusPolicy(Qt::NoFocus);
        addHeaderWidget(button);
        return button;
    };
    addButton = headerButton(QStringLiteral("sheets-add"), tr("Add sheet"));
    removeButton = headerButton(QStringLiteral("sheets-remove"), tr("Remove the active sheet and everything on it"));

    list = new QListWidget(this);
    list->setFrameShape(QFrame::NoFrame);
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setWordWrap(true);
    list->setSpacing(4);
    list->setUniformItemSizes(true);
    list->setIconSize(QSize(pagePx(), pagePx()));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Renaming happens in place: the finished edit arrives as itemChanged, which hands the new
    // text to the bar.
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    bodyLayout->addWidget(list, 1);

    // Single shot and restarted by each request, so a burst of canvas changes costs one render,
    // 500 ms after the last of them.
    previewTimer = new QTimer(this);
    previewTimer->setSingleShot(true);
    previewTimer->setInterval(500);
    connect(previewTimer, &QTimer::timeout, this, &SheetsPanel::capturePicture);

    connect(addButton, &QToolButton::clicked, this, [this] {
        if (controls)
            controls->addSheet();
    });
    connect(removeButton, &QToolButton::clicked, this, [this] {
        if (controls)
            controls->removeSheet();
    });
    // refresh() also moves the current item while it fills the list; without the `filling` check
    // that would select sheets on the bar as if the user had clicked.
    connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (!filling && controls)
            if (PaperProperties *sheet = listedSheet(current))
                controls->selectSheet(sheet);
    });
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!filling && controls)
            if (PaperProperties *sheet = listedSheet(item))
                controls->renameSheet(sheet, item->text());
    });
    connect(list, &QListWidget::customContextMenuRequested, this, &SheetsPanel::showContextMenu);
    restampIcons();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &SheetsPanel::restampIcons);
    // Capture requests are dropped while the panel is hidden, so becoming visible asks for a
    // picture to catch up.
    connect(this, &ads::CDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && isVisible())
            previewTimer->start();
    });
    refresh();
}

Document *SheetsPanel::document() const
{
    return controls ? controls->document() : nullptr;
}

Canvas2DView *SheetsPanel::previewCanvas() const
{
    return preview.data();
}

// Items name sheets by address. A sheet removed another way (undo, a script)
// stays listed until the rebuild its removal queues, so an item is trusted
// only while the bar still lists its sheet.
PaperProperties *SheetsPanel::listedSheet(const QListWidgetItem *item) const
{
    PaperProperties *sheet = itemSheet(item);
    return sheet && controls && controls->sheetList().contains(sheet) ? sheet : nullptr;
}

// Edge of the square icon in logical pixels: a small icon size of 16 gives 4 * 16 + 16 = 80.
int SheetsPanel::pagePx() const
{
    return 4 * style()->pixelMetric(QStyle::PM_SmallIconSize) + 16;
}

void SheetsPanel::setSheetControls(SheetControlsWidget *sheetControls)
{
    // Cuts the old bar's connections to this panel first, otherwise its sheetsChanged would keep
    // queueing refreshes after the switch.
    if (controls)
        disconnect(controls, nullptr, this, nullptr);
    controls = sheetControls;
    if (controls)
        connect(controls, &SheetControlsWidget::sheetsChanged, this, [this] {
            scheduleRefresh();
            schedulePreview();
        });
    refresh();
}

void SheetsPanel::setPreviewCanvas(Canvas2DView *canvas)
{
    if (preview)
        disconnect(preview, nullptr, this, nullptr);
    preview = canvas;
    if (preview) {
        connect(preview, &Canvas2DView::contentChanged, this, &SheetsPanel::schedulePreview);
        connect(preview, &Canvas2DView::viewportRenderLanded, this, &SheetsPanel::schedulePreview);
    }
}

void SheetsPanel::scheduleRefresh()
{
    if (refreshQueued)
        return;
    // One pending refresh serves all requests made before the event loop runs again. The delay
    // also keeps the list from being cleared inside the handler of an item that is just being
    // renamed.
    refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change reported while refresh() runs can queue another
        // one.
        refreshQueued = false;
        refresh();
    });
}

void SheetsPanel::schedulePreview()
{
    if (isVisible())
        previewTimer->start();
}

// Rebuilds all items from the bar's current list. While a transaction is open it leaves everything
// as it is and tries again every 50 ms, since the bar's list may lag behind the document until the
// commit.
void SheetsPanel::refresh()
{
    if (controls && controls->documentBusy()) {
        QTimer::singleShot(50, this, &SheetsPanel::refresh);
        return;
    }
    // The sheets are connected anew on each rebuild; keeping the old connections would add one
    // more per sheet every time.
    for (const QMetaObject::Connection &connection : std::as_const(sheetConnections))
        disconnect(connection);
    sheetConnections.clear();
    const QList<PaperProperties *> listed = controls ? controls->sheetList() : QList<PaperProperties *>();
    PaperProperties *active = controls ? controls->activeSheet() : nullptr;
    // Drops pictures of sheets the bar no longer lists. Keys are compared as addresses and not
    // dereferenced, so a deleted sheet is no problem here.
    for (auto it = pictures.begin(); it != pictures.end();)
        it = listed.contains(const_cast<PaperProperties *>(it.key())) ? std::next(it) : pictures.erase(it);

    // Clearing, setting item data and choosing the current item all emit list signals, so the flag
    // has to span the whole loop.
    filling = true;
    list->clear();
    for (PaperProperties *sheet : listed) {
        if (!sheet)
            continue;
        auto *item = new QListWidgetItem(pageIcon(sheet), sheet->label(), list);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        item->setData(Qt::UserRole, QVariant::fromValue(quint64(reinterpret_cast<quintptr>(sheet))));
        item->setToolTip(sizeText(sheet));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if (sheet == active)
            list->setCurrentItem(item);
        sheetConnections << connect(sheet, &DocumentObject::objectChanged, this, &SheetsPanel::scheduleRefresh);
    }
    filling = false;
    addButton->setEnabled(controls != nullptr);
    // The last sheet can't be removed: with one sheet listed the button is off, with two it is on.
    removeButton->setEnabled(listed.size() > 1);
}

QIcon SheetsPanel::pageIcon(const PaperProperties *sheet) const
{
    const int px = pagePx();
    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap(int(std::ceil(px * dpr)), int(std::ceil(px * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    // Sizes of 1 mm or less count as 1 mm, which keeps the division below away from zero.
    const double w = sheet->widthMm() > 1.0 ? sheet->widthMm() : 1.0;
    const double h = sheet->heightMm() > 1.0 ? sheet->heightMm() : 1.0;
    // The longer side fills the square less one pixel at each edge, leaving room for the outline.
    // At 80 pixels a 210 by 297 mm page scales by 78 / 297, giving about 55 by 78.
    const double scale = (px - 2) / std::max(w, h);
    const QRectF page((px - w * scale) / 2.0, (px - h * scale) / 2.0, w * scale, h * scale);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage picture = pictures.value(sheet);
    if (!picture.isNull())
        painter.drawImage(page, picture);
    else
        painter.fillRect(page, Qt::white);
    painter.setPen(QPen(QColor(128, 128, 128), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(page);
    painter.end();
    return QIcon(pixmap);
}

bool SheetsPanel::capturePicture()
{
    PaperProperties *active = controls ? controls->activeSheet() : nullptr;
    // The canvas may show another sheet than the bar's active one; its picture would then be
    // stored under the wrong sheet.
    if (!active || !preview || preview->paperProperties != active || !isVisible())
        return false;
    const QImage picture = preview->renderPagePreview(int(std::ceil(pagePx() * devicePixelRatioF())));
    if (picture.isNull())
        return false;
    pictures.insert(active, picture);
    if (QListWidgetItem *item = sheetItem(list, active)) {
        // setIcon() emits itemChanged, which would otherwise reach the bar as a rename.
        filling = true;
        item->setIcon(pageIcon(active));
        filling = false;
    }
    return true;
}

void SheetsPanel::restampIcons()
{
    // Twice the shown size, so the glyphs stay sharp on high-density screens.
    const QColor colour = ThemeManager::instance().palette().text;
    const int size = 2 * addButton->iconSize().width();
    addButton->setIcon(themedIcon(QStringLiteral(":/icons/ui/SheetAdd.svg"), colour, size));
    removeButton->setIcon(themedIcon(QStringLiteral(":/icons/ui/SheetRemove.svg"), colour, size));
}

void SheetsPanel::showContextMenu(const QPoint &pos)
{
    if (!controls)
        return;
    QListWidgetItem *item = list->itemAt(pos);
    QMenu menu(this);
    QAction *rename = menu.addAction(tr("Rename"));
    menu.addSeparator();
    QAction *add = menu.addAction(tr("Add Sheet"));
    QAction *remove = menu.addAction(tr("Remove Sheet"));
    rename->setEnabled(item != nullptr);
    remove->setEnabled(item != nullptr && list->count() > 1);
    // The menu's event loop may rebuild the list: keep the sheet, not the item.
    PaperProperties *target = listedSheet(item);
    QAction *chosen = menu.exec(list->viewport()->mapToGlobal(pos));
    if (!controls || !chosen)
        return;
    if (chosen == add) {
        controls->addSheet();
        return;
    }
    // The sheet may have gone while the menu was open, so its address is looked up again before
    // use.
    if (!target || !controls->sheetList().contains(target))
        return;
    if (chosen == rename) {
        if (QListWidgetItem *shown = sheetItem(list, target))
            list->editItem(shown);
    } else if (chosen == remove) {
        // removeSheet() takes no sheet and works on the active one, so the target is made active
        // first. If the bar didn't take the selection, nothing is removed, rather than a different
        // sheet.
        controls->selectSheet(target);
        if (controls->activeSheet() == target)
            controls->removeSheet();
    }
}

} // namespace VRO
