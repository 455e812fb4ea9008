/*
 * Lists the document's lighting devices in a table, orders them by header or route, and numbers or
 * patches them in that order. Document signals reach the rows through syncRow(), which refreshes
 * cells, sort values and the index of universe members. Rebuilding, route sorting after changes
 * and collision checks wait for single-shot timers behind pending flags, so a burst of changes
 * costs one run. opTargets() turns row order and selection into the list shared by ghosts, canvas
 * route and Apply. Editing a field draws ghost cells; the document is written through runApply().
 */
#include "ui/dmx/DmxPatchPanel.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/rig/LightingDevice.h"
#include "settings/ConfigFile.h"
#include "widgets/theme/PlainToolTip.h"
#include "widgets/theme/ThemeManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace VRO {

namespace {

// Kept apart from Qt::UserRole, which holds the device pointer in the name column and the route
// key in the route list.
constexpr int kSortRole = Qt::UserRole + 1;
const char *const kSettingsGroup = "DmxPatchPanel";

struct RouteSort
{
    const char *name;
    const char *description;
    DmxSortKey key;
};

// The circle route starts on the −u side of the centroid, so its words and
// its icon start at 9 o'clock.
const RouteSort kRouteSorts[] = {
    {"Line", "Single sweep along X (left to right)", DmxSortKey::Line},
    {"Serpentine", "Row-by-row, alternating direction (zig-zag)", DmxSortKey::Serpentine},
    {"Loop-Back", "Row-by-row, always left to right (return to start each row)", DmxSortKey::LoopBack},
    {"Circle", "Angular order around the centroid (CCW from 9 o'clock)", DmxSortKey::Circle},
};

// The const_cast is there to call attributeByName(); the attribute is only read. A missing
// attribute gives the same empty text as an empty one, so hasText() is needed to tell the two
// apart.
QString textOf(const DocumentObject *object, const QString &name)
{
    auto *a = dynamic_cast<const AttributeString *>(const_cast<DocumentObject *>(object)->attributeByName(name));
    return a ? a->value() : QString();
}

int intOf(const DocumentObject *object, const QString &name)
{
    auto *a = dynamic_cast<const AttributeInt *>(const_cast<DocumentObject *>(object)->attributeByName(name));
    return a ? a->value() : 0;
}

bool hasText(const DocumentObject *object, const QString &name)
{
    return dynamic_cast<const AttributeString *>(const_cast<DocumentObject *>(object)->attributeByName(name));
}

// intOf() gives 0 for a missing attribute as well as for a stored zero. This distinguishes them,
// so that numbering can skip devices without a channel attribute.
bool hasInt(const DocumentObject *object, const QString &name)
{
    return dynamic_cast<const AttributeInt *>(const_cast<DocumentObject *>(object)->attributeByName(name));
}

// Decides both what the universe and address cells show and whether a device enters the collision
// index. A patched device with universe 3 and address 0 fails: its cells stay blank and it is not
// checked for overlap.
bool qualifies(bool patched, int universe, int address)
{
    return patched && universe >= 1 && address >= 1;
}

// What the cells that may carry a ghost show of the device itself.
QString realCellText(int column, const QString &unit, int channel, const DmxPatchInfo &info)
{
    switch (column) {
    case DmxPatchPanel::ColUnit:
        return unit;
    // Zero and negative channels show as blank; zero is also what intOf() gives when a device has
    // no such attribute.
    case DmxPatchPanel::ColChannel:
        return channel > 0 ? QString::number(channel) : QString();
    case DmxPatchPanel::ColUniverse:
    case DmxPatchPanel::ColAddress:
        if (!qualifies(info.valid, info.universe, info.address))
            return {};
        return QString::number(column == DmxPatchPanel::ColUniverse ? info.universe : info.address);
    default:
        return {};
    }
}

QString realCellText(const DocumentObject *o, int column)
{
    if (!o)
        return {};
    return realCellText(column, textOf(o, QStringLiteral("unitNumber")), intOf(o, QStringLiteral("channel")),
                        dmxPatchInfo(o));
}

// One metre is 10000 scene units, so 12345 reads "1.23". This rounding is for display; the sort
// role keeps the unrounded number, so two rows showing the same text can still have a definite
// order.
QString metres(double sceneUnits)
{
    return QString::number(sceneUnits * 0.0001, 'f', 2);
}

// QSettings can be neither copied nor moved. Returning it by value works because the object is
// built directly in the caller's variable, so keep this a plain return of a temporary.
QSettings dmxSettings()
{
    return QSettings(configFilePath(), QSettings::IniFormat);
}

QToolButton *makeBarButton(QWidget *parent, const QString &text, const QString &tooltip)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tooltip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The columns whose cells carry a sort value; the others sort as text.
bool sortsByValue(int column)
{
    // syncRow() has to write kSortRole for each column accepted here. rebuild() sorts by that role
    // without looking whether it is present, and an absent value would silently count as 0.
    return column != DmxPatchPanel::ColName && column != DmxPatchPanel::ColMode && column >= 0
           && column < DmxPatchPanel::ColumnCount;
}

// A row's place in a column that sorts by value: the value, then the text.
struct SortValue
{
    double value = 0.0;
    QString text;

    SortValue(const QTreeWidgetItem &item, int column)
        : value(item.data(column, kSortRole).toDouble()), text(item.text(column))
    {
    }
    // Text settles equal values: units "12A" and "12b" both have the sort value 12, and the
    // case-insensitive comparison then puts 12A first.
    bool operator<(const SortValue &other) const
    {
        if (value != other.value)
            return value < other.value;
        return text.compare(other.text, Qt::CaseInsensitive) < 0;
    }
};

class PatchItem : public QTreeWidgetItem
{
public:
    PatchItem() : QTreeWidgetItem(0) {}

    // Name and mode cells carry no sort value, so they fall back to Qt's own text comparison.
    // Numeric columns must not, since as text "10" comes before "9".
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (!data(c, kSortRole).isValid() || !other.data(c, kSortRole).isValid())
            return QTreeWidgetItem::operator<(other);
        return SortValue(*this, c) < SortValue(other, c);
    }
};

// The angle is the direction of travel in radians on a screen whose Y grows downwards. Two strokes
// of length 3.6 run back from the tip, each turned 0.45 radians, about 26 degrees, off that
// direction.
void arrowHead(QPainter &p, QPointF tip, double a)
{
    p.drawLine(tip, tip - 3.6 * QPointF(std::cos(a - 0.45), std::sin(a - 0.45)));
    p.drawLine(tip, tip - 3.6 * QPointF(std::cos(a + 0.45), std::sin(a + 0.45)));
}

