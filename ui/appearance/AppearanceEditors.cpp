/*
 * Builds three editor panels, for fill, stroke and text colour, that show the first target's
 * values and write edits to every target of their kind. Controls feed slots that wrap writes in a
 * document transaction, so a click is one undo step and a picker or slider drag is one as well.
 * Changes in the document come back through onTargetChanged, which queues a single populate() for
 * the next turn of the event loop. Installing targets follows a fixed order: drop old connections,
 * replace the list, populate, then connect. The fill and stroke panels can instead edit an object
 * type directly, and then their target list stays empty.
 */
#include "ui/appearance/AppearanceEditors.h"

#include "exchange/import/LastDirectoryManager.h"
#include "library/TexturePickerDialog.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "widgets/editors/ColorPicker.h"
#include "widgets/editors/GradientBar.h"
#include "widgets/editors/RecentColors.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace VRO {

namespace {

// Null when the object is no SceneObject, or when its link leads to nothing or to something other
// than an ObjectType. Callers have to expect null as a normal answer.
ObjectType *typeOf(const DocumentObject *object)
{
    auto *scene = qobject_cast<const SceneObject *>(object);
    return scene ? qobject_cast<ObjectType *>(scene->objectTypeLink().linkedObject()) : nullptr;
}

// Establishes the rule dropTarget relies on: index[list[i]] == i for each entry. Any code that
// reorders or replaces the list has to run this again or clear both containers together.
void rebuildTargetIndex(const QList<DocumentObject *> &list, QHash<DocumentObject *, int> &index)
{
    index.clear();
    index.reserve(list.size());
    for (int i = 0; i < list.size(); ++i)
        index[list[i]] = i;
}

// Swaps the last target into the freed slot, so removal stays constant time.
void dropTarget(QList<DocumentObject *> &list, QHash<DocumentObject *, int> &index, DocumentObject *object)
{
    const auto found = index.constFind(object);
    if (found == index.constEnd())
        return;
    // Example: removing A from [A, B, C] gives p = 0 and last = 2, so C moves to slot 0 and its
    // index becomes 0, leaving [C, B]. The order of the remaining targets is therefore not kept,
    // and the first target, whose values are shown, can change. The object is used only as a key
    // here and is not dereferenced.
    const int p = found.value();
    const int last = int(list.size()) - 1;
    // When the object already sits in the last slot there is nothing to move; the entry is just
    // cut off.
    if (p != last) {
        list[p] = list[last];
        index[list[p]] = p;
    }
    list.removeLast();
    index.remove(object);
}

// Keyboard focus stays on the canvas: only spin boxes take it.
void noFocus(QWidget *widget)
{
    // Setting the policy on the outer widget does not reach the line edits inside composite
    // controls, so these are found recursively and set one by one. Line edits created after this
    // call are not covered.
    widget->setFocusPolicy(Qt::NoFocus);
    for (QLineEdit *edit : widget->findChildren<QLineEdit *>())
        edit->setFocusPolicy(Qt::NoFocus);
}

QPushButton *makeClassToggle(QWidget *parent, const QString &toolTip)
{
    auto *button = new QPushButton(parent);
    button->setCheckable(true);
    // The side is the style's small icon size plus a margin of 4, so a style reporting 16 gives a
    // 20 by 20 button around the 16 pixel icon.
    const int side = parent->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, parent) + 4;
    button->setFixedSize(side, side);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip);
    button->setFlat(true);
    button->setIcon(
        themedIcon(QStringLiteral(":/icons/ui/ClassLink.svg"), ThemeManager::instance().palette().foregroundMuted, 16));
    noFocus(button);
    return button;
}

QLabel *makeClassWarning(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #e0a032; font-style: italic;"));
    // Starts hidden; populate() in the owning editor decides when it is shown and sets its text.
    label->hide();
    return label;
}

QLabel *smallLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("vro-small-label"));
    return label;
}

// A row of a small label and a control that takes the rest of the width.
QWidget *labelledRow(const QString &text, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(smallLabel(text, row));
    // The control may be created without a parent, as the combo and spin boxes are; from here on
    // the row owns it.
    control->setParent(row);
    layout->addWidget(control, 1);
    return row;
}

QLabel *makeTitle(QWidget *parent)
{
    auto *title = new QLabel(parent);
    title->setObjectName(QStringLiteral("vro-section-header"));
    title->setCursor(Qt::SizeAllCursor);
    return title;
}

QVBoxLayout *editorLayout(QWidget *editor)
{
    auto *layout = new QVBoxLayout(editor);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    return layout;
}

ColorSquarePicker *makePicker(QWidget *parent)
{
    auto *picker = new ColorSquarePicker(parent);
    picker->setShowAlpha(true);
    noFocus(picker);
    return picker;
}

// Keeps the objects of the editor's kind; the connections follow once the
// editor has shown them.
template <class Kind>
void installTargets(AppearanceTargets &t, Document *document, const QList<DocumentObject *> &objects)
{
    t.disconnectAll();
    t.document = document;
    t.targets.clear();
    for (DocumentObject *object : objects)
        if (qobject_cast<Kind *>(object))
            t.targets << object;
    rebuildTargetIndex(t.targets, t.index);
}

template <class Editor>
void connectTargets(AppearanceTargets &t, Editor *editor, bool followType)
{
    for (DocumentObject *object : std::as_const(t.targets))
        t.connections << QObject::connect(object, &DocumentObject::objectChanged, editor, &Editor::onTargetChanged);
    // While the targets take their colour from their shared type, an edit of that type changes
    // what the editor shows without any target changing, so the type is watched too. The text
    // editor passes false because it reads the colour from the text object alone.
    if (followType)
        if (ObjectType *type = commonObjectTypeOf(t.targets))
            t.connections << QObject::connect(type, &DocumentObject::objectChanged, editor, &Editor::onTargetChanged);
    if (t.document) {
        t.connections << QObject::connect(t.document, &Document::aboutToRemoveObject, editor,
                                          [&t](DocumentObject *object) { dropTarget(t.targets, t.index, object); });
        // A closing document deletes its objects unannounced.
        t.connections << QObject::connect(t.document, &QObject::destroyed, editor, [&t] {
            t.targets.clear();
            t.index.clear();
        });
    }
}

void installTypeTarget(AppearanceTargets &t, QPointer<ObjectType> &slot, Document *document, ObjectType *type)
{
    t.disconnectAll();
    t.document = document;
    // The target list stays empty in type mode, which makes AppearanceTargets::editable() false.
    // The gradient, texture, width, style and toggle slots test it and so do nothing while a type
    // is edited.
    t.targets.clear();
    t.index.clear();
    slot = type;
}

template <class Editor>
void connectTypeTarget(AppearanceTargets &t, QPointer<ObjectType> &slot, Editor *editor)
{
    if (slot)
        t.connections << QObject::connect(slot.data(), &DocumentObject::objectChanged, editor, &Editor::onTargetChanged);
    if (t.document)
        t.connections << QObject::connect(t.document, &Document::aboutToRemoveObject, editor,
                                          [&slot](DocumentObject *object) {
                                              // The type can be removed while the editor still
                                              // shows it. Clearing the slot turns type mode off,
                                              // and with an empty target list the editor then has
                                              // nothing to write to.
                                              if (object == slot.data())
                                                  slot = nullptr;
                                          });
}

