/*
 * Shared behaviour of the tools: following the active document, holding option values, and editing
 * a value typed during a gesture. activate() and deactivate() bracket the time a tool listens to a
 * document's removals. Typed entry lives in typedText and typedEntryArmed: handleTypedValueKey()
 * edits them key by key, commas split the text into fields, and the typedField functions read
 * those fields back. Changes are announced by signals, and most setters stay silent when nothing
 * changes. Many handlers here are empty defaults for the concrete tools to replace.
 */
#include "tools/Tool.h"

#include "ops/defaults/FuzzyEqual.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/organisation/LockedActiveLayer.h"
#include "scene/data/paperwork/Viewport.h"
#include "tools/KeybindingsManager.h"
#include "widgets/theme/PlainToolTip.h"

#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Covers decimal digits of every script, but not superscripts or fractions, which belong to other
// number categories.
bool isDecimalDigit(QChar c)
{
    return c.category() == QChar::Number_DecimalDigit;
}

// Ctrl+Tab is Tab; Shift+Tab arrives as Backtab and is not.
bool isTab(const QKeyEvent *event)
{
    return Tool::typedEntryInputs().matches(Tool::TypeValueAction, event);
}

} // namespace

Tool::Tool(QObject *parent)
    : QAction(parent)
{
    setCheckable(true);
}

Tool::~Tool() = default;

// The connection handles are kept so that deactivate() can cut exactly these two. They hold one
// document's connections at a time, so a tool is deactivated before it is activated on another
// document. A null document just clears the pointer.
void Tool::activate(Document *doc)
{
    document = doc;
    if (!doc)
        return;
    m_aboutToRemoveConnection =
        connect(doc, &Document::aboutToRemoveObject, this, &Tool::handleObjectAboutToBeRemoved);
    m_removedConnection = connect(doc, &Document::objectRemoved, this, &Tool::handleObjectRemoved);
}

void Tool::deactivate()
{
    if (document) {
        disconnect(m_aboutToRemoveConnection);
        disconnect(m_removedConnection);
    }
    document = nullptr;
}

bool Tool::mousePressEvent(QMouseEvent *, const QPointF &, Document *) { return false; }
bool Tool::mouseDoubleClickEvent(QMouseEvent *, const QPointF &, Document *) { return false; }
bool Tool::mouseMoveEvent(QMouseEvent *, const QPointF &, Document *) { return false; }
bool Tool::mouseReleaseEvent(QMouseEvent *, const QPointF &, Document *) { return false; }
bool Tool::keyPressEvent(QKeyEvent *, Document *) { return false; }
bool Tool::keyReleaseEvent(QKeyEvent *, Document *) { return false; }
QList<InputHint> Tool::inputHints(Qt::KeyboardModifiers) const { return {}; }
// A tool whose preview does not depend on the argument needs to override only the version without
// one.
QPainterPath Tool::previewPath(double) const { return previewPath(); }
QString Tool::warningForView(double, const QSize &) const { return {}; }
bool Tool::toolWheelEvent(double, Qt::KeyboardModifiers, Document *) { return false; }
void Tool::onObjectRemoved(const UniqueId &) {}

// Runs while the object still exists, so the pointer to the viewport is dropped before it could
// dangle.
void Tool::onObjectAboutToBeRemoved(DocumentObject *object)
{
    if (object && static_cast<DocumentObject *>(viewportUnderCursor.data()) == object)
        viewportUnderCursor = nullptr;
}

void Tool::setSelection(const QList<DocumentObject *> &) {}
void Tool::cancelGesture(Document *) {}
void Tool::commitTypedValue(Document *) {}

void Tool::handleObjectRemoved(const UniqueId &id)
{
    onObjectRemoved(id);
}

void Tool::handleObjectAboutToBeRemoved(DocumentObject *obj)
{
    onObjectAboutToBeRemoved(obj);
}

void Tool::setIconPath(const QString &path)
{
    m_iconPath = path;
    setIcon(QIcon(path));
}

