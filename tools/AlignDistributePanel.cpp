/*
 * Floating window that aligns or distributes a set of scene objects on X, Y and Z, showing the
 * result live on the objects themselves. open() filters the objects and notes where they stand;
 * the checked button in each axis row is the only record of the chosen operation. Each preview
 * first puts the objects back and then computes from there; Apply does the same and writes the
 * result in one transaction, while every other way out only puts them back. Targets, start
 * locations and previewed locations run in parallel by index, so entries must be removed together.
 */
#include "tools/AlignDistributePanel.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "widgets/theme/ThemeManager.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace VRO {

namespace {

const QString k_glyphDir = QStringLiteral(":/diagrams/align-distribute/glyphs/");
const QColor k_axisColors[3] = {QColor(212, 87, 87), QColor(63, 166, 106), QColor(59, 130, 196)};
const char *const k_axisNames[3] = {"X", "Y", "Z"};
const char *const k_beforeGlyphs[3] = {"before-x.svg", "before-y.svg", "before-z.svg"};

// File name and tooltip of one operation for each axis; both arrays are indexed 0 to 2 for X, Y
// and Z.
struct OpSpec
{
    const char *glyph[3];
    const char *tooltip[3];
};

// Columns 2 to 6 of every row, in AlignOp order.
const OpSpec k_ops[5] = {
    {{"align-left-after.svg", "align-top-after.svg", "align-back-after.svg"},
     {"Align left edges", "Align top edges", "Align back edges"}},
    {{"align-center-x-after.svg", "align-center-y-after.svg", "align-center-z-after.svg"},
     {"Align centres (X)", "Align centres (Y)", "Align centres (Z)"}},
    {{"align-right-after.svg", "align-bottom-after.svg", "align-front-after.svg"},
     {"Align right edges", "Align bottom edges", "Align front edges"}},
    {{"distribute-spacing-x-after.svg", "distribute-spacing-y-after.svg", "distribute-spacing-z-after.svg"},
     {"Distribute by spacing (X)", "Distribute by spacing (Y)", "Distribute by spacing (Z)"}},
    {{"distribute-centers-x-after.svg", "distribute-centers-y-after.svg", "distribute-centers-z-after.svg"},
     {"Distribute by centres (X)", "Distribute by centres (Y)", "Distribute by centres (Z)"}},
};

const char *const k_settingsKey = "AlignDistributePanel/pos";

// Style sheet form of a colour with its alpha as 0 to 255, so translucent theme colours keep their
// transparency.
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString rgbStyle(const QColor &c)
{
    return QStringLiteral("color: rgb(%1,%2,%3); font-weight: bold;").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The product of the visibilities of layer, type and department. A missing link counts as 1, and a
// single 0 hides the object: a layer at 0.5 and a department at 0 give 0.
double visibilityFactor(const SceneObject *object)
{
    double factor = 1.0;
    if (auto *layer = qobject_cast<const DesignLayer *>(object->designLayerLink().linkedObject()))
        factor = layer->visibility();
    if (auto *type = qobject_cast<const ObjectType *>(object->objectTypeLink().linkedObject()))
        factor *= type->effectiveVisibility();
    if (auto *department = qobject_cast<const Department *>(object->departmentLink().linkedObject()))
        factor *= department->visibility();
    return factor;
}

QPushButton *headerButton(const QString &text, const QString &tooltip, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setToolTip(tooltip);
    const int side = parent->style()->pixelMetric(QStyle::PM_SmallIconSize) + 4;
    button->setFixedSize(side, side);
    // The panel's buttons take no focus, so a click on one does not move the keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Gives a null pixmap when the file cannot be read or is no usable SVG, and styleAll then keeps
// the picture it had.
QPixmap AlignDistributePanel::renderGlyph(const QString &path, const QColor &colour, int pixelSize,
                                         double devicePixelRatio)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // The colour goes into the SVG text before it is parsed, so it is fixed in the pixmap and a
    // new theme needs a new rendering.
    text.replace(QStringLiteral("currentColor"), colour.name(QColor::HexRgb));
    QSvgRenderer renderer(text.toUtf8());
    const QSize size = renderer.defaultSize();
    if (!renderer.isValid() || size.width() <= 0 || size.height() <= 0)
        return {};
    // The smaller scale keeps the proportions within the square. A 40 by 20 glyph at size 30 gets
    // 0.75 and becomes 30 by 15, which at a pixel ratio of 2 is a pixmap of 60 by 30.
    const double s = std::min(double(pixelSize) / size.width(), double(pixelSize) / size.height());
    const QSizeF logical(s * size.width(), s * size.height());
    QPixmap picture(qRound(devicePixelRatio * logical.width()), qRound(devicePixelRatio * logical.height()));
    if (picture.isNull())
        return {};
    // Set before painting, so that the painter works in logical units and the target rectangle
    // below fills the whole pixmap.
    picture.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined content, so it must be cleared before anything is drawn with
    // transparency.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), logical));
    return picture;
}

AlignDistributePanel::AlignDistributePanel(Canvas2DView *view, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_view(view)
{
    // Closing only hides the panel; the same object is filled again by the next open().
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::ClickFocus);
    setWindowTitle(tr("Align & Distribute"));
    setMinimumWidth(60 * fontMetrics().averageCharWidth());
    // Must come before styleAll(), which uses the title, the notice and the rows made here.
    buildUi();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &AlignDistributePanel::onThemeChanged);
    styleAll();
    update();
}

// A preview still showing is taken back, so that the objects are not left at locations nobody
// applied.
AlignDistributePanel::~AlignDistributePanel()
{
    clearPreview();
    for (const QMetaObject::Connection &c : m_targetConnections)
        disconnect(c);
}

void AlignDistributePanel::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("AdHeader"));
    m_header->setFixedHeight(m_header->fontMetrics().height() + 10);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(8, 0, 4, 0);
    headerLayout->setSpacing(4);
    m_title = new QLabel(tr("Align & Distribute"), m_header);
    headerLayout->addWidget(m_title, 1);
    // The web guide does not exist yet: the button stays inert.
    m_help = headerButton(QStringLiteral("?"), tr("Help (web guide not yet available)"), m_header);
    headerLayout->addWidget(m_help);
    m_close = headerButton(QStringLiteral("\u2715"), tr("Close"), m_header);
    connect(m_close, &QPushButton::clicked, this, &AlignDistributePanel::onCancel);
    headerLayout->addWidget(m_close);
    layout->addWidget(m_header);

    m_notice = new QLabel(this);
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(8, 4, 8, 4);
    m_notice->hide();
    layout->addWidget(m_notice);

    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("AdSection"));
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    auto *alignHeading = new QLabel(tr("ALIGN"), section);
    auto *distributeHeading = new QLabel(tr("DISTRIBUTE"), section);
    for (QLabel *heading : {alignHeading, distributeHeading}) {
        heading->setAlignment(Qt::AlignCenter);
        heading->setObjectName(QStringLiteral("AdSectionHeading"));
    }
    // ALIGN spans columns 2 to 4 and DISTRIBUTE 5 and 6, matching the five operation buttons that
    // buildAxisRow puts there.
    grid->addWidget(alignHeading, 0, 2, 1, 3);
    grid->addWidget(distributeHeading, 0, 5, 1, 2);
    for (int axis = 0; axis < 3; ++axis)
        buildAxisRow(axis, grid);
    // Only the operation columns share spare width; the before image, the axis letter and None
    // keep their own.
    for (int column = 2; column <= 6; ++column)
        grid->setColumnStretch(column, 1);
    layout->addWidget(section);

    auto *footer = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(8, 6, 8, 8);
    footerLayout->setSpacing(8);
    m_livePreview = new QCheckBox(tr("Live preview"), footer);
    // Checked before the connect below, so that building the panel does not already call
    // onLivePreviewToggled.
    m_livePreview->setChecked(true);
    m_livePreview->setFocusPolicy(Qt::NoFocus);
    connect(m_livePreview, &QCheckBox::toggled, this, &AlignDistributePanel::onLivePreviewToggled);
    footerLayout->addWidget(m_livePreview);
    footerLayout->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), footer);
    m_apply = new QPushButton(tr("Apply"), footer);
    m_apply->setDefault(true);
    for (QPushButton *button : {m_cancel, m_apply})
        button->setFocusPolicy(Qt::NoFocus);
    connect(m_cancel, &QPushButton::clicked, this, &AlignDistributePanel::onCancel);
    connect(m_apply, &QPushButton::clicked, this, &AlignDistributePanel::onApply);
    footerLayout->addWidget(m_cancel);
    footerLayout->addWidget(m_apply);
    layout->addWidget(footer);
}