QIcon routeIcon(DmxSortKey key, const QColor &stroke, bool mirrored, int quarterTurns, bool reversed)
{
    // 52 pixels at a ratio of 2 make a canvas of 26 by 26 units, the icon size set on the route
    // list. Its centre is (13, 13), which the transforms below turn and flip about.
    QPixmap pm(52, 52);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(13, 13);
    // Painter transforms reach the drawing in reverse order: first the reversal, then the turn,
    // then the mirror. For the line with one quarter turn and the mirror on, the arrow turns from
    // right to down and stays down; mirroring before turning would make it point up.
    if (mirrored)
        p.scale(-1, 1);
    p.rotate(quarterTurns * 90.0);
    if (reversed)
        p.scale(-1, -1);
    p.translate(-13, -13);
    const QPen pen(stroke, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (key) {
    case DmxSortKey::Line:
        p.drawLine(QPointF(4.5, 13), QPointF(21.5, 13));
        arrowHead(p, {21.5, 13}, 0);
        break;
    case DmxSortKey::Serpentine: {
        QPainterPath path({4.5, 5.5});
        path.lineTo(21.5, 5.5);
        path.lineTo(21.5, 13);
        path.lineTo(4.5, 13);
        path.lineTo(4.5, 20.5);
        path.lineTo(21.5, 20.5);
        p.drawPath(path);
        arrowHead(p, {21.5, 20.5}, 0);
        break;
    }
    case DmxSortKey::LoopBack: {
        for (double y : {5.5, 13.0, 20.5}) {
            p.drawLine(QPointF(4.5, y), QPointF(21.5, y));
            arrowHead(p, {21.5, y}, 0);
        }
        QColor faint = stroke;
        faint.setAlpha(110);
        p.setPen(QPen(faint, 1.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLine(QPointF(21.5, 5.5), QPointF(4.5, 13));
        p.drawLine(QPointF(21.5, 13), QPointF(4.5, 20.5));
        p.setPen(pen);
        break;
    }
    case DmxSortKey::Circle: {
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from 3 o'clock. Starting at
        // 202 and sweeping 316 degrees leaves a gap of 44, and the arrow tip falls near (5.1,
        // 16.2), a little below 9 o'clock.
        constexpr double start = 202.0;
        const double rad = start * M_PI / 180.0;
        p.drawArc(QRectF(4.5, 4.5, 17, 17), int(start * 16), 316 * 16);
        // The counter-clockwise tangent at the start, in screen terms.
        arrowHead(p, {13 + 8.5 * std::cos(rad), 13 - 8.5 * std::sin(rad)}, std::atan2(-std::cos(rad), -std::sin(rad)));
        break;
    }
    default:
        break;
    }
    p.end();
    return QIcon(pm);
}

} // namespace

DmxPatchPanel::DmxPatchPanel(QWidget *parent)
    : DocumentPanel(tr("DMX Patch"), parent)
{
    setObjectName(QStringLiteral("dock-dmx-patch"));
    buildWidgets();
    // The stored values are loaded before the field signals are connected. The other way round,
    // opening the panel would mark the fields as edited, draw ghosts and write the settings back.
    loadSettings();

    connect(routes, &QListWidget::itemSelectionChanged, this, &DmxPatchPanel::onSortItemSelected);
    connect(rotate, &QToolButton::clicked, this, [this] {
        // Runs 0, 1, 2, 3 and back to 0; one turn is 90 degrees both in the button's text and in
        // the icon.
        quarterTurns = (quarterTurns + 1) % 4;
        rotate->setText(tr("⟳ Rotate %1°").arg(quarterTurns * 90));
        afterRouteChange();
    });
    connect(mirror, &QToolButton::toggled, this, [this](bool on) {
        mirrored = on;
        afterRouteChange();
    });
    connect(reverse, &QToolButton::toggled, this, [this](bool on) {
        reversed = on;
        reverse->setText(on ? tr("↓ Reversed") : tr("↑ Forward"));
        afterRouteChange();
    });
    connect(universeSpin, &QSpinBox::valueChanged, this, &DmxPatchPanel::onPatchFieldChanged);
    connect(addressSpin, &QSpinBox::valueChanged, this, &DmxPatchPanel::onPatchFieldChanged);
    connect(modeCombo, &QComboBox::currentIndexChanged, this, &DmxPatchPanel::onNumberFieldChanged);
    connect(startSpin, &QSpinBox::valueChanged, this, &DmxPatchPanel::onNumberFieldChanged);
    connect(patchApply, &QToolButton::clicked, this, &DmxPatchPanel::onPatchApply);
    connect(numberApply, &QToolButton::clicked, this, &DmxPatchPanel::onNumberApply);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &DmxPatchPanel::pushSelectionToCanvas);
    connect(preview, &QToolButton::toggled, this, &DmxPatchPanel::onPreviewToggled);
    connect(this, &ads::CDockWidget::visibilityChanged, this, &DmxPatchPanel::onVisibility);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
        // The wash colours are taken from the theme's palette when they are applied, so the
        // universes are checked again to recolour their rows.
        markAllUniversesDirty();
        scheduleCollisionFlush();
        rebuildRouteIcons();
        // Kept ghosts would keep the old accent: paint them all afresh.
        clearGhosts();
        refreshGhosts();
    });
    updateCountLabel();
}

DmxPatchPanel::~DmxPatchPanel()
{
    // QObject would drop these connections by itself, but only after this class's members are
    // destroyed. Cutting them here keeps a late document signal from reaching rows that no longer
    // exist.
    for (const QMetaObject::Connection &c : std::as_const(documentConnections))
        disconnect(c);
}

