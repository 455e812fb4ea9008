/*
 * Builds arrays of copies of the selected objects and previews them while the numbers are edited.
 * The engine part reduces a selection to its roots and makes one world-space matrix for each copy;
 * apply() and the preview both start from copyMatrices(). In the dialog an edit leads to
 * refreshPreview(), which reads the widgets through params() and hands ghosts to the shared
 * DuplicateArrayPreview. The selection is held as ids, and when it changes m_objectTotal must be
 * recounted before the refresh. Accepting the dialog creates nothing by itself; apply() is a
 * separate call.
 */
#include "tools/DuplicateArrayDialog.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/rig/RigConnections.h"
#include "tools/DuplicateArrayPreview.h"
#include "widgets/editors/Vec3Editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTransform>
#include <QVBoxLayout>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace VRO {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kIntMax = std::numeric_limits<int>::max();

QLabel *formLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("vro-form-label"));
    return label;
}

QSpinBox *countSpin(int minimum, int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    // With this upper bound the product of three counts is at most 1e15, which fits the 64-bit
    // arithmetic in copyCount().
    box->setRange(minimum, 100000);
    box->setValue(value);
    return box;
}

// Text that does not parse counts as 0, so the preview can go on while a field is half typed.
double parseSu(const QLineEdit *field)
{
    double su = 0.0;
    if (!SceneUnits::instance()->parse(field->text().trimmed(), su) || !std::isfinite(su))
        return 0.0;
    return su;
}

