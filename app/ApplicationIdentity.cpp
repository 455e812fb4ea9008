#include "app/ApplicationIdentity.h"

#include <QGuiApplication>

namespace VRO {

void applyApplicationIdentity(QCoreApplication &app)
{
    app.setApplicationName(QString::fromLatin1(kApplicationName));
    app.setOrganizationName(QString::fromLatin1(kOrganisationName));
    if (qobject_cast<QGuiApplication *>(&app))
        QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kDisplayName));
}

} // namespace VRO
