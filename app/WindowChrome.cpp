/*
 * Builds and updates the parts around a main window's content: the title bar, document tabs,
 * status line and mode switch. Each build method creates its widgets as children of the window or
 * status bar, so Qt deletes them with it, and keeps pointers that the show methods use later. User
 * actions travel back through callbacks given at build time. Document tabs are rebuilt from a list
 * each time, with their signals held back, and then get themed close buttons.
 */
#include "app/WindowChrome.h"

#include "app/FramelessTitleBar.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "platform/frameless/WidgetWindowAgent.h"
#include "tools/InputHintHub.h"
#include "tools/PlacementTools.h"
#include "tools/Tool.h"
#include "ui/organisation/ModeSwitchWidget.h"
#include "ui/palette/InputHintBar.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace VRO {

namespace {

// The window's own texts.
QString text(const char *source) { return QCoreApplication::translate("VRO::MainWindow", source); }

} // namespace

void WindowChrome::buildTitleBar(QMainWindow *window)
{
    agent = new QWK::WidgetWindowAgent(window);
    agent->setup(window);
    title = new FramelessTitleBar(window);
    // The title bar takes the window's menu slot, so the window owns it and the menu bar lives
    // inside it.
    window->setMenuWidget(title);
    agent->setTitleBar(title);
    title->registerWithAgent(agent);
}

void WindowChrome::buildDocumentTabs(QMainWindow *window, std::function<void(int)> changed,
                                     std::function<void(int)> closeRequested, std::function<void(int)> close)
{
    tabs = new QTabBar(window);
    tabs->setObjectName(QStringLiteral("document-tabs"));
    tabs->setTabsClosable(true);
    tabs->setMovable(false);
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    tabs->setDocumentMode(true);
    tabs->setElideMode(Qt::ElideRight);
    tabs->setUsesScrollButtons(true);
    auto *tabStrip = new QToolBar(text("Documents"), window);
    tabStrip->setObjectName(QStringLiteral("document-tab-toolbar"));
    tabStrip->setMovable(false);
    tabStrip->setFloatable(false);
    tabStrip->addWidget(tabs);
    window->addToolBar(Qt::TopToolBarArea, tabStrip);
    // The tab bar is also the context object, so the connections end when it is destroyed.
    QObject::connect(tabs, &QTabBar::currentChanged, tabs, std::move(changed));
    QObject::connect(tabs, &QTabBar::tabCloseRequested, tabs, std::move(closeRequested));
    closeTab = std::move(close);
}

void WindowChrome::showDocumentTabs(const QList<DocumentTab> &shown, int current)
{
    if (!tabs)
        return;
    // Removing and adding tabs moves the current index, and each step would otherwise call the
    // owner's change callback with a passing value. The earlier blocked state is restored at the
    // end, so a caller's own blocking survives.
    const bool wasBlocked = tabs->blockSignals(true);
    while (tabs->count() > 0)
        tabs->removeTab(0);
    for (const DocumentTab &entry : shown) {
        const int tab = tabs->addTab(entry.title);
        if (!entry.filePath.isEmpty())
            tabs->setTabToolTip(tab, entry.filePath);
    }
    // An index outside the list, such as -1, leaves the choice to the tab bar.
    if (current >= 0 && current < tabs->count())
        tabs->setCurrentIndex(current);
    // The rebuilt tabs have the tab bar's own close buttons again, so they must be replaced each
    // time.
    styleDocumentTabCloseButtons();
    tabs->blockSignals(wasBlocked);
}

