/*
 * Lists the straight trusses whose geometry can be read into a profile and paints their names on
 * up to two lines. Collecting keeps the profile in the entry, so sorting by length and announcing
 * the choice need no second look at the library. The entries are sorted before the popup ranks
 * them, and that order also settles equal search scores.
 */
#include "ui/pickers/TrussPickerPopup.h"

#include "library/LibrarySource.h"
#include "scene/data/document/SceneUnits.h"

#include <QCollator>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>

#include <algorithm>

namespace VRO {

namespace {

class TrussEntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Room for two lines of text or the 32 px thumbnail, whichever is taller: a font height of
        // 15 gives 32 + 10 = 42.
        return {0, std::max(2 * option.fontMetrics.height(), 32) + 10};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Has to run before the name is drawn: it leaves the pen set for it and returns the width
        // it may take.
        const int width = PickerPopupBase::paintRowFrame(painter, option, index);
        const QStringList lines =
            TrussPickerPopup::nameLines(index.data(Qt::DisplayRole).toString(), option.fontMetrics, width);
        const int h = option.fontMetrics.height();
        const int t = option.rect.top();
        const int b = option.rect.bottom();
        // Centres the lines: in a row of 42 px with a font height of 15, two lines start 6 px down
        // and a single one 13 px down.
        const int y0 = t + (b - t + 1 - int(lines.size()) * h) / 2;
        for (int i = 0; i < lines.size(); ++i)
            painter->drawText(QRect(option.rect.left() + 48, y0 + i * h, width, h), Qt::AlignLeft | Qt::AlignVCenter,
                              lines.at(i));
        painter->restore();
    }
};

} // namespace

TrussPickerPopup::TrussPickerPopup(QWidget *parent)
    : PickerPopupOf(tr("Select Generic Truss"), tr("Search truss\u2026"), parent)
{
    resultList->setItemDelegate(new TrussEntryDelegate(resultList));
}

QStringList TrussPickerPopup::nameLines(const QString &name, const QFontMetrics &metrics, int width)
{
    if (width < 1 || name.isEmpty() || metrics.horizontalAdvance(name) <= width)
        return {name};
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QString current;
    QStringList finished;
    qsizetype next = 0;
    // Stops at the first break, so there are at most two lines. If the width holds 14 equal
    // characters, "12in Box Truss 10 ft" becomes "12in Box Truss" and "10 ft"; a second line that
    // is still too long is elided.
    for (; next < words.size() && finished.isEmpty(); ++next) {
        const QString candidate = current.isEmpty() ? words[next] : current + u' ' + words[next];
        if (metrics.horizontalAdvance(candidate) > width && !current.isEmpty()) {
            finished << current;
            current = words[next];
        } else {
            current = candidate;
        }
    }
    for (; next < words.size(); ++next)
        current += u' ' + words[next];
    if (metrics.horizontalAdvance(current) > width)
        current = metrics.elidedText(current, Qt::ElideRight, width);
    return finished << current;
}

void TrussPickerPopup::collect(LibrarySource &source, const LibraryItem &item)
{
    // The type is checked first, so geometry is fetched only for straight trusses.
    if (item.contentType != QLatin1String("Straight Truss"))
        return;
    const QString geometry = source.rawGeometryJson(item.id);
    if (geometry.isEmpty())
        return;
    const std::optional<TrussTool::Profile> profile = TrussTool::Profile::fromGeometryJson(geometry);
    if (!profile)
        return;
    Entry entry;
    static_cast<BaseEntry &>(entry) = entryFor(item);
    entry.profile = *profile;
    m_entries.append(entry);
}

std::optional<bool> TrussPickerPopup::namesImperialLength(const QString &name)
{
    // The length must end the name: "Box 10ft" is imperial and "Box 2.5 m" metric, while "12in Box
    // Truss" gives nullopt because more text follows the unit.
    static const QRegularExpression length(QStringLiteral("\\d(?:[.,]\\d+)?\\s*(mm|cm|m|ft|in|'|\")\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = length.match(name.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString unit = match.captured(1).toLower();
    return unit == QLatin1String("ft") || unit == QLatin1String("in") || unit == QLatin1String("'")
           || unit == QLatin1String("\"");
}

bool TrussPickerPopup::arrangeEntries()
{
    const bool imperial = imperialFirst.value_or(SceneUnits::isImperial(SceneUnits::instance()->unit()));
    // 0 the preferred system, 1 the other, 2 a name that gives no length.
    auto systemRank = [imperial](const Entry &entry) {
        const std::optional<bool> named = namesImperialLength(entry.displayName);
        return !named ? 2 : (*named == imperial ? 0 : 1);
    };
    // Numeric mode puts a folder "Size 2" before "Size 10".
    QCollator collator;
    collator.setNumericMode(true);
    // With imperial preferred, trusses named 10ft, 2m and 5ft in one folder come out as 5ft, 10ft,
    // 2m: the unit system outranks the length, which is taken from the profile and not from the
    // name.
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const Entry &a, const Entry &b) {
        if (const int folder = collator.compare(a.folder, b.folder))
            return folder < 0;
        const int ra = systemRank(a);
        const int rb = systemRank(b);
        if (ra != rb)
            return ra < rb;
        if (a.profile.length != b.profile.length)
            return a.profile.length < b.profile.length;
        return collator.compare(a.displayName, b.displayName) < 0;
    });
    return true;
}

void TrussPickerPopup::emitChoice(int entryIndex)
{
    const Entry &entry = m_entries.at(entryIndex);
    emit trussChosen(entry.sourceId, entry.itemId, entry.profile, entry.displayName);
}

} // namespace VRO
