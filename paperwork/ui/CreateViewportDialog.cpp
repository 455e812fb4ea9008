/*
 * Lets the user set how visible each object type, department and design layer is in a viewport,
 * either for an existing viewport or while creating one. Both constructors go through buildColumns
 * and differ in the function that supplies the starting values. Clicks change three maps held by
 * the dialog, and the JSON getters turn these into text for the caller. The sheet, scale and crop
 * controls exist only when creating, so their getters check for them first.
 */
#include "paperwork/ui/CreateViewportDialog.h"

#include "scene/data/document/Scene.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "widgets/editors/RatioSpin.h"
#include "widgets/theme/PlainToolTip.h"
#include "widgets/theme/ThemeManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// A label that shows as much of its text as fits, ending in an ellipsis.
class ElidingLabel : public QLabel
{
public:
    ElidingLabel(const QString &text, QWidget *parent)
        : QLabel(parent)
        , m_full(text)
    {
        // A document's names are text, never markup.
        setTextFormat(Qt::PlainText);
        setText(text);
        // With the text's own width ignored, the layout can squeeze the label down to the 24 pixel
        // minimum, and the text changes in resizeEvent do not push the width back.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(24);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Shortens from the full text each time, not from what is shown, so letters come back when
        // the label widens.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width())));
    }

private:
    QString m_full;
};

struct VisOption
{
    double value;
    const char *image;
    const char *name;
};

const VisOption k_visOptions[] = {
    {1.0, ":/icons/ui/EyeOpen.svg", "Visible"},
    {0.5, ":/icons/ui/EyeHalf.svg", "Grey"},
    {0.0, ":/icons/ui/VisOff.svg", "Hidden"},
};

// An id with no entry counts as fully visible, which matches visMapToJson leaving such items out.
double storedValue(const QHash<QString, double> &stored, const UniqueId &id)
{
    return stored.value(id.toString(), 1.0);
}

} // namespace

CreateViewportDialog::CreateViewportDialog(Scene *scene, const Viewport *viewport, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Viewport Setup"));
    // A null viewport gives empty maps, so every row starts as visible.
    const QHash<QString, double> layers =
        visibilityMapFromJson(viewport ? viewport->designLayerVisibility() : QString());
    const QHash<QString, double> types = visibilityMapFromJson(viewport ? viewport->objectTypeVisibility() : QString());
    const QHash<QString, double> departments =
        visibilityMapFromJson(viewport ? viewport->departmentVisibility() : QString());
    // The lambda refers to the local maps above, which works because buildColumns calls it only
    // while it runs and does not keep it. Whatever is neither a layer nor a type is looked up
    // among the departments.
    buildColumns(scene, [&](const DocumentObject *item) -> double {
        const QHash<QString, double> *stored = qobject_cast<const DesignLayer *>(item) ? &layers
                                               : qobject_cast<const ObjectType *>(item) ? &types
                                                                                         : &departments;
        return storedValue(*stored, item->id());
    });
    resize(560, 420);
}

