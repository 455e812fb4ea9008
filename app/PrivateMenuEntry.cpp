/*
 * An entry made here carries a dynamic property that isPrivateEntry() reads back later, so code
 * that meets the action elsewhere can tell it apart without knowing its text.
 */
#include "app/PrivateMenuEntry.h"

#include "diagnostics/usage/UsageMetrics.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

namespace VRO {

namespace {

const char *const kNoTelemetry = "vroNoTelemetry";

} // namespace

QAction *addPrivateEntry(QMenu *menu, const QString &text, const QString &usageKey)
{
    QAction *action = menu->addAction(text);
    action->setProperty(kNoTelemetry, true);
    QObject::connect(action, &QAction::triggered, action, [usageKey] {
        if (telemetry::UsageMetrics::enabled())
            telemetry::UsageMetrics::count(usageKey);
    });
    return action;
}

bool isPrivateEntry(const QAction *action)
{
    // A null action is not private, and a property never set reads as false.
    return action && action->property(kNoTelemetry).toBool();
}

} // namespace VRO