QToolButton *AlignDistributePanel::makeOpButton(const OpButton &op)
{
    auto *button = new QToolButton(this);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(op.tooltip);
    // The path stays on the button so that styleAll can render the glyph again for each theme.
    button->setProperty("adGlyph", op.glyph);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int side = style()->pixelMetric(QStyle::PM_LargeIconSize) + 8;
    button->setIconSize(QSize(side, side));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

void AlignDistributePanel::buildAxisRow(int axis, QGridLayout *grid)
{
    AxisRow &row = m_rows[std::size_t(axis)];
    row.colour = k_axisColors[axis];
    row.group = new QButtonGroup(this);
    row.group->setExclusive(true);
    // Switching operations toggles two buttons, the old one off and the new one on. Reacting only
    // to the one switched on gives one preview update per choice.
    connect(row.group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            onOperationToggled();
    });
    const int gridRow = axis + 1;
    row.before = new QLabel(this);
    row.before->setObjectName(QStringLiteral("AdBeforeImage"));
    row.before->setAlignment(Qt::AlignCenter);
    row.before->setToolTip(tr("Before: scattered selection"));
    row.before->setProperty("adGlyph", k_glyphDir + QString::fromLatin1(k_beforeGlyphs[axis]));
    grid->addWidget(row.before, gridRow, 0);
    row.label = new QLabel(QString::fromLatin1(k_axisNames[axis]), this);
    row.label->setAlignment(Qt::AlignCenter);
    row.label->setStyleSheet(rgbStyle(row.colour));
    grid->addWidget(row.label, gridRow, 1);
    for (int i = 0; i < 5; ++i) {
        const OpButton op{k_glyphDir + QString::fromLatin1(k_ops[i].glyph[axis]), tr(k_ops[i].tooltip[axis])};
        QToolButton *button = makeOpButton(op);
        row.ops[std::size_t(i)] = button;
        // Ids 1 to 5 are the AlignOp values themselves, and 0 is None. axisOpFor, setAxisOp and
        // operationButton convert between the two by a plain cast, so the order of k_ops, these
        // ids and the enum must stay in step.
        row.group->addButton(button, i + 1);
        grid->addWidget(button, gridRow, i + 2);
    }
    row.none = new QPushButton(tr("None"), this);
    row.none->setCheckable(true);
    // Checked before it joins the group, so idToggled does not fire during building. From then on
    // the exclusive group keeps one button of the row checked.
    row.none->setChecked(true);
    row.none->setFocusPolicy(Qt::NoFocus);
    row.none->setToolTip(tr("No change on this axis"));
    row.group->addButton(row.none, 0);
    grid->addWidget(row.none, gridRow, 7);
}

