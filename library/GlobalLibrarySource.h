#pragma once

#include "library/LibrarySource.h"

namespace VRO {

class UserLibraryStore;

// The user library database. Bringing a row into a document needs the
// asset codec, which this source does not carry yet: it lists and finds
// rows only.
class GlobalLibrarySource : public LibrarySource
{
public:
    GlobalLibrarySource();

    void setStore(UserLibraryStore *store) { library = store; }
    UserLibraryStore *store() const { return library; }

    QString displayName() const override;
    QStringList folders() const override;
    QList<LibraryItem> items(const QString &folder) const override;
    QPixmap thumbnail(const QString &itemId, int size) const override;
    QString rawGeometryJson(const QString &itemId) const override;

private:
    UserLibraryStore *library = nullptr;
};

} // namespace VRO
