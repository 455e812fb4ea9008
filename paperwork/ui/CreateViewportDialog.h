#pragma once

#include "scene/data/document/UniqueId.h"
#include "widgets/theme/ThemedDialog.h"

#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QDoubleSpinBox;
class QPushButton;

namespace VRO {

class DocumentObject;
class PaperProperties;
class Scene;
class Viewport;

// How each design layer, object type and department shows inside one sheet
// viewport: visible (1), grey (0.5) or hidden (0), for a new viewport or an
// existing one; it never changes the document.
class CreateViewportDialog : public ThemedDialog
{
    Q_OBJECT

public:
    using VisibilityMap = QHash<UniqueId, double>;

    // Seeded from the viewport's stored maps; every listed item starts
    // visible without a viewport.
    CreateViewportDialog(Scene *scene, const Viewport *viewport, QWidget *parent = nullptr);
    // The form of a new viewport: its sheet, its scale 1:N and whether the
    // crop outline goes, above the same visibility columns.
    CreateViewportDialog(Scene *scene, const QList<PaperProperties *> &sheets, PaperProperties *initialSheet,
                         double scaleDenominator, QWidget *parent = nullptr);

    // Null in the setup form.
    PaperProperties *selectedSheet() const;
    // 0 in the setup form.
    double scaleDenominator() const;
    bool deleteCropShape() const;
    QString designLayerVisibilityJson() const;
    QString objectTypeVisibilityJson() const;
    QString departmentVisibilityJson() const;

    // The stored JSON form: compact, one member per value more than 0.001
    // away from 1; the empty string when there is none.
    static QString visMapToJson(const VisibilityMap &map);
    // Any text: members whose value is a number, names unchanged.
    static QHash<QString, double> visibilityMapFromJson(const QString &text);

    // Asked for a note whenever the sheet or the scale changes (new form
    // only); a non-empty note shows under the scale, saying why it does not
    // fit.
    void setFitNote(std::function<QString(PaperProperties *sheet, double scale)> note);
    QString fitNoteText() const;

    // The three buttons of an item's row (visible, grey, hidden), or none.
    QList<QPushButton *> rowButtons(const UniqueId &item) const;

private:
    struct Item
    {
        UniqueId id;
        QString text;
        double initial = 1.0;
    };
    void buildColumns(Scene *scene, const std::function<double(const DocumentObject *)> &initial);
    QWidget *buildVisibilityColumn(const QString &title, const QList<Item> &items, VisibilityMap &map);
    void restyleRow(const UniqueId &item, const VisibilityMap &map);
    void refreshFitNote();

    VisibilityMap m_designLayers;
    VisibilityMap m_objectTypes;
    VisibilityMap m_departments;
    QHash<UniqueId, QList<QPushButton *>> m_rows;
    QList<PaperProperties *> m_sheets;
    QComboBox *m_sheetBox = nullptr;
    QDoubleSpinBox *m_scaleBox = nullptr;
    QCheckBox *m_deleteCrop = nullptr;
    QLabel *m_fitLabel = nullptr;
    std::function<QString(PaperProperties *, double)> m_fitNote;
};

} // namespace VRO