void DmxPatchPanel::buildWidgets()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(4);

    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    auto *sortHeader = new QLabel(tr("Sort order"), left);
    sortHeader->setObjectName(QStringLiteral("vro-section-header"));
    leftLayout->addWidget(sortHeader);
    routes = new QListWidget(left);
    routes->setToolTip(tr("Pick a route pattern. This drives the row order AND the order Patch/Number assign in. "
                          "Use Rotate / Mirror / Reverse below to reach every rotated and mirrored variant."));
    routes->setFocusPolicy(Qt::NoFocus);
    routes->setFrameShape(QFrame::NoFrame);
    routes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    routes->setIconSize(QSize(26, 26));
    routes->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const RouteSort &r : kRouteSorts) {
        auto *item = new QListWidgetItem(routes);
        // The route key travels in the item's user data: currentSortKey() reads it back, and
        // usingCustomSort() takes its presence as the sign of a route.
        item->setData(Qt::UserRole, int(r.key));
        item->setToolTip(QStringLiteral("%1 — %2").arg(tr(r.name), tr(r.description)));
    }
    leftLayout->addWidget(routes, 1);
    rotate = makeBarButton(left, tr("⟳ Rotate 0°"), tr("Rotate the route by 90° (0 → 90 → 180 → 270°)"));
    mirror = makeBarButton(left, tr("⇋ Mirror"), tr("Mirror the route left-to-right"));
    mirror->setCheckable(true);
    reverse = makeBarButton(left, tr("↑ Forward"), tr("Reverse the traversal order"));
    reverse->setCheckable(true);
    for (QToolButton *b : {rotate, mirror, reverse}) {
        b->setEnabled(false);
        leftLayout->addWidget(b);
    }
    // Selected before the table exists, so nothing sorts yet.
    routes->setCurrentRow(0);
    routes->item(0)->setSelected(true);
    for (QToolButton *b : {rotate, mirror, reverse})
        b->setEnabled(true);
    rebuildRouteIcons();

    tree = new QTreeWidget(splitter);
    tree->setColumnCount(ColumnCount);
    const QStringList headers = {tr("Unit"), tr("Ch"), tr("Name"), tr("Mode"), tr("Univ"),
                                 tr("Addr"), tr("Foot"), tr("X (m)"), tr("Y (m)"), tr("Z (m)")};
    const QStringList tips = {tr("Unit number"),
                              tr("Console channel"),
                              QString(),
                              tr("Selected GDTF/DMX mode"),
                              tr("DMX universe"),
                              tr("DMX start address (1–512)"),
                              tr("Channel footprint of the selected mode"),
                              tr("World X position in metres (0.01 m precision)"),
                              tr("World Y position in metres (0.01 m precision)"),
                              tr("World Z position in metres (0.01 m precision)")};
    auto *header = new QTreeWidgetItem(headers);
    for (int c = 0; c < ColumnCount; ++c)
        if (!tips[c].isEmpty())
            header->setToolTip(c, tips[c]);
    tree->setHeaderItem(header);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setAllColumnsShowFocus(true);
    tree->setSortingEnabled(true);
    // This header order matters even under a route: rebuild() reads the indicator's column and
    // direction to put the rows in a starting order before the route sorts them.
    tree->sortByColumn(ColUniverse, Qt::AscendingOrder);
    tree->header()->setStretchLastSection(false);
    // Sized to what shows: measuring a thousand rows on every change of one
    // cell made each edit of a large rig cost a quarter second.
    tree->header()->setResizeContentsPrecision(0);
    for (int c = 0; c < ColumnCount; ++c)
        tree->header()->setSectionResizeMode(c, c == ColName ? QHeaderView::Stretch : QHeaderView::ResizeToContents);

    splitter->addWidget(left);
    splitter->addWidget(tree);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({120, 600});
    bodyLayout->addWidget(splitter, 1);

    auto *patchRow = new QHBoxLayout;
    patchRow->setContentsMargins(4, 2, 4, 2);
    patchRow->setSpacing(6);
    auto *patchLabel = new QLabel(tr("Patch"), this);
    patchLabel->setObjectName(QStringLiteral("vro-section-header"));
    patchRow->addWidget(patchLabel);
    universeSpin = new QSpinBox(this);
    universeSpin->setPrefix(tr("U "));
    universeSpin->setToolTip(tr("Starting DMX universe"));
    // The lower bound of 1 here and on the address matches what qualifies() asks for, so a patch
    // cannot start from a value the table would show as blank.
    universeSpin->setRange(1, 63999);
    patchRow->addWidget(universeSpin);
    addressSpin = new QSpinBox(this);
    addressSpin->setPrefix(tr("@ "));
    addressSpin->setToolTip(tr("Starting DMX address (1–512)"));
    addressSpin->setRange(1, 512);
    patchRow->addWidget(addressSpin);
    patchApply = makeBarButton(this, tr("Apply"),
                               tr("Assign the previewed universe/address sequentially over the selected rows (all rows "
                                  "when none selected), in the current row order. One undo step."));
    patchRow->addWidget(patchApply);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setObjectName(QStringLiteral("vro-h-separator"));
    patchRow->addWidget(line);
    auto *numberLabel = new QLabel(tr("Number"), this);
    numberLabel->setObjectName(QStringLiteral("vro-section-header"));
    patchRow->addWidget(numberLabel);
    modeCombo = new QComboBox(this);
    modeCombo->addItems({tr("Units"), tr("Channels")});
    modeCombo->setToolTip(tr("Renumber unit numbers or console channels"));
    patchRow->addWidget(modeCombo);
    startSpin = new QSpinBox(this);
    startSpin->setPrefix(tr("from "));
    startSpin->setToolTip(tr("First number to assign"));
    startSpin->setRange(1, 999999);
    patchRow->addWidget(startSpin);
    numberApply = makeBarButton(this, tr("Apply"),
                                tr("Renumber units or console channels sequentially over the selected rows (all rows "
                                   "when none selected), in the current row order. One undo step."));
    patchRow->addWidget(numberApply);
    patchRow->addStretch();
    bodyLayout->addLayout(patchRow);
    patchApply->setEnabled(false);
    numberApply->setEnabled(false);

    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(4, 2, 4, 4);
    statusRow->setSpacing(4);
    count = new QLabel(this);
    count->setObjectName(QStringLiteral("vro-small-label"));
    statusRow->addWidget(count);
    previewNote = new QLabel(this);
    previewNote->setObjectName(QStringLiteral("dmx-preview-note"));
    previewNote->hide();
    statusRow->addWidget(previewNote);
    statusRow->addStretch();
    preview = makeBarButton(this, tr("Preview"),
                            tr("Show a route on the canvas with arrows through the fixtures in numbering order (pure "
                               "chrome — the document is not changed). Updates live as the sort changes."));
    preview->setCheckable(true);
    // The route is drawn over plan and 3D only when asked for.
    preview->setChecked(false);
    statusRow->addWidget(preview);
    bodyLayout->addLayout(statusRow);
}

void DmxPatchPanel::loadSettings()
{
    QSettings s = dmxSettings();
    s.beginGroup(QLatin1String(kSettingsGroup));
    // The file is the user's to edit: a value that is no int gives the
    // default (a plain conversion wraps one past int into some other number).
    const auto stored = [&s](const char *key, int fallback) {
        bool ok = false;
        const int value = s.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
        return ok ? value : fallback;
    };
    // The spin boxes clamp what they are given, so a stored address of 900 loads as 512 and a
    // stored 0 as 1.
    universeSpin->setValue(stored("patchUniverse", 1));
    addressSpin->setValue(stored("patchAddress", 1));
    // Any stored mode other than 1 selects Units, which keeps the combo box from ending up with no
    // current entry.
    modeCombo->setCurrentIndex(stored("numberMode", 0) == 1 ? 1 : 0);
    startSpin->setValue(stored("numberStart", 1));
}

QSize DmxPatchPanel::sizeHint() const
{
    return {920, 500};
}

QString DmxPatchPanel::helpDescription() const
{
    return tr("Overview of every Lighting Device fixture's DMX patch: unit, channel, mode, universe, address, "
              "footprint and world X/Y/Z position in metres. Choose a sort order in the left panel (position X/Y/Z "
              "or a route symbol); the direction button reverses it. The Preview toggle draws an arrowed route on "
              "the canvas showing the numbering order. Rows washed red overlap another fixture's addresses; amber "
              "rows run past channel 512 — hover for the reason. The Patch and Number controls are always visible: "
              "enter a value to see a live ghost preview in the table, then Apply to commit it over the selected "
              "rows (all rows when none selected). Edit single fixture values in the Object Attributes panel.");
}