// Reads a decimal point whatever the system language is; text that is unreadable or not finite
// gives 0.
double parseNumber(const QLineEdit *field)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(field->text().trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// A typed "inf" or "nan" must never reach a placement.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The editor holds display units, and the conversion uses the unit set at the time of the call.
// Each axis falls back to 0 on its own, so one bad value does not discard the other two.
glm::dvec3 displayVectorToSu(const Vec3Editor *editor)
{
    double x = 0.0, y = 0.0, z = 0.0;
    editor->value(x, y, z);
    const SceneUnits::Unit unit = SceneUnits::instance()->unit();
    return {finiteOr(SceneUnits::displayToSu(x, unit), 0.0), finiteOr(SceneUnits::displayToSu(y, unit), 0.0),
            finiteOr(SceneUnits::displayToSu(z, unit), 0.0)};
}

// A group counts itself as well as its members, at any depth, so a group holding two plain objects
// gives 3. Linked objects that are not scene objects are left out.
qint64 subtreeObjectCount(const SceneObject *object)
{
    auto *group = qobject_cast<const SceneGroup *>(object);
    if (!group)
        return 1;
    qint64 count = 1;
    for (DocumentObject *member : group->childrenLink().linkedObjects())
        if (auto *scene = qobject_cast<SceneObject *>(member))
            count += subtreeObjectCount(scene);
    return count;
}

template <typename M>
bool allFinite(const M &m)
{
    for (int c = 0; c < m.length(); ++c)
        for (int r = 0; r < m[c].length(); ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

// Length without squaring past the double range.
double safeLength(const glm::dvec3 &v)
{
    // Dividing by the largest component first keeps the squares at 1 or below: (3e200, 4e200, 0)
    // becomes (0.75, 1, 0) with length 1.25, which gives 5e200. A zero vector returns early, as it
    // would divide 0 by 0.
    const double m = std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    if (!(m > 0.0))
        return 0.0;
    return m * glm::length(v / m);
}

// Location, rotation (radians) and scale of a placement matrix
// T · Rz · Ry · Rx · S; a shear is dropped, a mirror gives a negative X scale.
void decompose(const glm::dmat4 &w, glm::dvec3 &location, glm::dvec3 &rotation, glm::dvec3 &scale)
{
    location = glm::dvec3(w[3]);
    glm::dvec3 c0(w[0]), c1(w[1]), c2(w[2]);
    scale = {safeLength(c0), safeLength(c1), safeLength(c2)};
    // The columns are brought to unit length to leave the pure rotation. One of almost no length
    // has no usable direction and is left undivided.
    if (scale.x > 1e-12)
        c0 /= scale.x;
    if (scale.y > 1e-12)
        c1 /= scale.y;
    if (scale.z > 1e-12)
        c2 /= scale.z;
    // A negative triple product means left-handed axes, which no rotation can produce. Flipping X
    // moves the mirror into the scale: a mirror in Y comes out as scale (-1, 1, 1) with a half
    // turn about Z.
    if (glm::dot(c0, glm::cross(c1, c2)) < 0.0) {
        scale.x = -scale.x;
        c0 = -c0;
    }
    const double rz = std::atan2(c0.y, c0.x);
    // The square root is the size of cos(ry), so ry always lies between -90° and 90°.
    const double ry = std::atan2(-c0.z, std::sqrt(c1.z * c1.z + c2.z * c2.z));
    // Undoes the Z turn before reading X, so rz must be known first. This still works at ry =
    // ±90°, where c0.x and c0.y vanish and the Z and X turns can no longer be told apart.
    const double rx = std::atan2(c2.x * std::sin(rz) - c2.y * std::cos(rz), c1.y * std::cos(rz) - c1.x * std::sin(rz));
    rotation = {rx, ry, rz};
}

// Qt's button box makes its first accept button the default one each time
// it is shown; here Enter in a field must press no button.
class NoDefaultButtonBox : public QDialogButtonBox
{
public:
    using QDialogButtonBox::QDialogButtonBox;

protected:
    bool event(QEvent *event) override
    {
        // The base class has to handle the show first, because that is when it sets the default
        // button; clearing before it would be undone.
        const bool handled = QDialogButtonBox::event(event);
        if (event->type() == QEvent::Show)
            clearDefaults();
        return handled;
    }

public:
    void clearDefaults()
    {
        for (QAbstractButton *button : buttons())
            if (auto *push = qobject_cast<QPushButton *>(button)) {
                push->setDefault(false);
                // Auto-default goes as well, since a QDialog can make such a button the default
                // when focus moves.
                push->setAutoDefault(false);
            }
    }
};

QString plural(qsizetype n, const char *one, const char *many)
{
    return QString::fromLatin1(n == 1 ? one : many);
}

} // namespace

// --- engine

QList<SceneObject *> DuplicateArrayDialog::resolveRoots(const QList<DocumentObject *> &selection)
{
    // Keeps the scene objects that are not on a locked layer, once each and in selection order.
    // The set lets the walk below test quickly whether an ancestor was chosen too.
    QList<SceneObject *> chosen;
    std::unordered_set<const SceneObject *> set;
    for (DocumentObject *object : selection) {
        auto *scene = qobject_cast<SceneObject *>(object);
        if (scene && !scene->isOnLockedDesignLayer() && set.insert(scene).second)
            chosen << scene;
    }
    QList<SceneObject *> roots;
    for (SceneObject *object : chosen) {
        // An object with a chosen ancestor is dropped, because the ancestor already stands for it.
        // Choosing a group G, its member A and a loose B gives G and B. A group on a locked layer
        // is not in the set, so its chosen members stay roots.
        bool enclosed = false;
        std::unordered_set<const DocumentObject *> seen{object};
        for (auto *up = qobject_cast<SceneObject *>(object->parentGroupLink().linkedObject()); up;
             up = qobject_cast<SceneObject *>(up->parentGroupLink().linkedObject())) {
            // A damaged file could link groups in a ring.
            if (!seen.insert(up).second)
                break;
            if (set.count(up)) {
                enclosed = true;
                break;
            }
        }
        if (!enclosed)
            roots << object;
    }
    return roots;
}

// The mean of the roots' world locations, not the middle of their extents: roots at x = 0 and x =
// 2000 give x = 1000. An empty list returns zero before the division.
DuplicateArrayDialog::Vec3d DuplicateArrayDialog::rootsPivot(const QList<SceneObject *> &roots)
{
    Vec3d sum(0.0);
    if (roots.isEmpty())
        return sum;
    for (const SceneObject *root : roots)
        sum += root->worldTransform().location;
    return sum / double(roots.size());
}

// Counts copies without the original: 3 columns, 3 rows and 1 stack are 9 cells and 8 copies. The
// lower limits are those of copyMatrices(), 1 for a grid side and 2 for the other counts. The two
// must stay in step, because the summary and the size check rely on this number.
int DuplicateArrayDialog::copyCount(const Params &p)
{
    switch (p.mode) {
    case 1: {
        // Multiplied in 64 bits and limited to int only afterwards; three large counts would
        // overflow an int.
        const qint64 cells = qint64(std::max(p.columns, 1)) * qint64(std::max(p.rows, 1)) * qint64(std::max(p.stacks, 1));
        return int(std::min<qint64>(cells - 1, kIntMax));
    }
    case 2:
        return std::max(p.circularCount, 2) - 1;
    default:
        return std::max(p.count, 2) - 1;
    }
}

QList<DuplicateArrayDialog::Mat4d> DuplicateArrayDialog::copyMatrices(const QList<SceneObject *> &roots,
                                                                     const Params &p, int maxCopies)
{
    QList<Mat4d> result;
    if (roots.isEmpty())
        return result;
    // One pivot serves all roots, so the selection turns and scales as one body and the objects
    // keep their arrangement. Each matrix acts on world coordinates and goes in front of a root's
    // own world matrix.
    const Vec3d pivot = rootsPivot(roots);
    // A negative maxCopies stands for no limit of the caller's own.
    const qsizetype cap = maxCopies < 0 ? kIntMax : maxCopies;

    QList<Step> steps;
    // Tested in each loop, so a huge array stops at the cap and does not run through its remaining
    // cells.
    const auto full = [&] { return steps.size() >= cap; };
    if (p.mode == 0) {
        double dx = p.offset.x;
        double dy = p.offset.y;
        // Polar entry replaces X and Y only; Z still comes from p.offset. Radius 1000 at 90° puts
        // the first copy at about (0, 1000) from the original and the second at (0, 2000).
        if (p.polar) {
            const double theta = p.angleDeg * kPi / 180.0;
            dx = p.radius * std::cos(theta);
            dy = p.radius * std::sin(theta);
        }
        const int n = std::max(p.count, 2) - 1;
        for (int i = 1; i <= n && !full(); ++i)
            steps.append({Vec3d(i * dx, i * dy, i * p.offset.z), i});
    } else if (p.mode == 1) {
        const int nx = std::max(p.columns, 1);
        const int ny = std::max(p.rows, 1);
        const int nz = std::max(p.stacks, 1);
        for (int z = 0; z < nz && !full(); ++z)
            for (int y = 0; y < ny && !full(); ++y)
                for (int x = 0; x < nx && !full(); ++x) {
                    // The cell at the origin is the original itself and gets no copy.
                    if (x == 0 && y == 0 && z == 0)
                        continue;
                    // The cell's number, with x running fastest, tells how often the rotate and
                    // scale steps apply. In a 3 by 3 grid, x = 1 and y = 2 give (0 * 3 + 2) * 3 +
                    // 1 = 7, so that copy is turned by seven steps.
                    const qint64 index = (qint64(z) * ny + y) * nx + x;
                    steps.append({Vec3d(x * p.spacing.x, y * p.spacing.y, z * p.spacing.z),
                                  int(std::min<qint64>(index, kIntMax))});
                }
    } else if (p.mode == 2) {
        const int n = std::max(p.circularCount, 2) - 1;
        const double cx = p.centreX;
        const double cy = p.centreY;
        for (int i = 1; i <= n && !full(); ++i) {
            // The pivot is turned about the centre and only its shift is stored. With the centre
            // at (0, 0), the pivot at (1000, 0) and a step of 60°, copy 1 lands at about (500,
            // 866), a shift of (-500, 866). Height does not change.
            const double a = i * p.angleStepDeg * kPi / 180.0;
            const double vx = pivot.x - cx;
            const double vy = pivot.y - cy;
            const double qx = cx + std::cos(a) * vx - std::sin(a) * vy;
            const double qy = cy + std::sin(a) * vx + std::cos(a) * vy;
            steps.append({Vec3d(qx - pivot.x, qy - pivot.y, 0.0), i});
        }
    }

    // Turns each copy by the same angle as its place on the circle, so it keeps the same side
    // toward the centre. It is added to the Z rotate step and does not replace it.
    const double extra = p.mode == 2 && p.rotateCopies ? p.angleStepDeg * kPi / 180.0 : 0.0;
    const glm::dmat4 identity(1.0);
    result.reserve(steps.size());
    for (const Step &step : steps) {
        // The steps compound with the index: angles are multiplied by k and scales raised to the
        // power k, so a scale step of 1.1 gives 1.331 for copy 3.
        const double k = step.index;
        // glm puts each new factor on the right, so a point meets them in reverse: the pivot goes
        // to the origin, then come the scale and the X, Y and Z turns, and last the shift to the
        // copy's place. Turning or scaling about any other point would also displace the copy.
        glm::dmat4 m = glm::translate(identity, pivot + step.translation);
        m = glm::rotate(m, k * p.rotateStepDeg.z * kPi / 180.0 + k * extra, Vec3d(0, 0, 1));
        m = glm::rotate(m, k * p.rotateStepDeg.y * kPi / 180.0, Vec3d(0, 1, 0));
        m = glm::rotate(m, k * p.rotateStepDeg.x * kPi / 180.0, Vec3d(1, 0, 0));
        m = glm::scale(m, Vec3d(std::pow(p.scaleStep.x, k), std::pow(p.scaleStep.y, k), std::pow(p.scaleStep.z, k)));
        m = glm::translate(m, -pivot);
        result.append(m);
    }
    return result;
}

QList<SceneObject *> DuplicateArrayDialog::apply(const QList<DocumentObject *> &selection, const Params &params,
                                                 Document *doc)
{
    QList<SceneObject *> copies;
    if (!doc)
        return copies;
    const QList<SceneObject *> roots = resolveRoots(selection);
    if (roots.isEmpty())
        return copies;
    // The early returns all come before the transaction opens, and the loops below only skip with
    // `continue`, so an opened transaction and bulk add reach their closing calls.
    const QList<Mat4d> matrices = copyMatrices(roots, params, kApplyCopies);
    if (matrices.isEmpty())
        return copies;

    doc->openTransaction(QStringLiteral("Duplicate Array"));
    doc->beginBulkAdd();
    std::vector<const SceneObject *> sources(roots.cbegin(), roots.cend());
    // Collected once from the sources, before any copy exists, and reused for each copy.
    const std::vector<RigConnectionRecord> records = internalRigConnections(doc, sources);
    for (const Mat4d &m : matrices) {
        // Started afresh for each matrix, so the relinking below sees the objects of one copy
        // only. A root that was skipped has no pair.
        RigClonePairs pairs;
        for (SceneObject *root : roots) {
            const glm::dmat4 w = m * root->worldMatrix();
            // A scale step compounded past the double range gives no
            // placement at all; such a copy is not made.
            if (!allFinite(w))
                continue;
            glm::dvec3 location, rotation, scale;
            decompose(w, location, rotation, scale);
            // A finite matrix can still give an infinite scale, since a column's length can exceed
            // its largest component by a factor of up to the square root of 3. The three vectors
            // are put into one matrix only to test them together.
            if (!allFinite(glm::dmat3(location, rotation, scale)))
                continue;
            SceneObject *copy = root->duplicate(doc);
            if (!copy)
                continue;
            copy->setLocation(location);
            copy->setRotation(rotation);
            copy->setScale(scale);
            copies << copy;
            pairs.emplace_back(root, copy);
        }
        // Also without recorded connections: joints and "position" links
        // among the sources are rebuilt among each copy's objects.
        relinkRigClones(doc, pairs, records);
        // A row along the truss its source hangs on hangs there too.
        hangClonesOnCarriers(doc, pairs);
    }
    doc->endBulkAdd();
    doc->commitTransaction();
    return copies;
}

// --- dialog

QLineEdit *DuplicateArrayDialog::makeField(const QString &text)
{
    // Made without a parent; adding it to a form row gives it to that form's widget, which then
    // owns it.
    auto *field = new QLineEdit(text);
    field->setClearButtonEnabled(true);
    return field;
}

// The widgets get their starting values before the signals are connected, and m_ready is set last,
// so the first refreshPreview() finds all fields in place. The dialog is not modal: the selection
// can change while it is open, and setSelection() takes the new one.
DuplicateArrayDialog::DuplicateArrayDialog(const QList<DocumentObject *> &objects, Document *document,
                                           QWidget *parent)
    : ThemedDialog(parent)
    , m_document(document)
{
    setWindowTitle(tr("Duplicate Array"));
    setModal(false);
    for (DocumentObject *object : objects)
        if (object)
            m_ids << object->id();

    const SceneUnits::Unit unit = SceneUnits::instance()->unit();
    const QString suffix = SceneUnits::unitSuffix(unit);
    const int precision = SceneUnits::defaultPrecision(unit);
    const auto lengthEditor = [&](QWidget *owner) {
        auto *editor = new Vec3Editor(owner);
        editor->setDecimals(precision);
        editor->setSuffix(QStringLiteral(" ") + suffix);
        editor->setValue(0, 0, 0);
        return editor;
    };

    auto *layout = new QVBoxLayout(this);
    m_intro = new QLabel(this);
    m_intro->setObjectName(QStringLiteral("vro-small-label"));
    m_intro->setWordWrap(true);
    layout->addWidget(m_intro);

    auto *shapeForm = new QFormLayout;
    m_shape = new QComboBox(this);
    m_shape->addItems({tr("Linear"), tr("Rectangular"), tr("Circular")});
    shapeForm->addRow(formLabel(tr("Shape"), this), m_shape);
    layout->addLayout(shapeForm);

    // Pages must be added in the order of the m_shape entries, because the same index picks the
    // page and becomes Params::mode.
    m_pages = new QStackedWidget(this);
    // Linear.
    auto *linear = new QWidget(m_pages);
    auto *linearForm = new QFormLayout(linear);
    m_count = countSpin(2, 3, linear);
    linearForm->addRow(formLabel(tr("Count (incl. original)"), linear), m_count);
    m_offsetMode = new QComboBox(linear);
    m_offsetMode->addItems({tr("Cartesian (X / Y)"), tr("Polar (r / \u03b8)")});
    linearForm->addRow(formLabel(tr("Offset mode"), linear), m_offsetMode);
    m_offsetPages = new QStackedWidget(linear);
    m_offset = lengthEditor(m_offsetPages);
    // The Cartesian page has to come first and the polar page second, to match the entries of
    // m_offsetMode.
    m_offsetPages->addWidget(m_offset);
    auto *polar = new QWidget(m_offsetPages);
    auto *polarForm = new QFormLayout(polar);
    polarForm->setContentsMargins(0, 0, 0, 0);
    m_radius = makeField(QStringLiteral("0"));
    m_angle = makeField(QStringLiteral("0"));
    m_polarZ = makeField(QStringLiteral("0"));
    polarForm->addRow(formLabel(tr("Radius r (%1)").arg(suffix), polar), m_radius);
    polarForm->addRow(formLabel(tr("Angle \u03b8 (deg)"), polar), m_angle);
    polarForm->addRow(formLabel(tr("Z offset (%1)").arg(suffix), polar), m_polarZ);
    m_offsetPages->addWidget(polar);
    linearForm->addRow(formLabel(tr("Offset per copy"), linear), m_offsetPages);
    m_pages->addWidget(linear);
    // Rectangular.
    auto *rect = new QWidget(m_pages);
    auto *rectForm = new QFormLayout(rect);
    m_columns = countSpin(1, 3, rect);
    m_rows = countSpin(1, 3, rect);
    m_stacks = countSpin(1, 1, rect);
    m_spacing = lengthEditor(rect);
    rectForm->addRow(formLabel(tr("Columns (X)"), rect), m_columns);
    rectForm->addRow(formLabel(tr("Rows (Y)"), rect), m_rows);
    rectForm->addRow(formLabel(tr("Stacks (Z)"), rect), m_stacks);
    rectForm->addRow(formLabel(tr("Spacing"), rect), m_spacing);
    m_pages->addWidget(rect);
    // Circular.
    auto *circ = new QWidget(m_pages);
    auto *circForm = new QFormLayout(circ);
    m_circularCount = countSpin(2, 6, circ);
    m_angleStep = makeField(QStringLiteral("60"));
    m_centreX = makeField(QStringLiteral("0"));
    m_centreY = makeField(QStringLiteral("0"));
    m_rotateCopies = new QCheckBox(tr("Rotate copies to face around the centre"), circ);
    m_rotateCopies->setChecked(true);
    circForm->addRow(formLabel(tr("Count (incl. original)"), circ), m_circularCount);
    circForm->addRow(formLabel(tr("Angle step (deg)"), circ), m_angleStep);
    circForm->addRow(formLabel(tr("Centre X (%1)").arg(suffix), circ), m_centreX);
    circForm->addRow(formLabel(tr("Centre Y (%1)").arg(suffix), circ), m_centreY);
    circForm->addRow(m_rotateCopies);
    m_pages->addWidget(circ);
    layout->addWidget(m_pages);

    auto *compound = new QGroupBox(tr("Compounding per copy"), this);
    auto *compoundForm = new QFormLayout(compound);
    m_rotateStep = new Vec3Editor(compound);
    m_rotateStep->setDecimals(2);
    m_rotateStep->setSuffix(QStringLiteral(" \u00b0"));
    m_rotateStep->setValue(0, 0, 0);
    m_scaleStep = new Vec3Editor(compound);
    m_scaleStep->setDecimals(3);
    m_scaleStep->setSuffix(QString());
    m_scaleStep->setValue(1, 1, 1);
    m_uniform = new QCheckBox(tr("Uniform (link X / Y / Z)"), compound);
    m_uniform->setChecked(true);
    m_uniform->setToolTip(tr("Non-uniform scale steps shear a copy that is also rotated."));
    compoundForm->addRow(formLabel(tr("Rotate step"), compound), m_rotateStep);
    compoundForm->addRow(formLabel(tr("Scale step"), compound), m_scaleStep);
    compoundForm->addRow(m_uniform);
    layout->addWidget(compound);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("vro-small-label"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    auto *buttons = new NoDefaultButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->clearDefaults();
    m_create = buttons->button(QDialogButtonBox::Ok);
    m_create->setText(tr("Create"));
    layout->addWidget(buttons);

    for (QLineEdit *field : {m_radius, m_angle, m_polarZ, m_angleStep, m_centreX, m_centreY})
        connect(field, &QLineEdit::textChanged, this, &DuplicateArrayDialog::refreshPreview);
    for (QSpinBox *box : {m_count, m_columns, m_rows, m_stacks, m_circularCount})
        connect(box, &QSpinBox::valueChanged, this, &DuplicateArrayDialog::refreshPreview);
    for (Vec3Editor *editor : {m_offset, m_spacing, m_rotateStep, m_scaleStep})
        connect(editor, &Vec3Editor::changing, this, &DuplicateArrayDialog::refreshPreview);
    // The linked value is written back to the fields on `edited` and not on `changing`. Until then
    // params() applies the link itself, so the preview is already uniform.
    connect(m_scaleStep, &Vec3Editor::edited, this,
            [this](double x, double y, double z) { syncUniformScale(Vec3d(x, y, z)); });
    // Ticking the box links the present values at once, without waiting for the next edit.
    connect(m_uniform, &QCheckBox::toggled, this, [this] {
        double x = 1.0, y = 1.0, z = 1.0;
        m_scaleStep->value(x, y, z);
        syncUniformScale(Vec3d(x, y, z));
    });
    connect(m_rotateCopies, &QCheckBox::toggled, this, &DuplicateArrayDialog::refreshPreview);
    connect(m_offsetMode, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_offsetPages->setCurrentIndex(i == 1 ? 1 : 0);
        refreshPreview();
    });
    connect(m_shape, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_pages->setCurrentIndex(i);
        refreshPreview();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &DuplicateArrayDialog::confirmCreate);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, &DuplicateArrayDialog::clearPreview);
    if (document)
        connect(document, &Document::objectRemoved, this, &DuplicateArrayDialog::scheduleRecount);

    m_ready = true;
    // The count comes first, as refreshPreview() reads m_objectTotal.
    recountSelection();
    refreshPreview();
}

DuplicateArrayDialog::~DuplicateArrayDialog()
{
    // Covers a dialog destroyed without `finished` being emitted. The ghosts live in a shared
    // object and would otherwise outlast it.
    clearPreview();
}

QList<DocumentObject *> DuplicateArrayDialog::selection() const
{
    QList<DocumentObject *> result;
    if (!m_document)
        return result;
    for (const UniqueId &id : m_ids)
        if (DocumentObject *object = m_document->objectById(id))
            result << object;
    return result;
}

// With the link on, the axis that moved farthest from the last synced values wins: after (1, 1,
// 1), the entry (1, 1.2, 1) gives 1.2 on all three. Ties go to X and then Y, so values unchanged
// since the last sync take X.
DuplicateArrayDialog::Vec3d DuplicateArrayDialog::uniformScale(const Vec3d &v) const
{
    if (!m_uniform->isChecked())
        return v;
    const double dx = std::abs(v.x - m_lastSyncedScale.x);
    const double dy = std::abs(v.y - m_lastSyncedScale.y);
    const double dz = std::abs(v.z - m_lastSyncedScale.z);
    double pick = v.z;
    if (dx >= dy && dx >= dz)
        pick = v.x;
    else if (dy >= dz)
        pick = v.y;
    return Vec3d(pick);
}

void DuplicateArrayDialog::syncUniformScale(const Vec3d &values)
{
    const Vec3d synced = uniformScale(values);
    // Stored with the link off too, so that the next comparison starts from what the fields show.
    m_lastSyncedScale = synced;
    m_scaleStep->setValue(synced.x, synced.y, synced.z);
    refreshPreview();
}

DuplicateArrayDialog::Params DuplicateArrayDialog::params() const
{
    Params p;
    p.mode = m_shape->currentIndex();
    p.count = m_count->value();
    p.polar = m_offsetMode->currentIndex() == 1;
    if (p.polar) {
        p.radius = parseSu(m_radius);
        p.angleDeg = parseNumber(m_angle);
        // X and Y stay 0 here, as copyMatrices() works them out from the radius and the angle.
        p.offset = Vec3d(0.0, 0.0, parseSu(m_polarZ));
    } else {
        p.offset = displayVectorToSu(m_offset);
    }
    p.columns = m_columns->value();
    p.rows = m_rows->value();
    p.stacks = m_stacks->value();
    p.spacing = displayVectorToSu(m_spacing);
    p.circularCount = m_circularCount->value();
    p.angleStepDeg = parseNumber(m_angleStep);
    p.centreX = parseSu(m_centreX);
    p.centreY = parseSu(m_centreY);
    p.rotateCopies = m_rotateCopies->isChecked();
    double x = 0.0, y = 0.0, z = 0.0;
    m_rotateStep->value(x, y, z);
    p.rotateStepDeg = Vec3d(finiteOr(x, 0.0), finiteOr(y, 0.0), finiteOr(z, 0.0));
    m_scaleStep->value(x, y, z);
    // The link is applied here as well, because the fields may not have been synced yet.
    const Vec3d scale = uniformScale(Vec3d(x, y, z));
    // A step that is zero, negative or not finite becomes 1, so the copies keep their size along
    // that axis and no power of a negative number arises.
    for (int i = 0; i < 3; ++i)
        p.scaleStep[i] = scale[i] > 0.0 && std::isfinite(scale[i]) ? scale[i] : 1.0;
    return p;
}

void DuplicateArrayDialog::setSelection(const QList<DocumentObject *> &objects)
{
    QList<UniqueId> ids;
    for (DocumentObject *object : objects)
        if (object)
            ids << object->id();
    // The same ids in the same order mean no change, and the recount and the preview are skipped.
    if (ids == m_ids)
        return;
    m_ids = ids;
    recountSelection();
    refreshPreview();
}

// The total is stored because the walk through nested groups would otherwise run on each edit of a
// field. Starting from the roots counts an object once even if both it and its group are selected.
void DuplicateArrayDialog::recountSelection()
{
    qint64 total = 0;
    for (const SceneObject *root : resolveRoots(selection()))
        total += subtreeObjectCount(root);
    m_objectTotal = total;
}

// Removing many objects sends many signals; the flag folds them into one recount, which is queued
// and runs once control is back in the event loop. With `this` as its context the call is dropped
// if the dialog is destroyed first.
void DuplicateArrayDialog::scheduleRecount()
{
    if (m_recountPending)
        return;
    m_recountPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the work, so that a removal during it can queue another recount.
            m_recountPending = false;
            recountSelection();
            refreshPreview();
        },
        Qt::QueuedConnection);
}