// Sets colours and glyphs from the current palette. It can run any number of times, since it
// replaces the style sheets and pictures and leaves the checked buttons alone.
void AlignDistributePanel::styleAll()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    const QString background = rgba(p.background);
    const QString raised = rgba(p.panel);
    const QString border = rgba(p.border);
    const QString text = rgba(p.foreground);
    const QString hover = rgba(p.subtle);
    const QString accent = rgba(p.accent);
    setStyleSheet(QStringLiteral("AlignDistributePanel { background: %1; border: 1px solid %2; }"
                                 "QWidget#AdHeader { background: %3; }"
                                 "QWidget#AdSection { background: %1; }"
                                 "QLabel#AdSectionHeading { color: %4; font-weight: bold; letter-spacing: 1px; "
                                 "padding-bottom: 2px; }"
                                 "QLabel { color: %4; }"
                                 "QCheckBox { color: %4; }"
                                 "QToolButton, QPushButton { color: %4; background: %3; border: 1px solid %2; "
                                 "padding: 4px 6px; }"
                                 "QToolButton:hover, QPushButton:hover { background: %5; }"
                                 "QToolButton:checked, QPushButton:checked { background: %5; border: 1px solid %6; }"
                                 "QPushButton:default { border: 1px solid %6; }")
                      .arg(background, border, raised, text, hover, accent));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(text));
    m_notice->setStyleSheet(QStringLiteral("color: %1; background-color: rgba(220,160,0,40); border-top: 1px solid "
                                           "%2; border-bottom: 1px solid %2;")
                                .arg(text, border));
    // The glyphs are rendered for the pixel ratio at this moment and are rendered anew only when
    // this method runs again.
    const double ratio = devicePixelRatioF();
    for (AxisRow &row : m_rows) {
        row.label->setStyleSheet(rgbStyle(row.colour));
        const int size = row.ops[0] ? row.ops[0]->style()->pixelMetric(QStyle::PM_LargeIconSize) + 8 : 28;
        for (QToolButton *button : row.ops) {
            const QString glyph = button->property("adGlyph").toString();
            if (glyph.isEmpty())
                continue;
            const QPixmap picture = renderGlyph(glyph, p.foreground, size, ratio);
            if (picture.isNull())
                continue;
            button->setIcon(QIcon(picture));
            const QSizeF logical = picture.deviceIndependentSize();
            // Takes the rendered size and not the square, because a glyph that is wider than high
            // would otherwise get a wrong icon box.
            button->setIconSize(QSize(qRound(logical.width()), qRound(logical.height())));
        }
        // The before image is drawn in the colour of its axis, while the operation glyphs use the
        // theme's text colour.
        const QPixmap before = renderGlyph(row.before->property("adGlyph").toString(), row.colour, size, ratio);
        if (!before.isNull())
            row.before->setPixmap(before);
    }
}

