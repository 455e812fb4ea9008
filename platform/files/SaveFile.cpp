#include "platform/files/SaveFile.h"

#include <QSaveFile>
#include <QString>

namespace VRO::Files {

bool commitWhole(QSaveFile &file, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!file.isOpen())
        return fail(file.errorString());
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // The reason is taken first: cancelling replaces it with its own.
        const QString why = file.errorString();
        // A cancelled save's commit removes the temporary file.
        file.cancelWriting();
        file.commit();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace VRO::Files
