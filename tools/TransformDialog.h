#pragma once

#include "tools/TransformTool.h"
#include "widgets/theme/ThemedDialog.h"

#include <glm/vec3.hpp>

class QComboBox;
class QLabel;

namespace VRO {

class ToolButton;
class Vec3Editor;

// Asks for an exact translation, rotation or scale of the selected objects
// and whether it applies to the group ("World") or to each object ("Local").
// It changes nothing itself: the caller applies the answer.
class TransformDialog : public ThemedDialog
{
    Q_OBJECT

public:
    TransformDialog(int selectedCount, QWidget *parent = nullptr);

    TransformTool::NumericTransformKind kind() const;
    TransformTool::ApplyMode applyMode() const;
    // Translations in scene units, rotations in degrees, scales as factors.
    glm::dvec3 values() const;

    QComboBox *operationBox() const { return m_operation; }
    QComboBox *spaceBox() const { return m_space; }
    Vec3Editor *valueEditor() const { return m_values; }
    QLabel *noteLabel() const { return m_note; }
    ToolButton *spaceHelpButton() const { return m_help; }

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void refreshForKind();

private:
    QComboBox *m_operation = nullptr;
    QComboBox *m_space = nullptr;
    Vec3Editor *m_values = nullptr;
    QLabel *m_note = nullptr;
    ToolButton *m_help = nullptr;
};

} // namespace VRO
