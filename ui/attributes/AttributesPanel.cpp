/*
 * Shows and edits the appearance of the selected objects, or the drawing tool defaults when
 * nothing is selected. setObjects flattens the selection into m_objects, rebuildUi creates the
 * widgets anew and populateValues fills them from the first 2D target. Edits run the other way: a
 * slot calls edit, which writes to the live 2D targets in one transaction, while drags hold one
 * step open and write directly. Objects can be deleted while listed, so targets are reached
 * through liveObjects. A control's pointer is null while its section is not built.
 */
#include "ui/attributes/AttributesPanel.h"

#include "ops/defaults/ToolDefaults.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/DimensionObject.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/FilterSpec.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "ui/appearance/AppearanceEditors.h"
#include "widgets/editors/GradientBar.h"
#include "widgets/editors/RecentColors.h"
#include "widgets/editors/UiMetrics.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Stroke widths are stored in pixels, 96 to the inch against 72 points. The way back is the factor
// 0.75.
constexpr double k_pxPerPt = 1.3333333333333333;
// As a double this equals 10 * k_pxPerPt, and the tests use a strict comparison, so exactly 10 pt
// shows no warning and 10.01 pt does.
constexpr double k_warnPx = 13.333333333333332; // 10 pt
// Ends the descent into very deep groups, and into a group that would contain itself. Depths 0 to
// 16 are visited.
constexpr int k_maxDepth = 16;

// Takes a pointer to a palette member and reads it at the time of the call. The result is plain
// text inside a style sheet, so it does not follow a later theme change by itself.
QString rgbaOf(QColor UiTheme::Palette::*role)
{
    return UiTheme::rgba(ThemeManager::instance().palette().*role);
}

// Rounds instead of truncating: 0.29 * 100 is slightly below 29 in floating point and would
// otherwise show as 28. An alpha of 128 gives 50.
int percent(double fraction)
{
    return int(std::lround(fraction * 100.0));
}

int swatchWidth(const QWidget *w)
{
    // Integer form of 1.4 times the button size: 20 gives 28.
    return 7 * UiMetrics::smallIconButton(w) / 5;
}

// The application font made `points` (or as many pixels) smaller.
QFont smallerFont(int points, int weight)
{
    // A font carries its size either in points or in pixels, and the getter of the other unit
    // returns -1, hence the two branches. Both stop at 1 because Qt does not accept a size of zero
    // or less.
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(1.0, font.pointSizeF() - points));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, font.pixelSize() - points));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// A dimension is one target; any other group stands for its members.
void collectAppearanceTargets(DocumentObject *object, QList<DocumentObject *> &out, int depth)
{
    if (!object || depth > k_maxDepth)
        return;
    // Tested before the group cast, so a dimension that is also a group is not taken apart.
    if (qobject_cast<DimensionObject *>(object)) {
        out << object;
        return;
    }
    if (auto *group = qobject_cast<SceneGroup *>(object)) {
        // An empty group adds nothing. An object reached twice is added twice; setObjects removes
        // the repeats.
        for (DocumentObject *child : group->childrenLink().linkedObjects())
            collectAppearanceTargets(child, out, depth + 1);
        return;
    }
    out << object;
}

// The row always gets a QHBoxLayout, which addTo and endRow rely on when they cast without
// checking.
QWidget *makeRow(QWidget *parent, const QMargins &margins = QMargins(8, 2, 8, 2))
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    return row;
}

QLabel *formLabel(const QString &text, QWidget *parent, const char *objectName = nullptr)
{
    auto *label = new QLabel(text, parent);
    // The width is measured in characters of the label's own font, so the captions of different
    // rows form one column.
    label->setFixedWidth(UiMetrics::chars(label, 9));
    if (objectName)
        label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

// The button has no colour yet; setSwatchColor gives it one once a value is known.
QPushButton *makeSwatch(QWidget *parent, const QString &toolTip = QString())
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setFixedSize(swatchWidth(parent), UiMetrics::smallIconButton(parent));
    button->setCursor(Qt::PointingHandCursor);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}

// Returns the widget itself so that creating and sizing fit in one expression. Passing fontOf
// measures with another widget's font, which keeps widths equal between controls whose own fonts
// differ.
template <class W>
W *fixedChars(W *widget, int n, const QWidget *fontOf = nullptr)
{
    widget->setFixedWidth(UiMetrics::chars(fontOf ? fontOf : widget, n));
    return widget;
}

QComboBox *combo(QWidget *parent, const QStringList &items, int widthChars)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    return fixedChars(box, widthChars);
}

// The row must come from makeRow, as the cast is unchecked.
void addTo(QWidget *row, QWidget *widget)
{
    static_cast<QHBoxLayout *>(row->layout())->addWidget(widget);
}

// The stretch takes up the spare width. A widget added after it ends up at the right edge, as the
// Release button does.
void endRow(QWidget *row)
{
    static_cast<QHBoxLayout *>(row->layout())->addStretch(1);
}

// HSL lightness above one half, from the channels themselves: the rounded
// lightness QColor keeps puts a chip of exactly one half (pure red) above it.
bool lighterThanHalf(const QColor &colour)
{
    // Works on 16-bit channels. Pure red has high 0xffff and low 0, a sum of exactly 0xffff, which
    // is not above the limit, so it counts as dark; white sums to twice that and counts as light.
    const QRgba64 c = colour.rgba64();
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    return high + low > 0xffff;
}

// Hands out the appearance for writing as well as reading. Null entries and objects that are not
// 2D are skipped, because the cast yields null for both.
template <class Fn>
void each2D(const QList<DocumentObject *> &objects, Fn &&fn)
{
    for (DocumentObject *object : objects)
        if (auto *shape = qobject_cast<SceneObject2D *>(object))
            fn(shape->appearance());
}

// Black and white stand in for a gradient without stops. Stops between the first and last are not
// looked at, and a single stop serves as both ends.
QColor stopColour(const GradientSpec &spec, bool end)
{
    if (spec.stops.isEmpty())
        return end ? QColor(Qt::white) : QColor(Qt::black);
    return end ? spec.stops.last().colour : spec.stops.first().colour;
}

} // namespace

QFrame *makeSeparator(QWidget *parent, int height)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::HLine);
    frame->setFixedHeight(height);
    frame->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(rgbaOf(&UiTheme::Palette::subtle)));
    return frame;
}

// The trailing widget moves under the header frame, which then owns it and deletes it along with
// itself. Null means no trailing widget.
QFrame *makeSectionHeader(const QString &title, QWidget *parent, QWidget *trailing)
{
    auto *frame = new QFrame(parent);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(8, 6, 8, 2);
    auto *label = new QLabel(title, frame);
    label->setFont(smallerFont(2, 700));
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: %1; letter-spacing: 1px;")
                             .arg(rgbaOf(&UiTheme::Palette::foregroundMuted)));
    layout->addWidget(label);
    if (trailing) {
        trailing->setParent(frame);
        layout->addWidget(trailing);
    }
    layout->addStretch(1);
    return frame;
}

// The colour is written without its alpha, so a swatch looks opaque at any opacity. A null button
// is accepted, which lets callers update a swatch whose section may not be built.
void setSwatchColor(QPushButton *button, const QColor &colour)
{
    if (!button)
        return;
    button->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 3px;")
                              .arg(colour.name(QColor::HexRgb), rgbaOf(&UiTheme::Palette::border)));
}

void setSwatchClassLink(QPushButton *button, bool linked, const QColor &colour)
{
    if (!button)
        return;
    // The colour is not read in this case, so callers may pass an invalid one when nothing is
    // linked.
    if (!linked) {
        button->setIcon(QIcon());
        return;
    }
    // The link icon lies on top of the swatch colour, so its ink is black on light colours and
    // white on dark ones.
    const QColor ink = lighterThanHalf(colour) ? QColor(Qt::black) : QColor(Qt::white);
    const int side = button->width();
    button->setIcon(themedIcon(QStringLiteral(":/icons/ui/ClassLink.svg"), ink, side));
    button->setIconSize(QSize(side, side));
}

AttributesPanel::AttributesPanel(QWidget *parent)
    : DocumentPanel(tr("Attributes"), parent)
{
    // No objects are set yet, so this first build shows the defaults.
    rebuildUi();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &AttributesPanel::onThemeChanged);
    connect(&RecentColors::instance(), &RecentColors::changed, this, &AttributesPanel::refreshRecents);
}

// Qt would drop these connections only in the QObject destructor, after this class's members are
// gone. A signal arriving in between would run a handler on destroyed lists.
AttributesPanel::~AttributesPanel()
{
    for (const QMetaObject::Connection &c : std::as_const(objectConnections))
        disconnect(c);
    disconnect(documentConnection);
    disconnect(closingConnection);
}

// ---------------------------------------------------------------- targets

void AttributesPanel::setDocument(Document *document)
{
    DocumentPanel::setDocument(document);
    // Both handlers act on this panel's lists whichever document sent the signal, so the previous
    // document has to be cut off before the next one is connected.
    disconnect(documentConnection);
    disconnect(closingConnection);
    m_document = document;
    if (!document)
        return;
    // A closing document deletes its objects unannounced: the dock lets go
    // of them before anything reads them again.
    closingConnection = connect(document, &QObject::destroyed, this, [this] {
        // The objects may already be gone here. The lists are emptied by pointer alone, without
        // calling into any object.
        for (const QMetaObject::Connection &c : std::as_const(objectConnections))
            disconnect(c);
        objectConnections.clear();
        m_objects.clear();
        trackedObjects.clear();
        // The flags are just dropped: ending a step takes the document, which is being destroyed
        // at this moment.
        gradientEdit.open = opacityEdit.open = false;
        // With the list empty this builds the defaults section and reads no target.
        rebuildUi();
    });
    documentConnection = connect(document, &Document::aboutToRemoveObject, this, [this](DocumentObject *object) {
        // The removal runs first in the condition, so a second deletion in the same turn still
        // leaves trackedObjects even though a rebuild is already scheduled. Objects that are no
        // targets end here.
        if (!trackedObjects.remove(object) || compactPending)
            return;
        // However many go in one turn, the dock is rebuilt once.
        compactPending = true;
        // A zero timer fires once control is back in the event loop, when the removals of this
        // turn are over. Until then liveObjects hides the removed targets.
        QTimer::singleShot(0, this, [this] {
            compactPending = false;
            // If setObjects has replaced the list in the meantime, nothing is found to drop and
            // the rebuild is skipped.
            if (compactCurrentObjects()) {
                rebuildUi();
                if (!m_objects.isEmpty())
                    populateValues();
            }
        });
    });
}

