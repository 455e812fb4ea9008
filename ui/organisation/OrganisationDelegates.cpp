/*
 * Paints the rows of the design layer, object type and department lists and turns left clicks on
 * their buttons into document edits or signals. Each delegate has one layout function that both
 * paint and editorEvent call, so the drawn buttons and the clickable areas stay the same. Painting
 * goes from background to active highlight to buttons and name, because a later fill would cover
 * what lies below. Visibility and lock changes run inside a document transaction, while colour
 * swatches just emit a signal. Icons come from one static cache that the delegates share.
 */
#include "ui/organisation/OrganisationDelegates.h"

#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "ui/organisation/OrganisationModels.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace VRO {

namespace {

// Asked for at each use instead of being stored, so a theme change shows at the next paint.
const UiTheme::Palette &palette()
{
    return ThemeManager::instance().palette();
}

const QStyle *styleOf(const QWidget *widget)
{
    return widget ? widget->style() : QApplication::style();
}

// Rectangle from inclusive columns and rows.
QRect span(int left, int right, int top, int bottom)
{
    // Both corners belong to the rectangle: columns 10 to 12 are 3 pixels wide. A right edge one
    // less than the left gives width 0.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QFont resized(QFont font, int steps)
{
    // A font sized in pixels reports a point size of -1, so the step goes to whichever unit is
    // set. The floor of 1 matters because Qt rejects sizes of zero or less: 9 points with -2 steps
    // gives 7, and 2 points gives 1.
    if (font.pointSize() > 0)
        font.setPointSize(std::max(1, font.pointSize() + steps));
    else
        font.setPixelSize(std::max(1, font.pixelSize() + steps));
    return font;
}

} // namespace

// The key joins path, colour with alpha, and side, since a difference in one of them needs another
// icon. Entries stay until the process ends. The hash has no lock, so call this from the GUI
// thread.
QIcon cachedThemedIcon(const QString &path, const QColor &colour, int side)
{
    static QHash<QString, QIcon> cache;
    const QString key = path + QLatin1Char('|') + colour.name(QColor::HexArgb) + QLatin1Char('|') + QString::number(side);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, themedIcon(path, colour, side));
    return *it;
}

RowDelegateBase::RowDelegateBase(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// The 4 extra pixels leave 2 on each side of the icon, so a 16 pixel icon gives a 20 pixel button.
// Row height and the layouts build on this size.
int RowDelegateBase::buttonSize(const QWidget *widget)
{
    return styleOf(widget)->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget) + 4;
}

// Cycles 1.0 to 0.5 to 0.0 and back to 1.0. The limits lie midway between the steps, so in-between
// values fall to the nearest step first: 0.8 counts as full and gives 0.5, 0.3 counts as half and
// gives 0.0.
double RowDelegateBase::nextVisibility(double visibility)
{
    if (visibility > 0.75)
        return 0.5;
    if (visibility > 0.25)
        return 0.0;
    return 1.0;
}

// Uses the same limits as nextVisibility. Change them together, or the icon would show one state
// while a click advances from another.
QString RowDelegateBase::visibilityIcon(double visibility)
{
    if (visibility > 0.75)
        return QStringLiteral(":/icons/ui/EyeOpen.svg");
    if (visibility > 0.25)
        return QStringLiteral(":/icons/ui/EyeHalf.svg");
    return QStringLiteral(":/icons/ui/VisOff.svg");
}

QSize RowDelegateBase::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The taller of text and button sets the height, plus one pixel above and below: a 20 pixel
    // button under smaller text gives a 22 pixel row.
    return QSize(option.rect.width(), std::max(option.fontMetrics.height(), buttonSize(option.widget)) + 2);
}

void RowDelegateBase::paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option) const
{
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        painter->fillRect(option.rect, palette().hover);
}