// QWidget's destructor takes the children down after the editor's own part
// is gone, and a number field still confirms its typed text as it loses
// focus then; nothing of theirs may reach the editor any more.
void disconnectChildren(QWidget *editor)
{
    for (QObject *child : editor->findChildren<QObject *>())
        QObject::disconnect(child, nullptr, editor, nullptr);
}

template <class Editor>
void scheduleRefresh(AppearanceTargets &t, Editor *editor)
{
    // Many notifications within one turn of the event loop, such as a write to a hundred targets,
    // lead to one populate(). The flag is cleared before populate() runs, so a change made during
    // the refresh can queue another.
    if (t.refreshPending)
        return;
    t.refreshPending = true;
    // The editor is the timer's context object, so the call is dropped if the editor is destroyed
    // first and the captured references are not touched then.
    QTimer::singleShot(0, editor, [&t, editor] {
        t.refreshPending = false;
        editor->populate();
    });
}

// Recent colours are applied with the transparency the picker shows now: a red swatch picked while
// the picker's alpha is 128 gives red with alpha 128.
QColor withAlphaOf(QColor colour, const QColor &alphaSource)
{
    colour.setAlpha(alphaSource.alpha());
    return colour;
}

// Half away from zero, as the percentage and angle fields show it.
int roundHalfAway(double value)
{
    // std::lround rounds halves away from zero whatever the rounding mode: an opacity of 0.125 is
    // 12.5 percent and shows as 13.
    return int(std::lround(value));
}

// The first 2D object in list order is the one whose values the fill and stroke editors display
// and whose gradient serves as the base for gradient edits.
SceneObject2D *firstOf2D(const QList<DocumentObject *> &targets)
{
    for (DocumentObject *object : targets)
        if (auto *shape = qobject_cast<SceneObject2D *>(object))
            return shape;
    return nullptr;
}

template <class Fn>
void eachShape(const QList<DocumentObject *> &targets, Fn &&fn)
{
    for (DocumentObject *object : targets)
        if (auto *shape = qobject_cast<SceneObject2D *>(object))
            fn(*shape);
}

// An edit that opens, writes and commits at once.
template <class Fn>
void oneShot(Document *document, const QString &label, Fn &&write)
{
    document->openTransaction(label);
    write();
    document->commitTransaction();
}

QString rgbaOf(QColor UiTheme::Palette::*role)
{
    return UiTheme::rgba(ThemeManager::instance().palette().*role);
}

void stampGradSwatch(QPushButton *button, const QColor &colour, bool selected)
{
    if (!button)
        return;
    // HexRgb leaves the alpha out, so a fully transparent stop still shows its hue. The selected
    // stop gets a 2 pixel border in the foreground colour, the other one 1 pixel in the border
    // colour.
    button->setStyleSheet(QStringLiteral("background-color: %1; border: %2px solid %3; border-radius: 3px;")
                              .arg(colour.name(QColor::HexRgb))
                              .arg(selected ? 2 : 1)
                              .arg(rgbaOf(selected ? &UiTheme::Palette::foreground : &UiTheme::Palette::border)));
}

// Gives edits a usable starting gradient even when the object has none stored: its own fill
// colour, made opaque, to white. With no object at all it runs from black to white.
GradientSpec currentGradientSpecFor(const SceneObject2D *object)
{
    if (!object)
        return GradientSpec::makeDefault(Qt::black, Qt::white);
    GradientSpec spec = GradientSpec::fromJson(object->appearance().fillGradient.value());
    if (spec.stops.isEmpty()) {
        QColor base = QColor::fromRgba(QRgb(object->appearance().fillColor.value()));
        base.setAlpha(255);
        spec = GradientSpec::makeDefault(base, Qt::white);
    }
    return spec;
}

// Only the two end stops are reported, as the panel has two swatches. Stops in between are not
// shown, and an empty gradient reads as black to white.
void stopColours(const GradientSpec &spec, QColor &c0, QColor &c1)
{
    c0 = spec.stops.isEmpty() ? QColor(Qt::black) : spec.stops.first().colour;
    c1 = spec.stops.isEmpty() ? QColor(Qt::white) : spec.stops.last().colour;
}

// One picker gesture is one undo step: `start` names the step (empty: no
// edit now), `apply` writes each colour live, `finished` runs after the
// commit.
void wireGesture(ColorSquarePicker *picker, QWidget *editor, const QPointer<Document> &document, bool &editing,
                 std::function<QString()> start, std::function<void(const QColor &)> apply,
                 std::function<void()> finished)
{
    QObject::connect(picker, &ColorPicker::editingStarted, editor, [&document, &editing, start] {
        // The targets went with a closed document; they are not read.
        if (!document)
            return;
        const QString label = start();
        if (label.isEmpty())
            return;
        // Set only once a step has really been named. Colour changes and the end signal are
        // ignored without it, so a refused gesture writes nothing and commits nothing.
        editing = true;
        document->openTransaction(label);
    });
    QObject::connect(picker, &ColorPicker::colorChanged, editor, [&editing, apply](const QColor &colour) {
        if (editing)
            apply(colour);
    });
    QObject::connect(picker, &ColorPicker::editingFinished, editor, [&document, &editing, finished] {
        if (!editing)
            return;
        // Reset before `finished` runs, because its populate() leaves the picker alone while the
        // flag is set. It is reset even when the document closed during the gesture, so that the
        // next gesture starts clear; only the commit is skipped then.
        editing = false;
        if (document)
            document->commitTransaction();
        finished();
    });
}

} // namespace

// The object type shared by all scene objects in the list, or null. Objects of other kinds are
// ignored: types A, A give A, while A, B give null.
ObjectType *commonObjectTypeOf(const QList<DocumentObject *> &objects)
{
    ObjectType *candidate = nullptr;
    // Separates "no scene object seen yet" from "the first one has no type". Without it, an
    // untyped object followed by one of type A would wrongly report A as common; with it the two
    // differ and the result is null.
    bool counted = false;
    for (DocumentObject *object : objects) {
        if (!qobject_cast<SceneObject *>(object))
            continue;
        ObjectType *type = typeOf(object);
        if (!counted) {
            candidate = type;
            counted = true;
        } else if (type != candidate) {
            return nullptr;
        }
    }
    return candidate;
}


// Returns whether anything changed, so that a handle reported at its old position causes no write.
// Differences under 1e-9 count as none, which absorbs rounding from the conversion between handles
// and stored values.
bool moveLinearHandles(GradientSpec &spec, double start, double end)
{
    double a = 0.0, b = 0.0;
    spec.linearHandles(a, b);
    if (std::abs(a - start) < 1e-9 && std::abs(b - end) < 1e-9)
        return false;
    spec.setLinearHandles(start, end);
    return true;
}

// The radial counterpart of moveLinearHandles, with the same tolerance and the same meaning of the
// result.
bool moveRadius(GradientSpec &spec, double radius)
{
    if (std::abs(spec.radius - radius) < 1e-9)
        return false;
    spec.radius = radius;
    return true;
}

// Keeps one transaction open across a whole drag. With no document the step stays closed, so
// writes that test `open` are skipped and end() has nothing to commit.
void HeldStep::begin(Document *document, const QString &label)
{
    if (!document)
        return;
    document->openTransaction(label);
    open = true;
}

