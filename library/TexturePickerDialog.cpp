/*
 * Shows the store's texture images as a grid of icon tiles, with a fit choice below and Apply and
 * Cancel buttons. populate() fills the grid and puts the asset id on each tile, and that id is
 * what setSelection() searches for and selectedAssetId() returns. Apply follows the current tile
 * through onSelectionChanged(), so the dialog's own controls accept only while it is enabled.
 * Nothing is written back to the store; the caller reads the choice from the accessors.
 */
#include "library/TexturePickerDialog.h"

#include "library/DocumentSource.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "widgets/theme/PlainToolTip.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

// The place is an index into a table of pointers to palette members, so it must lie within that
// table. The palette is read on each call, which gives the colours of the theme in force at that
// moment.
QColor placeColour(int place)
{
    return ThemeManager::instance().palette().*UiTheme::k_roles[std::size_t(place)];
}

} // namespace

TexturePickerDialog::TexturePickerDialog(DocumentAssetStore *store, QWidget *parent)
    : ThemedDialog(parent)
    , m_store(store)
{
    setWindowTitle(tr("Select Texture"));
    setModal(true);
    setMinimumSize(400, 460);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(12, 12, 12, 12);
    const QString muted = UiTheme::rgba(placeColour(4));
    auto *header = new QLabel(tr("SELECT TEXTURE"), this);
    header->setStyleSheet(
        QStringLiteral("font-size: 9px; font-weight: bold; color: %1; letter-spacing: 1px;").arg(muted));
    layout->addWidget(header);

    m_list = new QListWidget(this);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(80, 80));
    m_list->setGridSize(QSize(104, 116));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWordWrap(true);
    m_list->setUniformItemSizes(true);
    m_list->setMovement(QListView::Static);
    layout->addWidget(m_list, 1);

    auto *fitRow = new QWidget(this);
    auto *fitLayout = new QHBoxLayout(fitRow);
    fitLayout->setContentsMargins(0, 0, 0, 0);
    auto *fitLabel = new QLabel(tr("Fit"), fitRow);
    fitLabel->setFixedWidth(32);
    fitLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(muted));
    m_fit = new QComboBox(fitRow);
    m_fit->setFixedWidth(140);
    // The position in this list is the fit mode number that setSelection() takes and
    // selectedFitMode() returns, so reordering the entries changes what callers get.
    m_fit->addItems({tr("Stretch"), tr("Fill (Cover)"), tr("Fit (Contain)"), tr("Tile")});
    fitLayout->addWidget(fitLabel);
    fitLayout->addWidget(m_fit);
    fitLayout->addStretch();
    layout->addWidget(fitRow);

    auto *buttonRow = new QWidget(this);
    auto *buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), buttonRow);
    m_apply = new QPushButton(tr("Apply"), buttonRow);
    // Stays off until a tile is current, so that accepting always comes with an asset id.
    m_apply->setEnabled(false);
    m_apply->setDefault(true);
    buttonLayout->addWidget(cancel);
    buttonLayout->addWidget(m_apply);
    layout->addWidget(buttonRow);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &TexturePickerDialog::onSelectionChanged);
    // A double click is a shortcut for Apply and obeys the same condition.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_apply->isEnabled())
            accept();
    });
    populate();
    // Called by hand because a call made while the base class is being constructed cannot reach
    // this override. It also needs the list widget to exist.
    onThemeChanged();
}

// May be called again to refresh the grid. Clearing drops the current tile, so a caller that wants
// to keep the choice has to select it again. A null store leaves the grid empty.
void TexturePickerDialog::populate()
{
    m_list->clear();
    if (!m_store)
        return;
    for (const AssetMetadata &meta : m_store->allAssets()) {
        // Fixture files and models share the store's "image" kind: only
        // pictures are textures.
        if (meta.type != QLatin1String("image") || DocumentSource::storeAssetKind(meta) != QLatin1String("texture"))
            continue;
        const std::shared_ptr<LibraryAsset> asset = m_store->asset<LibraryAsset>(meta.id);
        // An entry whose asset cannot be had from the store gets no tile, as there would be no
        // icon to show.
        if (!asset)
            continue;
        // Passing the list as parent both adds the tile and gives the list ownership of it.
        auto *item = new QListWidgetItem(asset->icon(), meta.name, m_list);
        item->setToolTip(plainToolTip(meta.name));
        // The id identifies the tile, since the visible name need not be unique.
        item->setData(Qt::UserRole, meta.id);
    }
}

void TexturePickerDialog::onThemeChanged()
{
    ThemedDialog::onThemeChanged();
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: 1px solid %2; border-radius: 4px; }"
                                         "QListWidget::item:selected { background: %3; border-radius: 4px; }"
                                         "QListWidget::item:hover    { background: %4; border-radius: 4px; }")
                              .arg(UiTheme::rgba(placeColour(0)), UiTheme::rgba(placeColour(2)),
                                   UiTheme::rgba(placeColour(8)), UiTheme::rgba(placeColour(6))));
}

void TexturePickerDialog::onSelectionChanged()
{
    // Tests the current item rather than the selection because selectedAssetId() reads the current
    // item too; the two have to agree.
    m_apply->setEnabled(m_list->currentItem() != nullptr);
}

void TexturePickerDialog::setSelection(const QString &assetId, int fitMode)
{
    int row = -1;
    // Stops at the first tile with the id, and leaves the row at -1 when there is none.
    for (int i = 0; i < m_list->count() && row < 0; ++i)
        if (m_list->item(i)->data(Qt::UserRole).toString() == assetId)
            row = i;
    // An id not in the grid leaves no tile current, not an earlier one.
    if (row < 0)
        m_list->setCurrentItem(nullptr);
    else
        m_list->setCurrentRow(row);
    // Called directly because the list signals only an actual change of selection, and Apply has
    // to be right even when nothing changed.
    onSelectionChanged();
    // With the four entries above, -1 or 4 is ignored and the fit stays put.
    if (fitMode >= 0 && fitMode < m_fit->count())
        m_fit->setCurrentIndex(fitMode);
}

QString TexturePickerDialog::selectedAssetId() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // An empty string means that no tile is current.
    return item ? item->data(Qt::UserRole).toString() : QString();
}

int TexturePickerDialog::selectedFitMode() const
{
    return m_fit ? m_fit->currentIndex() : 0;
}

} // namespace VRO