// Fills the whole row, so it has to run after the row background and before the buttons and the
// name.
void RowDelegateBase::paintActiveRowHighlight(QPainter *painter, const QStyleOptionViewItem &option) const
{
    painter->fillRect(option.rect, palette().accentSoft);
    const QRect &r = option.rect;
    // Columns left to left + 2 are inclusive, which makes the bar 3 pixels wide.
    painter->fillRect(span(r.left(), r.left() + 2, r.top(), r.bottom()), palette().accent);
}

void RowDelegateBase::drawIconButton(QPainter *painter, const QRect &rect, const QString &icon, bool active,
                                     const QWidget *widget) const
{
    painter->save();
    if (active)
        painter->fillRect(rect, palette().hover);
    painter->setPen(QPen(active ? palette().text : palette().border, 1));
    painter->setBrush(Qt::NoBrush);
    // A one pixel pen draws a rectangle one pixel larger than its size, so the size shrinks by
    // one. A 20 pixel button then keeps its frame within its own 20 pixels.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();

    const int side = styleOf(widget)->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
    const QColor colour = active ? palette().text : palette().textSecondary;
    const QIcon themed = cachedThemedIcon(icon, colour, side);
    // Centres with whole pixels. For columns 0 to 19 and a side of 16 this is 9 - 7 = 2, so the
    // icon covers 2 to 17 with 2 pixels free at both ends.
    const int left = (rect.left() + rect.right()) / 2 - (side - 1) / 2;
    const int top = (rect.top() + rect.bottom()) / 2 - (side - 1) / 2;
    themed.paint(painter, QRect(left, top, side, side), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

void RowDelegateBase::drawVisibilityButton(QPainter *painter, const QRect &rect, double visibility,
                                           const QWidget *widget) const
{
    // Passes false for active at each visibility level, so the icon alone tells the state, unlike
    // the lock button, which also gets a fill.
    drawIconButton(painter, rect, visibilityIcon(visibility), false, widget);
}

void RowDelegateBase::drawColorSwatch(QPainter *painter, const QRect &rect, const QColor &colour,
                                      bool strokeStyle) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The half pixel puts the outline on pixel centres, which keeps a one pixel line sharp under
    // antialiasing. A 20 pixel swatch gives an inset 17 pixels wide, from 1.5 to 18.5.
    const QRectF inset(rect.left() + 1.5, rect.top() + 1.5, rect.width() - 3.0, rect.height() - 3.0);
    painter->setPen(QPen(palette().border, 1));
    // The stroke form gets a background centre, so the coloured ring drawn next reads as hollow.
    painter->setBrush(strokeStyle ? palette().background : colour);
    painter->drawRoundedRect(inset, 2, 2);
    if (strokeStyle) {
        const double width = std::max(2.0, 0.28 * inset.height());
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(colour, width));
        // A pen straddles its path. Moving the path inwards by half the pen width keeps the ring's
        // outer edge on the inset: at height 17 the pen is 4.76 wide and the path moves by 2.38.
        const double half = width / 2.0;
        painter->drawRoundedRect(inset.adjusted(half, half, -half, -half), 1.5, 1.5);
    }
    painter->restore();
}

void RowDelegateBase::drawName(QPainter *painter, const QRect &rect, const QString &text, const QWidget *widget,
                               bool dimmed, bool italic) const
{
    painter->save();
    QColor colour = palette().textSecondary;
    if (dimmed)
        colour.setAlphaF(colour.alphaF() * 0.45f);
    painter->setPen(colour);
    if (italic) {
        QFont font = painter->font();
        font.setItalic(true);
        painter->setFont(font);
    }
    Q_UNUSED(widget);
    // Measured after the italic font is set, so the text is cut to the width it will really take.
    // The floor of 0 covers rows too narrow to leave room for a name.
    const QString elided = painter->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, rect.width()));
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, elided);
    painter->restore();
}

// Returns dimmed first and italic second. Rows stay plain without a document or an active object,
// and the active row itself stays plain. The objects are compared by address alone, so both
// pointers must be converted to void from the same class type.
std::pair<bool, bool> RowDelegateBase::dimming(int category, const void *object, const void *active) const
{
    if (!document || !active || object == active)
        return {false, false};
    switch (CategoryFilterSettings::instance()->mode(CategoryFilterSettings::Category(category))) {
    case CategoryFilterSettings::ActiveOnly:
        return {true, true};
    case CategoryFilterSettings::ActiveAndTranslucentOthers:
        return {true, false};
    default:
        return {false, false};
    }
}