void HeldStep::end(Document *document)
{
    if (!open)
        return;
    // Cleared even if the document has gone in the meantime, otherwise populate() would go on
    // treating the control as being dragged and never update it again.
    open = false;
    if (document)
        document->commitTransaction();
}

// `id` and `fit` carry the current choice in and the new one out. They are left untouched when the
// dialog is cancelled or closed with no asset selected, and the result is false.
bool pickTexture(DocumentAssetStore *store, QWidget *parent, QString &id, int &fit)
{
    TexturePickerDialog dialog(store, parent);
    dialog.setSelection(id, fit);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedAssetId().isEmpty())
        return false;
    id = dialog.selectedAssetId();
    fit = dialog.selectedFitMode();
    return true;
}

QString askTextureImageFile(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QObject::tr("Import Image"),
                                                      LastDirectoryManager::instance().dir(LastDirKey::kImportImage),
                                                      QObject::tr("Images (*.png *.jpg *.jpeg *.webp)"));
    // The folder is remembered only when a file was chosen; cancelling returns an empty path and
    // leaves the remembered folder as it was.
    if (!path.isEmpty())
        LastDirectoryManager::instance().setDir(LastDirKey::kImportImage, QFileInfo(path).absolutePath());
    return path;
}

// True only for a list of objects in an open document. An object type being edited does not count;
// canEditColour() covers both cases.
bool AppearanceTargets::editable() const
{
    return document && !targets.isEmpty();
}

void AppearanceTargets::disconnectAll()
{
    // The stored handles cut exactly the connections made for the current targets. The links
    // between the editor and its own controls are not in this list and survive a change of
    // targets.
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections.clear();
}

// ---------------------------------------------------------------- fill

FillEditorWidget::FillEditorWidget(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    buildUi();
}

// Cuts the document side first, since those lambdas refer to members of this editor, and then the
// child controls.
FillEditorWidget::~FillEditorWidget()
{
    m_t.disconnectAll();
    disconnectChildren(this);
}

void FillEditorWidget::buildUi()
{
    QVBoxLayout *layout = editorLayout(this);
    auto *header = new QHBoxLayout;
    m_title = makeTitle(this);
    header->addWidget(m_title);
    header->addStretch(1);
    m_classToggle = makeClassToggle(this, tr("Use object type fill colour"));
    // Uses toggled, which also fires on setChecked(), so populate() has to block this button's
    // signals when it shows the stored value.
    connect(m_classToggle, &QPushButton::toggled, this, &FillEditorWidget::onClassToggled);
    header->addWidget(m_classToggle);
    layout->addLayout(header);
    m_warning = makeClassWarning(this);
    layout->addWidget(m_warning);

    m_typeRow = new QWidget(this);
    auto *typeLayout = new QHBoxLayout(m_typeRow);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->setSpacing(4);
    const auto typeButton = [&](const QString &text, void (FillEditorWidget::*slot)()) {
        auto *button = new QPushButton(text, m_typeRow);
        button->setCheckable(true);
        noFocus(button);
        // The type buttons use clicked, which setChecked() does not emit. populate() and setType()
        // can therefore change their checked state freely without starting an edit.
        connect(button, &QPushButton::clicked, this, slot);
        typeLayout->addWidget(button);
        return button;
    };
    m_solidButton = typeButton(tr("Solid"), &FillEditorWidget::onTypeSolid);
    m_gradientButton = typeButton(tr("Gradient"), &FillEditorWidget::onTypeGradient);
    m_textureButton = typeButton(tr("Texture"), &FillEditorWidget::onTypeTexture);
    layout->addWidget(m_typeRow);

    m_pages = new QStackedWidget(this);
    // Pages take their index from the order of these calls: solid 0, texture 1, gradient 2. These
    // match the fillType numbers used by populate() and setType(), so the page() calls must stay
    // in this order, although the buttons above stand in another.
    const auto page = [&] {
        auto *widget = new QWidget(m_pages);
        auto *pageLayout = new QVBoxLayout(widget);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->setSpacing(6);
        m_pages->addWidget(widget);
        return pageLayout;
    };
    const int small = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);

    QVBoxLayout *solid = page();
    m_solidPicker = makePicker(this);
    solid->addWidget(m_solidPicker);
    m_recent = new RecentColorsBar(RecentColors::Fill, this);
    connect(m_recent, &RecentColorsBar::colorPicked, this, &FillEditorWidget::commitFillColor);
    solid->addWidget(m_recent);
    wireGesture(
        m_solidPicker, this, m_t.document, m_solidEditing,
        [this] {
            // An empty name refuses the gesture, so a picker with neither targets nor a type
            // behind it opens no transaction.
            if (!canEditColour())
                return QString();
            return m_type || m_classControlled ? tr("Change Object Type Fill Colour") : tr("Change Fill Colour");
        },
        [this](const QColor &colour) { applyFillColor(colour); },
        [this] {
            RecentColors::instance().add(RecentColors::Fill, m_solidPicker->color());
            populate();
        });

    QVBoxLayout *texture = page();
    m_preview = new QLabel(this);
    // Three small icons high plus 12 pixels: with an icon size of 16 the preview is 60 pixels
    // high, with or without a picture.
    m_preview->setFixedHeight(3 * small + 12);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("border: 1px solid %1;").arg(rgbaOf(&UiTheme::Palette::border)));
    texture->addWidget(m_preview);
    m_fit = new QComboBox;
    // The position in this list is the number stored in fillTextureFit, so entries must not be
    // reordered. They are added before the connect below, because filling an empty combo box
    // changes its current index and would run the slot during construction.
    m_fit->addItems({tr("Stretch"), tr("Fill"), tr("Fit"), tr("Tile")});
    noFocus(m_fit);
    connect(m_fit, &QComboBox::currentIndexChanged, this, &FillEditorWidget::onTextureFitChanged);
    texture->addWidget(labelledRow(tr("Fit"), m_fit, this));
    auto *select = new QPushButton(tr("Select from Library…"), this);
    noFocus(select);
    connect(select, &QPushButton::clicked, this, &FillEditorWidget::onSelectTexture);
    texture->addWidget(select);
    auto *import = new QPushButton(tr("Import Image…"), this);
    noFocus(import);
    connect(import, &QPushButton::clicked, this, &FillEditorWidget::onImportTexture);
    texture->addWidget(import);
    auto *opacityRow = new QWidget(this);
    auto *opacityLayout = new QHBoxLayout(opacityRow);
    opacityLayout->setContentsMargins(0, 0, 0, 0);
    opacityLayout->addWidget(smallLabel(tr("Opacity"), opacityRow));
    m_opacity = new QSlider(Qt::Horizontal, opacityRow);
    m_opacity->setRange(0, 100);
    // Range and value are set before the signals are connected: onOpacityChanged writes to
    // m_opacityLabel, which is created further down.
    m_opacity->setValue(100);
    m_opacity->setMinimumWidth(10 * fontMetrics().averageCharWidth());
    noFocus(m_opacity);
    connect(m_opacity, &QSlider::sliderPressed, this, &FillEditorWidget::onOpacityPressed);
    connect(m_opacity, &QSlider::valueChanged, this, &FillEditorWidget::onOpacityChanged);
    connect(m_opacity, &QSlider::sliderReleased, this, &FillEditorWidget::onOpacityReleased);
    opacityLayout->addWidget(m_opacity, 1);
    m_opacityLabel = smallLabel(QStringLiteral("100%"), opacityRow);
    opacityLayout->addWidget(m_opacityLabel);
    texture->addWidget(opacityRow);

    QVBoxLayout *gradient = page();
    auto *stopsRow = new QWidget(this);
    auto *stopsLayout = new QHBoxLayout(stopsRow);
    stopsLayout->setContentsMargins(0, 0, 0, 0);
    const auto stopSwatch = [&](const QString &text, bool end) {
        stopsLayout->addWidget(smallLabel(text, stopsRow));
        auto *button = new QPushButton(stopsRow);
        button->setCheckable(true);
        button->setFixedHeight(small + 4);
        noFocus(button);
        // The button's own toggle on a click is not relied on; selectGradStop sets both swatches,
        // so exactly one stays checked even when the selected one is clicked again.
        connect(button, &QPushButton::clicked, this, [this, end] { selectGradStop(end ? 1 : 0); });
        stopsLayout->addWidget(button, 1);
        return button;
    };
    m_startSwatch = stopSwatch(tr("Start"), false);
    m_endSwatch = stopSwatch(tr("End"), true);
    gradient->addWidget(stopsRow);
    m_stopPicker = makePicker(this);
    gradient->addWidget(m_stopPicker);
    wireGesture(
        m_stopPicker, this, m_t.document, m_stopEditing,
        [this] { return m_t.editable() ? tr("Edit Gradient Fill") : QString(); },
        [this](const QColor &colour) { writeGradStopColor(m_endStopSelected ? 1 : 0, colour); },
        [this] { populateGradientControls(); });
    m_gradBar = new GradientBar(this);
    noFocus(m_gradBar);
    connect(m_gradBar, &GradientBar::editingStarted, this, &FillEditorWidget::onGradBarPressed);
    connect(m_gradBar, &GradientBar::linearHandlesChanged, this, &FillEditorWidget::onGradHandlesChanged);
    connect(m_gradBar, &GradientBar::radiusChanged, this, &FillEditorWidget::onGradRadiusChanged);
    connect(m_gradBar, &GradientBar::editingFinished, this, &FillEditorWidget::onGradBarReleased);
    gradient->addWidget(m_gradBar);
    m_shape = new QComboBox;
    m_shape->addItems({tr("Linear"), tr("Radial")});
    noFocus(m_shape);
    connect(m_shape, &QComboBox::currentIndexChanged, this, &FillEditorWidget::onGradTypeChanged);
    gradient->addWidget(labelledRow(tr("Shape"), m_shape, this));
    m_angle = new QDoubleSpinBox;
    m_angle->setRange(0, 360);
    m_angle->setDecimals(0);
    // With wrapping, stepping past 360 goes on from 0 and the other way round, so the arrows can
    // turn the gradient without a stop.
    m_angle->setWrapping(true);
    m_angle->setSuffix(QStringLiteral("°"));
    // Without keyboard tracking valueChanged waits until the entry is confirmed. Typing 135 is
    // then one edit and one undo step, not three for 1, 13 and 135.
    m_angle->setKeyboardTracking(false);
    m_angle->setFocusPolicy(Qt::StrongFocus);
    connect(m_angle, &QDoubleSpinBox::valueChanged, this, &FillEditorWidget::onGradAngleChanged);
    m_angleRow = labelledRow(tr("Angle"), m_angle, this);
    gradient->addWidget(m_angleRow);
    m_spread = new QComboBox;
    m_spread->addItems({tr("Pad"), tr("Reflect"), tr("Repeat")});
    noFocus(m_spread);
    connect(m_spread, &QComboBox::currentIndexChanged, this, &FillEditorWidget::onGradSpreadChanged);
    gradient->addWidget(labelledRow(tr("Spread"), m_spread, this));

    layout->addWidget(m_pages);
    connect(m_pages, &QStackedWidget::currentChanged, this, &FillEditorWidget::sizePages);
    // The pages were added before the connection above existed, so the first sizing has to be
    // requested by hand.
    sizePages();
}

