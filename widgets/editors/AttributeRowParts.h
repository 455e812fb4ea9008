#pragma once

// Shared pieces of the attribute row editors; internal to this library.

#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/Document.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QObject;
class QWidget;

namespace VRO::rowparts {

inline constexpr int k_maxSubscribedTargets = 64;
inline constexpr double k_degreesPerRadian = 57.29577951308232;
inline constexpr double k_radiansPerDegree = 0.017453292519943295;

// The row's descriptors and its document; every handler holds a copy.
struct Targets
{
    QList<EditableAttribute> editables;
    QPointer<Document> document;

    const EditableAttribute &lead() const { return editables.front(); }
    QVariant leadValue() const;
    bool mixed() const;

    template <typename Write>
    void apply(const QString &label, Write write) const
    {
        if (!document)
            return;
        document->openTransaction(QStringLiteral("Set ") + label);
        for (const EditableAttribute &editable : editables)
            write(editable);
        document->commitTransaction();
    }
    void applyInt(const QString &label, int value) const;
    void applyDouble(const QString &label, double value) const;
    void applyBool(const QString &label, bool value) const;
    void applyString(const QString &label, const QString &value) const;
};

// The double write of one descriptor: its own setter when it has one.
void writeDouble(const EditableAttribute &editable, double value);
void writeString(const EditableAttribute &editable, const QString &value);

// Runs refresh on every objectChanged() of the targets' objects, while
// context lives; rows of more than 64 targets are not subscribed.
void connectRefresh(QObject *context, const Targets &targets, const std::function<void()> &refresh);

// The same, skipped while the widget has keyboard focus so typing is never overwritten.
void connectRefreshUnlessFocused(QWidget *widget, const Targets &targets, const std::function<void()> &refresh);

// Shows text, or "Multiple values" as placeholder over an empty field; the
// field counts as unmodified afterwards. Signals are blocked.
void showInLineEdit(QLineEdit *field, bool mixed, const QString &text);

// A fixed-width combo box of the row in the builder's combo style.
QComboBox *newRowCombo(QWidget *row);
// Puts the box in its "Multiple values" state when mixed (true), else clears
// the placeholder (false). The caller blocks the box's signals.
bool showComboMixed(QComboBox *box, bool mixed);

QString comboStyle();
QString mutedLabelStyle();

// Editors of the row layout; each adds its widgets to the layout.
void addIntBox(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addNumberBox(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addAngleSlider(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addLengthField(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addCheckBox(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addLineEdit(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addMultilineText(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addValueLabel(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addFontFamilyBox(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addChoiceBox(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addDisplayUnitBox(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addAlignmentButtons(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addListStyleButtons(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addColourSwatch(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addScaleBox(QWidget *row, QHBoxLayout *layout, const Targets &targets);
void addRenderDpiRow(QWidget *row, QHBoxLayout *layout, const Targets &targets);

// Row margins and spacing from the height of the row's font.
void applyRowMetrics(QWidget *row, QHBoxLayout *layout);

} // namespace VRO::rowparts

namespace VRO::rowparts {

// "1:N": whole N without decimals, else two decimals.
QString formatScale(double n);
// Accepts N, 1:N and 1/N with blanks around the parts; N must be above 0.
bool parseScale(const QString &text, double &n);

} // namespace VRO::rowparts