// Reads the digits at the start of a unit number to sort by: "12A" gives 12, while "A12" and an
// empty text give 0. A number too large for an int also gives 0, so "2147483648" sorts with the
// unnumbered units.
int DmxPatchPanel::leadingNumber(const QString &text)
{
    // Any Unicode decimal digit counts, those past the basic plane too (two
    // UTF-16 units each); its value, not its code, is summed.
    qint64 value = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (!QChar::isDigit(c))
            break;
        // The limit is tested after each digit, so the value entering this line is at most the
        // largest int and ten times that still fits in 64 bits, however long the text is.
        value = value * 10 + QChar::digitValue(c);
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    return int(value);
}

// The row stores its device as a plain address with no ownership and no check that it is still
// alive. It is valid only because removeRow() takes the row away when the document reports the
// device removed.
DocumentObject *DmxPatchPanel::objectForItem(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    const QVariant v = item->data(ColName, Qt::UserRole);
    return v.isValid() ? reinterpret_cast<DocumentObject *>(quintptr(v.toULongLong())) : nullptr;
}

// Finds the row through the device's id, so the device must still be alive. Objects without a row
// give null, which callers test for.
QTreeWidgetItem *DmxPatchPanel::itemFor(const DocumentObject *device) const
{
    if (!device)
        return nullptr;
    const auto it = rows.constFind(device->id());
    return it == rows.constEnd() ? nullptr : it->item;
}

// True when none of the four deferred jobs is queued. A hidden panel still waiting for its first
// build also counts as idle, because scheduleRebuild() queues nothing while the panel is hidden.
bool DmxPatchPanel::isIdle() const
{
    return !rebuildPending && !sortPreviewPending && !collisionFlushPending && !refreshAllPending;
}

// --- document

void DmxPatchPanel::setDocument(Document *document)
{
    // The old document is disconnected before anything else changes, so its signals cannot add or
    // alter rows that belong to the new one.
    for (const QMetaObject::Connection &c : std::as_const(documentConnections))
        disconnect(c);
    documentConnections.clear();
    DocumentPanel::setDocument(document);
    doc = document;
    clearPreview();
    clearRows();
    // While this is set, the slots for added objects return at once: the coming rebuild walks the
    // whole document and will pick those objects up itself.
    needsRebuild = true;
    if (!document)
        return;
    documentConnections << connect(document, &Document::objectAdded, this, &DmxPatchPanel::onObjectAdded)
                        << connect(document, &Document::bulkObjectsAdded, this, &DmxPatchPanel::onBulkAdded)
                        << connect(document, &Document::objectRemoved, this, &DmxPatchPanel::removeRow)
                        // Rows hear their devices through one connection, not one each.
                        << connect(document, &Document::objectChangeAnnounced, this, &DmxPatchPanel::syncRow)
                        << connect(document, &Document::undone, this, &DmxPatchPanel::scheduleRefreshAll)
                        << connect(document, &Document::redone, this, &DmxPatchPanel::scheduleRefreshAll);
    scheduleRebuild();
}

Canvas2DView *DmxPatchPanel::canvas() const
{
    return canvasView;
}

void DmxPatchPanel::setCanvas(Canvas2DView *canvas)
{
    canvasView = canvas;
    if (canvas)
        connect(canvas, &Canvas2DView::selectionChanged, this, &DmxPatchPanel::onCanvasSelectionChanged);
}

void DmxPatchPanel::onObjectAdded(DocumentObject *object)
{
    if (needsRebuild || !qobject_cast<LightingDevice *>(object))
        return;
    addRow(object);
    armApply();
    scheduleSortAndPreview();
}

void DmxPatchPanel::onBulkAdded(const QList<DocumentObject *> &objects)
{
    if (needsRebuild)
        return;
    QList<QTreeWidgetItem *> batch;
    for (DocumentObject *o : objects)
        if (qobject_cast<LightingDevice *>(o))
            addRow(o, &batch);
    // The batch joins in one insert, as inserting thousands of rows singly would update the view
    // for each. The items already hold their texts and sort values, which addRow() filled in
    // before this point.
    tree->addTopLevelItems(batch);
    if (!batch.isEmpty()) {
        armApply();
        scheduleSortAndPreview();
    }
}

void DmxPatchPanel::rebuild()
{
    clearRows();
    if (!doc)
        return;
    ++rebuildCount;
    // With sorting on, the table would put rows in order as they arrive; it is switched on again
    // further down or left off for a route.
    tree->setSortingEnabled(false);
    QList<QTreeWidgetItem *> batch;
    for (const std::unique_ptr<DocumentObject> &o : doc->objects())
        if (qobject_cast<LightingDevice *>(o.get()))
            addRow(o.get(), &batch);
    const int column = tree->header()->sortIndicatorSection();
    // The quick way below compares SortValue objects, so it needs a route and a header column that
    // carries sort values. With the header on name or mode, or with no rows, the table does the
    // ordering itself.
    if (!usingCustomSort() || !sortsByValue(column) || batch.isEmpty()) {
        tree->addTopLevelItems(batch);
        // Turning sorting on orders the rows by the header at once. If a route is chosen,
        // applySort() then turns it off again and rearranges the rows from that order.
        tree->setSortingEnabled(true);
        applySort();
        armApply();
        updatePreview();
        // A rebuild shows the patch as stored; only the user's own field
        // edits make a preview, which then stays over the new rows.
        refreshGhosts();
        return;
    }
    // A route: the rows are put in the order the header's sort and then the
    // route would give them, and their previews filled, before they join the
    // table. Inserted rows would announce every cell and move one by one.
    const bool ascending = tree->header()->sortIndicatorOrder() == Qt::AscendingOrder;
    std::vector<std::pair<SortValue, QTreeWidgetItem *>> keyed;
    keyed.reserve(size_t(batch.size()));
    for (QTreeWidgetItem *item : std::as_const(batch))
        keyed.emplace_back(SortValue(*item, column), item);
    // Descending order swaps the operands instead of negating the result, because a negated "less
    // than" would call equal rows unequal and break the ordering rule std::stable_sort depends on.
    // Equal rows keep the document's order either way.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto &a, const auto &b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    QList<DocumentObject *> devices;
    devices.reserve(batch.size());
    for (const auto &[key, item] : keyed)
        devices << objectForItem(item);
    dmxSortFixtures(devices, currentSortKey(), reversed, quarterTurns, mirrored);
    batch.clear();
    for (DocumentObject *device : std::as_const(devices))
        batch << rows.value(device->id()).item;
    // The devices are passed in because refreshGhosts() would ask opTargets(), which reads the
    // table, and the table is still empty here. Since clearing the rows also cleared the
    // selection, the targets are all devices in any case.
    refreshGhostsFor(devices);
    tree->addTopLevelItems(batch);
    // Sorting has stayed off since the top of this method, so with the header made unclickable the
    // table is in the state applySort() sets for a route.
    tree->header()->setSectionsClickable(false);
    armApply();
    updatePreview();
}

void DmxPatchPanel::clearRows()
{
    rows.clear();
    universeMembers.clear();
    dirtyUniverses.clear();
    // The ghost lists hold bare item pointers, so they are emptied together with the index before
    // tree->clear() deletes those items.
    ghostCells.clear();
    ghostSet.clear();
    // Clearing a table with selected rows announces a selection change. Without this flag
    // pushSelectionToCanvas() would answer it by emptying the canvas's selection.
    syncingSelection = true;
    tree->clear();
    syncingSelection = false;
    updateCountLabel();
}