// The popover shrinks and grows with the page shown.
void FillEditorWidget::sizePages()
{
    for (int i = 0; i < m_pages->count(); ++i) {
        QWidget *page = m_pages->widget(i);
        // A stacked widget takes the largest hint of all its pages, but leaves out the height of
        // one whose vertical policy is Ignored. The horizontal policy stays Preferred on all, so
        // the width still fits the widest page and only the height varies.
        page->setSizePolicy(QSizePolicy::Preferred, i == m_pages->currentIndex() ? QSizePolicy::Preferred
                                                                                   : QSizePolicy::Ignored);
    }
    if (QWidget *current = m_pages->currentWidget())
        current->resize(current->sizeHint());
    m_pages->resize(m_pages->sizeHint());
    updateGeometry();
    QWidget *top = window();
    if (top && top != this) {
        // Until its layout runs again the window keeps the page shown
        // before as its minimum size and size hint (a page without give,
        // such as the texture page), and would not shrink.
        if (QLayout *topLayout = top->layout())
            topLayout->activate();
        top->resize(top->sizeHint());
    }
}

void FillEditorWidget::setTitle(const QString &title)
{
    m_title->setText(title);
}

// The numbers are the fillType values, 0 solid, 1 texture and 2 gradient, not the order of the
// buttons on screen. Any other number gives null.
QPushButton *FillEditorWidget::typeButton(int type) const
{
    switch (type) {
    case 0: return m_solidButton;
    case 1: return m_textureButton;
    case 2: return m_gradientButton;
    default: return nullptr;
    }
}

SceneObject2D *FillEditorWidget::first() const
{
    return firstOf2D(m_t.targets);
}

void FillEditorWidget::setTargets(Document *document, const QList<DocumentObject *> &objects)
{
    installTargets<SceneObject2D>(m_t, document, objects);
    // Leaves type mode. populate() and applyFillColor test m_type before the targets, so a type
    // kept here would still receive the edits.
    m_type = nullptr;
    m_typeRow->show();
    m_classToggle->show();
    // The emptiness test is needed because all_of is true for an empty list. One shape among
    // several texts is enough to keep the gradient and texture buttons.
    m_textOnly = !m_t.targets.isEmpty()
                 && std::all_of(m_t.targets.cbegin(), m_t.targets.cend(),
                                [](DocumentObject *object) { return qobject_cast<TextObject *>(object) != nullptr; });
    m_gradientButton->setVisible(!m_textOnly);
    m_textureButton->setVisible(!m_textOnly);
    populate();
    connectTargets(m_t, this, true);
}

void FillEditorWidget::setObjectTypeTarget(Document *document, ObjectType *type)
{
    installTypeTarget(m_t, m_type, document, type);
    // These two describe a previous selection and have no meaning for a type, whose fill here is
    // only a solid colour; for the same reason the solid page is forced.
    m_classControlled = false;
    m_textOnly = false;
    m_typeRow->hide();
    m_classToggle->hide();
    m_warning->hide();
    m_pages->setCurrentIndex(0);
    populate();
    connectTypeTarget(m_t, m_type, this);
}

void FillEditorWidget::onTargetChanged()
{
    scheduleRefresh(m_t, this);
}

bool FillEditorWidget::canEditColour() const
{
    return m_t.document && (!m_t.targets.isEmpty() || m_type);
}

