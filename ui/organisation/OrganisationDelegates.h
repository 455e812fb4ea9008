/*
 * Declares the row painters for the design layer, object type and department views. A shared base
 * carries the drawing helpers, the dimming rule and the visibility cycling, and each subclass adds
 * the parts its own rows have. In a subclass, a static layout() gives the rectangles of the row's
 * parts and a static lookup turns a model index into its object, so both can be used without a
 * delegate instance.
 */
#pragma once

// Row painters of the organisation views: eye, lock, colour swatches and
// name in the theme, dimmed by the category's view mode; clicks on the
// buttons become undo steps.
#include <QStyledItemDelegate>

// Declared outside VRO on purpose: inside the namespace this would name a new type VRO::QIcon. The
// incomplete type is enough for a function declaration, but callers of cachedThemedIcon need the
// full QIcon header.
class QIcon;

namespace VRO {

// themedIcon, rasterised once per path, colour and side for the process.
QIcon cachedThemedIcon(const QString &path, const QColor &colour, int side);

class Department;
class DesignLayer;
class Document;
class ObjectType;

class RowDelegateBase : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RowDelegateBase(QObject *parent = nullptr);

    // Null after construction, as the constructor takes no document. Code that creates a delegate
    // has to set it separately.
    Document *document = nullptr;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static int buttonSize(const QWidget *widget);
    // 1 → 0.5 → 0 → 1.
    static double nextVisibility(double visibility);
    static QString visibilityIcon(double visibility);

protected:
    void paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option) const;
    void paintActiveRowHighlight(QPainter *painter, const QStyleOptionViewItem &option) const;
    void drawIconButton(QPainter *painter, const QRect &rect, const QString &icon, bool active,
                        const QWidget *widget) const;
    void drawVisibilityButton(QPainter *painter, const QRect &rect, double visibility, const QWidget *widget) const;
    void drawColorSwatch(QPainter *painter, const QRect &rect, const QColor &colour, bool strokeStyle) const;
    void drawName(QPainter *painter, const QRect &rect, const QString &text, const QWidget *widget, bool dimmed,
                  bool italic) const;
    // The dimming rule: (dimmed, italic) for a row of the category.
    std::pair<bool, bool> dimming(int category, const void *object, const void *active) const;
    // Sets one visibility, or (Alt) every object of the row's class, as one step.
    template <typename Row>
    void cycleVisibility(Row *row, bool all, const QString &one, const QString &every) const;
    // Besides the result there are two out pointers, one for the double-click flag and one for the
    // position.
    static bool isLeftRelease(const QEvent *event, bool *doubleClick, QPoint *at);
};

class DesignLayerRowDelegate : public RowDelegateBase
{
    Q_OBJECT

public:
    struct Layout
    {
        // Each rectangle is null until layout() fills it in.
        QRect handle, visibility, lock, name;
    };
    using RowDelegateBase::RowDelegateBase;
    static Layout layout(const QRect &rect, const QWidget *widget);
    static DesignLayer *designLayerOf(const QModelIndex &index);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // In Qt a true result means the event is used up, so the view does not go on to its own
    // handling, such as opening the name editor.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

class ObjectTypeRowDelegate : public RowDelegateBase
{
    Q_OBJECT

public:
    struct Layout
    {
        // Object types have no handle or lock; they carry two colour swatches instead, whose
        // clicks have signals below.
        QRect visibility, name, stroke, fill;
    };
    using RowDelegateBase::RowDelegateBase;
    static Layout layout(const QRect &rect, const QWidget *widget);
    static ObjectType *objectTypeOf(const QModelIndex &index);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    // The type is written with its namespace so that string-based connections match the name moc
    // records.
    void strokeSwatchClicked(VRO::ObjectType *type, const QPoint &globalBottomLeft);
    void fillSwatchClicked(VRO::ObjectType *type, const QPoint &globalBottomLeft);
};

class DepartmentRowDelegate : public RowDelegateBase
{
    Q_OBJECT

public:
    struct Layout
    {
        QRect visibility, name;
    };
    using RowDelegateBase::RowDelegateBase;
    static Layout layout(const QRect &rect, const QWidget *widget);
    static Department *departmentOf(const QModelIndex &index);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace VRO