// The outputs are written only when the result is true. The type test has to come before the cast,
// because other kinds of event reach editorEvent too. A true result is also what lets callers hand
// the event to altHeld and globalBottomLeft.
bool RowDelegateBase::isLeftRelease(const QEvent *event, bool *doubleClick, QPoint *at)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    *doubleClick = event->type() == QEvent::MouseButtonDblClick;
    *at = mouse->position().toPoint();
    return true;
}

// Callers must have checked that row and document are not null. The new value comes from the
// clicked row once, before the loop, so with all set the rows end up equal instead of each moving
// one step: clicking a row at 1.0 while others hold 0.5 and 0.0 sets them all to 0.5. One
// transaction encloses the whole loop.
template <typename Row>
void RowDelegateBase::cycleVisibility(Row *row, bool all, const QString &one, const QString &every) const
{
    const double next = nextVisibility(row->visibility());
    document->openTransaction(all ? every : one);
    if (all) {
        // The document holds objects of many kinds, and the cast picks those of the clicked row's
        // type.
        for (const auto &owned : document->objects())
            if (auto *other = dynamic_cast<Row *>(owned.get()))
                other->setVisibility(next);
    } else {
        row->setVisibility(next);
    }
    document->commitTransaction();
}

namespace {

// Global position of a rectangle's bottom-left pixel, for a popover there.
QPoint globalBottomLeft(const QRect &rect, const QEvent *event)
{
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    // Global minus local mouse position is the offset between the two coordinate systems. With the
    // mouse at 50,30 locally and 450,330 globally the offset is 400,300, so a corner at 10,39
    // becomes 410,339.
    return rect.bottomLeft() + (mouse->globalPosition().toPoint() - mouse->position().toPoint());
}

// Alt widens a visibility click from one row to every row of that kind. The event must already be
// known to be a mouse event.
bool altHeld(const QEvent *event)
{
    return static_cast<const QMouseEvent *>(event)->modifiers() & Qt::AltModifier;
}

} // namespace

// ---------------------------------------------------------------- layers

DesignLayerRowDelegate::Layout DesignLayerRowDelegate::layout(const QRect &r, const QWidget *widget)
{
    // With b = 20, g = 21 and a row starting at 0, the handle covers columns 2 to 22, visibility
    // 25 to 44, lock 51 to 70, and the name starts at 77. The buttons are centred vertically,
    // while the name takes the full row height.
    const int b = buttonSize(widget);
    const int cy = (r.top() + r.bottom()) / 2 - b / 2;
    // The handle is three average characters wide, so it follows the view's font. Without a widget
    // there is no font to measure and the button size stands in.
    const int g = widget ? 3 * widget->fontMetrics().averageCharWidth() : b;
    const int l = r.left();
    Layout out;
    out.handle = span(l + 2, l + g + 1, cy, cy + b - 1);
    out.visibility = span(l + g + 4, l + g + b + 3, cy, cy + b - 1);
    out.lock = span(l + g + b + 10, l + g + 2 * b + 9, cy, cy + b - 1);
    out.name = span(l + g + 2 * b + 16, r.right() - 3, r.top(), r.bottom());
    return out;
}

DesignLayer *DesignLayerRowDelegate::designLayerOf(const QModelIndex &index)
{
    return organisationObjectAt<DesignLayer>(index);
}

void DesignLayerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const DesignLayer *layer = designLayerOf(index);
    const void *active = document ? document->activeDesignLayer() : nullptr;
    paintRowBackground(painter, option);
    // Without the null test, a row with no layer would count as active whenever no layer is
    // active.
    if (layer && layer == active)
        paintActiveRowHighlight(painter, option);
    const Layout at = layout(option.rect, option.widget);
    painter->save();
    painter->setPen(palette().textSecondary);
    QFont handleFont = resized(QApplication::font(), -2);
    handleFont.setWeight(QFont::Normal);
    painter->setFont(handleFont);
    // This code point is a glyph of three stacked bars, drawn here as the drag grip.
    painter->drawText(at.handle, Qt::AlignCenter, QString(QChar(0x2630)));
    painter->restore();
    drawVisibilityButton(painter, at.visibility, index.data(VisibilityRole).toDouble(), option.widget);
    const bool locked = index.data(LockedRole).toBool();
    drawIconButton(painter, at.lock, locked ? QStringLiteral(":/icons/ui/LockClosed.svg")
                                            : QStringLiteral(":/icons/ui/LockOpen.svg"),
                   locked, option.widget);
    const auto [dimmed, italic] = dimming(CategoryFilterSettings::DesignLayers, layer, active);
    drawName(painter, at.name, index.data(NameRole).toString(), option.widget, dimmed, italic);
}

bool DesignLayerRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    DesignLayer *layer = designLayerOf(index);
    bool doubleClick = false;
    QPoint at;
    if (!layer || !document || !isLeftRelease(event, &doubleClick, &at))
        return false;
    const Layout rects = layout(option.rect, option.widget);
    // The edits come from release events. Returning true here stops a double click on a button or
    // the handle from going on to the view, without making a further change. A plain release on
    // the handle falls through to false.
    if (doubleClick)
        return rects.handle.contains(at) || rects.visibility.contains(at) || rects.lock.contains(at);
    if (rects.visibility.contains(at)) {
        cycleVisibility(layer, altHeld(event), tr("Set Design Layer Visibility"),
                        tr("Set All Design Layer Visibility"));
        return true;
    }
    if (rects.lock.contains(at)) {
        // Read once before the change, so the transaction's label and the new value come from the
        // same state.
        const bool locked = layer->isLocked();
        document->openTransaction(locked ? tr("Unlock Design Layer") : tr("Lock Design Layer"));
        layer->setLocked(!locked);
        document->commitTransaction();
        return true;
    }
    return false;
}

// ----------------------------------------------------------------- types

ObjectTypeRowDelegate::Layout ObjectTypeRowDelegate::layout(const QRect &r, const QWidget *widget)
{
    const int b = buttonSize(widget);
    const int cy = (r.top() + r.bottom()) / 2 - b / 2;
    const int l = r.left();
    const int rr = r.right();
    Layout out;
    out.visibility = span(l + 4, l + b + 3, cy, cy + b - 1);
    // With b = 20 and columns 0 to 199, the name covers 30 to 150, the stroke swatch 155 to 174
    // and the fill swatch 177 to 196. In a narrow row ending at 60 the maximum picks 30, so the
    // name spans 30 to 29: width 0 instead of a negative one.
    out.name = span(l + b + 10, std::max(rr - 2 * b - 8, l + b + 10) - 1, r.top(), r.bottom());
    out.stroke = span(rr - 2 * b - 4, rr - b - 5, cy, cy + b - 1);
    out.fill = span(rr - b - 2, rr - 3, cy, cy + b - 1);
    return out;
}

ObjectType *ObjectTypeRowDelegate::objectTypeOf(const QModelIndex &index)
{
    return organisationObjectAt<ObjectType>(index);
}

void ObjectTypeRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const ObjectType *type = objectTypeOf(index);
    const void *active = document ? document->activeObjectType() : nullptr;
    paintRowBackground(painter, option);
    if (type && type == active)
        paintActiveRowHighlight(painter, option);
    const Layout at = layout(option.rect, option.widget);
    painter->save();
    // Fades the row by its ancestor's visibility: 0.0 gives 0.4, 0.5 gives 0.7, and 1.0 or an
    // invalid value changes nothing. The factor multiplies the painter's current opacity and adds
    // to the name's own dimming. Background and highlight are painted earlier, so they keep full
    // strength.
    const QVariant ancestor = index.data(AncestorVisibilityRole);
    if (ancestor.isValid()) {
        const double a = ancestor.toDouble();
        if (a <= 0.0)
            painter->setOpacity(painter->opacity() * 0.4);
        else if (a < 1.0)
            painter->setOpacity(painter->opacity() * 0.7);
    }
    drawVisibilityButton(painter, at.visibility, index.data(VisibilityRole).toDouble(), option.widget);
    const auto [dimmed, italic] = dimming(CategoryFilterSettings::ObjectTypes, type, active);
    drawName(painter, at.name, index.data(NameRole).toString(), option.widget, dimmed, italic);
    if (type) {
        // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
        drawColorSwatch(painter, at.stroke, QColor::fromRgba(QRgb(type->strokeColour())), true);
        drawColorSwatch(painter, at.fill, QColor::fromRgba(QRgb(type->fillColour())), false);
    }
    painter->restore();
}

bool ObjectTypeRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    ObjectType *type = objectTypeOf(index);
    bool doubleClick = false;
    QPoint at;
    if (!type || !document || !isLeftRelease(event, &doubleClick, &at))
        return false;
    const Layout rects = layout(option.rect, option.widget);
    if (doubleClick)
        return rects.visibility.contains(at) || rects.stroke.contains(at) || rects.fill.contains(at);
    // The order of tests matters in very narrow rows. With b = 20 and a right edge of 60,
    // visibility covers 4 to 23 and stroke 16 to 35, so a click at 20 counts as visibility.
    if (rects.visibility.contains(at)) {
        cycleVisibility(type, altHeld(event), tr("Set Object Type Visibility"), tr("Set All Object Type Visibility"));
        return true;
    }
    if (rects.stroke.contains(at)) {
        // No transaction is opened here: the colour stays as it is, and the receiver gets the type
        // and a screen position just under the swatch.
        emit strokeSwatchClicked(type, globalBottomLeft(rects.stroke, event));
        return true;
    }
    if (rects.fill.contains(at)) {
        emit fillSwatchClicked(type, globalBottomLeft(rects.fill, event));
        return true;
    }
    return false;
}

// ----------------------------------------------------------- departments

DepartmentRowDelegate::Layout DepartmentRowDelegate::layout(const QRect &r, const QWidget *widget)
{
    // With b = 20 and a row starting at 0, the button covers columns 4 to 23 and the name starts
    // at 30.
    const int b = buttonSize(widget);
    const int cy = (r.top() + r.bottom()) / 2 - b / 2;
    Layout out;
    out.visibility = span(r.left() + 4, r.left() + b + 3, cy, cy + b - 1);
    out.name = span(r.left() + b + 10, r.right() - 3, r.top(), r.bottom());
    return out;
}

Department *DepartmentRowDelegate::departmentOf(const QModelIndex &index)
{
    return organisationObjectAt<Department>(index);
}

void DepartmentRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const Department *department = departmentOf(index);
    const void *active = document ? document->activeDepartment() : nullptr;
    paintRowBackground(painter, option);
    if (department && department == active)
        paintActiveRowHighlight(painter, option);
    const Layout at = layout(option.rect, option.widget);
    drawVisibilityButton(painter, at.visibility, index.data(VisibilityRole).toDouble(), option.widget);
    const auto [dimmed, italic] = dimming(CategoryFilterSettings::Departments, department, active);
    drawName(painter, at.name, index.data(NameRole).toString(), option.widget, dimmed, italic);
}

bool DepartmentRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    Department *department = departmentOf(index);
    bool doubleClick = false;
    QPoint at;
    if (!department || !document || !isLeftRelease(event, &doubleClick, &at))
        return false;
    const Layout rects = layout(option.rect, option.widget);
    // The button is the one active area, so the hit test comes first and clicks elsewhere go back
    // to the view. A double click on the button is consumed without cycling.
    if (!rects.visibility.contains(at))
        return false;
    if (!doubleClick)
        cycleVisibility(department, altHeld(event), tr("Set Department Visibility"),
                        tr("Set All Department Visibility"));
    return true;
}

} // namespace VRO