// True when a solid colour edit has to go to the shared type and not to the objects. It needs the
// first target to use the type's colour, a solid fill and one common type. m_classControlled
// differs: populate() sets it for any kind of fill.
bool FillEditorWidget::solidClassControlled() const
{
    SceneObject2D *f = first();
    return f && f->appearance().useClassFillColor.value() && f->appearance().fillType.value() == 0
           && commonObjectTypeOf(m_t.targets);
}

// Copies the document's state into the controls without causing edits. Controls whose change
// signals write to the document are blocked, and whatever the user is dragging is left as it is.
// In type mode only the solid picker is filled.
void FillEditorWidget::populate()
{
    if (m_type) {
        m_pages->setCurrentIndex(0);
        if (!m_solidEditing)
            m_solidPicker->setColor(QColor::fromRgba(QRgb(m_type->fillColour())));
        return;
    }
    SceneObject2D *f = first();
    if (!f)
        return;
    const Appearance2D &look = f->appearance();
    const int kind = look.fillType.value();
    m_solidButton->setChecked(kind == 0);
    m_textureButton->setChecked(kind == 1);
    m_gradientButton->setChecked(kind == 2);
    m_pages->setCurrentIndex(kind == 1 ? 1 : kind == 2 ? 2 : 0);
    ObjectType *common = commonObjectTypeOf(m_t.targets);
    m_classControlled = common && look.useClassFillColor.value();
    m_warning->setText(tr("Editing object type fill"));
    m_warning->setVisible(m_classControlled && kind == 0);
    m_classToggle->setEnabled(common != nullptr);
    {
        // Without the blocker, showing the stored value would emit toggled and record an undo step
        // that nobody asked for. The other blockers below serve the same purpose.
        const QSignalBlocker block(m_classToggle);
        m_classToggle->setChecked(look.useClassFillColor.value());
    }
    const QString dimmed =
        m_classControlled ? QStringLiteral("color: %1;").arg(rgbaOf(&UiTheme::Palette::border)) : QString();
    // An empty sheet removes the dimming again, so it has to be set in both cases.
    m_gradientButton->setStyleSheet(dimmed);
    m_textureButton->setStyleSheet(dimmed);
    QColor colour;
    if (m_classControlled && kind == 0) {
        colour = QColor::fromRgba(QRgb(common->fillColour()));
    } else {
        colour = QColor::fromRgba(QRgb(look.fillColor.value()));
        // For an object's own fill the transparency comes from fillOpacity, and the alpha within
        // fillColor is overwritten. A type has no separate opacity here, so the alpha in its
        // colour counts.
        colour.setAlphaF(std::clamp(look.fillOpacity.value(), 0.0, 1.0));
    }
    if (!m_solidEditing)
        m_solidPicker->setColor(colour);
    // During a drag the slider is the source of the value; setting it from here would pull it away
    // from the pointer.
    if (!m_opacityDrag.open) {
        const int percent = roundHalfAway(100.0 * look.fillOpacity.value());
        const QSignalBlocker block(m_opacity);
        m_opacity->setValue(percent);
        m_opacityLabel->setText(QStringLiteral("%1%").arg(percent));
    }
    {
        const QSignalBlocker block(m_fit);
        // A stored number outside the list is shown as the nearest entry; the document keeps its
        // value until the user picks one.
        m_fit->setCurrentIndex(std::clamp(look.fillTextureFit.value(), 0, int(m_fit->count()) - 1));
    }
    const QString id = look.fillTextureId.value();
    if (m_store && !id.isEmpty()) {
        const auto image = m_store->asset<ImageAsset>(id);
        const QPixmap thumb = image ? image->thumbnail(96) : QPixmap();
        // Covers both an id the store does not know and an image for which no thumbnail could be
        // made.
        if (thumb.isNull())
            m_preview->setText(tr("(missing)"));
        else
            m_preview->setPixmap(thumb);
    } else {
        m_preview->setText(tr("No texture"));
    }
    if (!m_barDrag.open)
        populateGradientControls();
}

void FillEditorWidget::populateGradientControls()
{
    SceneObject2D *f = first();
    if (!f)
        return;
    // Reads the stored gradient without the fallback of currentGradientSpecFor, so an object that
    // has none shows black and white swatches here, while an edit would start from its fill
    // colour.
    const GradientSpec spec = GradientSpec::fromJson(f->appearance().fillGradient.value());
    QColor c0, c1;
    stopColours(spec, c0, c1);
    stampGradSwatch(m_startSwatch, c0, !m_endStopSelected);
    stampGradSwatch(m_endSwatch, c1, m_endStopSelected);
    {
        // The swatches are checkable buttons that also mirror m_endStopSelected, which is the
        // single record of the stop the picker edits.
        const QSignalBlocker a(m_startSwatch), b(m_endSwatch);
        m_startSwatch->setChecked(!m_endStopSelected);
        m_endSwatch->setChecked(m_endStopSelected);
    }
    if (!m_stopEditing)
        m_stopPicker->setColor(m_endStopSelected ? c1 : c0);
    {
        const QSignalBlocker a(m_shape), b(m_spread);
        m_shape->setCurrentIndex(spec.type == GradientSpec::Radial ? 1 : 0);
        m_spread->setCurrentIndex(int(spec.spread));
    }
    // An angle being typed must not be replaced by a refresh, so the field is left alone while it
    // has the focus.
    if (!m_angle->hasFocus()) {
        double degrees = spec.angleDegrees();
        if (degrees < 0.0)
            degrees += 360.0;
        const QSignalBlocker block(m_angle);
        m_angle->setValue(roundHalfAway(degrees));
    }
    // A radial gradient has no direction to set, so the row disappears for it.
    m_angleRow->setVisible(spec.type == GradientSpec::Linear);
    if (spec.type == GradientSpec::Radial) {
        m_gradBar->setRadial(spec.radius, c0, c1, int(spec.spread));
    } else {
        double h0 = 0.0, h1 = 1.0;
        spec.linearHandles(h0, h1);
        m_gradBar->setLinear(h0, h1, c0, c1, int(spec.spread));
    }
}

void FillEditorWidget::selectGradStop(int which)
{
    m_endStopSelected = which == 1;
    populateGradientControls();
}

// Shows the page and the checked button; with `commit` it also stores the type in all targets.
// Callers that have already written the type themselves pass false, which avoids a second undo
// step.
void FillEditorWidget::setType(int type, bool commit)
{
    m_solidButton->setChecked(type == 0);
    m_textureButton->setChecked(type == 1);
    m_gradientButton->setChecked(type == 2);
    m_pages->setCurrentIndex(type == 1 ? 1 : type == 2 ? 2 : 0);
    if (!commit || !m_t.editable())
        return;
    oneShot(m_t.document, tr("Set Fill Type"),
            [&] { eachShape(m_t.targets, [type](SceneObject2D &s) { s.appearance().fillType.setValue(type); }); });
}

void FillEditorWidget::onTypeSolid()
{
    setType(0, true);
}

void FillEditorWidget::onTypeTexture()
{
    // The click has already checked the button, so after the refusal populate() sets the buttons
    // back to the stored type.
    if (m_classControlled) {
        emit errorRequested(tr("Object types cannot use gradients or textures."));
        populate();
        return;
    }
    setType(1, true);
}