// Looks up the key bindings by the action's text, so the text has to be set first. Without any
// binding, the shortcuts already on the action stay and the first of them is shown.
void Tool::buildTooltip()
{
    const QList<QKeySequence> bound = KeybindingsManager::instance().shortcutsFor(text());
    if (!bound.isEmpty()) {
        // A bare Escape as an action shortcut would swallow the key that
        // cancels gestures and deselects; it stays in the tooltip only.
        QList<QKeySequence> installed;
        for (const QKeySequence &sequence : bound) {
            if (sequence != QKeySequence(Qt::Key_Escape))
                installed.append(sequence);
        }
        // When Escape is the only binding this list is empty and the action ends up with no
        // shortcut, while the tooltip still names Escape.
        setShortcuts(installed);
    }
    const QKeySequence first = bound.isEmpty() ? shortcut() : bound.first();
    if (first.isEmpty())
        setToolTip(plainToolTip(text()));
    else
        setToolTip(plainToolTip(QStringLiteral("%1  (%2)").arg(text(), first.toString(QKeySequence::PortableText))));
}

void Tool::setInsertionMode(int index)
{
    if (index == m_insertionMode)
        return;
    m_insertionMode = index;
    emit insertionModeChanged(index);
}

QPointF Tool::readoutPos(const QPointF &world) const
{
    return world + QPointF(18.0 / viewScale, 18.0 / viewScale);
}

// Raises the error itself, so a caller only has to stop when this returns true. A null document is
// not refused; callers check for that on their own.
bool Tool::refusesNewObjects(Document *doc)
{
    const QString refusal = doc ? lockedActiveLayerRefusal(*doc) : QString();
    if (!refusal.isEmpty())
        emit errorRaised(refusal);
    return !refusal.isEmpty();
}

// Built once, on first use, and shared by all tools; the labels therefore keep the language that
// was active at that moment.
const InputMap &Tool::typedEntryInputs()
{
    static const InputMap inputs = [] {
        InputMap map;
        map.add(TypeValueAction, QCoreApplication::translate("QObject", "Type value"),
                {InputChord::keyAny(Qt::Key_Tab)});
        map.add(ApplyAction, QCoreApplication::translate("QObject", "Apply"),
                {InputChord::keyAny(Qt::Key_Return), InputChord::keyAny(Qt::Key_Enter)});
        map.add(EraseAction, QCoreApplication::translate("QObject", "Erase"), {InputChord::keyAny(Qt::Key_Backspace)});
        return map;
    }();
    return inputs;
}

// Returns true only for keys it used, so the caller can offer the rest elsewhere. Tab, Apply and
// Erase are tested before the key's text is looked at as a character.
bool Tool::handleTypedValueKey(QKeyEvent *event, Document *doc)
{
    if (!event)
        return false;
    const InputMap &inputs = typedEntryInputs();
    if (isTab(event)) {
        // Tab toggles: it discards a running entry, or arms an empty one so that typing can begin.
        if (typedEntryActive()) {
            typedText = QString();
            typedEntryArmed = false;
        } else {
            typedEntryArmed = true;
        }
        emit typedValueChanged(typedText);
        emit previewChanged();
        return true;
    }
    if (inputs.matches(ApplyAction, event)) {
        // With no entry running, Enter is left for others to handle.
        if (!typedEntryActive())
            return false;
        commitTypedValue(doc);
        return true;
    }
    if (inputs.matches(EraseAction, event)) {
        // Backspace works in stages. After typing "12", two presses empty the text, a third
        // disarms the entry, and a fourth is not handled here.
        if (!typedText.isEmpty()) {
            typedText.chop(1);
            emit typedValueChanged(typedText);
            emit previewChanged();
            return true;
        }
        if (typedEntryArmed) {
            typedEntryArmed = false;
            emit previewChanged();
            return true;
        }
        return false;
    }
    const QString text = event->text();
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    // The rules for point and minus apply to the field being typed, the part after the last comma:
    // in "12.5,3" another point is still accepted because the field is "3".
    const qsizetype lastComma = typedText.lastIndexOf(QLatin1Char(','));
    const QString field = lastComma < 0 ? typedText : typedText.mid(lastComma + 1);
    bool accept = false;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        accept = true;
    } else if (c.unicode() >= 128) {
        accept = isDecimalDigit(c) || typedValueAllowsChar(c);
    } else if (c == QLatin1Char('.')) {
        accept = !field.contains(QLatin1Char('.'));
    } else if (c == QLatin1Char('-')) {
        // A minus is valid only as the first character of a field.
        accept = field.isEmpty();
    } else if (c == QLatin1Char(',')) {
        const int fields = typedText.isEmpty() ? 0 : typedFieldCount();
        // A comma opens another field only if the current one has content and the tool takes more.
        // With a limit of two, "100" accepts a comma and "100,50" does not.
        accept = typedValueMaxFields() > fields && !field.trimmed().isEmpty();
    } else {
        accept = typedValueAllowsChar(c);
    }
    if (!accept)
        return false;
    typedText.append(c);
    typedEntryArmed = true;
    emit typedValueChanged(typedText);
    emit previewChanged();
    return true;
}

