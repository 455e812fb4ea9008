#pragma once

#include "scene/data/UniqueId.h"
#include "ui/theme/ThemedDialog.h"

#include <QList>
#include <QPointer>

#include <glm/vec3.hpp>

class QComboBox;
class QLabel;
class QSpinBox;

namespace VRO {

class Document;
class DocumentObject;
class SceneObject;
class Vec3Editor;

// Gathers the parameters of an array of the selected objects while it
// follows the canvas selection; the caller creates the copies with apply().
class DuplicateArrayDialog : public ThemedDialog
{
    Q_OBJECT

public:
    struct Params
    {
        int mode = 0; // 0 linear
        int count = 3; // items including the originals
        glm::dvec3 offset{0.0};
    };

    DuplicateArrayDialog(const QList<DocumentObject *> &objects, Document *document, QWidget *parent = nullptr);

    // The tracked objects that still exist, in the order given.
    QList<DocumentObject *> selection() const;
    Params params() const;

    // The copies, made in one undo step; none for fewer than two items or a
    // non-finite offset.
    static QList<SceneObject *> apply(const QList<DocumentObject *> &objects, const Params &params,
                                      Document *document);

    QSpinBox *countBox() const { return m_count; }
    Vec3Editor *offsetEditor() const { return m_offset; }
    QLabel *summaryLabel() const { return m_summary; }

public Q_SLOTS:
    void setSelection(const QList<VRO::DocumentObject *> &objects);

private:
    void refreshSummary();

    QPointer<Document> m_document;
    QList<UniqueId> m_ids;
    QComboBox *m_shape = nullptr;
    QSpinBox *m_count = nullptr;
    Vec3Editor *m_offset = nullptr;
    QLabel *m_summary = nullptr;
};

} // namespace VRO
