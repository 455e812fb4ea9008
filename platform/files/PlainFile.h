// The Qt form of the plain-file read, with the words that tell a user why a
// file was not read.
#pragma once

#include "platform/files/PlainFileRead.h"

#include <QByteArray>
#include <QString>

namespace VRO::Files {

PlainRead checkPlainFile(const QString &path, qint64 cap);

// On success `bytes` holds the whole file; on failure it is left empty.
PlainRead readPlainFile(const QString &path, qint64 cap, QByteArray *bytes);

// Why a read failed, as a clause: "it is not a plain file (a folder, pipe or
// device)". Empty for Ok.
QString plainReadReason(PlainRead status, qint64 cap);

// One sentence for a user: "<name> was not read: <reason>." Empty for Ok.
QString plainReadMessage(PlainRead status, const QString &name, qint64 cap);

// The command-line jobs' form: "cannot read <path>", and the reason after a
// colon unless the file is simply missing or shut.
QString cannotRead(PlainRead status, const QString &path, qint64 cap);

} // namespace VRO::Files