void DmxPatchPanel::addRow(DocumentObject *device, QList<QTreeWidgetItem *> *batch)
{
    // A device that already has a row is passed over, so one announced twice does not appear
    // twice.
    if (!device || rows.contains(device->id()))
        return;
    auto *item = new PatchItem;
    item->setData(ColName, Qt::UserRole, QVariant::fromValue(quint64(quintptr(device))));
    // Rows of a batch are filled before they join the table, in one insert.
    if (batch)
        batch->append(item);
    else
        tree->addTopLevelItem(item);
    Row row;
    row.item = item;
    row.device = device;
    rows.insert(device->id(), row);
    // The row must be in the index first: syncRow() looks it up by id and returns without filling
    // anything if it is absent.
    syncRow(device);
}

void DmxPatchPanel::syncRow(DocumentObject *device)
{
    const auto it = rows.find(device->id());
    // An object without a row, such as one that is not a lighting device, ends here, so the slot
    // can take announcements for other objects as well.
    if (it == rows.end())
        return;
    Row &row = *it;
    QTreeWidgetItem *item = row.item;
    const DmxPatchInfo info = dmxPatchInfo(device);
    const QString unit = textOf(device, QStringLiteral("unitNumber"));
    const int channel = intOf(device, QStringLiteral("channel"));
    QString name = device->label();
    if (name.isEmpty())
        name = textOf(device, QStringLiteral("unitName"));
    const QList<double> xyz = dmxFixtureWorldXYZ(device);
    const bool shown = qualifies(info.valid, info.universe, info.address);

    // A ghosted cell keeps its preview; the next ghost refresh decides.
    for (int c : {int(ColUnit), int(ColChannel), int(ColUniverse), int(ColAddress)})
        if (!ghostSet.contains({item, c}))
            item->setText(c, realCellText(c, unit, channel, info));
    // Sort values are written even for ghosted cells. The order therefore follows what the device
    // holds, not the preview, and rows do not jump about while the user tries out numbers.
    item->setData(ColUnit, kSortRole, leadingNumber(unit));
    item->setData(ColChannel, kSortRole, channel);
    item->setText(ColName, name);
    item->setText(ColMode, textOf(device, QStringLiteral("mode")));
    item->setData(ColUniverse, kSortRole, info.universe);
    item->setData(ColAddress, kSortRole, info.address);
    item->setText(ColFootprint, QString::number(info.footprint));
    item->setData(ColFootprint, kSortRole, info.footprint);
    // Y reads plan Y up, as everywhere else the user reads a position.
    const double shownXyz[3] = {xyz.value(0), SceneUnits::shownPlanY(xyz.value(1)), xyz.value(2)};
    for (int i = 0; i < 3; ++i) {
        item->setText(ColX + i, metres(shownXyz[i]));
        item->setData(ColX + i, kSortRole, shownXyz[i]);
    }

    // The collision index follows only what changed.
    const bool wasIn = qualifies(row.patched, row.universe, row.address);
    const bool same = row.universe == info.universe && row.address == info.address && row.footprint == info.footprint;
    bool touched = false;
    // A device leaving universe 1 for universe 2 marks both: its former neighbours may lose their
    // red wash and the new ones may gain it. If it was indexed and nothing it occupies has
    // changed, as when just the name is edited, no universe is checked again.
    if (!(wasIn && shown && same)) {
        if (wasIn) {
            universeMembers[row.universe].remove(device->id());
            markUniverseDirty(row.universe);
            touched = true;
        }
        if (shown) {
            universeMembers[info.universe].insert(device->id());
            markUniverseDirty(info.universe);
            touched = true;
        } else if (wasIn || !same) {
            // A device outside the index is not visited by flushCollisions(), so its old wash and
            // tooltip have to be removed here.
            applyCollisionVisuals(item, DmxCollision{});
            touched = true;
        }
    }
    // The copy is updated last, since the comparison above needs the former patch. removeRow()
    // later relies on it to know which universe set holds the id.
    row.universe = info.universe;
    row.address = info.address;
    row.footprint = info.footprint;
    row.patched = info.valid;
    if (touched)
        scheduleCollisionFlush();
    scheduleSortAndPreview();
}

// Works from the id and the values kept in the row, without touching the device.
void DmxPatchPanel::removeRow(const UniqueId &id)
{
    const auto it = rows.find(id);
    if (it == rows.end())
        return;
    if (qualifies(it->patched, it->universe, it->address)) {
        universeMembers[it->universe].remove(id);
        markUniverseDirty(it->universe);
        scheduleCollisionFlush();
    }
    QTreeWidgetItem *item = it->item;
    // The ghost records go before the item is deleted. They are keyed by its address, and a later
    // item given the same address would otherwise be taken for a ghost and keep stale text.
    ghostCells.removeIf([item](const QPair<QTreeWidgetItem *, int> &cell) { return cell.first == item; });
    for (int c = 0; c < ColumnCount; ++c)
        ghostSet.remove({item, c});
    syncingSelection = true;
    // Deleting a selected row changes the selection, and the flag around it keeps that from being
    // sent on to the canvas.
    delete item;
    syncingSelection = false;
    rows.erase(it);
    updateCountLabel();
    scheduleSortAndPreview();
}

void DmxPatchPanel::updateCountLabel()
{
    const int n = int(rows.size());
    count->setText(n == 1 ? tr("1 fixture") : tr("%1 fixtures").arg(n));
    updateApplyEnabled();
}

// --- deferred jobs

void DmxPatchPanel::scheduleRebuild()
{
    // A hidden panel does no work: needsRebuild stays set and onVisibility() calls here again when
    // the panel is shown. That makes it cheap to call this at any time.
    if (!needsRebuild || !doc || rebuildPending || !isVisible())
        return;
    rebuildPending = true;
    const QPointer<Document> seen = doc;
    QTimer::singleShot(0, this, [this, seen] {
        rebuildPending = false;
        if (seen != doc) {
            // Another document came while this one waited: build that one.
            scheduleRebuild();
            return;
        }
        // The panel may have been hidden between queueing and now; the request then stays open for
        // the next showing. needsRebuild is cleared after rebuild() so that objects announced
        // during it are not added separately.
        if (needsRebuild && isVisible()) {
            rebuild();
            needsRebuild = false;
        }
    });
}

void DmxPatchPanel::scheduleSortAndPreview()
{
    // Header sorting with the canvas preview off queues nothing. Otherwise the flag folds a burst
    // into one job: a hundred rows synced in one go lead to a single sort.
    if (sortPreviewPending || !(preview->isChecked() || usingCustomSort()))
        return;
    sortPreviewPending = true;
    QTimer::singleShot(0, this, [this] {
        // The flag falls before the work starts, so a change announced while the job runs queues
        // another pass instead of being lost.
        sortPreviewPending = false;
        ++sortPreviewCount;
        if (usingCustomSort())
            applySort();
        updatePreview();
        refreshGhosts();
    });
}

