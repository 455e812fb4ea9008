#pragma once

#include <QList>
#include <QSplitter>

namespace ads {

// A splitter of the dock tree. It remembers sizes given while it has never
// been laid out, so a state restored into a hidden window saves back as given.
class CDockSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit CDockSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setPendingSizes(const QList<int> &sizes);
    QList<int> savedSizes() const;
    bool hasVisibleContent() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QList<int> m_pending;
};

} // namespace ads
