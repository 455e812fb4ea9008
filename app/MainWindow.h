#pragma once

#include <QMainWindow>

namespace VRO {

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace VRO
