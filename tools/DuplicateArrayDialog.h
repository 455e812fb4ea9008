#pragma once

#include "scene/data/document/UniqueId.h"
#include "widgets/theme/ThemedDialog.h"

#include <QList>
#include <QPointer>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace VRO {

class Document;
class DocumentObject;
class SceneObject;
class Vec3Editor;

// Gathers the parameters of a linear, rectangular or circular array of the
// selected objects while it follows the canvas selection and previews every
// copy as a ghost; the caller creates the copies with apply(), which (with
// the other static functions) is the array engine.
class DuplicateArrayDialog : public ThemedDialog
{
    Q_OBJECT

public:
    using Vec3d = glm::dvec3;
    using Mat4d = glm::dmat4;

    struct Params
    {
        int mode = 0; // 0 linear, 1 rectangular, 2 circular
        int count = 3;
        bool polar = false;
        Vec3d offset{0.0, 0.0, 0.0};
        double radius = 0.0;
        double angleDeg = 0.0;
        int columns = 3;
        int rows = 3;
        int stacks = 1;
        Vec3d spacing{0.0, 0.0, 0.0};
        int circularCount = 6;
        double angleStepDeg = 60.0;
        double centreX = 0.0;
        double centreY = 0.0;
        bool rotateCopies = true;
        Vec3d rotateStepDeg{0.0, 0.0, 0.0};
        Vec3d scaleStep{1.0, 1.0, 1.0};
    };

    // One copy: how far the pivot moves and the copy's number (the
    // selection itself is 0), the multiplier of the compounding steps.
    struct Step
    {
        Vec3d translation{0.0, 0.0, 0.0};
        int index = 0;
    };

    // More new objects than this switch the preview off and need a yes.
    static constexpr qint64 kPreviewObjectLimit = 10000;
    static constexpr int kPreviewCopies = 400;
    static constexpr int kApplyCopies = 1000000;

    DuplicateArrayDialog(const QList<DocumentObject *> &objects, Document *document, QWidget *parent = nullptr);
    ~DuplicateArrayDialog() override;

    // The tracked objects that still exist, in the order given.
    QList<DocumentObject *> selection() const;
    Params params() const;
    Vec3d uniformScale(const Vec3d &v) const;
    void recountSelection();
    void refreshPreview();
    void clearPreview();
    qint64 objectTotal() const { return m_objectTotal; }

    static QLineEdit *makeField(const QString &text);

    // The array engine; callable by name through the meta-object too.
    Q_INVOKABLE static QList<VRO::SceneObject *> resolveRoots(const QList<VRO::DocumentObject *> &selection);
    Q_INVOKABLE static glm::dvec3 rootsPivot(const QList<VRO::SceneObject *> &roots);
    Q_INVOKABLE static int copyCount(const VRO::DuplicateArrayDialog::Params &params);
    Q_INVOKABLE static QList<glm::dmat4> copyMatrices(const QList<VRO::SceneObject *> &roots,
                                                      const VRO::DuplicateArrayDialog::Params &params,
                                                      int maxCopies = -1);
    // The copies, made in one undo step "Duplicate Array", copy by copy.
    Q_INVOKABLE static QList<VRO::SceneObject *> apply(const QList<VRO::DocumentObject *> &selection,
                                                       const VRO::DuplicateArrayDialog::Params &params,
                                                       VRO::Document *doc);

    // Widgets, for the window's tests.
    QComboBox *shapeBox() const { return m_shape; }
    QSpinBox *countBox() const { return m_count; }
    QComboBox *offsetModeBox() const { return m_offsetMode; }
    Vec3Editor *offsetEditor() const { return m_offset; }
    QLineEdit *radiusField() const { return m_radius; }
    QLineEdit *angleField() const { return m_angle; }
    QLineEdit *polarZField() const { return m_polarZ; }
    QSpinBox *columnsBox() const { return m_columns; }
    QSpinBox *rowsBox() const { return m_rows; }
    QSpinBox *stacksBox() const { return m_stacks; }
    Vec3Editor *spacingEditor() const { return m_spacing; }
    QSpinBox *circularCountBox() const { return m_circularCount; }
    QLineEdit *angleStepField() const { return m_angleStep; }
    QLineEdit *centreXField() const { return m_centreX; }
    QLineEdit *centreYField() const { return m_centreY; }
    QCheckBox *rotateCopiesBox() const { return m_rotateCopies; }
    Vec3Editor *rotateStepEditor() const { return m_rotateStep; }
    Vec3Editor *scaleStepEditor() const { return m_scaleStep; }
    QCheckBox *uniformBox() const { return m_uniform; }
    QLabel *introLabel() const { return m_intro; }
    QLabel *summaryLabel() const { return m_summary; }
    QPushButton *createButton() const { return m_create; }

public Q_SLOTS:
    void setSelection(const QList<VRO::DocumentObject *> &objects);

private:
    void syncUniformScale(const Vec3d &values);
    void confirmCreate();
    void scheduleRecount();

    QPointer<Document> m_document;
    QList<UniqueId> m_ids;
    bool m_ready = false;
    bool m_recountPending = false;
    qint64 m_objectTotal = 0;
    Vec3d m_lastSyncedScale{1.0, 1.0, 1.0};

    QLabel *m_intro = nullptr;
    QComboBox *m_shape = nullptr;
    QStackedWidget *m_pages = nullptr;
    QSpinBox *m_count = nullptr;
    QComboBox *m_offsetMode = nullptr;
    QStackedWidget *m_offsetPages = nullptr;
    Vec3Editor *m_offset = nullptr;
    QLineEdit *m_radius = nullptr;
    QLineEdit *m_angle = nullptr;
    QLineEdit *m_polarZ = nullptr;
    QSpinBox *m_columns = nullptr;
    QSpinBox *m_rows = nullptr;
    QSpinBox *m_stacks = nullptr;
    Vec3Editor *m_spacing = nullptr;
    QSpinBox *m_circularCount = nullptr;
    QLineEdit *m_angleStep = nullptr;
    QLineEdit *m_centreX = nullptr;
    QLineEdit *m_centreY = nullptr;
    QCheckBox *m_rotateCopies = nullptr;
    Vec3Editor *m_rotateStep = nullptr;
    Vec3Editor *m_scaleStep = nullptr;
    QCheckBox *m_uniform = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_create = nullptr;
};

} // namespace VRO

Q_DECLARE_METATYPE(VRO::DuplicateArrayDialog::Params)
