/*
 * Sets up the Library panel: makes sure the built-in content is registered, refreshes the
 * registry's glyphs on every theme change for as long as the panel lives, and keeps the user
 * library store as a plain pointer.
 */
#include "app/panels/WindowPanels.h"
#include "library/LibraryContentRegistry.h"
#include "scene/data/document/Document.h"
#include "widgets/theme/ThemeManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace VRO {

LibraryPanel::LibraryPanel(QWidget *parent)
    : DocumentPanel(tr("Library"), parent)
{
    setObjectName(QStringLiteral("dock-library"));
    LibraryContentRegistry::instance().ensureBuiltins();
    // Glyphs follow the icon colour of the theme in use.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this,
            [] { LibraryContentRegistry::instance().refreshGlyphs(); });
}

void LibraryPanel::setUserLibrary(UserLibraryStore *store)
{
    library = store;
}

} // namespace VRO