// Groups are replaced by their members and repeats are dropped, keeping first-seen order: a group
// of a and b selected together with a gives a, b. The order matters, since the first 2D target
// supplies the values shown.
void AttributesPanel::setObjects(const QList<DocumentObject *> &list)
{
    for (const QMetaObject::Connection &c : std::as_const(objectConnections))
        disconnect(c);
    objectConnections.clear();
    QList<DocumentObject *> result;
    QSet<DocumentObject *> seen;
    for (DocumentObject *entry : list) {
        QList<DocumentObject *> collected;
        collectAppearanceTargets(entry, collected, 0);
        for (DocumentObject *object : std::as_const(collected))
            if (!seen.contains(object)) {
                seen.insert(object);
                result << object;
            }
    }
    // When flattening finds nothing, as with a single empty group, the raw selection is kept. It
    // then still counts as a selection and does not bring up the tool defaults.
    m_objects = result.isEmpty() ? list : result;
    trackedObjects = QSet<DocumentObject *>(m_objects.begin(), m_objects.end());
    // The new list holds no removed objects, so nothing needs filtering. A timer still waiting
    // finds the list complete and does nothing.
    compactPending = false;
    rebuildUi();
    if (!m_objects.isEmpty())
        populateValues();
    // The controls show the values of the first 2D target, so its signal is enough to keep them
    // current. Connecting comes last, when the widgets are built and filled.
    if (SceneObject2D *first = firstSceneObject2D())
        objectConnections << connect(first, &DocumentObject::objectChanged, this,
                                     &AttributesPanel::onSelectedObjectChanged);
}

// Returns true only when something was dropped, which tells the caller that the widgets are out of
// date.
bool AttributesPanel::compactCurrentObjects()
{
    if (m_objects.isEmpty())
        return false;
    const qsizetype before = m_objects.size();
    QList<DocumentObject *> rest;
    rest.reserve(trackedObjects.size());
    // Entries are compared as pointers and never followed, because they may point to deleted
    // objects.
    for (DocumentObject *object : std::as_const(m_objects))
        if (trackedObjects.contains(object))
            rest << object;
    if (rest.size() == before)
        return false;
    m_objects = std::move(rest);
    // The target whose signal was connected may be the one that went, so the connections are made
    // anew for what remains.
    connectTargetChanges();
    return true;
}

void AttributesPanel::connectTargetChanges()
{
    for (const QMetaObject::Connection &c : std::as_const(objectConnections))
        disconnect(c);
    objectConnections.clear();
    for (DocumentObject *object : std::as_const(m_objects))
        if (object)
            objectConnections << connect(object, &DocumentObject::objectChanged, this,
                                         &AttributesPanel::onSelectedObjectChanged);
}

void AttributesPanel::onSelectedObjectChanged()
{
    // During a drag on the gradient bar, refilling the controls would set the bar's handles while
    // the user is still moving them.
    if (gradientEdit.open)
        return;
    const SceneObject2D *first = firstSceneObject2D();
    // Only the gradient, filter and clip controls are refreshed here. The stroke, colour and
    // opacity controls are filled by populateValues and by the edit handlers themselves.
    populateGradientControls(first);
    populateFilterControls(first);
    populateClipControls(first);
}

// Between a deletion and its compaction the list still holds the deleted
// targets, which nothing may read.
QList<DocumentObject *> AttributesPanel::liveObjects() const
{
    // With no removal pending the list is known to be whole and is returned without filtering.
    if (!compactPending)
        return m_objects;
    QList<DocumentObject *> live;
    live.reserve(m_objects.size());
    for (DocumentObject *object : m_objects)
        if (trackedObjects.contains(object))
            live << object;
    return live;
}

// One target is enough for the fill section to appear. The named types count as fillable even when
// open; any other 2D object counts only while it is closed.
bool AttributesPanel::hasFill() const
{
    static const QStringList filled{QStringLiteral("CircleObject"),   QStringLiteral("EllipseObject"),
                                    QStringLiteral("RectangleObject"), QStringLiteral("PolylineObject"),
                                    QStringLiteral("SplineObject"),   QStringLiteral("ArcObject"),
                                    QStringLiteral("TextObject")};
    const QList<DocumentObject *> live = liveObjects();
    for (DocumentObject *object : live) {
        if (!object)
            continue;
        if (filled.contains(object->typeName()))
            return true;
        if (auto *shape = qobject_cast<SceneObject2D *>(object); shape && shape->appearance().isClosed.value())
            return true;
    }
    return false;
}

// This object stands for the whole selection: the controls show its values, although edits reach
// every 2D target. Null means the selection has no 2D object, and callers have to test for it.
SceneObject2D *AttributesPanel::firstSceneObject2D() const
{
    const QList<DocumentObject *> live = liveObjects();
    for (DocumentObject *object : live)
        if (auto *shape = qobject_cast<SceneObject2D *>(object))
            return shape;
    return nullptr;
}

ObjectType *AttributesPanel::commonObjectType() const
{
    return commonObjectTypeOf(liveObjects());
}

// Starting point of each gradient edit. The changed result is written to all 2D targets, so they
// take over the first one's gradient as a whole, not just the value that was edited.
GradientSpec AttributesPanel::currentGradientSpec() const
{
    const SceneObject2D *first = firstSceneObject2D();
    if (!first)
        return GradientSpec::makeDefault(Qt::black, Qt::white);
    GradientSpec spec = GradientSpec::fromJson(first->appearance().fillGradient.value());
    // Without stops there would be nothing to recolour or move, so a gradient from the object's
    // fill colour to white takes its place.
    if (spec.stops.isEmpty())
        spec = GradientSpec::makeDefault(QColor::fromRgba(QRgb(first->appearance().fillColor.value())), Qt::white);
    return spec;
}

// Without a 2D target this is a default-constructed filter; the handlers test for a target before
// they write the result.
FilterSpec AttributesPanel::currentFilterSpec() const
{
    const SceneObject2D *first = firstSceneObject2D();
    return first ? FilterSpec::fromJson(first->appearance().fillFilter.value()) : FilterSpec();
}

// ---------------------------------------------------------------- building

void AttributesPanel::rebuildUi()
{
    // Removed targets must go before the sections are chosen, since hasFill and firstSceneObject2D
    // decide which ones are built.
    compactCurrentObjects();
    // Taking an item out of the layout does not delete its widget. Deletion is put off to the
    // event loop because a rebuild can start inside a signal handler, possibly of one of these
    // widgets.
    while (QLayoutItem *item = bodyLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old widgets live on until the event loop deletes them, but these pointers are cleared at
    // once. The populate methods test them to see which controls exist, and a section that is not
    // rebuilt must read as absent.
    strokeClassToggle = nullptr;
    strokeColorButton = nullptr;
    strokeOpacitySlider = nullptr;
    strokeOpacityLabel = nullptr;
    strokeRecentsRow = nullptr;
    strokeWidthSpin = nullptr;
    strokeWidthUnitCombo = nullptr;
    strokeStyleCombo = nullptr;
    strokeWidthWarning = nullptr;
    fillClassToggle = nullptr;
    fillSolidButton = fillGradientButton = fillTextureButton = nullptr;
    fillStack = nullptr;
    fillColorButton = nullptr;
    fillOpacitySlider = nullptr;
    fillOpacityLabel = nullptr;
    fillRecentsRow = nullptr;
    texturePreview = textureNameLabel = nullptr;
    textureFitCombo = nullptr;
    textureLibraryButton = textureImportButton = nullptr;
    gradientTypeCombo = gradientSpreadCombo = nullptr;
    gradientStartButton = gradientEndButton = nullptr;
    gradientBar = nullptr;
    gradientAngleRow = nullptr;
    gradientAngleSpin = nullptr;
    filterTypeCombo = nullptr;
    filterStack = nullptr;
    shadowOffsetXSpin = shadowOffsetYSpin = shadowBlurSpin = blurRadiusSpin = nullptr;
    shadowColorButton = nullptr;
    clipStatusLabel = nullptr;
    clipReleaseButton = nullptr;
    // The bar that would report the end of a drag is being replaced. A flag left set would keep
    // onSelectedObjectChanged from refreshing the controls.
    gradientEdit.open = false;
    if (m_objects.isEmpty()) {
        buildDefaultsSection();
        bodyLayout->addStretch(1);
        return;
    }
    buildStrokeSection();
    // The stroke section is built for any selection, the fill section only if some target can be
    // filled.
    if (hasFill())
        buildFillSection();
    // Filter and clip are offered only in the paperwork context and need a 2D target to read from.
    if (paperworkContext && firstSceneObject2D())
        buildFilterSection();
    if (paperworkContext && firstSceneObject2D())
        buildClipSection();
    bodyLayout->addStretch(1);
}

// The toggle's checked state is set by updateColourModeUi. Its users connect to clicked, which
// setChecked does not emit, so showing a state never writes it to the objects.
QAbstractButton *AttributesPanel::makeClassToggle(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    const int b = UiMetrics::smallIconButton(parent);
    button->setFixedSize(b, b);
    button->setCheckable(true);
    // Clicking the toggle leaves the keyboard focus where it was, for instance in a spin box.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tr("Use object type colour"));
    const QString border = rgbaOf(&UiTheme::Palette::border);
    const QString strong = rgbaOf(&UiTheme::Palette::foreground);
    const QString subtle = rgbaOf(&UiTheme::Palette::subtle);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 3px; padding: 2px; "
                       "image: url(:/icons/ui/ClassLink.svg); background: transparent; }"
                       "QPushButton:checked { border-color: %2; background: %3; }"
                       "QPushButton:hover { background: %3; }")
            .arg(border, strong, subtle));
    return button;
}