void FillEditorWidget::onTypeGradient()
{
    if (m_classControlled) {
        emit errorRequested(tr("Object types cannot use gradients or textures."));
        populate();
        return;
    }
    // With nothing to edit, the page is still shown but nothing is written.
    if (!m_t.editable()) {
        setType(2, false);
        return;
    }
    SceneObject2D *f = first();
    QColor base = f ? QColor::fromRgba(QRgb(f->appearance().fillColor.value())) : QColor(Qt::black);
    // The default is built once from the first target's colour and serves all targets without a
    // gradient. With a red first target, a blank second one gets red to white, while a third that
    // has a stored gradient keeps it.
    const QString json = GradientSpec::makeDefault(base, Qt::white).toJson();
    oneShot(m_t.document, tr("Set Fill Type: Gradient"), [&] {
        eachShape(m_t.targets, [&](SceneObject2D &s) {
            if (s.appearance().fillGradient.value().trimmed().isEmpty())
                s.appearance().fillGradient.setValue(json);
            // Type and gradient are written in the same transaction, so one undo takes back both.
            s.appearance().fillType.setValue(Appearance2D::Gradient);
        });
    });
    setType(2, false);
    populateGradientControls();
}

// Writes without opening a transaction; the gesture or commitFillColor has one open. The target is
// the edited type, else the common type when it controls the fill, else the objects themselves.
void FillEditorWidget::applyFillColor(const QColor &colour)
{
    if (!m_t.document)
        return;
    if (m_type) {
        m_type->setFillColour(int(colour.rgba()));
        return;
    }
    SceneObject2D *f = first();
    if (!f)
        return;
    if (solidClassControlled()) {
        commonObjectTypeOf(m_t.targets)->setFillColour(int(colour.rgba()));
        return;
    }
    // Colour and transparency are stored apart: a red with alpha 51 is written as opaque red with
    // an opacity of 0.2. populate() joins them again for the picker.
    QColor opaque = colour;
    opaque.setAlpha(255);
    eachShape(m_t.targets, [&](SceneObject2D &s) {
        s.appearance().fillColor.setValue(int(opaque.rgba()));
        s.appearance().fillOpacity.setValue(colour.alphaF());
        if (qobject_cast<TextObject *>(&s))
            s.appearance().isClosed.setValue(true);
    });
}

void FillEditorWidget::commitFillColor(const QColor &colour)
{
    if (!canEditColour())
        return;
    // Must be read before the write, since populate() afterwards sets the picker to the new
    // colour.
    const QColor picked = withAlphaOf(colour, m_solidPicker->color());
    oneShot(m_t.document,
            m_type || solidClassControlled() ? tr("Change Object Type Fill Colour") : tr("Change Fill Colour"),
            [&] { applyFillColor(picked); });
    // The colour goes into the recent list as it was clicked, without the alpha borrowed from the
    // picker.
    RecentColors::instance().add(RecentColors::Fill, colour);
    populate();
}

void FillEditorWidget::onOpacityPressed()
{
    if (m_t.editable())
        m_opacityDrag.begin(m_t.document, tr("Change Fill Opacity"));
}

void FillEditorWidget::onOpacityChanged(int value)
{
    if (m_t.editable()) {
        const auto write = [&] {
            eachShape(m_t.targets, [value](SceneObject2D &s) { s.appearance().fillOpacity.setValue(value / 100.0); });
        };
        // During a drag the transaction opened on press collects all values. A change without a
        // press, such as a turn of the wheel, has no open step and gets its own.
        if (m_opacityDrag.open)
            write();
        else
            oneShot(m_t.document, tr("Change Fill Opacity"), write);
    }
    // The label follows the slider even with no targets, because populate() does not reach it
    // then.
    m_opacityLabel->setText(QStringLiteral("%1%").arg(value));
}

void FillEditorWidget::onOpacityReleased()
{
    m_opacityDrag.end(m_t.document);
}

// Gives all targets the same whole gradient and switches them to it. Since edits start from the
// first target's gradient, the others lose their own even when only the angle was changed. The
// caller must have a transaction open.
void FillEditorWidget::writeGradient(const GradientSpec &spec)
{
    const QString json = spec.toJson();
    eachShape(m_t.targets, [&](SceneObject2D &s) {
        s.appearance().fillGradient.setValue(json);
        s.appearance().fillType.setValue(Appearance2D::Gradient);
    });
}

void FillEditorWidget::onGradTypeChanged(int index)
{
    GradientSpec spec = currentGradientSpecFor(first());
    spec.type = index == 1 ? GradientSpec::Radial : GradientSpec::Linear;
    if (m_t.editable())
        oneShot(m_t.document, tr("Edit Gradient Fill"), [&] { writeGradient(spec); });
    // Refreshes at once, because the bar and the angle row have to change with the shape.
    populateGradientControls();
}

void FillEditorWidget::onGradSpreadChanged(int index)
{
    GradientSpec spec = currentGradientSpecFor(first());
    // A combo box can report -1 for no selection; the clamp turns that into 0 before the cast to
    // the enum.
    spec.spread = GradientSpec::Spread(std::clamp(index, 0, 2));
    if (m_t.editable())
        oneShot(m_t.document, tr("Edit Gradient Fill"), [&] { writeGradient(spec); });
    populateGradientControls();
}

void FillEditorWidget::onGradAngleChanged(double degrees)
{
    GradientSpec spec = currentGradientSpecFor(first());
    spec.setAngleDegrees(degrees);
    if (m_t.editable())
        oneShot(m_t.document, tr("Edit Gradient Fill"), [&] { writeGradient(spec); });
    // Only the bar is redrawn, as the angle field already holds the value. The field is visible
    // for linear gradients only, so the bar is set as linear.
    double h0 = 0.0, h1 = 1.0;
    spec.linearHandles(h0, h1);
    QColor c0, c1;
    stopColours(spec, c0, c1);
    m_gradBar->setLinear(h0, h1, c0, c1, int(spec.spread));
}

void FillEditorWidget::onGradBarPressed()
{
    if (m_t.editable())
        m_barDrag.begin(m_t.document, tr("Edit Gradient Fill"));
}

void FillEditorWidget::onGradHandlesChanged(double start, double end)
{
    // The gradient is read afresh for each movement, since the previous one already changed the
    // stored value. Movements count only between press and release, so they all end up in the step
    // opened by onGradBarPressed.
    GradientSpec spec = currentGradientSpecFor(first());
    if (m_barDrag.open && m_t.document && moveLinearHandles(spec, start, end))
        writeGradient(spec);
}

void FillEditorWidget::onGradRadiusChanged(double radius)
{
    GradientSpec spec = currentGradientSpecFor(first());
    if (m_barDrag.open && m_t.document && moveRadius(spec, radius))
        writeGradient(spec);
}

void FillEditorWidget::onGradBarReleased()
{
    m_barDrag.end(m_t.document);
}

// `which` is 1 for the last stop and anything else for the first. In a gradient of three stops the
// middle one keeps its colour. It runs inside the picker gesture, which holds the transaction.
void FillEditorWidget::writeGradStopColor(int which, const QColor &colour)
{
    if (!m_t.editable())
        return;
    GradientSpec spec = currentGradientSpecFor(first());
    if (spec.stops.isEmpty())
        return;
    (which == 1 ? spec.stops.last() : spec.stops.first()).colour = colour;
    writeGradient(spec);
}