void AlignDistributePanel::onThemeChanged()
{
    styleAll();
    update();
}

void AlignDistributePanel::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    QPainter painter(this);
    painter.fillRect(rect(), p.background);
    painter.setPen(QPen(p.border, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // A one-pixel outline is drawn on the right and bottom edge of its rectangle, so one pixel is
    // taken off: for a width of 100 the last line falls on column 99.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

QToolButton *AlignDistributePanel::operationButton(int axis, Ops::AlignOp op) const
{
    // None has the value 0 and gives -1 here, so it has no operation button and the result is
    // null.
    const int i = int(op) - 1;
    if (axis < 0 || axis > 2 || i < 0 || i > 4)
        return nullptr;
    return m_rows[std::size_t(axis)].ops[std::size_t(i)];
}

QLabel *AlignDistributePanel::beforeImage(int axis) const
{
    return axis >= 0 && axis <= 2 ? m_rows[std::size_t(axis)].before : nullptr;
}

QString AlignDistributePanel::noticeText() const
{
    // isHidden asks for the label's own state; isVisible would also be false whenever the panel
    // itself is not showing.
    return m_notice->isHidden() ? QString() : m_notice->text();
}

// Starts a new session, also over one still running. It returns false without a document, and also
// when fewer than two usable objects remain; in that second case the panel is hidden and closed()
// is sent.
bool AlignDistributePanel::open(Document *document, const QList<DocumentObject *> &objects)
{
    if (!document)
        return false;
    // Has to come before the lists are cleared, as it needs the old targets and their start
    // locations to put them back.
    clearPreview();
    m_document = document;
    m_targets.clear();
    m_startLocations.clear();
    m_previewedLocations.clear();
    for (const QMetaObject::Connection &c : m_targetConnections)
        disconnect(c);
    m_targetConnections.clear();
    m_closing = false;
    for (AxisRow &row : m_rows) {
        // Without the blocker, going back to None would fire idToggled and start a preview while
        // the lists are empty.
        const QSignalBlocker blocker(row.group);
        row.none->setChecked(true);
    }

    bool lockedExcluded = false;
    bool hiddenExcluded = false;
    for (DocumentObject *object : objects) {
        auto *scene = qobject_cast<SceneObject *>(object);
        // Anything that is not a scene object is passed over, and so is a repeat, which would
        // otherwise hold two places in the distribution.
        if (!scene || m_targets.contains(scene))
            continue;
        // A locked object is as fixed as one on a locked layer.
        if (scene->isOnLockedDesignLayer() || scene->isLocked()) {
            lockedExcluded = true;
            continue;
        }
        // Written as "not greater than 0" so that a factor that is not a number excludes the
        // object too.
        if (!(visibilityFactor(scene) > 0.0)) {
            hiddenExcluded = true;
            continue;
        }
        // Target and start location are appended together, which is what makes index i mean the
        // same object in both lists.
        m_targets << scene;
        m_startLocations << scene->location();
        m_targetConnections << connect(scene, &DocumentObject::objectChanged, this,
                                       &AlignDistributePanel::onTargetChanged);
        m_targetConnections << connect(scene, &QObject::destroyed, this, &AlignDistributePanel::onTargetDestroyed);
    }
    m_targetConnections << connect(document, &Document::aboutToRecordRemoval, this,
                                   &AlignDistributePanel::onTargetLeaving);
    // One object has nothing to be aligned with: of three given objects with two locked, one is
    // left and the panel does not open.
    if (m_targets.size() < 2) {
        m_notice->hide();
        // Reopened while showing, it must not stay up over too few targets
        // after saying it has closed.
        hide();
        emit closed();
        return false;
    }
    QStringList notices;
    if (lockedExcluded)
        notices << tr("Locked-layer items were excluded.");
    if (hiddenExcluded)
        notices << tr("Hidden items were excluded.");
    m_notice->setText(notices.join(QLatin1Char(' ')));
    m_notice->setVisible(!notices.isEmpty());
    // Placed after the notice is set, as the notice changes the size, and before show(), so that
    // the window does not jump.
    loadPosition();
    show();
    raise();
    activateWindow();
    return true;
}

Ops::AlignOp AlignDistributePanel::axisOpFor(int axis) const
{
    if (axis < 0 || axis > 2)
        return Ops::AlignOp::None;
    const int id = m_rows[std::size_t(axis)].group->checkedId();
    // The group gives -1 when no button is checked and 0 for None; both mean no operation.
    return id <= 0 ? Ops::AlignOp::None : Ops::AlignOp(id);
}

// Works like a click on the button, so with live preview on the objects move at once. An operation
// without a button is ignored.
void AlignDistributePanel::setAxisOp(int axis, Ops::AlignOp op)
{
    if (axis < 0 || axis > 2)
        return;
    if (QAbstractButton *button = m_rows[std::size_t(axis)].group->button(int(op)))
        button->setChecked(true);
}

// Only the targets and operations are passed on, not the start locations, so the objects must
// stand at their real places when this is called. Both callers clear the preview first.
QHash<SceneObject *, glm::dvec3> AlignDistributePanel::computeNewLocations() const
{
    const Ops::AlignOp ops[3] = {axisOpFor(0), axisOpFor(1), axisOpFor(2)};
    return Ops::alignedLocations(m_targets, ops);
}

void AlignDistributePanel::onOperationToggled()
{
    if (m_livePreviewOn)
        updatePreview();
}

void AlignDistributePanel::updatePreview()
{
    if (!m_document || m_targets.isEmpty()) {
        clearPreview();
        return;
    }
    // Each preview starts from the real locations; otherwise a second operation would build on the
    // result of the first.
    clearPreview();
    const QHash<SceneObject *, glm::dvec3> locations = computeNewLocations();
    m_previewedLocations.resize(m_targets.size());
    // Our own setLocation calls make the targets report a change; this flag keeps onTargetChanged
    // from taking them for edits from outside.
    m_writingPreview = true;
    for (qsizetype i = 0; i < m_targets.size(); ++i) {
        // A target the computation has no entry for stays where it started.
        const glm::dvec3 at = locations.value(m_targets[i], m_startLocations[i]);
        m_targets[i]->setLocation(at);
        m_previewedLocations[i] = at;
    }
    m_previewShown = true;
    m_writingPreview = false;
}

// Puts every target back to its start location. Without a preview it does nothing, so callers need
// not check, and edits made while no preview shows are not overwritten.
void AlignDistributePanel::clearPreview()
{
    if (!m_previewShown)
        return;
    m_writingPreview = true;
    for (qsizetype i = 0; i < m_targets.size(); ++i)
        m_targets[i]->setLocation(m_startLocations[i]);
    m_previewShown = false;
    m_writingPreview = false;
    m_previewedLocations.clear();
}

void AlignDistributePanel::onLivePreviewToggled(bool on)
{
    m_livePreviewOn = on;
    if (on)
        updatePreview();
    else
        clearPreview();
}

// Gathers any number of changes into one resync: the first starts a zero timer, and those that
// follow before it fires find m_resyncPending set and return.
void AlignDistributePanel::onTargetChanged()
{
    if (m_writingPreview || !isVisible() || !m_livePreviewOn || m_closing || m_resyncPending)
        return;
    m_resyncPending = true;
    // Runs from the event loop, after the edit now under way has finished. With the panel as
    // context the call is dropped if the panel is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_resyncPending = false;
        // Asked again because the panel may have been closed or the preview switched off while the
        // timer was pending.
        if (isVisible() && m_livePreviewOn && !m_closing)
            resyncAfterExternalEdit();
    });
}