CreateViewportDialog::CreateViewportDialog(Scene *scene, const QList<PaperProperties *> &sheets,
                                           PaperProperties *initialSheet, double scaleDenominator, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Create Viewport"));
    m_sheets = sheets;
    auto *form = new QFormLayout;
    form->setContentsMargins(12, 12, 12, 4);
    form->setSpacing(8);
    m_sheetBox = new QComboBox(this);
    // A null sheet still gets a blank entry, which keeps combo indexes equal to list indexes;
    // selectedSheet relies on that.
    for (PaperProperties *sheet : sheets)
        m_sheetBox->addItem(sheet ? sheet->label() : QString());
    // indexOf gives -1 for a sheet that is not in the list, and the first one is chosen instead.
    m_sheetBox->setCurrentIndex(std::max(0, int(sheets.indexOf(initialSheet))));
    form->addRow(tr("Sheet:"), m_sheetBox);
    m_scaleBox = new RatioSpin<QDoubleSpinBox>(this);
    // The range must come before the value, because a spin box clamps to its current range and the
    // default maximum of 99.99 would cut a scale of 100. A scale of 0.3 rounds to 0 and is then
    // raised to 1.
    m_scaleBox->setRange(1.0, 1000000.0);
    m_scaleBox->setDecimals(0);
    m_scaleBox->setSingleStep(1.0);
    m_scaleBox->setPrefix(QStringLiteral("1 : "));
    // std::round takes halves away from zero; NaN and non-positive scales fall back.
    m_scaleBox->setValue(scaleDenominator > 0.0 ? std::round(scaleDenominator) : 50.0);
    form->addRow(tr("Scale:"), m_scaleBox);
    m_fitLabel = new QLabel(this);
    m_fitLabel->setObjectName(QStringLiteral("vro-viewport-fit-note"));
    m_fitLabel->setWordWrap(true);
    m_fitLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(UiTheme::rgba(ThemeManager::instance().palette().warning)));
    m_fitLabel->hide();
    form->addRow(QString(), m_fitLabel);
    // Connected after the starting values are set, so the note is first worked out when setFitNote
    // supplies its function.
    connect(m_sheetBox, &QComboBox::currentIndexChanged, this, &CreateViewportDialog::refreshFitNote);
    connect(m_scaleBox, &QDoubleSpinBox::valueChanged, this, &CreateViewportDialog::refreshFitNote);
    m_deleteCrop = new QCheckBox(tr("Delete crop shape"), this);
    m_deleteCrop->setToolTip(tr("Remove the object(s) used to define this viewport's crop when it is created."));
    form->addRow(QString(), m_deleteCrop);
    // A new viewport starts from each item's own document-level visibility.
    buildColumns(scene, [](const DocumentObject *item) -> double {
        if (auto *layer = qobject_cast<const DesignLayer *>(item))
            return layer->visibility();
        if (auto *type = qobject_cast<const ObjectType *>(item))
            return type->visibility();
        if (auto *department = qobject_cast<const Department *>(item))
            return department->visibility();
        return 1.0;
    });
    // buildColumns creates the dialog's layout, so the form can only be put on top of it
    // afterwards.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        column->insertLayout(0, form);
    resize(560, 460);
}

// The function may be called with a null sheet, when none is selected, and an empty result hides
// the note. It runs at once and again on each change of sheet or scale.
void CreateViewportDialog::setFitNote(std::function<QString(PaperProperties *, double)> note)
{
    m_fitNote = std::move(note);
    refreshFitNote();
}

QString CreateViewportDialog::fitNoteText() const
{
    // isHidden reports the label's own flag, so the text can be read before the dialog is on
    // screen, when isVisible would still be false.
    return m_fitLabel && !m_fitLabel->isHidden() ? m_fitLabel->text() : QString();
}

void CreateViewportDialog::refreshFitNote()
{
    if (!m_fitLabel)
        return;
    const QString note = m_fitNote ? m_fitNote(selectedSheet(), scaleDenominator()) : QString();
    m_fitLabel->setText(note);
    m_fitLabel->setHidden(note.isEmpty());
}

