#pragma once

class QAction;
class QMenu;
class QString;

namespace VRO {

// Entries made from the user's own names (files, presets) must not carry
// those names into the usage counters: they count one fixed key instead.
QAction *addPrivateEntry(QMenu *menu, const QString &text, const QString &usageKey);
bool isPrivateEntry(const QAction *action);

} // namespace VRO
