#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRect>

#include <functional>

class QMainWindow;
class QSize;
class QString;
class QWidget;

namespace ads {
class CDockManager;
class CDockWidget;
}

namespace VRO {

class StatusOverlay;

// Where the docks stand: the layout restored at the start (the default
// one, fitted to the shown window, when none was kept or it would not
// read), the default layout again on request, older paperwork arrangements
// brought up to date, room for the Stack and Sheets panels, and panels
// brought up floating. The window's dock manager and panels come through
// the port.
class DockArrangement : public QObject
{
    Q_OBJECT
public:
    // The panels the paperwork arrangement moves and makes room for.
    struct Panels
    {
        ads::CDockWidget *stack = nullptr;
        ads::CDockWidget *sheets = nullptr;
        ads::CDockWidget *objectAttributes = nullptr;
        ads::CDockWidget *objectOrganization = nullptr;
        ads::CDockWidget *basicTools = nullptr;
    };
    struct Port
    {
        std::function<ads::CDockManager *()> docks;
        std::function<Panels()> panels;
        std::function<bool()> paperworkMode;
        // Shows the current mode's panels again after a layout is restored.
        std::function<void()> updateModePanels;
        std::function<StatusOverlay *()> overlay;
    };

    DockArrangement(QMainWindow *window, Port port);
    ~DockArrangement() override;

    // The dock manager in host, styled, set up as the window's docks are:
    // a floating window made mid-drag drops the splitter cursor it left,
    // and each panel opened in the shown window is counted.
    ads::CDockManager *makeManager(QWidget *host);
    // The docks' style follows the theme.
    void followTheme();

    // The arrangement the panels were built in, the fallback of the default.
    void keepBuiltState();
    // The kept arrangement; without a readable one the default layout waits
    // for the window to show.
    void restore(const QByteArray &state);
    void windowShown();
    bool isDefaultPending() const { return defaultPending; }
    int defaultApplications() const { return defaultRuns; }
    void applyDefault();
    // Sizing when no built-in layout could be restored.
    void applyDefaultSizing();
    // The default layout again, with a note in the status overlay.
    void restoreDefaultPanels();
    // Puts Sheets below Object Attributes with Stack beside it when an older
    // layout keeps them in the left column, tabbed with Object Organization
    // or stacked in the right column; any other arrangement stays.
    void migrateLegacyPaperworkDocks();
    // Gives the Stack and Sheets areas room in their splitters.
    void ensurePaperworkPanelRoom();
    // Shows the panel as a visible floating window centred on the screen.
    void showPanelFloating(ads::CDockWidget *panel);
    ads::CDockManager *manager() const { return port.docks(); }
    // The dock of that object name, or null.
    ads::CDockWidget *dock(const QString &objectName) const;
    // Tools menu commands for a panel: a closed one floats, an open one is
    // brought into view.
    void showDockCommand(const QString &objectName);
    // Drops splitter cursors a dock drag left behind.
    static void resetStrayCursor();
    // A document surface of the centre: never closed, only its floating
    // window closes, docking it back beside the other surface.
    ads::CDockWidget *makeCentreDock(const QString &objectName, const QString &title, QWidget *content);

    // At least 340 x 440, at most two thirds of the area, centred on it.
    static QRect floatingPanelGeometry(const QSize &hint, const QRect &available);
    // Left, centre and right widths of the design column row.
    static QList<int> defaultColumnSizes(int width, int charWidth);
    // The room rule on one splitter's sizes; wanted holds (index, fraction)
    // pairs. False when nothing changed.
    static bool growPanelShares(QList<int> &sizes, const QList<QPair<int, double>> &wanted);
    // Side-by-side Stack and Sheets areas: the smaller gets half when it
    // holds less than a third. False when nothing changed.
    static bool balanceSideBySide(int &first, int &second);

private:
    QMainWindow *window;
    Port port;
    QByteArray builtState;
    bool defaultPending = false;
    int defaultRuns = 0;
};

} // namespace VRO