// Gathers the rows first, then builds the widgets. A null scene leaves three columns with headings
// and no rows.
void CreateViewportDialog::buildColumns(Scene *scene, const std::function<double(const DocumentObject *)> &initial)
{
    setModal(true);
    QList<Item> typeItems;
    QList<Item> layerItems;
    QList<Item> departmentItems;
    if (scene) {
        const std::vector<ObjectType *> all(scene->objectTypes().cbegin(), scene->objectTypes().cend());
        // The hierarchy is shown by leading spaces, two per level, so a type at depth 2 is
        // indented by four; the tooltip trims them off.
        for (ObjectType *type : ObjectType::flattenedHierarchy(all))
            typeItems.append({type->id(), QString(type->depth() * 2, QLatin1Char(' ')) + type->name(), initial(type)});
        for (DesignLayer *layer : scene->designLayers())
            layerItems.append({layer->id(), layer->name(), initial(layer)});
        for (Department *department : scene->departments())
            departmentItems.append({department->id(), department->name(), initial(department)});
    }

    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(tr("Visibility in this viewport"), this);
    header->setObjectName(QStringLiteral("vro-section-header"));
    layout->addWidget(header);
    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(12, 0, 12, 4);
    columns->setSpacing(8);
    columns->addWidget(buildVisibilityColumn(tr("Object Types"), typeItems, m_objectTypes), 1);
    columns->addWidget(buildVisibilityColumn(tr("Departments"), departmentItems, m_departments), 1);
    columns->addWidget(buildVisibilityColumn(tr("Design Layers"), layerItems, m_designLayers), 1);
    layout->addLayout(columns, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

PaperProperties *CreateViewportDialog::selectedSheet() const
{
    if (!m_sheetBox)
        return nullptr;
    const int index = m_sheetBox->currentIndex();
    // An empty combo box has index -1, which gives null here.
    return index >= 0 && index < m_sheets.size() ? m_sheets.at(index) : nullptr;
}

double CreateViewportDialog::scaleDenominator() const
{
    return m_scaleBox ? m_scaleBox->value() : 0.0;
}

bool CreateViewportDialog::deleteCropShape() const
{
    return m_deleteCrop && m_deleteCrop->isChecked();
}

// Fills the given map with the starting values and builds one row per item, whose buttons write
// back to that same map. The map must be a member of the dialog, since the click handlers keep a
// reference to it after this method returns.
QWidget *CreateViewportDialog::buildVisibilityColumn(const QString &title, const QList<Item> &items, VisibilityMap &map)
{
    auto *column = new QWidget(this);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(2);
    auto *label = new QLabel(title, column);
    label->setObjectName(QStringLiteral("vro-form-label"));
    columnLayout->addWidget(label);
    auto *scroll = new QScrollArea(column);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(2);
    for (const Item &item : items) {
        // Stored even if the user never clicks, so a new viewport's JSON also carries items that
        // start out grey or hidden.
        map.insert(item.id, item.initial);
        auto *row = new QWidget(content);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(2);
        // A long name gives way to the buttons: it is shortened with an
        // ellipsis, whole in its tooltip, and the row never scrolls sideways.
        auto *name = new ElidingLabel(item.text, row);
        name->setToolTip(plainToolTip(item.text.trimmed()));
        rowLayout->addWidget(name, 1);
        QList<QPushButton *> buttons;
        for (const VisOption &option : k_visOptions) {
            auto *button = new QPushButton(row);
            button->setFixedSize(22, 22);
            button->setAccessibleName(tr(option.name));
            rowLayout->addWidget(button, 0);
            buttons << button;
            // Copied for the handler, because the item list belongs to buildColumns and is gone by
            // the time of a click.
            const UniqueId id = item.id;
            const double value = option.value;
            connect(button, &QPushButton::clicked, this, [this, &map, id, value] {
                map.insert(id, value);
                restyleRow(id, map);
            });
        }
        // Must come before restyleRow, which finds the buttons through m_rows. All three columns
        // share that table, keyed by id alone.
        m_rows.insert(item.id, buttons);
        restyleRow(item.id, map);
        contentLayout->addWidget(row);
    }
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    columnLayout->addWidget(scroll, 1);
    return column;
}

void CreateViewportDialog::restyleRow(const UniqueId &item, const VisibilityMap &map)
{
    const double current = map.value(item, 1.0);
    const QList<QPushButton *> buttons = m_rows.value(item);
    for (qsizetype i = 0; i < buttons.size() && i < qsizetype(std::size(k_visOptions)); ++i) {
        // Compared with a tolerance as the values are doubles. A stored 0.3 matches none of 1, 0.5
        // and 0, so no button is lit, yet the map keeps 0.3 until one is clicked.
        const bool selected = std::abs(current - k_visOptions[i].value) < 0.01;
        buttons[i]->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 2px; image: url(%2); "
                                                 "background: %3; }QPushButton:hover { background: rgba(255,255,255,40); }")
                                      .arg(selected ? QStringLiteral("rgba(200,200,200,200)")
                                                    : QStringLiteral("rgba(100,100,100,100)"),
                                           QLatin1String(k_visOptions[i].image),
                                           selected ? QStringLiteral("rgba(255,255,255,30)") : QStringLiteral("transparent")));
        buttons[i]->setProperty("vroSelected", selected);
    }
}

QList<QPushButton *> CreateViewportDialog::rowButtons(const UniqueId &item) const
{
    return m_rows.value(item);
}

QString CreateViewportDialog::designLayerVisibilityJson() const
{
    return visMapToJson(m_designLayers);
}

QString CreateViewportDialog::objectTypeVisibilityJson() const
{
    return visMapToJson(m_objectTypes);
}

QString CreateViewportDialog::departmentVisibilityJson() const
{
    return visMapToJson(m_departments);
}

// Writes only what differs from fully visible: values 1 and 0.5 for items A and B give an object
// with B alone. If nothing differs the result is an empty string, not "{}".
QString CreateViewportDialog::visMapToJson(const VisibilityMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (std::abs(it.value() - 1.0) > 0.001)
            object.insert(it.key().toString(), it.value());
    if (object.isEmpty())
        return {};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Empty or malformed text, or JSON that is not an object, gives an empty map, and entries that are
// not numbers are skipped. Numbers are taken as they are, with no clamping to 0 to 1. Keys stay as
// strings, which is why storedValue converts the id before its lookup.
QHash<QString, double> CreateViewportDialog::visibilityMapFromJson(const QString &text)
{
    QHash<QString, double> map;
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isDouble())
            map.insert(it.key(), it.value().toDouble());
    return map;
}

} // namespace VRO