void AttributesPanel::rebuildRecentsRow(QWidget *row, const QList<QColor> &colours, bool stroke)
{
    if (!row)
        return;
    QLayout *layout = row->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // An empty row is hidden so that its margins leave no gap between the rows around it.
    if (colours.isEmpty()) {
        row->hide();
        return;
    }
    row->show();
    const int b = UiMetrics::smallIconButton(row);
    for (const QColor &colour : colours) {
        auto *chip = new QPushButton(row);
        chip->setFixedSize(b, b);
        chip->setFlat(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setToolTip(colour.name(QColor::HexRgb));
        chip->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 2px;")
                                .arg(colour.name(QColor::HexRgb), rgbaOf(&UiTheme::Palette::border)));
        // The colour is captured by value because the list it comes from may be gone by the time
        // of the click.
        connect(chip, &QPushButton::clicked, this, [this, colour, stroke] {
            if (stroke)
                applyStrokeColor(colour);
            else
                applyFillColor(colour);
        });
        layout->addWidget(chip);
    }
    // Keeps the chips together on the left; the row comes from makeRow, so the cast holds.
    static_cast<QHBoxLayout *>(layout)->addStretch(1);
}

// A row whose section is not built is null and is skipped by rebuildRecentsRow.
void AttributesPanel::refreshRecents()
{
    rebuildRecentsRow(strokeRecentsRow, RecentColors::instance().colors(RecentColors::Stroke), true);
    rebuildRecentsRow(fillRecentsRow, RecentColors::instance().colors(RecentColors::Fill), false);
}

// A press on the handle holds one step open for the whole drag; the label
// follows the slider also when nothing could change.
void AttributesPanel::wireOpacityDrag(QSlider *slider, QLabel *label, const QString &step)
{
    // The press comes before the first value change, so the opacity handlers find the step open
    // and write into it. Changes by key or wheel come without a press and each make a step of
    // their own.
    connect(slider, &QSlider::sliderPressed, this, [this, step] {
        if (!m_objects.isEmpty())
            opacityEdit.begin(m_document, step);
    });
    connect(slider, &QSlider::sliderReleased, this, [this] { opacityEdit.end(m_document); });
    // The label is the receiver, so the connection ends with it.
    connect(slider, &QSlider::valueChanged, label, [label](int v) { label->setText(QStringLiteral("%1%").arg(v)); });
}

// The controls are created without values; populateValues fills them with signals blocked. Ranges
// and items are set before the slots are connected, so building the section edits nothing.
void AttributesPanel::buildStrokeSection()
{
    QWidget *body = bodyWidget();
    strokeClassToggle = makeClassToggle(body);
    connect(strokeClassToggle, &QAbstractButton::clicked, this, &AttributesPanel::onStrokeClassToggled);
    bodyLayout->addWidget(makeSectionHeader(tr("STROKE"), body, strokeClassToggle));

    QWidget *colourRow = makeRow(body);
    addTo(colourRow, formLabel(tr("Colour"), colourRow));
    strokeColorButton = makeSwatch(colourRow);
    connect(strokeColorButton, &QPushButton::clicked, this, &AttributesPanel::onStrokeColorClicked);
    addTo(colourRow, strokeColorButton);
    // Slider and percent label are measured with the panel's font, so they are as wide here as in
    // the fill section.
    strokeOpacitySlider = fixedChars(new QSlider(Qt::Horizontal, colourRow), 10, this);
    strokeOpacitySlider->setRange(0, 100);
    strokeOpacitySlider->setToolTip(tr("Opacity"));
    addTo(colourRow, strokeOpacitySlider);
    strokeOpacityLabel = fixedChars(new QLabel(QStringLiteral("100%"), colourRow), 5, this);
    strokeOpacityLabel->setObjectName(QStringLiteral("vro-small-label"));
    strokeOpacityLabel->setStyleSheet(QStringLiteral("color: %1;").arg(rgbaOf(&UiTheme::Palette::foreground)));
    addTo(colourRow, strokeOpacityLabel);
    endRow(colourRow);
    connect(strokeOpacitySlider, &QSlider::valueChanged, this, &AttributesPanel::onStrokeOpacityChanged);
    wireOpacityDrag(strokeOpacitySlider, strokeOpacityLabel, tr("Change Stroke Opacity"));
    bodyLayout->addWidget(colourRow);

    strokeRecentsRow = makeRow(body);
    bodyLayout->addWidget(strokeRecentsRow);
    rebuildRecentsRow(strokeRecentsRow, RecentColors::instance().colors(RecentColors::Stroke), true);

    QWidget *weightRow = makeRow(body);
    addTo(weightRow, formLabel(tr("Weight"), weightRow));
    strokeWidthSpin = fixedChars(new QDoubleSpinBox(weightRow), 11);
    strokeWidthSpin->setRange(0, 288);
    strokeWidthSpin->setDecimals(2);
    // Without keyboard tracking the value is reported when typing ends. Typing 12 therefore makes
    // one edit and does not first apply a weight of 1.
    strokeWidthSpin->setKeyboardTracking(false);
    connect(strokeWidthSpin, &QDoubleSpinBox::valueChanged, this, &AttributesPanel::onStrokeWidthChanged);
    addTo(weightRow, strokeWidthSpin);
    // Index 0 is points and index 1 is pixels; the width handlers test for 1. A fresh combo starts
    // at 0, so each rebuild returns to points.
    strokeWidthUnitCombo = combo(weightRow, {tr("pt"), tr("px")}, 7);
    connect(strokeWidthUnitCombo, &QComboBox::currentIndexChanged, this, &AttributesPanel::onStrokeWidthUnitChanged);
    addTo(weightRow, strokeWidthUnitCombo);
    endRow(weightRow);
    bodyLayout->addWidget(weightRow);

    QWidget *styleRow = makeRow(body);
    addTo(styleRow, formLabel(tr("Style"), styleRow));
    // The position in this list is the stored style number, from 0 for solid to 4 for
    // dash-dot-dot. Reordering the items would change the meaning of stored styles.
    strokeStyleCombo = combo(styleRow, {tr("Solid"), tr("Dashed"), tr("Dotted"), tr("Dash-Dot"), tr("Dash-Dot-Dot")}, 16);
    connect(strokeStyleCombo, &QComboBox::currentIndexChanged, this, &AttributesPanel::onStrokeStyleChanged);
    addTo(styleRow, strokeStyleCombo);
    endRow(styleRow);
    bodyLayout->addWidget(styleRow);

    strokeWidthWarning = new QLabel(tr("High stroke weight — may cause rendering issues."), body);
    strokeWidthWarning->setContentsMargins(8, 0, 8, 4);
    strokeWidthWarning->setWordWrap(true);
    strokeWidthWarning->setFont(smallerFont(1, 400));
    strokeWidthWarning->setStyleSheet(QStringLiteral("color: orange;"));
    // Shown only while the weight is above k_warnPx.
    strokeWidthWarning->hide();
    bodyLayout->addWidget(strokeWidthWarning);
}