void AlignDistributePanel::resyncAfterExternalEdit()
{
    if (!m_document || m_targets.isEmpty())
        return;
    if (m_previewShown) {
        for (qsizetype i = 0; i < m_targets.size(); ++i) {
            // A target that no longer stands where the preview put it was moved by someone else.
            // If the preview wrote x = 10 and the object is now at 25, then 25 becomes its start;
            // targets still at the written value keep their old start.
            const glm::dvec3 wrote = i < m_previewedLocations.size() ? m_previewedLocations[i] : m_startLocations[i];
            const glm::dvec3 now = m_targets[i]->location();
            if (now != wrote)
                m_startLocations[i] = now;
        }
        updatePreview();
        return;
    }
    for (qsizetype i = 0; i < m_targets.size(); ++i)
        m_startLocations[i] = m_targets[i]->location();
}

// When destroyed() is sent only the QObject part of the object is left, so it is found by address
// and nothing is called on it.
void AlignDistributePanel::onTargetDestroyed(QObject *object)
{
    for (qsizetype i = 0; i < m_targets.size(); ++i) {
        if (static_cast<QObject *>(m_targets[i]) == object) {
            dropTarget(i);
            return;
        }
    }
}

void AlignDistributePanel::onTargetLeaving(DocumentObject *object)
{
    // An object that is no scene object casts to null, which is never among the targets, and gives
    // -1.
    const qsizetype i = m_targets.indexOf(qobject_cast<SceneObject *>(object));
    if (i < 0)
        return;
    // The removal records the object as it stands, and undoing it brings
    // that back: it must stand where it really is. Putting it back is no
    // edit of the removing step either, as the preview was none.
    if (m_previewShown && m_document) {
        // The earlier state is remembered and put back instead of simply set to false, as
        // suppression may already be on for the caller.
        const bool suppressed = m_document->isUndoSuppressed();
        m_document->setUndoSuppressed(true);
        m_writingPreview = true;
        m_targets[i]->setLocation(m_startLocations[i]);
        m_writingPreview = false;
        m_document->setUndoSuppressed(suppressed);
    }
    dropTarget(i);
}

