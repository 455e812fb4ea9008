#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QWidget>

class QHBoxLayout;

namespace VRO {

// The colours applied most recently, per slot, newest first, kept in the
// group "RecentColours" of config.ini.
class RecentColors : public QObject
{
    Q_OBJECT

public:
    enum Slot { Stroke = 0, Fill = 1 };
    static constexpr int k_maxColours = 10;

    static RecentColors &instance();

    QList<QColor> colors(int slot) const;
    void add(Slot slot, const QColor &color);
    void load();
    void save() const;

    // The settings file: config.ini in the application's configuration folder.
    static QString configFilePath();

signals:
    void changed();

private:
    RecentColors();

    QList<QColor> m_stroke;
    QList<QColor> m_fill;
};

// One slot's recent colours as a row of clickable swatches.
class RecentColorsBar : public QWidget
{
    Q_OBJECT

public:
    RecentColorsBar(RecentColors::Slot slot, QWidget *parent = nullptr);

    void rebuild();

signals:
    void colorPicked(const QColor &color);

private:
    RecentColors::Slot m_slot;
    QHBoxLayout *m_layout = nullptr;
};

} // namespace VRO