// Builds the type buttons and the three pages together. Which page and button are active is set
// later from the object by populateValues, or by setFillPage after a click.
void AttributesPanel::buildFillSection()
{
    QWidget *body = bodyWidget();
    bodyLayout->addWidget(makeSeparator(body, 4));
    fillClassToggle = makeClassToggle(body);
    connect(fillClassToggle, &QAbstractButton::clicked, this, &AttributesPanel::onFillClassToggled);
    bodyLayout->addWidget(makeSectionHeader(tr("FILL"), body, fillClassToggle));

    QWidget *typeRow = makeRow(body);
    // No spacing, so the three buttons join into one bar; the second and third drop their left
    // border to avoid a double line.
    typeRow->layout()->setSpacing(0);
    const QString common = QStringLiteral("QPushButton { border: 1px solid %1; padding: 3px 10px; }"
                                          "QPushButton:checked { background: %2; }")
                               .arg(rgbaOf(&UiTheme::Palette::border), rgbaOf(&UiTheme::Palette::subtle));
    const auto typeButton = [&](const QString &text, const char *own, void (AttributesPanel::*slot)()) {
        auto *button = new QPushButton(text, typeRow);
        button->setCheckable(true);
        // The button's own rules come after the common ones, so they win where both set the same
        // property.
        button->setStyleSheet(common + QString::fromLatin1(own));
        connect(button, &QPushButton::clicked, this, slot);
        addTo(typeRow, button);
        return button;
    };
    fillSolidButton = typeButton(tr("Solid"), "QPushButton { border-radius: 3px 0 0 3px; }",
                                 &AttributesPanel::onFillTypeSolid);
    fillGradientButton = typeButton(tr("Gradient"), "QPushButton { border-radius: 0; border-left: none; }",
                                    &AttributesPanel::onFillTypeGradient);
    fillTextureButton = typeButton(tr("Texture"), "QPushButton { border-radius: 0 3px 3px 0; border-left: none; }",
                                   &AttributesPanel::onFillTypeTexture);
    // The buttons are not in an exclusive group. A click on the checked one would uncheck it, and
    // setFillPage checks it again.
    fillSolidButton->setChecked(true);
    endRow(typeRow);
    bodyLayout->addWidget(typeRow);

    // The page index equals the stored fill kind: 0 solid, 1 texture, 2 gradient. The buttons
    // stand in another order, with the gradient before the texture.
    fillStack = new QStackedWidget(body);
    // Page 0: solid.
    auto *solid = new QWidget(fillStack);
    auto *solidLayout = new QVBoxLayout(solid);
    solidLayout->setContentsMargins(0, 0, 0, 0);
    solidLayout->setSpacing(0);
    QWidget *colourRow = makeRow(solid);
    addTo(colourRow, formLabel(tr("Colour"), colourRow));
    fillColorButton = makeSwatch(colourRow);
    connect(fillColorButton, &QPushButton::clicked, this, &AttributesPanel::onFillColorClicked);
    addTo(colourRow, fillColorButton);
    fillOpacitySlider = fixedChars(new QSlider(Qt::Horizontal, colourRow), 10, this);
    fillOpacitySlider->setRange(0, 100);
    fillOpacitySlider->setToolTip(tr("Opacity"));
    addTo(colourRow, fillOpacitySlider);
    fillOpacityLabel = fixedChars(new QLabel(QStringLiteral("100%"), colourRow), 5, this);
    fillOpacityLabel->setObjectName(QStringLiteral("vro-small-label"));
    fillOpacityLabel->setStyleSheet(QStringLiteral("color: %1;").arg(rgbaOf(&UiTheme::Palette::foreground)));
    addTo(colourRow, fillOpacityLabel);
    endRow(colourRow);
    connect(fillOpacitySlider, &QSlider::valueChanged, this, &AttributesPanel::onFillOpacityChanged);
    wireOpacityDrag(fillOpacitySlider, fillOpacityLabel, tr("Change Fill Opacity"));
    solidLayout->addWidget(colourRow);
    fillRecentsRow = makeRow(solid);
    solidLayout->addWidget(fillRecentsRow);
    rebuildRecentsRow(fillRecentsRow, RecentColors::instance().colors(RecentColors::Fill), false);
    fillStack->addWidget(solid);

    // Page 1: texture.
    auto *texture = new QWidget(fillStack);
    auto *textureLayout = new QVBoxLayout(texture);
    textureLayout->setContentsMargins(8, 6, 8, 6);
    textureLayout->setSpacing(4);
    auto *frame = new QFrame(texture);
    // Five text lines high, so the preview area grows with the font.
    frame->setFixedHeight(5 * frame->fontMetrics().height());
    frame->setStyleSheet(QStringLiteral("border: 1px dashed %1; border-radius: 4px; background: %2;")
                             .arg(rgbaOf(&UiTheme::Palette::border), rgbaOf(&UiTheme::Palette::subtle)));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    texturePreview = new QLabel(tr("No texture"), frame);
    texturePreview->setAlignment(Qt::AlignCenter);
    texturePreview->setObjectName(QStringLiteral("vro-small-label"));
    frameLayout->addWidget(texturePreview);
    textureLayout->addWidget(frame);
    textureNameLabel = new QLabel(tr("None"), texture);
    textureNameLabel->setAlignment(Qt::AlignCenter);
    textureNameLabel->setObjectName(QStringLiteral("vro-small-label"));
    textureLayout->addWidget(textureNameLabel);
    QWidget *fitRow = makeRow(texture, QMargins());
    auto *fitLabel = fixedChars(new QLabel(tr("Fit"), fitRow), 5, this);
    fitLabel->setObjectName(QStringLiteral("vro-form-label"));
    addTo(fitRow, fitLabel);
    // The position is the stored fit: 0 stretch, 1 cover, 2 contain, 3 tile. AppearanceSwatch
    // paints by the same numbers.
    textureFitCombo = combo(fitRow, {tr("Stretch"), tr("Fill (Cover)"), tr("Fit (Contain)"), tr("Tile")}, 19);
    connect(textureFitCombo, &QComboBox::currentIndexChanged, this, &AttributesPanel::onTextureFitChanged);
    addTo(fitRow, textureFitCombo);
    endRow(fitRow);
    textureLayout->addWidget(fitRow);
    QWidget *buttons = makeRow(texture, QMargins());
    textureLibraryButton = new QPushButton(tr("Select from Library…"), buttons);
    connect(textureLibraryButton, &QPushButton::clicked, this, &AttributesPanel::onSelectTexture);
    addTo(buttons, textureLibraryButton);
    textureImportButton = new QPushButton(tr("Import Image…"), buttons);
    connect(textureImportButton, &QPushButton::clicked, this, &AttributesPanel::onImportImageTexture);
    addTo(buttons, textureImportButton);
    textureLayout->addWidget(buttons);
    fillStack->addWidget(texture);

    // Page 2: gradient.
    auto *gradient = new QWidget(fillStack);
    auto *gradientLayout = new QVBoxLayout(gradient);
    gradientLayout->setContentsMargins(8, 4, 8, 4);
    gradientLayout->setSpacing(4);
    QWidget *shapeRow = makeRow(gradient, QMargins());
    addTo(shapeRow, formLabel(tr("Shape"), shapeRow, "vro-form-label"));
    gradientTypeCombo = combo(shapeRow, {tr("Linear"), tr("Radial")}, 14);
    connect(gradientTypeCombo, &QComboBox::currentIndexChanged, this, &AttributesPanel::onGradientTypeChanged);
    addTo(shapeRow, gradientTypeCombo);
    endRow(shapeRow);
    gradientLayout->addWidget(shapeRow);
    QWidget *coloursRow = makeRow(gradient, QMargins());
    addTo(coloursRow, formLabel(tr("Colours"), coloursRow, "vro-form-label"));
    gradientStartButton = makeSwatch(coloursRow, tr("Start colour"));
    connect(gradientStartButton, &QPushButton::clicked, this, &AttributesPanel::onGradientStartColorClicked);
    addTo(coloursRow, gradientStartButton);
    gradientEndButton = makeSwatch(coloursRow, tr("End colour"));
    connect(gradientEndButton, &QPushButton::clicked, this, &AttributesPanel::onGradientEndColorClicked);
    addTo(coloursRow, gradientEndButton);
    endRow(coloursRow);
    gradientLayout->addWidget(coloursRow);
    gradientBar = new GradientBar(gradient);
    // The bar reports a press, then movements, then a release. The press opens the step that the
    // movements write into and the release ends it; movements without an open step are ignored.
    connect(gradientBar, &GradientBar::editingStarted, this, &AttributesPanel::onGradientBarPressed);
    connect(gradientBar, &GradientBar::linearHandlesChanged, this, &AttributesPanel::onGradientHandlesChanged);
    connect(gradientBar, &GradientBar::radiusChanged, this, &AttributesPanel::onGradientRadiusChanged);
    connect(gradientBar, &GradientBar::editingFinished, this, &AttributesPanel::onGradientBarReleased);
    gradientLayout->addWidget(gradientBar);
    // Kept as a member because the whole row is hidden for radial gradients.
    gradientAngleRow = makeRow(gradient, QMargins());
    addTo(gradientAngleRow, formLabel(tr("Angle"), gradientAngleRow, "vro-form-label"));
    gradientAngleSpin = fixedChars(new QDoubleSpinBox(gradientAngleRow), 10);
    gradientAngleSpin->setRange(-360, 360);
    // Whole degrees only, matching the rounding done when the spin box is filled.
    gradientAngleSpin->setDecimals(0);
    gradientAngleSpin->setSingleStep(5);
    gradientAngleSpin->setSuffix(QStringLiteral("°"));
    connect(gradientAngleSpin, &QDoubleSpinBox::valueChanged, this, &AttributesPanel::onGradientAngleChanged);
    addTo(gradientAngleRow, gradientAngleSpin);
    endRow(gradientAngleRow);
    gradientLayout->addWidget(gradientAngleRow);
    QWidget *spreadRow = makeRow(gradient, QMargins());
    addTo(spreadRow, formLabel(tr("Spread"), spreadRow, "vro-form-label"));
    // The position is converted straight to GradientSpec::Spread and back, so the items have to
    // follow the order of that enum.
    gradientSpreadCombo = combo(spreadRow, {tr("Pad"), tr("Reflect"), tr("Repeat")}, 14);
    connect(gradientSpreadCombo, &QComboBox::currentIndexChanged, this, &AttributesPanel::onGradientSpreadChanged);
    addTo(spreadRow, gradientSpreadCombo);
    endRow(spreadRow);
    gradientLayout->addWidget(spreadRow);
    fillStack->addWidget(gradient);
    fillStack->setCurrentIndex(0);
    bodyLayout->addWidget(fillStack);
}

