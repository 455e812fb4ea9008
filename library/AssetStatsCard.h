#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace VRO {

// A translucent card over the asset editor's canvas: how many copies of the
// asset the document places, how many objects it holds and how many draw
// calls its content costs.
class AssetStatsCard : public QWidget
{
    Q_OBJECT

public:
    explicit AssetStatsCard(QWidget *parent = nullptr);

    void setCounts(int copies, int objects);
    void setDrawCalls(int count);

    QLabel *copiesValue() const { return m_copies; }
    QLabel *objectsValue() const { return m_objects; }
    QLabel *drawCallsValue() const { return m_drawCalls; }

public Q_SLOTS:
    void applyTheme();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_copies = nullptr;
    QLabel *m_objects = nullptr;
    QLabel *m_drawCalls = nullptr;
    QList<QLabel *> m_captions;
};

} // namespace VRO
