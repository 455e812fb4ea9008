#include "library/LibraryPickerDialog.h"

#include "library/LibraryContentRegistry.h"
#include "library/LibraryQuery.h"
#include "library/LibrarySource.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

constexpr int kItemIdRole = Qt::UserRole + 1;
constexpr int kSourceIdRole = Qt::UserRole + 2;
constexpr int kContentTypeRole = Qt::UserRole + 3;

} // namespace

LibraryPickerDialog::LibraryPickerDialog(const QList<LibrarySource *> &sourceList, const QString &contentType,
                                         const QString &title, QWidget *parent)
    : ThemedDialog(parent)
    , sources(sourceList)
    , acceptedType(contentType)
{
    setWindowTitle(title);
    setModal(true);
    resize(520, 380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    search = new QLineEdit(this);
    search->setPlaceholderText(tr("Search\u2026"));
    search->setClearButtonEnabled(true);
    connect(search, &QLineEdit::textChanged, this, &LibraryPickerDialog::populate);
    layout->addWidget(search);
    auto *body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);
    list = new QListWidget(this);
    list->setViewMode(QListView::IconMode);
    list->setGridSize(QSize(104, 122));
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setUniformItemSizes(true);
    list->setWordWrap(true);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(list, &QListWidget::itemActivated, this, &LibraryPickerDialog::onActivated);
    connect(list, &QListWidget::itemDoubleClicked, this, &LibraryPickerDialog::onActivated);
    body->addWidget(list, 1);
    layout->addLayout(body, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &LibraryPickerDialog::onAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    rebuildEntries();
    populate();
    search->setFocus(Qt::OtherFocusReason);
}

void LibraryPickerDialog::setExcludedItemId(const QString &itemId)
{
    excludedId = itemId;
    rebuildEntries();
    populate();
}

bool LibraryPickerDialog::accepts(const LibraryItem &item) const
{
    if (!excludedId.isEmpty() && item.id == excludedId)
        return false;
    if (acceptedType.isEmpty())
        return true;
    if (acceptedType == QLatin1String("asset"))
        return item.contentType != QLatin1String("texture");
    return item.contentType == acceptedType;
}

void LibraryPickerDialog::rebuildEntries()
{
    candidates.clear();
    for (LibrarySource *source : std::as_const(sources)) {
        if (!source)
            continue;
        QStringList folders = source->folders();
        folders.removeAll(QString());
        folders.prepend(QString());
        for (const QString &folder : std::as_const(folders))
            for (const LibraryItem &item : source->items(folder))
                if (accepts(item))
                    candidates.append({source, item});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Entry &a, const Entry &b) {
        return QString::compare(a.item.name, b.item.name, Qt::CaseInsensitive) < 0;
    });
}

void LibraryPickerDialog::populate()
{
    list->clear();
    const LibraryQuery query = LibraryQuery::parse(search->text());
    const LibraryContentRegistry &registry = LibraryContentRegistry::instance();
    for (const Entry &entry : std::as_const(candidates)) {
        const LibraryItem &item = entry.item;
        const ContentTypeDescriptor *type = registry.descriptor(item.contentType);
        if (!query.matches(item, type ? type->label : QString()))
            continue;
        auto *tile = new QListWidgetItem(item.name, list);
        tile->setToolTip(item.name);
        tile->setData(kItemIdRole, item.id);
        tile->setData(kSourceIdRole, item.sourceId);
        tile->setData(kContentTypeRole, item.contentType);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}

void LibraryPickerDialog::onActivated(QListWidgetItem *item)
{
    if (!item)
        return;
    chosenSource = item->data(kSourceIdRole).toString();
    chosenItem = item->data(kItemIdRole).toString();
    accept();
}

void LibraryPickerDialog::onAccept()
{
    onActivated(list->currentItem());
}

} // namespace VRO
