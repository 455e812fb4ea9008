/*
 * Sets the application's names and version, and adds the style, display name and icon only where
 * the application object is of a kind that has them.
 */
#include "app/ApplicationIdentity.h"

#include <QApplication>
#include <QIcon>
#include <QProxyStyle>

namespace VRO {

namespace {

class NoAltMenuStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void applyApplicationIdentity(QCoreApplication &app)
{
    // A console run passes a plain QCoreApplication, which has no style to set. setStyle takes
    // ownership of the new object.
    if (qobject_cast<QApplication *>(&app))
        QApplication::setStyle(new NoAltMenuStyle);
    app.setApplicationName(QString::fromLatin1(kApplicationName));
    app.setOrganizationName(QString::fromLatin1(kOrganisationName));
    if (qobject_cast<QGuiApplication *>(&app)) {
        QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kDisplayName));
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/brand/app.ico")));
    }
    app.setApplicationVersion(QString::fromLatin1(kApplicationVersion));
}

} // namespace VRO