void FillEditorWidget::onTextureFitChanged(int index)
{
    if (!m_t.editable())
        return;
    oneShot(m_t.document, tr("Change Texture Fit"),
            [&] { eachShape(m_t.targets, [index](SceneObject2D &s) { s.appearance().fillTextureFit.setValue(index); }); });
}

void FillEditorWidget::applyTextureFill(const QString &assetId, int fit)
{
    if (assetId.isEmpty() || !m_t.document)
        return;
    // Type, asset and fit belong to one step, so undo cannot leave an object with a texture type
    // and the wrong image.
    oneShot(m_t.document, tr("Apply Texture Fill"), [&] {
        eachShape(m_t.targets, [&](SceneObject2D &s) {
            s.appearance().fillType.setValue(Appearance2D::Texture);
            s.appearance().fillTextureId.setValue(assetId);
            s.appearance().fillTextureFit.setValue(fit);
        });
    });
    // The type is already stored, hence no commit here; this only brings the texture page forward.
    setType(1, false);
    populate();
}

void FillEditorWidget::onSelectTexture()
{
    SceneObject2D *f = first();
    if (!f || !m_t.document || !m_store)
        return;
    // The first target's texture preselects the dialog. These are copies, so a cancelled dialog
    // changes nothing.
    QString id = f->appearance().fillTextureId.value();
    int fit = f->appearance().fillTextureFit.value();
    if (pickTexture(m_store, this, id, fit))
        applyTextureFill(id, fit);
}

void FillEditorWidget::onImportTexture()
{
    if (!first() || !m_t.document || !m_store)
        return;
    const QString path = askTextureImageFile(this);
    // The file dialog runs its own event loop, in which the targets or the document can go away.
    // importTextureFrom therefore repeats the checks and does not rely on those above.
    if (!path.isEmpty())
        importTextureFrom(path);
}

void FillEditorWidget::importTextureFrom(const QString &path)
{
    SceneObject2D *f = first();
    if (!f || !m_t.document || !m_store)
        return;
    // The image enters the store before any transaction is opened, so a failed import leaves no
    // step behind and the objects unchanged.
    const QString id = m_store->importImage(path, QString());
    if (id.isEmpty()) {
        emit infoRequested(tr("Image import failed: %1").arg(m_store->lastError()));
        return;
    }
    applyTextureFill(id, m_fit ? m_fit->currentIndex() : f->appearance().fillTextureFit.value());
    // Sent last, when the targets already refer to the new asset, so listeners find both in place.
    emit assetsChanged();
}

void FillEditorWidget::onClassToggled(bool on)
{
    if (!m_t.editable())
        return;
    oneShot(m_t.document, tr("Fill: Use Object Type Colour"),
            [&] { eachShape(m_t.targets, [on](SceneObject2D &s) { s.appearance().useClassFillColor.setValue(on); }); });
    // Switching the source changes the colour shown, the warning and the dimmed buttons; this
    // updates them at once instead of waiting for the queued refresh.
    populate();
}

// ---------------------------------------------------------------- stroke

StrokeEditorWidget::StrokeEditorWidget(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    buildUi();
}

// Follows the same order as the fill editor's destructor: targets and document first, then the
// children.
StrokeEditorWidget::~StrokeEditorWidget()
{
    m_t.disconnectAll();
    disconnectChildren(this);
}

void StrokeEditorWidget::buildUi()
{
    QVBoxLayout *layout = editorLayout(this);
    auto *header = new QHBoxLayout;
    m_title = makeTitle(this);
    header->addWidget(m_title);
    header->addStretch(1);
    m_classToggle = makeClassToggle(this, tr("Use object type stroke colour"));
    connect(m_classToggle, &QPushButton::toggled, this, &StrokeEditorWidget::onClassToggled);
    header->addWidget(m_classToggle);
    layout->addLayout(header);
    m_warning = makeClassWarning(this);
    layout->addWidget(m_warning);
    m_picker = makePicker(this);
    layout->addWidget(m_picker);
    wireGesture(
        m_picker, this, m_t.document, m_editing,
        [this] { return m_t.targets.isEmpty() && !m_type ? QString() : colourLabel(); },
        [this](const QColor &colour) { applyStrokeColor(colour); },
        [this] {
            RecentColors::instance().add(RecentColors::Stroke, m_picker->color());
            populate();
        });
    m_recent = new RecentColorsBar(RecentColors::Stroke, this);
    connect(m_recent, &RecentColorsBar::colorPicked, this, &StrokeEditorWidget::commitStrokeColor);
    layout->addWidget(m_recent);
    m_width = new QDoubleSpinBox;
    m_width->setRange(0, 1000);
    m_width->setDecimals(1);
    m_width->setSingleStep(0.5);
    m_width->setKeyboardTracking(false);
    m_width->setFocusPolicy(Qt::StrongFocus);
    connect(m_width, &QDoubleSpinBox::valueChanged, this, &StrokeEditorWidget::onWidthChanged);
    m_widthRow = labelledRow(tr("Width"), m_width, this);
    layout->addWidget(m_widthRow);
    m_style = new QComboBox;
    // The position is the number stored in strokeStyle, so the order matters here just as in the
    // texture fit list.
    m_style->addItems({tr("Solid"), tr("Dashed"), tr("Dotted"), tr("Dash-Dot"), tr("Dash-Dot-Dot")});
    noFocus(m_style);
    connect(m_style, &QComboBox::currentIndexChanged, this, &StrokeEditorWidget::onStyleChanged);
    m_styleRow = labelledRow(tr("Style"), m_style, this);
    layout->addWidget(m_styleRow);
}

void StrokeEditorWidget::setTitle(const QString &title)
{
    m_title->setText(title);
}

SceneObject2D *StrokeEditorWidget::first() const
{
    return firstOf2D(m_t.targets);
}

void StrokeEditorWidget::setTargets(Document *document, const QList<DocumentObject *> &objects)
{
    installTargets<SceneObject2D>(m_t, document, objects);
    // As in the fill editor, a type left here would take the edits meant for the objects.
    m_type = nullptr;
    m_widthRow->show();
    m_styleRow->show();
    m_classToggle->show();
    populate();
    connectTargets(m_t, this, true);
}

void StrokeEditorWidget::setObjectTypeTarget(Document *document, ObjectType *type)
{
    installTypeTarget(m_t, m_type, document, type);
    // Width and style belong to the single object; of a type only the stroke colour can be edited
    // here, so the other rows are hidden. setTargets shows them again.
    m_widthRow->hide();
    m_styleRow->hide();
    m_classToggle->hide();
    m_warning->hide();
    populate();
    connectTypeTarget(m_t, m_type, this);
}

void StrokeEditorWidget::onTargetChanged()
{
    scheduleRefresh(m_t, this);
}

// Unlike solidClassControlled() there is no fill type to consider: the first target's flag and a
// common type are enough.
bool StrokeEditorWidget::classControlled() const
{
    SceneObject2D *f = first();
    return f && f->appearance().useClassStrokeColor.value() && commonObjectTypeOf(m_t.targets);
}

QString StrokeEditorWidget::colourLabel() const
{
    return m_type || classControlled() ? tr("Change Object Type Stroke Colour") : tr("Change Stroke Colour");
}