void AttributesPanel::buildFilterSection()
{
    QWidget *body = bodyWidget();
    bodyLayout->addWidget(makeSeparator(body, 2));
    bodyLayout->addWidget(makeSectionHeader(tr("FILTER"), body, nullptr));
    QWidget *typeRow = makeRow(body);
    addTo(typeRow, formLabel(tr("Type"), typeRow, "vro-form-label"));
    filterTypeCombo = combo(typeRow, {tr("None"), tr("Drop Shadow"), tr("Blur")}, 14);
    connect(filterTypeCombo, &QComboBox::currentIndexChanged, this, &AttributesPanel::onFilterTypeChanged);
    addTo(typeRow, filterTypeCombo);
    endRow(typeRow);
    bodyLayout->addWidget(typeRow);
    filterStack = new QStackedWidget(body);
    // An empty page for "None", which makes the page index equal to the index in the type combo.
    filterStack->addWidget(new QWidget(filterStack));
    // Pages are numbered in the order of the calls: the shadow page becomes 1 and the blur page 2.
    const auto page = [&] {
        auto *widget = new QWidget(filterStack);
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        filterStack->addWidget(widget);
        return widget;
    };
    const auto spinRow = [&](QWidget *pageWidget, const QString &label, double min, double max, const QString &suffix,
                             void (AttributesPanel::*slot)(double)) {
        QWidget *row = makeRow(pageWidget, QMargins(8, 0, 8, 0));
        addTo(row, formLabel(label, row, "vro-form-label"));
        auto *spin = fixedChars(new QDoubleSpinBox(row), 11);
        // The range is set before the slot is connected, so a value pulled into range does not
        // reach the objects.
        spin->setRange(min, max);
        spin->setDecimals(0);
        spin->setSingleStep(1);
        spin->setSuffix(suffix);
        connect(spin, &QDoubleSpinBox::valueChanged, this, slot);
        addTo(row, spin);
        endRow(row);
        pageWidget->layout()->addWidget(row);
        return spin;
    };
    QWidget *shadow = page();
    shadowOffsetXSpin = spinRow(shadow, tr("Offset X"), -1000, 1000, tr(" px"), &AttributesPanel::onFilterShadowOffsetXChanged);
    shadowOffsetYSpin = spinRow(shadow, tr("Offset Y"), -1000, 1000, tr(" px"), &AttributesPanel::onFilterShadowOffsetYChanged);
    shadowBlurSpin = spinRow(shadow, tr("Blur"), 0, 1000, tr(" px"), &AttributesPanel::onFilterShadowBlurChanged);
    QWidget *colourRow = makeRow(shadow, QMargins(8, 0, 8, 0));
    addTo(colourRow, formLabel(tr("Colour"), colourRow, "vro-form-label"));
    shadowColorButton = makeSwatch(colourRow, tr("Shadow colour & opacity"));
    connect(shadowColorButton, &QPushButton::clicked, this, &AttributesPanel::onFilterShadowColorClicked);
    addTo(colourRow, shadowColorButton);
    endRow(colourRow);
    shadow->layout()->addWidget(colourRow);
    QWidget *blur = page();
    blurRadiusSpin = spinRow(blur, tr("Radius"), 0, 1000, tr(" su"), &AttributesPanel::onFilterBlurRadiusChanged);
    filterStack->setCurrentIndex(0);
    bodyLayout->addWidget(filterStack);
}

void AttributesPanel::buildClipSection()
{
    QWidget *body = bodyWidget();
    bodyLayout->addWidget(makeSeparator(body, 2));
    bodyLayout->addWidget(makeSectionHeader(tr("CLIP"), body, nullptr));
    QWidget *row = makeRow(body);
    clipStatusLabel = new QLabel(tr("None"), row);
    clipStatusLabel->setObjectName(QStringLiteral("vro-form-label"));
    addTo(row, clipStatusLabel);
    // The stretch goes in before the button, which pushes Release to the right edge.
    endRow(row);
    clipReleaseButton = new QPushButton(tr("Release"), row);
    // Stays disabled until populateClipControls finds a clip on the object.
    clipReleaseButton->setEnabled(false);
    clipReleaseButton->setToolTip(tr("Remove the clip-path and restore the full shape"));
    connect(clipReleaseButton, &QPushButton::clicked, this, &AttributesPanel::onClipReleaseClicked);
    addTo(row, clipReleaseButton);
    bodyLayout->addWidget(row);
}

// These controls write straight to ToolDefaults. No document is involved, so there is no
// transaction, and each control gets its value before it is connected so that building the section
// stores nothing.
void AttributesPanel::buildDefaultsSection()
{
    QWidget *body = bodyWidget();
    ToolDefaults *defaults = ToolDefaults::instance();
    auto *title = new QLabel(tr("Defaults for new objects"), body);
    title->setObjectName(QStringLiteral("vro-section-header"));
    title->setContentsMargins(8, 8, 8, 2);
    bodyLayout->addWidget(title);
    auto *hint = new QLabel(tr("Drawing tools use these for the next object you create."), body);
    hint->setObjectName(QStringLiteral("vro-small-label"));
    hint->setWordWrap(true);
    hint->setContentsMargins(8, 0, 8, 6);
    bodyLayout->addWidget(hint);
    const auto row = [&](const QString &name) {
        QWidget *r = makeRow(body);
        auto *label = new QLabel(name, r);
        label->setFixedWidth(UiMetrics::chars(label, 9));
        addTo(r, label);
        bodyLayout->addWidget(r);
        return r;
    };
    // One helper serves both colours through pointers to the getter and setter. The getter runs
    // again at each click, so the dialog opens with the current default and not with the one from
    // build time.
    const auto colourSwatch = [&](QWidget *r, int argb, const QString &title, bool alpha, void (ToolDefaults::*set)(int),
                                  int (ToolDefaults::*get)() const) {
        QPushButton *swatch = makeSwatch(r);
        // The alpha flag also picks the object name. The stroke colour carries its own alpha,
        // while the fill has a separate opacity slider and its dialog leaves alpha out.
        swatch->setObjectName(alpha ? QStringLiteral("default-stroke") : QStringLiteral("default-fill"));
        setSwatchColor(swatch, QColor::fromRgba(QRgb(argb)));
        connect(swatch, &QPushButton::clicked, this, [this, swatch, title, alpha, set, get] {
            QColorDialog::ColorDialogOptions options = QColorDialog::DontUseNativeDialog;
            if (alpha)
                options |= QColorDialog::ShowAlphaChannel;
            // The dock may be rebuilt while the dialog is open.
            const QPointer<QPushButton> shown(swatch);
            const QColor chosen = QColorDialog::getColor(QColor::fromRgba(QRgb((ToolDefaults::instance()->*get)())),
                                                         this, title, options);
            // A cancelled dialog returns an invalid colour.
            if (!chosen.isValid())
                return;
            (ToolDefaults::instance()->*set)(int(chosen.rgba()));
            // If a rebuild deleted the swatch while the dialog was open, the pointer is null and
            // setSwatchColor does nothing; the default has been stored all the same.
            setSwatchColor(shown, chosen);
        });
        addTo(r, swatch);
        endRow(r);
    };
    colourSwatch(row(tr("Stroke")), defaults->strokeColor(), tr("Default Stroke Colour"), true,
                 &ToolDefaults::setStrokeColor, &ToolDefaults::strokeColor);
    QWidget *weight = row(tr("Weight"));
    auto *width = fixedChars(new QDoubleSpinBox(weight), 7, this);
    width->setObjectName(QStringLiteral("default-weight"));
    width->setRange(0, 1000);
    width->setDecimals(1);
    width->setSingleStep(0.5);
    width->setSuffix(tr(" px"));
    // Each keystroke may store a value here, since no document step results from it; the last one
    // stays.
    width->setKeyboardTracking(true);
    width->setValue(defaults->strokeWidth());
    connect(width, &QDoubleSpinBox::valueChanged, this, [](double v) { ToolDefaults::instance()->setStrokeWidth(v); });
    addTo(weight, width);
    endRow(weight);
    colourSwatch(row(tr("Fill")), defaults->fillColor(), tr("Default Fill Colour"), false, &ToolDefaults::setFillColor,
                 &ToolDefaults::fillColor);
    QWidget *opacityRow = row(tr("Opacity"));
    auto *opacity = fixedChars(new QSlider(Qt::Horizontal, opacityRow), 12, this);
    opacity->setObjectName(QStringLiteral("default-opacity"));
    opacity->setRange(0, 100);
    opacity->setValue(percent(defaults->fillOpacity()));
    auto *opacityLabel = new QLabel(QStringLiteral("%1%").arg(opacity->value()), opacityRow);
    opacityLabel->setObjectName(QStringLiteral("vro-small-label"));
    connect(opacity, &QSlider::valueChanged, this, [opacityLabel](int v) {
        // The slider works in percent and the default is a fraction: 37 is stored as 0.37.
        ToolDefaults::instance()->setFillOpacity(v / 100.0);
        opacityLabel->setText(QStringLiteral("%1%").arg(v));
    });
    addTo(opacityRow, opacity);
    addTo(opacityRow, opacityLabel);
    endRow(opacityRow);
    QWidget *closedRow = row(tr("Closed"));
    auto *closed = new QCheckBox(closedRow);
    closed->setObjectName(QStringLiteral("default-closed"));
    closed->setToolTip(tr("New polylines/splines start closed (filled) by default."));
    closed->setChecked(defaults->isClosed());
    connect(closed, &QCheckBox::toggled, this, [](bool b) { ToolDefaults::instance()->setClosed(b); });
    addTo(closedRow, closed);
    endRow(closedRow);
}

void AttributesPanel::setPaperworkContext(bool paperwork)
{
    // Rebuilding throws away the widgets and any input in progress, so it is done only on a real
    // change.
    if (paperwork == paperworkContext)
        return;
    paperworkContext = paperwork;
    rebuildUi();
    if (!m_objects.isEmpty())
        populateValues();
}

void AttributesPanel::onThemeChanged()
{
    PanelBase::onThemeChanged();
    // The theme colours are written into the style sheets as text when the widgets are made, so
    // new colours need new widgets.
    rebuildUi();
    if (!m_objects.isEmpty())
        populateValues();
}

// ---------------------------------------------------------------- values

