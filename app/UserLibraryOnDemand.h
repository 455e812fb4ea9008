#pragma once

#include <memory>

namespace VRO {

class UserLibraryStore;

// The window's user library, opened at its default place on first use, so
// windows that never touch the library (benches, exports) leave no library
// file behind. The open is tried once; the window works without the library
// and its exports report the error.
class UserLibraryOnDemand
{
public:
    UserLibraryOnDemand();
    ~UserLibraryOnDemand();
    UserLibraryOnDemand(const UserLibraryOnDemand &) = delete;
    UserLibraryOnDemand &operator=(const UserLibraryOnDemand &) = delete;

    // The store as it stands, open or not: the library panel and imports hold it.
    UserLibraryStore *store() const { return library.get(); }
    // The store after its one try to open.
    UserLibraryStore *opened();

private:
    std::unique_ptr<UserLibraryStore> library;
    bool tried = false;
};

} // namespace VRO
