#include "app/WindowChrome.h"

#include "app/FramelessTitleBar.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "platform/frameless/WidgetWindowAgent.h"
#include "tools/InputHintHub.h"
#include "tools/PlacementTools.h"
#include "tools/Tool.h"
#include "ui/organisation/ModeSwitchWidget.h"
#include "ui/palette/InputHintBar.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QStatusBar>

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
    window->setMenuWidget(title);
    agent->setTitleBar(title);
    title->registerWithAgent(agent);
}

QMenuBar *WindowChrome::menuBar() const { return title ? title->windowMenuBar() : nullptr; }

void WindowChrome::buildHintBar(QStatusBar *bar)
{
    hints = new InputHintBar(bar);
    bar->addWidget(hints, 1);
    QObject::connect(&InputHintHub::instance(), &InputHintHub::hintsChanged, hints, &InputHintBar::setHints);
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
                         modeSelected(design);
                     });
}

void WindowChrome::showToolStatus(Tool *tool)
{
    if (!hints)
        return;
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
    if (insertion >= 0 && insertion < modes.size())
        status += QStringLiteral(" - %1").arg(modes[insertion].label);
    return status;
}

} // namespace VRO