void AttributesPanel::populateValues()
{
    // A selection without 2D objects has no values to show, and its controls stay as they were
    // built.
    const SceneObject2D *f = firstSceneObject2D();
    if (!f)
        return;
    const Appearance2D &look = f->appearance();
    const QColor stroke = QColor::fromRgba(QRgb(look.strokeColor.value()));
    setSwatchColor(strokeColorButton, stroke);
    if (strokeOpacitySlider) {
        // Unblocked, setValue would call onStrokeOpacityChanged and write this object's opacity to
        // all targets as an edit. The percent label listens to the same signal, which is why it is
        // set by hand below.
        const QSignalBlocker block(strokeOpacitySlider);
        strokeOpacitySlider->setValue(percent(stroke.alphaF()));
    }
    if (strokeOpacityLabel)
        strokeOpacityLabel->setText(QStringLiteral("%1%").arg(percent(stroke.alphaF())));
    if (strokeWidthSpin && strokeWidthUnitCombo) {
        const double px = look.strokeWidth.value();
        const QSignalBlocker block(strokeWidthSpin);
        // Stored pixels become points in the default unit: 4 px shows as 3 pt.
        strokeWidthSpin->setValue(strokeWidthUnitCombo->currentIndex() == 1 ? px : px * 0.75);
        if (strokeWidthWarning)
            strokeWidthWarning->setVisible(px > k_warnPx);
    }
    if (strokeStyleCombo) {
        const QSignalBlocker block(strokeStyleCombo);
        // A stored style outside the list is pulled to its nearest end, so the combo never goes
        // blank.
        strokeStyleCombo->setCurrentIndex(std::clamp(look.strokeStyle.value(), 0, int(strokeStyleCombo->count()) - 1));
    }
    const int kind = look.fillType.value();
    if (fillSolidButton && fillTextureButton && fillGradientButton && fillStack) {
        // setChecked does not emit clicked, so the buttons need no signal blocker.
        fillSolidButton->setChecked(kind == 0);
        fillTextureButton->setChecked(kind == 1);
        fillGradientButton->setChecked(kind == 2);
        // Any kind other than 1 or 2 shows the solid page.
        fillStack->setCurrentIndex(kind == 1 ? 1 : kind == 2 ? 2 : 0);
    }
    setSwatchColor(fillColorButton, QColor::fromRgba(QRgb(look.fillColor.value())));
    if (fillOpacitySlider) {
        const QSignalBlocker block(fillOpacitySlider);
        fillOpacitySlider->setValue(percent(look.fillOpacity.value()));
    }
    if (fillOpacityLabel)
        fillOpacityLabel->setText(QStringLiteral("%1%").arg(percent(look.fillOpacity.value())));
    if (textureFitCombo) {
        const QSignalBlocker block(textureFitCombo);
        textureFitCombo->setCurrentIndex(look.fillTextureFit.value());
    }
    updateTexturePreview(f);
    populateGradientControls(f);
    populateFilterControls(f);
    populateClipControls(f);
    // Must run last: for a linked object type it replaces the swatch colours set above with those
    // of the type.
    updateColourModeUi();
}

// Changes only the display and edits nothing. The width is taken from the object again because the
// shown number is rounded: 1.11 px appears as 0.83 pt, which would convert back to about 1.107 px.
void AttributesPanel::onStrokeWidthUnitChanged(int index)
{
    const SceneObject2D *f = firstSceneObject2D();
    if (!f || !strokeWidthSpin)
        return;
    const double px = f->appearance().strokeWidth.value();
    const QSignalBlocker block(strokeWidthSpin);
    strokeWidthSpin->setValue(index == 1 ? px : px * 0.75);
}

void AttributesPanel::populateClipControls(const SceneObject2D *object)
{
    if (!clipStatusLabel || !clipReleaseButton || !object)
        return;
    // An empty clip string means that the shape is not clipped.
    const bool clipped = !object->appearance().fillClip.value().isEmpty();
    clipStatusLabel->setText(clipped ? tr("Clipped to shape") : tr("None"));
    clipReleaseButton->setEnabled(clipped);
}

void AttributesPanel::populateFilterControls(const SceneObject2D *object)
{
    if (!filterTypeCombo || !object)
        return;
    const FilterSpec spec = FilterSpec::fromJson(object->appearance().fillFilter.value());
    // The index serves both the combo and the page stack; a type other than shadow or blur falls
    // to the empty page.
    const int index = spec.type == FilterSpec::DropShadow ? 1 : spec.type == FilterSpec::Blur ? 2 : 0;
    {
        const QSignalBlocker block(filterTypeCombo);
        filterTypeCombo->setCurrentIndex(index);
    }
    if (filterStack)
        filterStack->setCurrentIndex(index);
    const auto show = [](QDoubleSpinBox *spin, double value) {
        // A spin box with focus is left alone, so a refresh caused by the user's own edit does not
        // overwrite what is being typed.
        if (!spin || spin->hasFocus())
            return;
        const QSignalBlocker block(spin);
        spin->setValue(value);
    };
    show(shadowOffsetXSpin, spec.dx);
    show(shadowOffsetYSpin, spec.dy);
    show(shadowBlurSpin, spec.blur);
    show(blurRadiusSpin, spec.radius);
    setSwatchColor(shadowColorButton, spec.colour);
}

// Fills the gradient controls without changing the object. Each input is blocked while it is set,
// since its slot would write the first target's gradient to the whole selection.
void AttributesPanel::populateGradientControls(const SceneObject2D *object)
{
    if (!gradientTypeCombo || !object)
        return;
    const GradientSpec spec = GradientSpec::fromJson(object->appearance().fillGradient.value());
    const QColor start = stopColour(spec, false);
    const QColor end = stopColour(spec, true);
    setSwatchColor(gradientStartButton, start);
    setSwatchColor(gradientEndButton, end);
    {
        const QSignalBlocker a(gradientTypeCombo);
        gradientTypeCombo->setCurrentIndex(spec.type == GradientSpec::Radial ? 1 : 0);
    }
    if (gradientSpreadCombo) {
        const QSignalBlocker b(gradientSpreadCombo);
        gradientSpreadCombo->setCurrentIndex(int(spec.spread));
    }
    if (gradientAngleSpin) {
        const QSignalBlocker c(gradientAngleSpin);
        // The angle is shown as a whole number, 44.6 as 45. The stored angle keeps its fraction,
        // because the blocked signal does not send the rounded value back.
        gradientAngleSpin->setValue(double(std::lround(spec.angleDegrees())));
    }
    // An angle has a meaning for linear gradients only.
    if (gradientAngleRow)
        gradientAngleRow->setVisible(spec.type == GradientSpec::Linear);
    if (gradientBar) {
        if (spec.type == GradientSpec::Radial) {
            gradientBar->setRadial(spec.radius, start, end, int(spec.spread));
        } else {
            // The handles begin at the full span, 0 to 1, before linearHandles is asked for their
            // positions along the bar.
            double t0 = 0.0, t1 = 1.0;
            spec.linearHandles(t0, t1);
            gradientBar->setLinear(t0, t1, start, end, int(spec.spread));
        }
    }
}

// There are three outcomes: no texture set or no store, image found, and an id that the store
// cannot resolve. The last one gets its own text, so it can be told from an object without a
// texture.
void AttributesPanel::updateTexturePreview(const SceneObject2D *object)
{
    if (!texturePreview || !textureNameLabel || !object)
        return;
    const QString id = object->appearance().fillTextureId.value();
    // The old image is removed first, so it cannot remain if the new lookup fails.
    texturePreview->setPixmap(QPixmap());
    if (id.isEmpty() || !assetStore) {
        texturePreview->setText(tr("No texture"));
        textureNameLabel->setText(tr("None"));
        return;
    }
    if (const auto image = assetStore->asset<ImageAsset>(id)) {
        texturePreview->setText(QString());
        texturePreview->setPixmap(image->thumbnail(72));
        textureNameLabel->setText(image->name);
        return;
    }
    texturePreview->setText(tr("Asset not found"));
    textureNameLabel->setText(tr("None"));
}

void AttributesPanel::updateColourModeUi()
{
    const SceneObject2D *s = firstSceneObject2D();
    if (!s)
        return;
    ObjectType *type = commonObjectType();
    // Shared by stroke and fill through pointers to the flag and to the type's colour getter. The
    // toggle is null when its section is not built, and the lambda then does nothing.
    const auto show = [&](QAbstractButton *toggle, QPushButton *swatch, AttributeBool Appearance2D::*flag,
                          int (ObjectType::*colourOf)() const, QWidget *recents, QWidget *alsoDisabled) {
        if (!toggle)
            return;
        // The const_cast is needed to apply the member pointer to appearance(); the value is only
        // read.
        const bool g = (const_cast<SceneObject2D *>(s)->appearance().*flag).value();
        bool mixed = false;
        // Every target is compared with the first one: flags of true, true, false give mixed
        // because the third differs.
        each2D(liveObjects(), [&](Appearance2D &a) { mixed = mixed || (a.*flag).value() != g; });
        const QSignalBlocker block(toggle);
        // Without one object type common to the targets there is no type colour to switch to.
        toggle->setEnabled(type != nullptr);
        bool linked = false;
        if (mixed) {
            toggle->setChecked(false);
            toggle->setText(tr("Mixed"));
            toggle->setToolTip(tr("Mixed values — click to apply one value"));
        } else {
            // A set flag alone is not enough. Without a common type the swatch keeps the object's
            // own colour and the toggle stays unchecked.
            linked = type && g;
            toggle->setChecked(linked);
            toggle->setText(QString());
            toggle->setToolTip(tr("Use object type colour"));
        }
        QColor colour;
        // When nothing is linked the swatch keeps the colour its caller gave it. The toggle
        // handlers therefore restore the object's own colour before they call this method.
        if (linked) {
            colour = QColor::fromRgba(QRgb((type->*colourOf)()));
            setSwatchColor(swatch, colour);
        }
        setSwatchClassLink(swatch, linked, colour);
        if (recents)
            recents->setEnabled(!linked);
        // Only the stroke passes its slider, because stroke opacity is the alpha of the very
        // colour that the type now supplies. Fill opacity is a separate property and stays
        // editable.
        if (alsoDisabled)
            alsoDisabled->setEnabled(!linked);
    };
    show(strokeClassToggle, strokeColorButton, &Appearance2D::useClassStrokeColor, &ObjectType::strokeColour,
         strokeRecentsRow, strokeOpacitySlider);
    show(fillClassToggle, fillColorButton, &Appearance2D::useClassFillColor, &ObjectType::fillColour, fillRecentsRow,
         nullptr);
}

// ---------------------------------------------------------------- edits

