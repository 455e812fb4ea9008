#pragma once

#include <QDialog>

namespace VRO {

// Base of the program's dialogs: paints the theme's background and calls
// onThemeChanged() whenever the theme changes.
class ThemedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ThemedDialog(QWidget *parent);

protected Q_SLOTS:
    virtual void onThemeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace VRO
