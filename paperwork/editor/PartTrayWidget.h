#pragma once

#include <QListWidget>

namespace VRO {

// The tray of the document's title block parts in the layout editor; a
// dragged part carries its asset id.
class PartTrayWidget : public QListWidget
{
public:
    static inline const QString k_mimeType = QStringLiteral("application/x-vro-title-block-part");

    explicit PartTrayWidget(QWidget *parent = nullptr);

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
};

} // namespace VRO