void DmxPatchPanel::scheduleRefreshAll()
{
    if (refreshAllPending)
        return;
    refreshAllPending = true;
    QTimer::singleShot(0, this, [this] {
        refreshAllPending = false;
        // The loop runs over a copy of the rows, so nothing triggered by syncRow() can disturb the
        // iteration.
        const QList<Row> all = rows.values();
        for (const Row &row : all)
            syncRow(row.device);
        // What was applied may be undone: the fields apply again.
        armApply();
        // syncRow() marks only universes whose members changed their patch; after an undo or redo
        // the indexed universes are all checked regardless.
        markAllUniversesDirty();
        scheduleCollisionFlush();
        if (usingCustomSort())
            applySort();
        updatePreview();
        refreshGhosts();
    });
}

void DmxPatchPanel::onVisibility(bool visible)
{
    if (!visible) {
        // The numbering route belongs to the visible panel, so hiding it takes the route off the
        // canvas. The Preview button stays checked, and showing the panel brings the route back.
        clearPreview();
        return;
    }
    scheduleRebuild();
    updatePreview();
}

// --- selection

void DmxPatchPanel::pushSelectionToCanvas()
{
    if (syncingSelection)
        return;
    if (canvasView) {
        QList<DocumentObject *> list;
        for (QTreeWidgetItem *item : tree->selectedItems())
            if (DocumentObject *o = objectForItem(item))
                list << o;
        // The canvas announces its new selection in turn. The flag makes
        // onCanvasSelectionChanged() ignore that echo, which would otherwise clear and reselect
        // the rows while the user is selecting them.
        syncingSelection = true;
        canvasView->setSelectedObjects(list);
        syncingSelection = false;
    }
    // The selection decides which devices are numbered, so both the route and the ghosts have to
    // follow it.
    updatePreview();
    refreshGhosts();
}

void DmxPatchPanel::onCanvasSelectionChanged(const QList<DocumentObject *> &objects)
{
    if (syncingSelection)
        return;
    // Held through the whole exchange, because clearing and then selecting row by row announces
    // many partial selections, and each would be sent back to the canvas. Objects that have no row
    // are skipped, and the first one found is scrolled into view.
    syncingSelection = true;
    tree->clearSelection();
    QTreeWidgetItem *first = nullptr;
    for (DocumentObject *o : objects) {
        if (QTreeWidgetItem *item = itemFor(o)) {
            item->setSelected(true);
            if (!first)
                first = item;
        }
    }
    if (first)
        tree->scrollToItem(first);
    syncingSelection = false;
    updatePreview();
    refreshGhosts();
}

// --- route sort

bool DmxPatchPanel::usingCustomSort() const
{
    if (!routes)
        return false;
    const QList<QListWidgetItem *> selected = routes->selectedItems();
    return !selected.isEmpty() && selected.first()->data(Qt::UserRole).isValid();
}

DmxSortKey DmxPatchPanel::currentSortKey() const
{
    // The fallback key is for callers that ask while no route is selected; applySort() and
    // rebuild() test usingCustomSort() first and do not reach it.
    if (!usingCustomSort())
        return DmxSortKey::PositionX;
    return DmxSortKey(routes->selectedItems().first()->data(Qt::UserRole).toInt());
}

void DmxPatchPanel::onSortItemSelected()
{
    const bool custom = usingCustomSort();
    for (QToolButton *b : {rotate, mirror, reverse})
        if (b)
            b->setEnabled(custom);
    afterRouteChange();
}

void DmxPatchPanel::afterRouteChange()
{
    rebuildRouteIcons();
    // Sorting comes before the preview and the ghosts, since both take their numbers from the row
    // order that opTargets() reads from the table.
    applySort();
    updatePreview();
    refreshGhosts();
}

void DmxPatchPanel::rebuildRouteIcons()
{
    // The application's text colour: a palette of the dock's own must not
    // tint the routes away from the rest of the window.
    const QColor stroke = QApplication::palette().color(QPalette::WindowText);
    for (int i = 0; i < routes->count(); ++i) {
        QListWidgetItem *item = routes->item(i);
        const int key = item->data(Qt::UserRole).toInt();
        if (key > 4)
            item->setIcon(routeIcon(DmxSortKey(key), stroke, mirrored, quarterTurns, reversed));
    }
}

void DmxPatchPanel::applySort()
{
    if (!tree)
        return;
    const bool custom = usingCustomSort();
    // Under a route the table's own sorting has to be off, or it would pull rows back to the
    // header's order. When no route is selected, switching it on restores the header's order at
    // once and the method is done.
    tree->setSortingEnabled(!custom);
    tree->header()->setSectionsClickable(!custom);
    if (!custom)
        return;
    QList<DocumentObject *> devices;
    QHash<DocumentObject *, QTreeWidgetItem *> itemOf;
    devices.reserve(tree->topLevelItemCount());
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        if (DocumentObject *o = objectForItem(item)) {
            devices << o;
            itemOf.insert(o, item);
        }
    }
    QList<DocumentObject *> sorted = devices;
    dmxSortFixtures(sorted, currentSortKey(), reversed, quarterTurns, mirrored);
    // When the order already holds, the rows stay where they are. This is the common case after
    // small edits, and it spares taking out and reinserting the whole table.
    if (sorted == devices)
        return;
    syncingSelection = true;
    // An item taken out of the table loses its selection, so the selected ones are remembered here
    // and marked again after the insert, with the flag keeping the canvas out of it.
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    QList<QTreeWidgetItem *> taken;
    taken.reserve(tree->topLevelItemCount());
    // Taken from the end, so the rows that remain do not have to shift. The items are detached,
    // not deleted, and keep their texts, colours and fonts.
    while (tree->topLevelItemCount() > 0)
        taken << tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
    QList<QTreeWidgetItem *> ordered;
    ordered.reserve(sorted.size());
    for (DocumentObject *o : std::as_const(sorted))
        ordered << itemOf.value(o);
    tree->addTopLevelItems(ordered);
    for (QTreeWidgetItem *item : selected)
        item->setSelected(true);
    syncingSelection = false;
}

QList<DocumentObject *> DmxPatchPanel::opTargets() const
{
    // One pass over the selection: asking each item whether it is selected
    // looks its row up, which grows with the table.
    const QList<QTreeWidgetItem *> picked = tree->selectedItems();
    const QSet<QTreeWidgetItem *> selected(picked.begin(), picked.end());
    QList<DocumentObject *> all;
    QList<DocumentObject *> chosen;
    all.reserve(tree->topLevelItemCount());
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        DocumentObject *o = objectForItem(item);
        if (!o)
            continue;
        all << o;
        if (selected.contains(item))
            chosen << o;
    }
    // The order is that of the table, not of clicking: with rows A, B, C, D and D selected before
    // B, the result is B, D. With nothing selected the result is all four.
    return chosen.isEmpty() ? all : chosen;
}

// --- patch and number