void StrokeEditorWidget::populate()
{
    if (m_type) {
        if (!m_editing)
            m_picker->setColor(QColor::fromRgba(QRgb(m_type->strokeColour())));
        return;
    }
    SceneObject2D *f = first();
    if (!f)
        return;
    const Appearance2D &look = f->appearance();
    ObjectType *common = commonObjectTypeOf(m_t.targets);
    const bool controlled = common && look.useClassStrokeColor.value();
    m_warning->setText(tr("Editing object type stroke"));
    m_warning->setVisible(controlled);
    m_classToggle->setEnabled(common != nullptr);
    {
        const QSignalBlocker block(m_classToggle);
        m_classToggle->setChecked(look.useClassStrokeColor.value());
    }
    if (!m_editing)
        m_picker->setColor(QColor::fromRgba(QRgb(controlled ? common->strokeColour() : look.strokeColor.value())));
    // Keeps a width that is being typed from being overwritten by a refresh.
    if (!m_width->hasFocus()) {
        const QSignalBlocker block(m_width);
        m_width->setValue(look.strokeWidth.value());
    }
    const QSignalBlocker block(m_style);
    m_style->setCurrentIndex(std::clamp(look.strokeStyle.value(), 0, int(m_style->count()) - 1));
}

// Works like applyFillColor: the edited type comes first, then the controlling common type, then
// the objects, within a transaction opened by the caller.
void StrokeEditorWidget::applyStrokeColor(const QColor &colour)
{
    if (!m_t.document)
        return;
    if (m_type) {
        m_type->setStrokeColour(int(colour.rgba()));
        return;
    }
    if (!first())
        return;
    if (classControlled()) {
        commonObjectTypeOf(m_t.targets)->setStrokeColour(int(colour.rgba()));
        return;
    }
    eachShape(m_t.targets, [&](SceneObject2D &s) {
        Appearance2D &look = s.appearance();
        // An invisible, weightless stroke that gets a visible colour also
        // gets a weight, or the pick would show nothing.
        if (colour.alpha() > 0 && qAlpha(QRgb(look.strokeColor.value())) == 0 && look.strokeWidth.value() == 0.0)
            look.strokeWidth.setValue(1.0);
        look.strokeColor.setValue(int(colour.rgba()));
    });
}

void StrokeEditorWidget::commitStrokeColor(const QColor &colour)
{
    if (!m_t.document || (m_t.targets.isEmpty() && !m_type))
        return;
    const QColor picked = withAlphaOf(colour, m_picker->color());
    oneShot(m_t.document, colourLabel(), [&] { applyStrokeColor(picked); });
    RecentColors::instance().add(RecentColors::Stroke, colour);
    populate();
}

void StrokeEditorWidget::onWidthChanged(double width)
{
    if (!m_t.editable())
        return;
    // Determined once, before the first write, so that all targets are treated alike.
    const bool controlled = classControlled();
    oneShot(m_t.document, tr("Change Stroke Weight"), [&] {
        eachShape(m_t.targets, [&](SceneObject2D &s) {
            Appearance2D &look = s.appearance();
            // The reverse of the rule in applyStrokeColor: a stroke that gains weight while fully
            // transparent is made opaque. With width 0 and colour 0x00336699, entering 2 stores
            // 0xFF336699 and width 2. A transparent stroke that already has weight keeps its
            // alpha, and under a controlling type the object's own colour is not displayed, so it
            // is left alone.
            if (width > 0.0 && !controlled && look.strokeWidth.value() == 0.0
                && qAlpha(QRgb(look.strokeColor.value())) == 0) {
                QColor opaque = QColor::fromRgba(QRgb(look.strokeColor.value()));
                opaque.setAlpha(255);
                look.strokeColor.setValue(int(opaque.rgba()));
            }
            look.strokeWidth.setValue(width);
        });
    });
}

void StrokeEditorWidget::onStyleChanged(int index)
{
    if (!m_t.editable())
        return;
    oneShot(m_t.document, tr("Change Line Style"),
            [&] { eachShape(m_t.targets, [index](SceneObject2D &s) { s.appearance().strokeStyle.setValue(index); }); });
}

void StrokeEditorWidget::onClassToggled(bool on)
{
    if (!m_t.editable())
        return;
    oneShot(m_t.document, tr("Stroke: Use Object Type Colour"),
            [&] { eachShape(m_t.targets, [on](SceneObject2D &s) { s.appearance().useClassStrokeColor.setValue(on); }); });
    populate();
}

// ---------------------------------------------------------------- text

TextEditorWidget::TextEditorWidget(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    buildUi();
}

TextEditorWidget::~TextEditorWidget()
{
    m_t.disconnectAll();
    disconnectChildren(this);
}

void TextEditorWidget::buildUi()
{
    QVBoxLayout *layout = editorLayout(this);
    m_title = makeTitle(this);
    layout->addWidget(m_title);
    m_picker = makePicker(this);
    layout->addWidget(m_picker);
    wireGesture(
        m_picker, this, m_t.document, m_editing,
        [this] { return m_t.editable() ? tr("Change Text Colour") : QString(); },
        [this](const QColor &colour) { applyTextColor(colour); },
        [this] {
            RecentColors::instance().add(RecentColors::Stroke, m_picker->color());
            populate();
        });
    // Text colours share the stroke slot.
    m_recent = new RecentColorsBar(RecentColors::Stroke, this);
    connect(m_recent, &RecentColorsBar::colorPicked, this, &TextEditorWidget::commitTextColor);
    layout->addWidget(m_recent);
}

void TextEditorWidget::setTitle(const QString &title)
{
    m_title->setText(title);
}

// The first text in list order, whose colour the picker shows; null when all texts have been
// removed.
TextObject *TextEditorWidget::firstText() const
{
    for (DocumentObject *object : m_t.targets)
        if (auto *text = qobject_cast<TextObject *>(object))
            return text;
    return nullptr;
}

void TextEditorWidget::setTargets(Document *document, const QList<DocumentObject *> &objects)
{
    installTargets<TextObject>(m_t, document, objects);
    populate();
    // No object type is followed, since text colour is read from and written to the text objects
    // only.
    connectTargets(m_t, this, false);
}

void TextEditorWidget::onTargetChanged()
{
    scheduleRefresh(m_t, this);
}

void TextEditorWidget::populate()
{
    TextObject *text = firstText();
    // With no text left, the picker keeps its last colour. During a gesture it is left alone so
    // that the refresh does not work against the user's drag.
    if (text && !m_editing)
        m_picker->setColor(QColor::fromRgba(QRgb(text->textColor())));
}

// Sets the colour with its alpha on every text target, and expects the gesture or commitTextColor
// to hold the transaction.
void TextEditorWidget::applyTextColor(const QColor &colour)
{
    if (!m_t.document)
        return;
    for (DocumentObject *object : std::as_const(m_t.targets))
        if (auto *text = qobject_cast<TextObject *>(object))
            text->setTextColor(int(colour.rgba()));
}

void TextEditorWidget::commitTextColor(const QColor &colour)
{
    if (!m_t.editable())
        return;
    // As with fill and stroke, the applied colour takes the picker's alpha, while the recent list
    // below receives the clicked colour unchanged.
    const QColor picked = withAlphaOf(colour, m_picker->color());
    oneShot(m_t.document, tr("Change Text Colour"), [&] { applyTextColor(picked); });
    RecentColors::instance().add(RecentColors::Stroke, colour);
    populate();
}

} // namespace VRO
