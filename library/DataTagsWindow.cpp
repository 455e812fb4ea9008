/*
 * Lets the user pick a data tag style, a placement and a model scale, and sends each choice out as
 * a signal. setContext supplies the library source, populate fills the style list from it, and
 * selected holds the id that the buttons and signals use. A change in the style box runs through
 * onComboChanged, which updates selected before it emits styleChosen. populate and
 * setPlacementMode raise updating while they change the boxes, so that their changes do not leave
 * as if the user had made them.
 */
#include "library/DataTagsWindow.h"

#include "library/LibraryItem.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

// The content type that DocumentSource::contentTypeOf gives a data tag style. populate lists only
// items of this type, so the two strings must stay equal.
const QString kStyleType = QStringLiteral("data-tag-style");

QPushButton *addButton(QHBoxLayout *row, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Return in the window must not press anything.
    button->setAutoDefault(false);
    button->setDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

DataTagsWindow::DataTagsWindow(QWidget *parent)
    : ThemedDialog(parent)
{
    setObjectName(QStringLiteral("data-tags-window"));
    setWindowTitle(tr("Data Tags"));
    setModal(false);

    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    styles = new QComboBox(this);
    styles->setMinimumWidth(200);
    form->addRow(tr("Style"), styles);
    placement = new QComboBox(this);
    // The row number is the mode in placementModeChanged and setPlacementMode: 0 is with leader, 1
    // is offset. updateModeHint tests for 1 as well, so the order of these rows matters.
    placement->addItem(tr("With leader"));
    placement->addItem(tr("Offset"));
    form->addRow(tr("Placement"), placement);
    scale = new QDoubleSpinBox(this);
    scale->setRange(1.0, 10000.0);
    scale->setDecimals(0);
    // Set before valueChanged is connected below, so the starting value is not announced.
    scale->setValue(50.0);
    scale->setPrefix(tr("1 : "));
    scale->setToolTip(tr("Drawing scale a model-space tag renders at (paper size is 1:1 on a sheet)."));
    form->addRow(tr("Model scale"), scale);
    column->addLayout(form);

    hint = new QLabel(this);
    hint->setObjectName(QStringLiteral("vro-small-label"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto *styleRow = new QHBoxLayout();
    editStyle = addButton(styleRow, tr("Edit Style\u2026"), this);
    newStyle = addButton(styleRow, tr("New\u2026"), this);
    duplicateStyle = addButton(styleRow, tr("Duplicate\u2026"), this);
    fromLibrary = addButton(styleRow, tr("From Library\u2026"), this);
    column->addLayout(styleRow);
    auto *tagRow = new QHBoxLayout();
    tagAll = addButton(tagRow, tr("Tag All"), this);
    detachedTags = addButton(tagRow, tr("Detached Tags"), this);
    column->addLayout(tagRow);

    connect(styles, &QComboBox::currentIndexChanged, this, &DataTagsWindow::onComboChanged);
    connect(placement, &QComboBox::currentIndexChanged, this, [this](int index) {
        updateModeHint();
        if (!updating)
            emit placementModeChanged(index);
    });
    connect(scale, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!updating)
            emit modelScaleChanged(value);
    });
    connect(editStyle, &QPushButton::clicked, this, [this] {
        if (!selected.isNull())
            emit editStyleRequested(selected);
    });
    connect(newStyle, &QPushButton::clicked, this, &DataTagsWindow::newStyleRequested);
    connect(duplicateStyle, &QPushButton::clicked, this, [this] {
        if (!selected.isNull())
            emit duplicateStyleRequested(selected);
    });
    connect(fromLibrary, &QPushButton::clicked, this, &DataTagsWindow::importFromLibraryRequested);
    connect(tagAll, &QPushButton::clicked, this, &DataTagsWindow::tagAllRequested);
    connect(detachedTags, &QPushButton::clicked, this, &DataTagsWindow::selectDetachedRequested);

    // No source is set yet, so this gives the placeholder row, a null style and disabled style
    // buttons.
    populate(UniqueId::createNull());
    setDetachedCount(0);
    updateModeHint();
}

void DataTagsWindow::setContext(Document *document, DocumentSource *librarySource)
{
    boundDocument = document;
    source = librarySource;
    populate(selected);
}

void DataTagsWindow::populate(const UniqueId &preferred)
{
    // Clearing, adding the first row and setCurrentIndex all move the current index; without the
    // flag onComboChanged could emit styleChosen for rows the user never picked.
    updating = true;
    styles->clear();
    UniqueId fallback = UniqueId::createNull();
    if (source) {
        QSet<QString> listed;
        for (const LibraryItem &item : source->allItems()) {
            if (item.contentType != kStyleType || listed.contains(item.id))
                continue;
            listed.insert(item.id);
            styles->addItem(item.name.isEmpty() ? tr("Data Tag Style") : item.name, item.id);
            if (fallback.isNull())
                fallback = UniqueId::fromString(item.id);
        }
    }
    // The placeholder carries an empty id, which onComboChanged reads as a null style.
    if (styles->count() == 0)
        styles->addItem(tr("(no styles yet)"), QString());

    // The fallback is the first style listed, at the top of the list.
    const int preferredIndex = preferred.isNull() ? -1 : styles->findData(preferred.toString());
    styles->setCurrentIndex(std::max(0, preferredIndex));
    updating = false;
    // preferred may be a reference to selected itself, as setContext passes it, so selected is
    // written only after the last use of preferred. With styles A, B and C and B preferred, row 1
    // shows and B stays; if B has gone, row 0 shows and selected becomes A. No styleChosen is sent
    // for that.
    selected = preferredIndex != -1 ? preferred : fallback;
    updateButtons();
}

void DataTagsWindow::onComboChanged(int index)
{
    if (updating)
        return;
    const QString data = styles->itemData(index).toString();
    const UniqueId id = data.isEmpty() ? UniqueId::createNull() : UniqueId::fromString(data);
    if (id == selected) {
        updateButtons();
        return;
    }
    selected = id;
    updateButtons();
    emit styleChosen(id);
}

void DataTagsWindow::selectStyle(const UniqueId &style)
{
    if (style == selected)
        return;
    const int index = style.isNull() ? -1 : styles->findData(style.toString());
    if (index != -1 && index != styles->currentIndex()) {
        // Moving the box runs onComboChanged, which sets selected and emits styleChosen; carrying
        // on from here would announce the style twice.
        styles->setCurrentIndex(index);
        return;
    }
    // Reached for a null style, for one that is not listed and for one whose row is already
    // current. The box stays as it is, but the choice is kept and announced.
    selected = style;
    updateButtons();
    emit styleChosen(style);
}

void DataTagsWindow::setDetachedCount(int count)
{
    detached = count;
    detachedTags->setText(count > 0 ? tr("Detached Tags (%1)").arg(count) : tr("Detached Tags"));
    detachedTags->setEnabled(count > 0);
}

void DataTagsWindow::setPlacementMode(int mode)
{
    updating = true;
    // With two rows, a mode of 7 becomes 1 and a mode of -1 becomes 0.
    placement->setCurrentIndex(std::clamp(mode, 0, placement->count() - 1));
    updating = false;
    updateModeHint();
}

void DataTagsWindow::updateButtons()
{
    const bool current = !selected.isNull();
    // These two act on the selected style, so they need one.
    editStyle->setEnabled(current);
    duplicateStyle->setEnabled(current);
}

void DataTagsWindow::updateModeHint()
{
    hint->setText(placement->currentIndex() == 1
                      ? tr("Offset: click an object to hang the tag. Tag All labels the selection (or a "
                           "viewport's objects).")
                      : tr("With leader: click an object, then where the tag goes. Tag All labels the "
                           "selection (or a viewport's objects)."));
}

} // namespace VRO