template <class Fn>
void AttributesPanel::edit(const QString &label, Fn &&write)
{
    // Without a document or targets no transaction is opened, so a stray signal leaves no step
    // behind.
    if (!m_document || m_objects.isEmpty())
        return;
    m_document->openTransaction(label);
    // The function is passed as an lvalue since it runs once per target. All writes lie between
    // opening and committing, so one user action is one transaction however many objects it
    // changes.
    each2D(liveObjects(), write);
    m_document->commitTransaction();
}

void AttributesPanel::onStrokeColorClicked()
{
    const SceneObject2D *f = firstSceneObject2D();
    if (!f || !m_document)
        return;
    // While the type supplies the colour, a picked one would be stored without being seen, so the
    // user gets a message in place of the dialog.
    if (f->appearance().useClassStrokeColor.value() && commonObjectType()) {
        emit infoRequested(tr("Stroke colour is currently controlled by class."));
        return;
    }
    // The dialog runs its own event loop, during which the selection can change. The object is not
    // used afterwards; applyStrokeColor collects the live targets anew.
    const QColor chosen = QColorDialog::getColor(QColor::fromRgba(QRgb(f->appearance().strokeColor.value())), this,
                                                 tr("Stroke Colour"),
                                                 QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    if (chosen.isValid())
        applyStrokeColor(chosen);
}

// Used by the dialog and by the recent-colour chips. Colour and opacity are stored together, so
// both controls are brought up to date here.
void AttributesPanel::applyStrokeColor(const QColor &colour)
{
    edit(tr("Change Stroke Colour"), [&](Appearance2D &a) { a.strokeColor.setValue(int(colour.rgba())); });
    setSwatchColor(strokeColorButton, colour);
    if (strokeOpacitySlider) {
        // Unblocked, the slider would write its rounded percent back as a second edit and could
        // shift the alpha just stored.
        const QSignalBlocker block(strokeOpacitySlider);
        strokeOpacitySlider->setValue(percent(colour.alphaF()));
    }
    if (strokeOpacityLabel)
        strokeOpacityLabel->setText(QStringLiteral("%1%").arg(percent(colour.alphaF())));
    RecentColors::instance().add(RecentColors::Stroke, colour);
}

void AttributesPanel::onStrokeOpacityChanged(int value)
{
    // The same function serves both paths below, so a drag and a single step store identical
    // values.
    const auto write = [value](Appearance2D &a) {
        // Only the alpha: each target keeps its own colour.
        QColor colour = QColor::fromRgba(QRgb(a.strokeColor.value()));
        colour.setAlphaF(value / 100.0);
        a.strokeColor.setValue(int(colour.rgba()));
    };
    // During a drag the press has already opened a step, so the values are written without another
    // transaction. Otherwise the change is a complete edit of its own.
    if (opacityEdit.open) {
        if (m_document)
            each2D(liveObjects(), write);
    } else {
        edit(tr("Change Stroke Opacity"), write);
    }
    if (const SceneObject2D *f = firstSceneObject2D())
        setSwatchColor(strokeColorButton, QColor::fromRgba(QRgb(f->appearance().strokeColor.value())));
}

void AttributesPanel::onStrokeWidthChanged(double value)
{
    // Anything but an explicit choice of pixels counts as points: 3 pt is stored as 4 px.
    const bool points = !strokeWidthUnitCombo || strokeWidthUnitCombo->currentIndex() != 1;
    const double px = points ? value * k_pxPerPt : value;
    // The limit applies to the stored pixel width, so the warning does not depend on the unit
    // shown.
    if (strokeWidthWarning)
        strokeWidthWarning->setVisible(px > k_warnPx);
    edit(tr("Change Stroke Weight"), [px](Appearance2D &a) { a.strokeWidth.setValue(px); });
}

void AttributesPanel::onStrokeStyleChanged(int index)
{
    // The combo index is stored as it is.
    edit(tr("Change Line Style"), [index](Appearance2D &a) { a.strokeStyle.setValue(index); });
}

void AttributesPanel::onStrokeClassToggled(bool checked)
{
    edit(tr("Stroke: Use Object Type Colour"), [checked](Appearance2D &a) { a.useClassStrokeColor.setValue(checked); });
    // updateColourModeUi sets the swatch colour only when linking, so on unlinking the object's
    // own colour has to be put back here, before the link icon is removed.
    if (!checked)
        if (const SceneObject2D *f = firstSceneObject2D())
            setSwatchColor(strokeColorButton, QColor::fromRgba(QRgb(f->appearance().strokeColor.value())));
    updateColourModeUi();
}

void AttributesPanel::onFillColorClicked()
{
    const SceneObject2D *f = firstSceneObject2D();
    if (!f || !m_document)
        return;
    // The same rule as for the stroke: a colour supplied by the type cannot be picked here.
    if (f->appearance().useClassFillColor.value() && commonObjectType()) {
        emit infoRequested(tr("Fill colour is currently controlled by class."));
        return;
    }
    const QColor chosen = QColorDialog::getColor(QColor::fromRgba(QRgb(f->appearance().fillColor.value())), this,
                                                 tr("Fill Colour"),
                                                 QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    if (chosen.isValid())
        applyFillColor(chosen);
}

void AttributesPanel::applyFillColor(const QColor &colour)
{
    // The chosen alpha becomes the fill opacity, a property of its own. A colour picked at half
    // alpha thus also sets the opacity to about 0.5, in the same transaction.
    edit(tr("Change Fill Colour"), [&](Appearance2D &a) {
        a.fillColor.setValue(int(colour.rgba()));
        a.fillOpacity.setValue(colour.alphaF());
    });
    // The swatch and the recent list get the colour without its alpha, so the list remembers the
    // hue and not the opacity of one particular use.
    QColor opaque = colour;
    opaque.setAlpha(255);
    setSwatchColor(fillColorButton, opaque);
    if (fillOpacitySlider) {
        // Blocked so that the rounded percent does not follow as a second edit over the exact
        // opacity.
        const QSignalBlocker block(fillOpacitySlider);
        fillOpacitySlider->setValue(percent(colour.alphaF()));
    }
    if (fillOpacityLabel)
        fillOpacityLabel->setText(QStringLiteral("%1%").arg(percent(colour.alphaF())));
    RecentColors::instance().add(RecentColors::Fill, opaque);
}

void AttributesPanel::onFillOpacityChanged(int value)
{
    // Only the opacity is written; the fill colour of each target stays as it is.
    const auto write = [value](Appearance2D &a) { a.fillOpacity.setValue(value / 100.0); };
    // An open step means the slider is being dragged, and the step's end is left to the release.
    if (opacityEdit.open) {
        if (m_document)
            each2D(liveObjects(), write);
    } else {
        edit(tr("Change Fill Opacity"), write);
    }
}

void AttributesPanel::onFillClassToggled(bool checked)
{
    edit(tr("Fill: Use Object Type Colour"), [checked](Appearance2D &a) { a.useClassFillColor.setValue(checked); });
    // On unlinking, the object's own fill colour returns to the swatch first, for the same reason
    // as with the stroke.
    if (!checked)
        if (const SceneObject2D *f = firstSceneObject2D())
            setSwatchColor(fillColorButton, QColor::fromRgba(QRgb(f->appearance().fillColor.value())));
    updateColourModeUi();
}

// Changes the controls only; the callers write the kind to the objects. Index and buttons follow
// the stored numbering, so i = 1 is the texture button although it stands last in the row.
void AttributesPanel::setFillPage(int type)
{
    if (fillStack)
        fillStack->setCurrentIndex(type);
    for (int i = 0; i < 3; ++i)
        if (QPushButton *button = i == 0 ? fillSolidButton : i == 1 ? fillTextureButton : fillGradientButton)
            button->setChecked(i == type);
}

void AttributesPanel::onFillTypeSolid()
{
    // Also checks the clicked button again in case the click had just unchecked it.
    setFillPage(0);
    // Only the kind changes. The texture id and the gradient stay stored, so going back to them
    // finds the earlier settings.
    edit(tr("Set Fill Type: Solid"), [](Appearance2D &a) { a.fillType.setValue(0); });
}

void AttributesPanel::onFillTypeTexture()
{
    setFillPage(1);
    // The kind is set even if no texture has been chosen yet; AppearanceSwatch then draws a
    // crossed placeholder.
    edit(tr("Set Fill Type: Texture"), [](Appearance2D &a) { a.fillType.setValue(1); });
}

void AttributesPanel::onFillTypeGradient()
{
    setFillPage(2);
    const SceneObject2D *f = firstSceneObject2D();
    // The default gradient starts at the first target's fill colour, so the switch keeps a trace
    // of the solid fill.
    const QColor start = f ? QColor::fromRgba(QRgb(f->appearance().fillColor.value())) : QColor(Qt::black);
    const QString json = GradientSpec::makeDefault(start, Qt::white).toJson();
    edit(tr("Set Fill Type: Gradient"), [&](Appearance2D &a) {
        // A target that already has a gradient keeps it. With two targets of which one has a
        // gradient, only the other gets the default, and both become kind 2.
        if (a.fillGradient.value().trimmed().isEmpty())
            a.fillGradient.setValue(json);
        a.fillType.setValue(2);
    });
    // Shows what the first target now holds, which may be its earlier gradient and not the
    // default.
    populateGradientControls(firstSceneObject2D());
}

void AttributesPanel::onTextureFitChanged(int index)
{
    edit(tr("Change Texture Fit"), [index](Appearance2D &a) { a.fillTextureFit.setValue(index); });
}

void AttributesPanel::onSelectTexture()
{
    const SceneObject2D *f = firstSceneObject2D();
    if (!f || !m_document || !assetStore)
        return;
    // The picker starts from the current texture and fit and hands its choice back in the same two
    // variables.
    QString id = f->appearance().fillTextureId.value();
    int fit = f->appearance().fillTextureFit.value();
    if (pickTexture(assetStore, this, id, fit))
        applyTextureFill(id, fit);
}

void AttributesPanel::onImportImageTexture()
{
    // Checked before the file dialog, so the user is not asked for an image that could not be
    // used.
    if (!firstSceneObject2D() || !m_document || !assetStore)
        return;
    const QString path = askTextureImageFile(this);
    if (!path.isEmpty())
        importImageTexture(path);
}

// Separate from the file dialog, so an image can also be imported from a path already known.
void AttributesPanel::importImageTexture(const QString &path)
{
    const SceneObject2D *f = firstSceneObject2D();
    if (!f || !m_document || !assetStore)
        return;
    const QString id = assetStore->importImage(path, QString());
    // An empty id means that the import failed. The objects are untouched at this point, so
    // reporting the store's error is enough.
    if (id.isEmpty()) {
        emit infoRequested(tr("Image import failed: %1").arg(assetStore->lastError()));
        return;
    }
    // The fit shown in the panel is used, or the object's own when the fill section is not built.
    applyTextureFill(id, textureFitCombo ? textureFitCombo->currentIndex() : f->appearance().fillTextureFit.value());
    // Sent only after a successful import, when the asset is in the store and already applied.
    emit assetsChanged();
}

// Kind, id and fit go into one transaction, so no step holds a texture fill without its image. An
// empty id is refused.
void AttributesPanel::applyTextureFill(const QString &assetId, int fit)
{
    if (assetId.isEmpty() || !m_document)
        return;
    m_document->openTransaction(tr("Apply Texture Fill"));
    each2D(liveObjects(), [&](Appearance2D &a) {
        a.fillType.setValue(1);
        a.fillTextureId.setValue(assetId);
        a.fillTextureFit.setValue(fit);
    });
    m_document->commitTransaction();
    // The page is switched only if the fill section exists.
    if (fillTextureButton && fillStack)
        setFillPage(1);
    if (textureFitCombo) {
        // The fit has just been stored; an unblocked combo would store it again as an edit of its
        // own.
        const QSignalBlocker block(textureFitCombo);
        textureFitCombo->setCurrentIndex(fit);
    }
    updateTexturePreview(firstSceneObject2D());
}

void AttributesPanel::onClipReleaseClicked()
{
    // Clearing the string is what removes the clip; the shape itself is not changed.
    edit(tr("Release Clip"), [](Appearance2D &a) { a.fillClip.setValue(QString()); });
    populateClipControls(firstSceneObject2D());
}

// ---------------------------------------------------------------- gradient and filter

void AttributesPanel::applyGradientSpec(const GradientSpec &spec)
{
    // Converted once, so every target receives the same text. Setting the kind as well means that
    // editing a gradient also makes it the visible fill.
    const QString json = spec.toJson();
    edit(tr("Edit Gradient Fill"), [&](Appearance2D &a) {
        a.fillGradient.setValue(json);
        a.fillType.setValue(2);
    });
}

// The counterpart of applyGradientSpec for drags. It opens no transaction and relies on the step
// begun by onGradientBarPressed, so it may be called only while gradientEdit is open.
void AttributesPanel::writeGradientLive(const GradientSpec &spec)
{
    if (!m_document || m_objects.isEmpty())
        return;
    const QString json = spec.toJson();
    each2D(liveObjects(), [&](Appearance2D &a) {
        a.fillGradient.setValue(json);
        a.fillType.setValue(2);
    });
}

// Stores the whole filter on every 2D target, so a change to one number also gives the others the
// rest of the first target's filter.
void AttributesPanel::applyFilterSpec(const FilterSpec &spec)
{
    const QString json = spec.toJson();
    edit(tr("Edit Filter"), [&](Appearance2D &a) { a.fillFilter.setValue(json); });
}

void AttributesPanel::onGradientTypeChanged(int index)
{
    GradientSpec spec = currentGradientSpec();
    spec.type = index == 1 ? GradientSpec::Radial : GradientSpec::Linear;
    applyGradientSpec(spec);
    // The type decides whether the angle row is visible and how the bar is drawn, so the controls
    // are filled again.
    populateGradientControls(firstSceneObject2D());
}

void AttributesPanel::onGradientSpreadChanged(int index)
{
    GradientSpec spec = currentGradientSpec();
    // The clamp keeps the cast within the three spreads, also for the index -1 that a combo
    // reports when nothing is selected.
    spec.spread = GradientSpec::Spread(std::clamp(index, 0, 2));
    applyGradientSpec(spec);
    populateGradientControls(firstSceneObject2D());
}

void AttributesPanel::onGradientAngleChanged(double degrees)
{
    GradientSpec spec = currentGradientSpec();
    spec.setAngleDegrees(degrees);
    applyGradientSpec(spec);
    // Only the bar needs an update, since the spin box already shows the angle. The linear form
    // fits because the angle row is hidden for radial gradients.
    if (gradientBar) {
        double t0 = 0.0, t1 = 1.0;
        spec.linearHandles(t0, t1);
        gradientBar->setLinear(t0, t1, stopColour(spec, false), stopColour(spec, true), int(spec.spread));
    }
}

void AttributesPanel::editGradientStopColour(bool end)
{
    GradientSpec spec = currentGradientSpec();
    const QColor chosen = QColorDialog::getColor(stopColour(spec, end), this,
                                                 end ? tr("Gradient End Colour") : tr("Gradient Start Colour"),
                                                 QColorDialog::ShowAlphaChannel);
    // The dialog may have been cancelled, and first() and last() must not be called on an empty
    // stop list.
    if (!chosen.isValid() || spec.stops.isEmpty())
        return;
    (end ? spec.stops.last() : spec.stops.first()).colour = chosen;
    // The gradient read before the dialog is written back with one stop changed; stops in between
    // keep their colours and positions.
    applyGradientSpec(spec);
    populateGradientControls(firstSceneObject2D());
}

void AttributesPanel::onGradientStartColorClicked()
{
    editGradientStopColour(false);
}

void AttributesPanel::onGradientEndColorClicked()
{
    editGradientStopColour(true);
}

void AttributesPanel::onGradientBarPressed()
{
    // Opens one step for the whole drag, however many movements follow.
    if (!m_objects.isEmpty())
        gradientEdit.begin(m_document, tr("Edit Gradient Fill"));
}

void AttributesPanel::onGradientHandlesChanged(double start, double end)
{
    GradientSpec spec = currentGradientSpec();
    // The flag is tested first, so a movement outside a drag changes nothing. A false result from
    // moveLinearHandles skips the write.
    if (gradientEdit.open && moveLinearHandles(spec, start, end))
        writeGradientLive(spec);
}

void AttributesPanel::onGradientRadiusChanged(double radius)
{
    GradientSpec spec = currentGradientSpec();
    // Same order as for the linear handles: first the open step, then the move, and the write only
    // if the move reports success.
    if (gradientEdit.open && moveRadius(spec, radius))
        writeGradientLive(spec);
}

void AttributesPanel::onGradientBarReleased()
{
    // Closes the step begun by the press, and from here on onSelectedObjectChanged refreshes the
    // controls again.
    gradientEdit.end(m_document);
}

void AttributesPanel::onFilterTypeChanged(int index)
{
    // The page follows the combo at once, before the objects are written, and the clamp turns an
    // index of -1 into the empty page.
    if (filterStack)
        filterStack->setCurrentIndex(std::clamp(index, 0, 2));
    FilterSpec spec = currentFilterSpec();
    const FilterSpec::Type type = index == 1 ? FilterSpec::DropShadow : index == 2 ? FilterSpec::Blur : FilterSpec::None;
    // Choosing the type that is already set keeps its values. A different type starts from its
    // defaults, so switching from shadow to blur discards the shadow's offsets and colour.
    if (type != spec.type)
        spec = FilterSpec::makeDefault(type);
    applyFilterSpec(spec);
    // Brings the defaults of a newly chosen type into the spin boxes.
    populateFilterControls(firstSceneObject2D());
}

void AttributesPanel::onFilterShadowOffsetXChanged(double value)
{
    FilterSpec spec = currentFilterSpec();
    // The offset belongs to a drop shadow only. If the first target has another filter, the number
    // is ignored and the targets keep the filters they have.
    if (!firstSceneObject2D() || spec.type != FilterSpec::DropShadow)
        return;
    spec.dx = value;
    applyFilterSpec(spec);
}

void AttributesPanel::onFilterShadowOffsetYChanged(double value)
{
    FilterSpec spec = currentFilterSpec();
    // Guarded like the X offset, so a late signal cannot turn another filter into a shadow.
    if (!firstSceneObject2D() || spec.type != FilterSpec::DropShadow)
        return;
    spec.dy = value;
    applyFilterSpec(spec);
}

void AttributesPanel::onFilterShadowBlurChanged(double value)
{
    FilterSpec spec = currentFilterSpec();
    // This is the softness of the shadow; the blur filter has its own radius and its own handler.
    if (!firstSceneObject2D() || spec.type != FilterSpec::DropShadow)
        return;
    spec.blur = value;
    applyFilterSpec(spec);
}

void AttributesPanel::onFilterBlurRadiusChanged(double value)
{
    FilterSpec spec = currentFilterSpec();
    // The mirror image of the shadow handlers: only a blur filter on the first target takes the
    // radius.
    if (!firstSceneObject2D() || spec.type != FilterSpec::Blur)
        return;
    spec.radius = value;
    applyFilterSpec(spec);
}

void AttributesPanel::onFilterShadowColorClicked()
{
    FilterSpec spec = currentFilterSpec();
    if (!firstSceneObject2D() || spec.type != FilterSpec::DropShadow)
        return;
    // The alpha channel is offered because the shadow's opacity is part of its colour and has no
    // slider of its own.
    const QColor chosen = QColorDialog::getColor(spec.colour, this, tr("Shadow Colour"),
                                                 QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return;
    spec.colour = chosen;
    applyFilterSpec(spec);
    // Updates the swatch, which shows the new colour without its alpha.
    populateFilterControls(firstSceneObject2D());
}

} // namespace VRO
