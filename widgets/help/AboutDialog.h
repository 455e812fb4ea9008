#pragma once

#include <QDialog>

namespace VRO {

// The modal About box: icon, name, tagline, version and build stamp, and the
// ownership notice.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);

    // "<compile date> <compile time>" as the compiler's date and time macros
    // give them.
    static QString buildStamp();
};

} // namespace VRO
