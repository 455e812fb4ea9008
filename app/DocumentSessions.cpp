/*
 * Keeps the list of tabs and moves document and store ownership between the active slot and the
 * tabs' sessions. A switch runs parkActive(), then resume() for the new index, then install() with
 * the document resume() returned; a new tab runs parkActive() before append(). The slot and the
 * current index change in separate calls, so between those calls they can describe different tabs.
 * Saving works on the slot's pair, or on the pair handed to saveForClose().
 */
#include "app/DocumentSessions.h"

#include "canvas/Canvas2DView.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "scene/data/rig/StageObject.h"
#include "settings/AppConfig.h"
#include "storage/DocumentStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace VRO {

namespace {

// The canonical path resolves links but is empty for a file that does not exist, hence the cleaned
// absolute path as a fallback: /a/b/../c then becomes /a/c.
QString pathKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Case is ignored, so Plan and plan in one folder count as the same file.
bool samePath(const QString &a, const QString &b)
{
    return pathKey(a).compare(pathKey(b), Qt::CaseInsensitive) == 0;
}

} // namespace

DocumentSessions::DocumentSessions() = default;
DocumentSessions::~DocumentSessions() = default;

DocumentSession *DocumentSessions::activeSession() const
{
    return valid(current) ? tabs[size_t(current)].get() : nullptr;
}

// The active tab's own parkedDocument was moved out by resume(), so its document has to be read
// from the slot.
Document *DocumentSessions::documentAt(int index) const
{
    if (!valid(index))
        return nullptr;
    return index == current ? document.get() : tabs[size_t(index)]->parkedDocument.get();
}

QString DocumentSessions::activeFilePath() const
{
    const DocumentSession *session = activeSession();
    return session ? session->filePath : QString();
}

QString DocumentSessions::activeTitle() const
{
    const DocumentSession *session = activeSession();
    return session ? session->tabTitle : QString();
}

// Tabs without a file are skipped and an empty path matches nothing, so two untitled tabs are not
// taken for the same drawing.
int DocumentSessions::indexForPath(const QString &path, int exceptIndex) const
{
    if (path.isEmpty())
        return -1;
    for (int i = 0; i < int(tabs.size()); ++i)
        if (i != exceptIndex && !tabs[i]->filePath.isEmpty() && samePath(tabs[i]->filePath, path))
            return i;
    return -1;
}

// Tries the dated base, then "base (2)", "base (3)" and so on until neither a tab title nor a
// scratch file uses it. Nothing is created on disk here, so the name is held only once the session
// is among the tabs or its file is written.
void DocumentSessions::giveUntitledName(DocumentSession &session) const
{
    const QString base = AppConfig::untitledTitle(QDateTime::currentDateTime());
    auto taken = [this](const QString &title) {
        for (const auto &other : tabs)
            if (other->tabTitle == title)
                return true;
        return QFileInfo::exists(AppConfig::untitledScratchPath(title));
    };
    QString title = base;
    for (int counter = 2; taken(title); ++counter)
        title = QStringLiteral("%1 (%2)").arg(base).arg(counter);
    session.tabTitle = title;
    session.filePath.clear();
    session.scratchPath = AppConfig::untitledScratchPath(title);
}

bool DocumentSessions::finishOpen(DocumentSession &session, Document *doc, DocumentStore *store,
                                  QString *warning) const
{
    if (!session.postOpenInitPending)
        return false;
    // Cleared before the document is checked: a call without a document uses up the pending work
    // too.
    session.postOpenInitPending = false;
    if (!doc)
        return false;
    int decksWithoutLegs = 0;
    {
        lifecycle::Span span(QStringLiteral("post-open:link-deps"), QString());
        doc->registerLinkDependencies();
    }
    {
        // Hanging objects subscribe to their hosts only once every host and
        // connection of the file is in place.
        lifecycle::Span span(QStringLiteral("post-open:rig-follow"), QString());
        // Told by C++ type: a cast of each object reads its cold private data.
        ClassKinds<3> kinds(
            {&HoistObject::staticMetaObject, &SoftGoodsObject::staticMetaObject, &StageObject::staticMetaObject});
        for (const auto &object : doc->objects()) {
            const unsigned kind = kinds.of(object.get());
            if (kind & ClassKinds<3>::bit(0))
                ClassKinds<3>::as<HoistObject>(object.get())->syncHostConnection();
            else if (kind & ClassKinds<3>::bit(1))
                ClassKinds<3>::as<SoftGoodsObject>(object.get())->syncHostConnections();
            else if ((kind & ClassKinds<3>::bit(2)) && ClassKinds<3>::as<StageObject>(object.get())->legsLeftOut())
                ++decksWithoutLegs;
        }
    }
    {
        lifecycle::Span span(QStringLiteral("post-open:undo-stacks"), QString());
        // The warning pointer is tested last on purpose: the stacks are loaded by the test before
        // it, and must load even when the caller passes no warning.
        if (store && store->isOpen() && !store->loadUndoRedoStacks(doc) && warning)
            *warning = QCoreApplication::translate("DocumentSessions", "Undo history could not be read: %1")
                           .arg(store->lastError());
    }
    // Appended after a space when the warning already has text, so an undo failure and three decks
    // without legs both reach the user in one string.
    if (decksWithoutLegs > 0 && warning) {
        const QString legs = decksWithoutLegs == 1
            ? QCoreApplication::translate("DocumentSessions",
                                          "A stage deck is too large for its legs: it is drawn without them.")
            : QCoreApplication::translate("DocumentSessions",
                                          "%1 stage decks are too large for their legs: they are drawn without them.")
                  .arg(decksWithoutLegs);
        *warning = warning->isEmpty() ? legs : *warning + QLatin1Char(' ') + legs;
    }
    return true;
}