// Takes one entry out of all the parallel lists. The previewed list is empty while no preview
// shows, hence the check.
void AlignDistributePanel::dropTarget(qsizetype index)
{
    m_targets.removeAt(index);
    m_startLocations.removeAt(index);
    if (index < m_previewedLocations.size())
        m_previewedLocations.removeAt(index);
}

void AlignDistributePanel::onApply()
{
    if (!m_document || m_targets.isEmpty()) {
        // If every target has gone since opening, Apply ends like Cancel and no empty transaction
        // is opened.
        onCancel();
        return;
    }
    // Set before the final writes, which are not covered by m_writingPreview: without it they
    // would count as outside edits and schedule a resync.
    m_closing = true;
    // Back to the start first, so that the transaction records the step from the real locations to
    // the new ones and undo returns there.
    clearPreview();
    const QHash<SceneObject *, glm::dvec3> locations = computeNewLocations();
    m_document->openTransaction(QStringLiteral("Align & Distribute"));
    for (qsizetype i = 0; i < m_targets.size(); ++i) {
        const glm::dvec3 at = locations.value(m_targets[i], m_startLocations[i]);
        // Targets that do not move are not written, so they have no part in the transaction.
        if (at != m_startLocations[i])
            m_targets[i]->setLocation(at);
    }
    m_document->commitTransaction();
    savePosition();
    hide();
    emit closed();
}

