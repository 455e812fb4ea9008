#pragma once

#include <QByteArray>

namespace VRO {

// SHA-256 of the bytes, the digest QCryptographicHash gives, through the
// processor's own SHA instructions where it has them: a batch hashes every
// file and every model it reads, and Qt's portable code takes several times
// as long. Any thread.
QByteArray sha256(const QByteArray &bytes);

} // namespace VRO