void DuplicateArrayDialog::clearPreview()
{
    DuplicateArrayPreview::instance().clear();
}

void DuplicateArrayDialog::refreshPreview()
{
    if (!m_ready)
        return;
    if (!m_document) {
        clearPreview();
        return;
    }
    const Params p = params();
    const QList<SceneObject *> roots = resolveRoots(selection());
    const int copies = copyCount(p);
    // Counts new objects and not copies: 8 copies of a selection of 3 objects make 24. Past the
    // limit no matrices are built, so the ghost list stays empty and the old preview is cleared.
    const qint64 n = qint64(copies) * m_objectTotal;
    QList<Mat4d> matrices;
    if (n <= kPreviewObjectLimit)
        matrices = copyMatrices(roots, p, kPreviewCopies);

    QList<DuplicateArrayPreview::Ghost> ghosts;
    for (const Mat4d &m : matrices) {
        for (const SceneObject *root : roots) {
            const glm::dvec3 at = root->worldTransform().location;
            const glm::dvec4 moved = m * glm::dvec4(at, 1.0);
            DuplicateArrayPreview::Ghost ghost;
            ghost.sourceId = root->id();
            // glm indexes by column and then row, while QTransform is built for row vectors, so
            // the terms pass over in this order without a transpose. Only X and Y go into the flat
            // transform.
            ghost.transform = QTransform(m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1]);
            // The height change that the flat transform cannot hold, taken at the root's own
            // location.
            ghost.elevationDelta = moved.z - at.z;
            ghosts << ghost;
        }
    }
    if (ghosts.isEmpty())
        clearPreview();
    else
        DuplicateArrayPreview::instance().set(m_document, ghosts);

    const qsizetype rootCount = roots.size();
    if (rootCount > 0)
        m_intro->setText(tr("Duplicate %1 selected object%2 into an array. The original is kept and the whole array "
                            "is selected.")
                             .arg(rootCount)
                             .arg(plural(rootCount, "", "s")));
    else
        m_intro->setText(tr("Select objects on the canvas to array \u2014 the preview follows the selection."));
    m_create->setEnabled(rootCount > 0);

    QString summary = tr("%1 cop%2 (plus the %3 original%4).")
                          .arg(copies)
                          .arg(plural(copies, "y", "ies"))
                          .arg(rootCount)
                          .arg(plural(rootCount, "", "s"));
    if (n > kPreviewObjectLimit)
        summary += tr("\n\u26a0 This creates %L1 new objects (over %L2), so the live preview is off. Creating it may "
                      "take a long time and slow the document down.")
                       .arg(n)
                       .arg(kPreviewObjectLimit);
    else if (copies > matrices.size())
        summary += tr("  Preview shows the first %1.").arg(matrices.size());
    m_summary->setText(summary);
}

void DuplicateArrayDialog::confirmCreate()
{
    // Counted again from the fields as they are now, against the same limit that turns the preview
    // off.
    const qint64 n = m_objectTotal * qint64(copyCount(params()));
    if (n > kPreviewObjectLimit) {
        QMessageBox box(QMessageBox::Question, tr("Duplicate Array"),
                        tr("This will create %L1 new objects. Building that many may take a long time and slow the "
                           "document down.\n\nCreate them anyway?")
                            .arg(n),
                        QMessageBox::Yes | QMessageBox::Cancel, this);
        // Cancel is the default, so a hasty Enter does not start a long build.
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    // Only closes the dialog with the accepted result; no object has been made at this point.
    accept();
}

} // namespace VRO
