/*
 * Writes the trace of a drag and drop as plain debug lines under one logging category. The
 * functions that write ask enabled() first, which also reads the environment switch and, if that
 * is set, installs a filter that keeps the category's debug level on. The text then passes through
 * emitLine, which joins a label and its items. The lines of one drag carry no common mark, so
 * their order is what links them.
 */
#include "exchange/import/DragDropLog.h"

#include "scene/data/document/DocumentObject.h"

#include <QLocale>
#include <QLoggingCategory>

#include <cstring>
#include <initializer_list>

namespace VRO::DragDropLog {

namespace {

constexpr char kCategoryName[] = "vro.dragdrop";

// Written on the GUI thread only, once.
bool g_installed = false;
QLoggingCategory::CategoryFilter g_prevFilter = nullptr;

// The earlier filter goes first so the ordinary rules still hold for every
// other category; ours only overrides the one category afterwards.
void dragDropFilter(QLoggingCategory *category)
{
    // Still null during the pass over existing categories that installFilter itself makes, since
    // its result is assigned only when it returns.
    if (g_prevFilter)
        g_prevFilter(category);
    if (std::strcmp(category->categoryName(), kCategoryName) == 0)
        category->setEnabled(QtDebugMsg, true);
}

bool readForced()
{
    // Unset or non-integer text leaves ok false: "1" and "-1" force the lines on, "0" and "yes" do
    // not.
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VRO_DRAG_DEBUG", &ok);
    return ok && value != 0;
}

void installForcedFilterOnce()
{
    // A second install would hand back dragDropFilter as the earlier filter, which would then call
    // itself without end.
    if (g_installed)
        return;
    g_installed = true;
    g_prevFilter = QLoggingCategory::installFilter(dragDropFilter);
}

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// A fixed prefix, then every item after one blank; an empty item still adds
// its blank, so the line's shape does not depend on the arguments.
void emitLine(const char *prefix, std::initializer_list<QString> items)
{
    QString line = QString::fromUtf8(prefix);
    for (const QString &item : items) {
        line += QLatin1Char(' ');
        line += item;
    }
    // One item, so QDebug adds no blank of its own.
    qCDebug(lcDragDrop).noquote() << line;
}

QString rule(int count)
{
    return QString(count, QChar(0x2500));
}

} // namespace

const QLoggingCategory &lcDragDrop()
{
    // The category keeps the pointer to its name, not a copy, so the name must be a constant that
    // lives as long as the category.
    static const QLoggingCategory category(kCategoryName);
    return category;
}

bool enabled()
{
    // Read once, so a later change of the variable has no effect. Installing the filter also
    // applies it to categories that exist already, so an earlier call of lcDragDrop() does no
    // harm.
    static const bool forced = readForced();
    if (forced && !g_installed)
        installForcedFilterOnce();
    return lcDragDrop().isDebugEnabled();
}

void note(const QString &text)
{
    // The items are built before emitLine reaches qCDebug, so this test is what saves the work
    // when the lines are off.
    if (enabled())
        emitLine("  note    :", {text});
}

void dropReject(const QString &surface, const QString &branch, const QString &reason)
{
    if (enabled())
        emitLine("  REJECT  :", {surface, branch, QStringLiteral("-"), reason});
}

QString pointText(const QPointF &point)
{
    // The shortest form that reads back as the same double: 123456.789 stays as it is, where
    // number() would give 123457.
    return QStringLiteral("@(%1,%2)")
        .arg(point.x(), 0, 'g', QLocale::FloatingPointShortest)
        .arg(point.y(), 0, 'g', QLocale::FloatingPointShortest);
}

void placement(const QString &surface, const QString &mode, const QString &detail)
{
    if (enabled())
        emitLine("  place   :", {mode, QStringLiteral("on"), surface,
                              detail.isEmpty() ? QString() : QStringLiteral("(%1)").arg(detail)});
}

void created(const QString &via, const DocumentObject *const *objects, int count)
{
    if (!enabled())
        return;
    emitLine("  created :", {QString::number(count), QStringLiteral("object(s) via"), via});
    // A null array gets the count line alone.
    for (int i = 0; objects && i < count; ++i) {
        const DocumentObject *object = objects[i];
        if (!object)
            continue;
        const QString label = object->label();
        emitLine("    -", {object->typeName(), object->id().toString(),
                        label.isEmpty() ? QString() : QStringLiteral("\"%1\"").arg(label)});
    }
}

void createdOne(const QString &via, const DocumentObject *object)
{
    // The parameter's address serves as an array of one, valid for the length of this call; a null
    // object gives a count of 0.
    created(via, &object, object ? 1 : 0);
}

void dropBegin(const QString &surface, const QString &branch, const QPointF &world)
{
    if (!enabled())
        return;
    emitLine("[dragdrop] drop", {rule(40)});
    emitLine("  surface :", {surface});
    emitLine("  branch  :", {branch});
    emitLine("  world   :", {number(world.x()), QStringLiteral(","), number(world.y())});
}

void fixtureResource(const QString &source, const QString &item, bool materialised, const QString &resource)
{
    if (!enabled())
        return;
    if (materialised)
        emitLine("  fixture : materialised This-Document resource",
              {resource, QStringLiteral("\u2192 swapped to symbol payload (live ghost + placement)")});
    else
        emitLine("  fixture : NOT materialised (not a GDTF row, or ensureFixtureResource",
              {QStringLiteral("returned null) \u2014 stays on import-and-place payload; source:"), source,
               QStringLiteral("item:"), item});
}

void dragStart(const QString &source, const QString &item, const QString &content, const QString &name,
               const QString &payload, int itemCount)
{
    if (!enabled())
        return;
    emitLine("[dragdrop] drag-start", {rule(34)});
    emitLine("  source  :", {source});
    emitLine("  item    :", {item});
    emitLine("  content :", {content});
    emitLine("  name    :", {name});
    // A single item leaves the second text empty, so the line ends in a blank.
    emitLine("  payload :", {payload, itemCount > 1 ? QStringLiteral("(x%1)").arg(itemCount) : QString()});
}

void ghost(const QString &source, const QString &item, int previewEntries, qint64 previewBytes)
{
    if (!enabled())
        return;
    // A count of zero or less takes the other branch, where previewBytes is not printed.
    if (previewEntries > 0)
        emitLine("  ghost   :", {QString::number(previewEntries), QStringLiteral("preview entries,"),
                              QString::number(previewBytes),
                              QStringLiteral("bytes \u2192 canvas draws real-object ghost")});
    else
        emitLine("  ghost   : NONE (source produced no preview geometry) \u2014 drag shows",
              {QStringLiteral("the tile card only; source:"), source, QStringLiteral("item:"), item});
}

} // namespace VRO::DragDropLog
