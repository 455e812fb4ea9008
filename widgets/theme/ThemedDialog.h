#pragma once

#include <QDialog>

namespace VRO {

// Base of the program's dialogs: paints the theme background and lets a
// subclass restyle what the application style sheet does not cover.
class ThemedDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ThemedDialog(QWidget *parent = nullptr);

protected:
    virtual void onThemeChanged();
    void paintEvent(QPaintEvent *event) override;

private:
    void handleThemeChanged();
};

} // namespace VRO