// Tells whether a key could begin an entry, without changing any state. A comma does not qualify
// by itself, since a first field must have content before it.
bool Tool::isTypedEntryStartKey(QKeyEvent *event) const
{
    if (!event)
        return false;
    if (isTab(event))
        return true;
    const QString text = event->text();
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.'))
        return true;
    if (c.unicode() >= 128 && isDecimalDigit(c))
        return true;
    return typedValueAllowsChar(c);
}

void Tool::clearTypedValue()
{
    if (typedText.isEmpty() && !typedEntryArmed)
        return;
    typedText = QString();
    typedEntryArmed = false;
    emit typedValueChanged(typedText);
    emit previewChanged();
}

// Replaces the text as given, without the per-character checks, and leaves typedEntryArmed alone.
void Tool::setTypedValueText(const QString &text)
{
    if (text == typedText)
        return;
    typedText = text;
    emit typedValueChanged(typedText);
    emit previewChanged();
}

// Counts commas, so a trailing one already opens a field: "100," has two, the second empty.
int Tool::typedFieldCount() const
{
    return typedText.isEmpty() ? 0 : int(typedText.count(QLatin1Char(','))) + 1;
}

QString Tool::typedFieldText(int index) const
{
    if (index < 0 || index >= typedFieldCount())
        return QString();
    // Empty parts are kept so that the index agrees with typedFieldCount(); "100,,5" gives three
    // parts, and dropping the empty one would put index 2 out of range.
    return typedText.split(QLatin1Char(','), Qt::KeepEmptyParts).at(index);
}

// value is written only on success, so a caller may preload it with a fallback. An empty field
// counts as no value, not as zero.
bool Tool::typedFieldValue(int index, double &value, bool withUnits) const
{
    const QString field = typedFieldText(index).trimmed();
    if (field.isEmpty())
        return false;
    double parsed = 0.0;
    bool ok = false;
    if (withUnits)
        ok = SceneUnits::instance()->parse(field, parsed);
    else
        parsed = field.toDouble(&ok);
    // A length too long for a double once converted is no value either.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

void Tool::appendTypedEntryHints(QList<InputHint> &hints) const
{
    const InputMap &inputs = typedEntryInputs();
    if (typedEntryActive()) {
        InputHint apply = inputs.hint(ApplyAction, false);
        if (!apply.chords.isEmpty()) {
            // Apply has two keys, Return and Enter; the hint shows just the first.
            apply.chords = {apply.chords.first()};
            hints.append(apply);
        }
        inputs.append(hints, TypeValueAction, true, QCoreApplication::translate("QObject", "Use cursor"));
    } else {
        inputs.append(hints, TypeValueAction, false);
    }
}

// A value set by the user wins, then the default declared by the tool, then 0.0 for an unknown
// key. Defaults are never stored, so they are looked up on each call.
double Tool::numericOption(const QString &key) const
{
    const auto it = m_numericOverrides.constFind(key);
    if (it != m_numericOverrides.constEnd())
        return it.value();
    for (const NumericOption &option : numericOptions()) {
        if (option.key == key)
            return option.defaultValue;
    }
    return 0.0;
}

bool Tool::boolOption(const QString &key) const
{
    const auto it = m_boolOverrides.constFind(key);
    if (it != m_boolOverrides.constEnd())
        return it.value();
    for (const BoolOption &option : boolOptions()) {
        if (option.key == key)
            return option.defaultValue;
    }
    return false;
}

void Tool::setNumericOption(const QString &key, double value)
{
    // Compared with the value in effect, default included, so setting an untouched option to its
    // default stores no override and sends no signal.
    if (fuzzyEqual(numericOption(key), value))
        return;
    m_numericOverrides.insert(key, value);
    emit numericOptionChanged(key, value);
}

void Tool::setBoolOption(const QString &key, bool value)
{
    if (boolOption(key) == value)
        return;
    m_boolOverrides.insert(key, value);
    emit boolOptionChanged(key, value);
}

} // namespace VRO