void DmxPatchPanel::onPatchFieldChanged()
{
    // Two flags with different jobs: pending draws the ghosts and makes closing ask first, ready
    // enables Apply. armApply() sets ready alone, so the values in the fields can be applied
    // unedited without a preview appearing.
    patchPending = true;
    patchReady = true;
    updateApplyEnabled();
    refreshGhosts();
    QSettings s = dmxSettings();
    s.beginGroup(QLatin1String(kSettingsGroup));
    s.setValue(QStringLiteral("patchUniverse"), universeSpin->value());
    s.setValue(QStringLiteral("patchAddress"), addressSpin->value());
}

void DmxPatchPanel::onNumberFieldChanged()
{
    // Switching between Units and Channels also comes through here, and the refresh then moves the
    // ghosts from one column to the other.
    numberPending = true;
    numberReady = true;
    updateApplyEnabled();
    refreshGhosts();
    QSettings s = dmxSettings();
    s.beginGroup(QLatin1String(kSettingsGroup));
    s.setValue(QStringLiteral("numberMode"), modeCombo->currentIndex());
    s.setValue(QStringLiteral("numberStart"), startSpin->value());
}

void DmxPatchPanel::updateApplyEnabled()
{
    if (!patchApply)
        return;
    // With an empty table both buttons stay off whatever the flags say, since there would be
    // nothing to write to.
    const bool any = !rows.isEmpty();
    patchApply->setEnabled(any && patchReady);
    numberApply->setEnabled(any && numberReady);
}

// Makes Apply usable again once there are rows to work on, after a rebuild, an added device or an
// undo. Pending is left alone, so this draws no ghosts by itself.
void DmxPatchPanel::armApply()
{
    if (!rows.isEmpty()) {
        patchReady = true;
        numberReady = true;
    }
    updateCountLabel();
}

void DmxPatchPanel::refreshGhosts()
{
    // With nothing pending the walk over the table is skipped. The empty list still has an effect:
    // no ghost is wanted, so those left over are restored.
    refreshGhostsFor(tree && (patchPending || numberPending) ? opTargets() : QList<DocumentObject *>());
}

void DmxPatchPanel::refreshGhostsFor(const QList<DocumentObject *> &targets)
{
    // The wanted ghosts are worked out first and only the cells that differ
    // are touched: a change to one row of thousands repaints a few cells.
    QHash<QPair<QTreeWidgetItem *, int>, QString> want;
    if (tree && (patchPending || numberPending)) {
        if (patchPending && !targets.isEmpty()) {
            // Slots and targets are matched by position. A slot with a universe below 1 stands for
            // a device without a place, and that row gets no patch ghost.
            const QList<DmxSlot> slotList = dmxComputePatchSlots(targets, universeSpin->value(), addressSpin->value());
            for (qsizetype i = 0; i < targets.size(); ++i) {
                if (slotList[i].universe < 1)
                    continue;
                if (QTreeWidgetItem *item = itemFor(targets[i])) {
                    want.insert({item, ColUniverse}, QString::number(slotList[i].universe));
                    want.insert({item, ColAddress}, QString::number(slotList[i].address));
                }
            }
        }
        if (numberPending) {
            const bool units = modeCombo->currentIndex() == 0;
            const int column = units ? ColUnit : ColChannel;
            // Only devices that carry the attribute take a number, as Apply
            // writes them; the others would show numbers that never arrive.
            int next = startSpin->value();
            for (DocumentObject *o : targets) {
                const bool carries =
                    units ? hasText(o, QStringLiteral("unitNumber")) : hasInt(o, QStringLiteral("channel"));
                // Skipping happens before counting, so no number is lost: from 10 over A, B and C,
                // where B lacks the attribute, A gets 10 and C gets 11.
                if (!carries)
                    continue;
                if (QTreeWidgetItem *item = itemFor(o))
                    want.insert({item, column}, QString::number(next));
                ++next;
            }
        }
    }
    QList<QPair<QTreeWidgetItem *, int>> kept;
    // Ghosts still wanted are kept and the rest go back to the device's own value. After a switch
    // from Units to Channels this clears the unit column, and the loop below then fills the
    // channel column.
    for (const QPair<QTreeWidgetItem *, int> &cell : std::as_const(ghostCells)) {
        if (want.contains(cell)) {
            kept << cell;
            continue;
        }
        restoreCell(cell.first, cell.second);
        ghostSet.remove(cell);
    }
    ghostCells = kept;
    const QBrush ink(ThemeManager::instance().palette().highlight);
    QFont italic;
    italic.setItalic(true);
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        // A new ghost gets text, colour and font; one that already stands gets new text, and only
        // if it differs. Raising the start number by one therefore leaves the styling of existing
        // ghosts untouched.
        if (!ghostSet.contains(it.key()))
            setGhostCell(it.key().first, it.key().second, it.value(), ink, italic);
        else if (it.key().first->text(it.key().second) != it.value())
            it.key().first->setText(it.key().second, it.value());
    }
    updatePreviewNote();
}

// A cell takes a font only as a ghost, so every ghost's is the same italic.
void DmxPatchPanel::setGhostCell(QTreeWidgetItem *item, int column, const QString &text, const QBrush &ink,
                                 const QFont &italic)
{
    item->setText(column, text);
    item->setForeground(column, ink);
    item->setFont(column, italic);
    // The list is for walking over the ghosts and the set for asking about one cell. They must
    // hold the same cells, so a change to one needs the matching change to the other.
    ghostCells.append({item, column});
    ghostSet.insert({item, column});
}

void DmxPatchPanel::restoreCell(QTreeWidgetItem *item, int column)
{
    // The text is read from the device now rather than remembered from before the ghost, so a
    // change made meanwhile shows up. The empty variants remove colour and font, giving the cell
    // back to the theme.
    item->setText(column, realCellText(objectForItem(item), column));
    item->setData(column, Qt::ForegroundRole, QVariant());
    item->setData(column, Qt::FontRole, QVariant());
}

void DmxPatchPanel::clearGhosts()
{
    for (const auto &[item, column] : std::as_const(ghostCells))
        restoreCell(item, column);
    ghostCells.clear();
    ghostSet.clear();
    updatePreviewNote();
}

void DmxPatchPanel::updatePreviewNote()
{
    if (!previewNote)
        return;
    const bool route = canvasView && !canvasView->numberingPreviewIds().isEmpty();
    QString text;
    // Ghosts take precedence over the route: if both are shown, the note speaks of the values that
    // are not applied yet.
    if (!ghostCells.isEmpty())
        text = tr("Preview: values in italics are not applied yet");
    else if (route)
        text = tr("Preview: the canvas route shows the numbering order");
    previewNote->setText(text);
    previewNote->setVisible(!text.isEmpty());
}

void DmxPatchPanel::updatePreview()
{
    if (!isVisible()) {
        clearPreview();
        return;
    }
    // With the Preview button off there is no route to remove here, because onPreviewToggled()
    // cleared it when the button was released; only the note is brought up to date.
    if (canvasView && preview->isChecked()) {
        const QList<DocumentObject *> targets = opTargets();
        canvasView->setNumberingPreview(targets);
        emit numberingPreviewChanged(targets);
    }
    updatePreviewNote();
}

