#pragma once

#include <QVariant>

namespace VRO {

// Keeps a theme switch made for an export from changing the user's stored
// choice: when armed it remembers "theme/name" and puts it back (or removes
// the key that did not exist) when the scope ends, on every exit path.
class PersistedThemeGuard
{
public:
    explicit PersistedThemeGuard(bool active);
    ~PersistedThemeGuard();
    PersistedThemeGuard(const PersistedThemeGuard &) = delete;
    PersistedThemeGuard &operator=(const PersistedThemeGuard &) = delete;

private:
    bool m_active = false;
    QVariant m_saved;
};

} // namespace VRO