void WindowChrome::styleDocumentTabCloseButtons()
{
    if (!tabs)
        return;
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QIcon glyph;
    QFile file(QStringLiteral(":/icons/ui/TabClose.svg"));
    if (file.open(QIODevice::ReadOnly)) {
        QString svg = QString::fromUtf8(file.readAll());
        const QString muted = palette.textDisabled.name(QColor::HexRgb);
        // The renderer knows nothing of the theme, so the colour is written into the SVG text
        // before it is parsed. If the icon can't be read or parsed, the glyph stays empty and the
        // buttons still work.
        svg.replace(QStringLiteral("currentColor"), muted, Qt::CaseSensitive);
        svg.replace(QStringLiteral("#c0c0c0"), muted, Qt::CaseInsensitive);
        QSvgRenderer renderer(svg.toUtf8());
        if (renderer.isValid()) {
            QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            glyph = QIcon(QPixmap::fromImage(image));
        }
    }
    const QColor hover = palette.pressed;
    // The hover colour is spelled as rgba() to keep its alpha: red 10, green 20, blue 30 and alpha
    // 40 become "rgba(10,20,30,40)".
    const QString sheet = QStringLiteral("QToolButton#document-tab-close { background: transparent; border: none; "
                                         "border-radius: %1px; padding: 1px; }"
                                         "QToolButton#document-tab-close:hover { background: %2; }")
                              .arg(3)
                              .arg(QStringLiteral("rgba(%1,%2,%3,%4)")
                                       .arg(hover.red())
                                       .arg(hover.green())
                                       .arg(hover.blue())
                                       .arg(hover.alpha()));
    for (int tab = 0; tab < tabs->count(); ++tab) {
        auto *existing = qobject_cast<QToolButton *>(tabs->tabButton(tab, QTabBar::RightSide));
        // The object name tells these buttons from the tab bar's own. One that is already in place
        // just gets the new icon and colours, so calling this again after a theme change adds no
        // second click handler.
        if (existing && existing->objectName() == QStringLiteral("document-tab-close")) {
            existing->setIcon(glyph);
            existing->setStyleSheet(sheet);
            continue;
        }
        auto *button = new QToolButton(tabs);
        button->setObjectName(QStringLiteral("document-tab-close"));
        button->setAutoRaise(true);
        button->setCursor(Qt::ArrowCursor);
        button->setToolTip(text("Close document"));
        button->setIcon(glyph);
        button->setIconSize(QSize(12, 12));
        button->setFixedSize(16, 16);
        button->setStyleSheet(sheet);
        // The tab a button sits on changes as tabs close: look it up on click.
        QObject::connect(button, &QToolButton::clicked, tabs, [bar = tabs, button, close = closeTab] {
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabButton(i, QTabBar::RightSide) == button) {
                    // The callback was copied when the button was made, so closeTab must be set
                    // before then. The loop ends right after the call, because closing may change
                    // the tabs it walks over.
                    if (close)
                        close(i);
                    return;
                }
        });
        // QTabBar only hides a button that is replaced, so the old one has to be deleted here.
        if (QWidget *old = tabs->tabButton(tab, QTabBar::RightSide)) {
            tabs->setTabButton(tab, QTabBar::RightSide, nullptr);
            old->deleteLater();
        }
        tabs->setTabButton(tab, QTabBar::RightSide, button);
    }
}

// QMainWindow::menuBar() would not find a menu bar in the menu slot and would put a new one in
// place of the title bar; use this one instead.
QMenuBar *WindowChrome::menuBar() const { return title ? title->windowMenuBar() : nullptr; }

void WindowChrome::buildHintBar(QStatusBar *bar)
{
    hints = new InputHintBar(bar);
    // The stretch of 1 gives the hints the width that the permanent message widget, with stretch
    // 0, leaves over.
    bar->addWidget(hints, 1);
    QObject::connect(&InputHintHub::instance(), &InputHintHub::hintsChanged, hints, &InputHintBar::setHints);
}

void WindowChrome::buildStatusLine(QStatusBar *bar)
{
    buildHintBar(bar);
    messages = new StatusOverlay(bar);
    bar->addPermanentWidget(messages, 0);
    messages->showReady();
    loading = new StatusProgressBar(bar);
}

void WindowChrome::buildModeSwitch(QMainWindow *window, std::function<void(bool design)> modeSelected)
{
    mode = new ModeSwitchWidget(window);
    mode->setContentsMargins(0, 0, 0, 0);
    QObject::connect(mode, &ModeSwitchWidget::modeSelected, mode,
                     [modeSelected = std::move(modeSelected)](int selected) {
                         const bool design = selected == ModeSwitchWidget::Design;
                         if (telemetry::UsageMetrics::enabled())
                             telemetry::UsageMetrics::count(design ? QStringLiteral("mode.design")
                                                                   : QStringLiteral("mode.paperwork"));
                         // Called whether or not metrics are on, and without a check, so the
                         // callback must not be empty.
                         modeSelected(design);
                     });
}

void WindowChrome::showToolStatus(Tool *tool)
{
    if (!hints)
        return;
    // A null tool clears the prefix.
    hints->setPrefix(tool ? toolStatusText(*tool) : QString());
}

QString WindowChrome::toolStatusText(const Tool &tool)
{
    QString status = tool.text();
    if (!tool.shortcut().isEmpty())
        status += QStringLiteral("  (%1)").arg(tool.shortcut().toString(QKeySequence::PortableText));
    if (auto *fixtureTool = qobject_cast<const LightingDeviceTool *>(&tool)) {
        status += fixtureTool->fixtureName().isEmpty() ? text(" \u2014 click to select fixture")
                                                       : text(" \u2014 %1  (Tab to change)").arg(fixtureTool->fixtureName());
    } else if (auto *truss = qobject_cast<const TrussTool *>(&tool); truss && truss->insertionMode() == 0) {
        status += truss->profileName().isEmpty() ? text(" \u2014 click to select truss")
                                                 : text(" \u2014 %1  (Tab to change)").arg(truss->profileName());
    }
    const QList<Tool::InsertionMode> modes = tool.insertionModes();
    const int insertion = tool.insertionMode();
    // Tools without insertion modes, or with an index outside their list, get no mode label.
    if (insertion >= 0 && insertion < modes.size())
        status += QStringLiteral(" - %1").arg(modes[insertion].label);
    return status;
}

} // namespace VRO