// The way out without applying, shared by Cancel, the close button and a change of selection.
void AlignDistributePanel::finish()
{
    clearPreview();
    m_closing = true;
    savePosition();
    hide();
    emit closed();
}

void AlignDistributePanel::onCancel()
{
    finish();
}

// The targets were taken from the objects given to open(), so a new selection ends the session
// instead of changing it. A hidden panel sends no second closed().
void AlignDistributePanel::onSelectionChanged()
{
    if (isVisible())
        finish();
}

void AlignDistributePanel::closeEvent(QCloseEvent *event)
{
    // Covers a close that comes from the window system and not from the buttons. After a session
    // that has already ended, closed() must not be sent again.
    if (!m_closing) {
        clearPreview();
        m_closing = true;
        savePosition();
        emit closed();
    }
    QWidget::closeEvent(event);
}

void AlignDistributePanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_header->geometry().contains(event->position().toPoint())) {
        m_dragging = true;
        // Where in the window the pointer took hold: pressed at (510, 310) with the frame at (500,
        // 300) gives (10, 10), which each move subtracts again.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AlignDistributePanel::mouseMoveEvent(QMouseEvent *event)
{
    // Move events carry no single button, so the set of held buttons is asked. A drag whose
    // release never arrived therefore stops moving the window.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void AlignDistributePanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AlignDistributePanel::savePosition()
{
    QSettings().setValue(QString::fromLatin1(k_settingsKey), pos());
}

void AlignDistributePanel::loadPosition()
{
    // The panel is reused and its notice comes and goes, so the size is fitted each time; the
    // centring below also needs the final width and height.
    resize(sizeHint());
    const QVariant stored = QSettings().value(QString::fromLatin1(k_settingsKey));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The stored place is used only if it is a point within the usable area of the primary screen.
    // Otherwise, as on the first run, the panel is centred on its parent, or left where it is
    // without one.
    if (stored.typeId() == QMetaType::QPoint && screen
        && screen->availableGeometry().contains(stored.toPoint())) {
        move(stored.toPoint());
        return;
    }
    if (QWidget *owner = parentWidget()) {
        const QPoint centre = owner->geometry().center();
        // Half the size is taken off the centre: around (800, 500) a panel of 600 by 200 goes to
        // (500, 400).
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
}

} // namespace VRO