// Reuses the active store: it is closed, pointed at the new path and written. The session's path
// and title change only after both create and save succeed, so a failure leaves the tab's names as
// they were.
bool DocumentSessions::saveActiveAs(const QString &path, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    DocumentSession *session = activeSession();
    if (!document || !store || !session)
        return fail(QCoreApplication::translate("DocumentSessions", "No document is open."));
    // Read before the close, as it is the way back on failure; empty when the store had no file,
    // and then nothing is reopened.
    const QString previous = store->isOpen() ? store->path() : QString();
    store->close();
    // Save As writes a whole document: a missing target is created.
    if (!store->create(path) || !store->save(document.get())) {
        // Copied before the store is closed and reopened, so the text reported is that of the
        // failed write.
        const QString text = store->lastError();
        store->close();
        if (!previous.isEmpty())
            store->open(previous);
        return fail(text);
    }
    document->setModified(false);
    session->filePath = path;
    session->tabTitle = QFileInfo(path).fileName();
    return true;
}

// Tries up to two places and reports through CloseSave. With autosave off, or nothing modified,
// the default result returns: kept is true and savedTo is empty, meaning that nothing was written.
// The modified flag is cleared only after a save that succeeded.
DocumentSessions::CloseSave DocumentSessions::saveForClose(Document *doc, DocumentStore *store,
                                                           const QString &scratchPath, AppConfig &config) const
{
    CloseSave result;
    if (!doc || !config.autosaveOnClose || !doc->isModified())
        return result;
    QString error;
    if (store && store->isOpen()) {
        if (store->save(doc)) {
            doc->setModified(false);
            result.savedTo = store->path();
            return result;
        }
        error = store->lastError();
    } else {
        const QString target = scratchPath.isEmpty()
                                   ? AppConfig::untitledScratchPath(AppConfig::untitledTitle(QDateTime::currentDateTime()))
                                   : scratchPath;
        // Stands in when the caller has no store, and lasts for this call only.
        DocumentStore own;
        DocumentStore &into = store ? *store : own;
        if (into.create(target) && into.save(doc)) {
            doc->setModified(false);
            config.pushRecentFile(target);
            result.savedTo = target;
            return result;
        }
        error = into.lastError();
        into.close();
    }
    // The usual place refused the drawing: keep it in a file of its own.
    DocumentSession fallback;
    // This session is not in the tabs; it only borrows the naming, which passes over existing
    // scratch files and so picks a path that is not taken.
    giveUntitledName(fallback);
    // A separate store, so the rescue does not redirect the caller's own.
    DocumentStore rescue;
    if (rescue.create(fallback.scratchPath) && rescue.save(doc)) {
        rescue.close();
        doc->setModified(false);
        config.pushRecentFile(fallback.scratchPath);
        result.savedTo = fallback.scratchPath;
        result.warning = QCoreApplication::translate("DocumentSessions", "Saved to %1 instead: %2")
                             .arg(fallback.scratchPath, error);
        return result;
    }
    result.kept = false;
    result.error = QCoreApplication::translate("DocumentSessions", "The document could not be saved and stays open: %1")
                       .arg(rescue.lastError());
    return result;
}

// Moves the current index but not the slot. Without parkActive() first, the old tab's document
// would count as the new tab's, and parking later would put it in the wrong session.
DocumentSession &DocumentSessions::append()
{
    tabs.push_back(std::make_unique<DocumentSession>());
    current = int(tabs.size()) - 1;
    return *tabs.back();
}

// Leaves both slot pointers null. Park once per activation: a second call before the slot is
// refilled would move nulls over the parked pair and destroy it.
void DocumentSessions::parkActive()
{
    DocumentSession *session = activeSession();
    if (!session)
        return;
    session->parkedDocument = std::move(document);
    session->parkedStore = std::move(store);
}

// The store enters the slot here, but the document is only returned: until install() takes it,
// active() still gives whatever the slot held. An invalid index returns null and changes nothing.
std::unique_ptr<Document> DocumentSessions::resume(int index)
{
    if (!valid(index))
        return nullptr;
    current = index;
    DocumentSession &session = *tabs[size_t(index)];
    store = std::move(session.parkedStore);
    if (!store)
        store = std::make_unique<DocumentStore>();
    std::unique_ptr<Document> resumed = std::move(session.parkedDocument);
    if (!resumed)
        resumed = std::make_unique<Document>();
    return resumed;
}

void DocumentSessions::replaceStore(std::unique_ptr<DocumentStore> next, std::unique_ptr<DocumentStore> *previous)
{
    // Without a receiver the old store is destroyed by the assignment, before this returns.
    if (previous)
        *previous = std::exchange(store, std::move(next));
    else
        store = std::move(next);
}

// Returns the raw pointer for binding; the slot keeps ownership, so it is good until the next
// install() or parkActive() moves the document on.
Document *DocumentSessions::install(std::unique_ptr<Document> next, std::unique_ptr<Document> *previous)
{
    if (previous)
        *previous = std::exchange(document, std::move(next));
    else
        document = std::move(next);
    return document.get();
}

// With tab 3 active, erasing tab 1 makes the active index 2, still the same tab. The active tab is
// refused because its document is in the slot, not in the session that would go.
bool DocumentSessions::erase(int index)
{
    if (!valid(index) || index == current)
        return false;
    tabs.erase(tabs.begin() + index);
    if (index < current)
        --current;
    return true;
}

// The current index is not reset, but valid() rejects any index while the list is empty, so
// activeSession() gives null although active() may still return a document.
void DocumentSessions::clear()
{
    tabs.clear();
}

} // namespace VRO
