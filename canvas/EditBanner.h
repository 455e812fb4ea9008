#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <utility>

class QLabel;
class QPushButton;
class QWidget;

namespace VRO {

// The banner over the canvas while a container or a sheet viewport's view
// is edited: where the edit is, Done, and for a 3D viewport the switch
// between crop and camera; below it, the edit's key hints. Its widgets are
// made on first show, on the host the canvas names.
class EditBanner : public QObject
{
    Q_OBJECT
public:
    // One hint: its text and whether it is a primary action.
    using Hint = std::pair<QString, bool>;

    // Shows the banner on `host` with `breadcrumb`; the switch reads
    // `toggleText` and shows only when `toggle`.
    void show(QWidget *host, const QString &breadcrumb, const QString &toggleText, bool toggle);
    // Hides the banner and its hints.
    void hide();
    // Shows `hints` below the banner, on `host` when first made.
    void showHints(QWidget *host, const QList<Hint> &hints);
    void hideHints();
    // Centres the banner atop `host` and the hints below it.
    void position(const QWidget *host);
    void positionHints(const QWidget *host);
    // Moves a made banner to `host`, shown as it was.
    void reparent(QWidget *host);

    QWidget *banner() const;
    QLabel *breadcrumb() const;
    QPushButton *modeToggle() const;
    QLabel *hints() const;

Q_SIGNALS:
    void doneClicked();
    void toggleClicked();

private:
    void ensure(QWidget *host);

    QPointer<QWidget> frame;
    QPointer<QLabel> crumb;
    QPointer<QPushButton> toggle;
    QPointer<QLabel> hintLabel;
};

} // namespace VRO