void DmxPatchPanel::clearPreview()
{
    if (canvasView)
        canvasView->setNumberingPreview({});
    // Sent even without a canvas, so that other listeners drop the route too; an empty list means
    // no route.
    emit numberingPreviewChanged({});
    updatePreviewNote();
}

void DmxPatchPanel::onPreviewToggled(bool checked)
{
    if (checked)
        updatePreview();
    else
        clearPreview();
}

bool DmxPatchPanel::runApply(const QString &label, const std::function<bool(const QList<DocumentObject *> &)> &write)
{
    if (!doc)
        return false;
    // The targets are fixed before the write begins, so rows that move or change while values are
    // written do not alter who gets which number. An empty table ends here, before a transaction
    // is opened.
    const QList<DocumentObject *> targets = opTargets();
    if (targets.isEmpty())
        return false;
    // The step is ours unless the caller already holds one; a write that
    // refuses leaves nothing of a step we opened behind.
    const bool own = !doc->hasActiveTransaction();
    if (own)
        doc->openTransaction(label);
    const bool ok = write(targets);
    if (own) {
        if (ok)
            doc->commitTransaction();
        else
            doc->rollbackTransaction();
    }
    return ok;
}

void DmxPatchPanel::onPatchApply()
{
    if (!patchReady)
        return;
    const int u = universeSpin->value();
    const int a = addressSpin->value();
    if (!runApply(tr("Patch Fixtures"),
                  [&](const QList<DocumentObject *> &t) { return dmxPatchSequentially(doc, t, u, a); }))
        return;
    // Reached only after a successful write; a refused one returns above with the preview and the
    // Apply button as they were.
    patchPending = false;
    patchReady = false;
    // syncRow() leaves ghosted cells alone, so clearing the ghosts is what puts the newly stored
    // values into them in normal ink.
    clearGhosts();
    updateApplyEnabled();
}

void DmxPatchPanel::onNumberApply()
{
    if (!numberReady)
        return;
    const bool units = modeCombo->currentIndex() == 0;
    const int start = startSpin->value();
    if (!runApply(units ? tr("Renumber Units") : tr("Number Channels"), [&](const QList<DocumentObject *> &t) {
            return units ? dmxRenumberUnits(doc, t, start) : dmxNumberChannels(doc, t, start);
        }))
        return;
    numberPending = false;
    // Apply now stays off until a number field changes or armApply() runs, which guards against a
    // second click repeating the same step.
    numberReady = false;
    clearGhosts();
    updateApplyEnabled();
}

void DmxPatchPanel::closeEvent(QCloseEvent *event)
{
    // Only edited fields that were not applied hold up closing; unedited ones close without a
    // question even when Apply is enabled.
    if (!patchPending && !numberPending) {
        DocumentPanel::closeEvent(event);
        return;
    }
    QMessageBox box(this);
    box.setWindowTitle(tr("DMX Patch"));
    box.setText(tr("The patch/number preview is active but has not been applied."));
    box.setInformativeText(tr("Apply the previewed values, cancel to return to the panel, or exit and discard the preview."));
    QPushButton *apply = box.addButton(tr("Apply"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.addButton(tr("Exit"), QMessageBox::DestructiveRole);
    box.setDefaultButton(cancel);
    box.exec();
    // A box closed without a choice counts as Cancel, so the panel stays open and no values are
    // dropped by accident.
    if (box.clickedButton() == cancel || !box.clickedButton()) {
        event->ignore();
        return;
    }
    if (box.clickedButton() == apply) {
        if (patchPending)
            onPatchApply();
        if (numberPending)
            onNumberApply();
    }
    // Exit arrives here with nothing written. It drops the preview but not the field values, which
    // the field slots have already saved to the settings.
    patchPending = false;
    numberPending = false;
    clearGhosts();
    updateApplyEnabled();
    DocumentPanel::closeEvent(event);
}

// --- collision wash

void DmxPatchPanel::markUniverseDirty(int universe)
{
    // Universes below 1 have no member set, the same bound qualifies() uses, so there would be
    // nothing to check for them.
    if (universe >= 1)
        dirtyUniverses.insert(universe);
}

void DmxPatchPanel::markAllUniversesDirty()
{
    for (auto it = universeMembers.cbegin(); it != universeMembers.cend(); ++it)
        markUniverseDirty(it.key());
}

void DmxPatchPanel::scheduleCollisionFlush()
{
    // One flush serves all universes marked before it runs. If none is marked, nothing is queued
    // and the panel stays idle.
    if (collisionFlushPending || dirtyUniverses.isEmpty())
        return;
    collisionFlushPending = true;
    QTimer::singleShot(0, this, &DmxPatchPanel::flushCollisions);
}

void DmxPatchPanel::flushCollisions()
{
    collisionFlushPending = false;
    // The set is taken over and left empty before the work begins, so a universe marked from here
    // on goes to the next flush instead of changing the set being walked.
    const QSet<int> dirty = std::exchange(dirtyUniverses, {});
    for (int u : dirty) {
        const auto members = universeMembers.constFind(u);
        if (members == universeMembers.constEnd())
            continue;
        ++checkedUniverseCount;
        QList<DocumentObject *> devices;
        QList<QTreeWidgetItem *> items;
        for (const UniqueId &id : *members) {
            const auto row = rows.constFind(id);
            if (row == rows.constEnd())
                continue;
            devices << row->device;
            items << row->item;
        }
        // Each universe is checked by itself, with devices and items in parallel lists. A device
        // absent from the result gets a default DmxCollision, which removes a wash left from an
        // earlier check.
        const QHash<const DocumentObject *, DmxCollision> found = computeDmxCollisions(devices);
        for (qsizetype i = 0; i < devices.size(); ++i)
            applyCollisionVisuals(items[i], found.value(devices[i]));
    }
}

void DmxPatchPanel::applyCollisionVisuals(QTreeWidgetItem *item, const DmxCollision &collision)
{
    const UiTheme::Palette &pal = ThemeManager::instance().palette();
    QColor colour;
    // Overlap wins when a device has both troubles, so the row turns red rather than amber.
    if (collision.overlap)
        colour = pal.error;
    else if (collision.overflow)
        colour = pal.warning;
    QVariant background;
    if (colour.isValid()) {
        // An alpha of 70 out of 255 tints the row and leaves its text readable. Without a
        // collision the variant stays empty, which removes the background instead of painting a
        // transparent one.
        colour.setAlpha(70);
        background = QBrush(colour);
    }
    const QVariant tip = collision.message.isEmpty() ? QVariant() : QVariant(plainToolTip(collision.message));
    // Most re-checks find what is already shown; unchanged cells stay untouched.
    for (int c = 0; c < ColumnCount; ++c) {
        if (item->data(c, Qt::BackgroundRole) != background)
            item->setData(c, Qt::BackgroundRole, background);
        if (item->data(c, Qt::ToolTipRole) != tip)
            item->setData(c, Qt::ToolTipRole, tip);
    }
}

} // namespace VRO
