/*
 * Declares a framed popup that keeps its own ParsedToken and reports edits only as text through
 * tokenEdited, so whoever opens it must connect that signal.
 */
#pragma once

#include "scene/data/paperwork/FieldResolver.h"
#include "scene/data/document/AttributeDefinition.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace VRO {

// Edits one field token's options; every change sends the rewritten token.
class FieldOptionsPopup : public QFrame
{
    Q_OBJECT

public:
    FieldOptionsPopup(const ParsedToken &token, QuantityKind kind, QWidget *parent = nullptr);

    void showAt(const QPoint &globalPoint);

    // Null until assigned; the widget classes are only forward-declared here, so callers need
    // their Qt headers.
    QSpinBox *decimalsBox = nullptr;
    QCheckBox *unitsCheck = nullptr;
    QSpinBox *leadingZerosBox = nullptr;
    QComboBox *caseCombo = nullptr;
    QComboBox *emptyCombo = nullptr;

Q_SIGNALS:
    void tokenEdited(const QString &text);

private:
    void emitChange();

    ParsedToken token;
    QuantityKind kind = QuantityKind::None;
};

} // namespace VRO
