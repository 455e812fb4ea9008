// The window's user library opened on first use and tried once.
#include "app/UserLibraryOnDemand.h"

#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace VRO;

namespace {

// The test main points the data folders at a temporary one; each case
// starts without a library there.
void removeDefaultLibrary()
{
    const QFileInfo library(UserLibraryStore::defaultPath());
    QFile::remove(library.absoluteFilePath());
    QDir(library.absolutePath()).removeRecursively();
    QFile::remove(library.absolutePath());
}

} // namespace

TEST(UserLibraryOnDemand, TheStoreIsOpenedAtItsDefaultPlaceOnlyWhenFirstAskedFor)
{
    removeDefaultLibrary();
    const QString path = UserLibraryStore::defaultPath();
    UserLibraryOnDemand library;
    ASSERT_NE(library.store(), nullptr);
    EXPECT_FALSE(library.store()->isOpen());
    EXPECT_FALSE(QFileInfo::exists(path)) << "made before anyone asked";

    UserLibraryStore *opened = library.opened();
    EXPECT_EQ(opened, library.store()) << "one store, handed out before and after the open";
    EXPECT_TRUE(opened->isOpen()) << opened->lastError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(library.opened(), opened);
    removeDefaultLibrary();
}

TEST(UserLibraryOnDemand, AFailedOpenIsTriedOnceAndTheStoreStaysUsableClosed)
{
    removeDefaultLibrary();
    // A plain file where the library's folder belongs: the open cannot make it.
    const QFileInfo library(UserLibraryStore::defaultPath());
    QDir().mkpath(QFileInfo(library.absolutePath()).absolutePath());
    {
        QFile blocker(library.absolutePath());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    UserLibraryOnDemand onDemand;
    UserLibraryStore *store = onDemand.opened();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->isOpen());
    EXPECT_FALSE(store->lastError().isEmpty());

    // With the obstacle gone a second ask does not open it again: the window
    // does not retry on every command.
    QFile::remove(library.absolutePath());
    EXPECT_EQ(onDemand.opened(), store);
    EXPECT_FALSE(store->isOpen());
    EXPECT_FALSE(QFileInfo::exists(library.absoluteFilePath()));
    removeDefaultLibrary();
}
