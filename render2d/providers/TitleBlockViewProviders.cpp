/*
 * Rebuilds the children of title blocks when the objects they read from change. The first provider
 * regenerates inside the change signal itself. The second one filters signals by comparing
 * strings, an input key and the sheet's field values, and then queues a run through
 * scheduleRegen(). runRegen() waits for an open transaction to end, regenerates, records both
 * strings afresh and rewires the watched objects, since the links may now point elsewhere. A run
 * that finds the sheet values already out of date again queues the next one.
 */
#include "render2d/providers/TitleBlockViewProviders.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlock.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/Viewport.h"

#include <QTimer>

namespace VRO {

namespace {

// Wait between attempts while a transaction is open: one that stays open for 120 ms is tried at
// about 0, 50, 100 and 150 ms, and the last attempt regenerates.
constexpr int kRetryMs = 50;
// Put before each list entry in the input key, so the lists "ab" and "a", "b" give different keys
// although their letters are the same.
const QChar kUnitSeparator(0x1F);

} // namespace

// --- the fixed cell block

TitleBlockViewProvider::TitleBlockViewProvider(TitleBlock *block, Scene2DRenderer *renderer, QObject *parent)
    : GroupViewProvider(block, renderer, parent)
    , m_block(block)
{
    if (block) {
        connect(block, &DocumentObject::objectChanged, this, [this] {
            if (!m_block || bulkSuppressed())
                return;
            // Regenerates before looking at the link, so the block's own change is shown even when
            // its sheet stays the same.
            m_block->regenerateChildren();
            refreshSheetConnection();
        });
    }
    refreshSheetConnection();
}

TitleBlockViewProvider::~TitleBlockViewProvider()
{
    disconnect(m_sheetConnection);
}

void TitleBlockViewProvider::refreshSheetConnection()
{
    DocumentObject *sheet = m_block ? m_block->sheetLink().linkedObject() : nullptr;
    // The same sheet keeps its connection. With no sheet on either side the method returns only if
    // no live connection is left; otherwise it goes on to drop the old handle.
    if (sheet == m_boundSheet.data() && (sheet || !m_sheetConnection))
        return;
    disconnect(m_sheetConnection);
    m_sheetConnection = {};
    m_boundSheet = sheet;
    if (sheet) {
        m_sheetConnection = connect(sheet, &DocumentObject::objectChanged, this, [this] {
            if (m_block && !bulkSuppressed())
                m_block->regenerateChildren();
        });
    }
}

// --- the placed layout

TitleBlockInstanceViewProvider::TitleBlockInstanceViewProvider(TitleBlockInstance *instance,
                                                               Scene2DRenderer *renderer, QObject *parent)
    : GroupViewProvider(instance, renderer, parent)
    , m_instance(instance)
{
    // Both baselines are taken before anything is connected or queued, because the later checks
    // compare against them. Without an instance both are empty strings.
    m_lastInputKey = inputKey();
    m_lastSheetValues = shownSheetValues();
    if (!instance)
        return;
    connect(instance, &DocumentObject::objectChanged, this, &TitleBlockInstanceViewProvider::onInstanceChanged);
    if (Document *document = instance->document()) {
        // Marks only a run that is already queued. A mark set with nothing queued would stay until
        // the next ordinary run and make that one skip its regeneration.
        const auto replayed = [this] {
            if (m_regenPending)
                m_replayed = true;
        };
        m_undoneConnection = connect(document, &Document::undone, this, replayed);
        m_redoneConnection = connect(document, &Document::redone, this, replayed);
    }
    refreshConnections();
    // An instance without children needs a first build. The flag lets runRegen() skip it if
    // children have turned up by the time the run starts.
    if (instance->childrenLink().ids().empty()) {
        m_initialBuildOnly = true;
        scheduleRegen();
    } else if (sheetFieldValues() != m_lastSheetValues) {
        // Existing children are rebuilt only if they were built with other values than the sheet
        // gives now. Where no built values are recorded, both sides are the same and nothing is
        // queued.
        scheduleRegen();
    }
    if (Document *document = instance->document()) {
        // The sheet's number and the count change as sheets come and go.
        const auto sheetsChanged = [this] {
            if (m_instance && !bulkSuppressed() && sheetFieldValues() != m_lastSheetValues)
                scheduleRegen();
        };
        // Kept apart from m_connections, which refreshConnections() empties after each run; these
        // two last as long as the provider.
        m_sheetsConnections = {
            connect(document, &Document::objectAdded, this,
                    [sheetsChanged](DocumentObject *object) {
                        if (qobject_cast<PaperProperties *>(object))
                            sheetsChanged();
                    }),
            connect(document, &Document::objectRemoved, this, [this, sheetsChanged] {
                // Only the id is left: the check waits for the turn, once.
                if (m_sheetsCheckPending)
                    return;
                // Removing ten objects in one turn leads to one check, not ten.
                m_sheetsCheckPending = true;
                QTimer::singleShot(0, this, [this, sheetsChanged] {
                    m_sheetsCheckPending = false;
                    sheetsChanged();
                });
            })};
    }
}

TitleBlockInstanceViewProvider::~TitleBlockInstanceViewProvider()
{
    // Qt would cut these only in the QObject destructor, after the members of this class are gone.
    // Cutting them here keeps a late signal from reaching these lambdas.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    disconnect(m_undoneConnection);
    disconnect(m_redoneConnection);
    for (const QMetaObject::Connection &c : std::as_const(m_sheetsConnections))
        disconnect(c);
}

// Joins four link ids, the render mode, the override tokens and the override values into one
// string. A missing attribute, or one that is not a link, counts as a null id. With token A and
// value B the key ends in the mode, separator, A, bar, separator, B, so an entry that moves from
// one list to the other changes the key.
QString TitleBlockInstanceViewProvider::inputKey() const
{
    if (!m_instance)
        return QString();
    QString key;
    for (const char *name : {"LayoutLink", "SheetLink", "DesignLayer", "ObjectType"}) {
        const auto *link = dynamic_cast<const AttributeLink *>(m_instance->attributeByName(QLatin1String(name)));
        key += (link ? link->linkedId() : UniqueId::createNull()).toString();
        key += QLatin1Char('|');
    }
    key += QString::number(m_instance->renderMode());
    for (const QString &token : m_instance->overrideTokens())
        key += kUnitSeparator + token;
    key += QLatin1Char('|');
    for (const QString &value : m_instance->overrideValues())
        key += kUnitSeparator + value;
    return key;
}

void TitleBlockInstanceViewProvider::onInstanceChanged()
{
    // Regenerating changes the instance too; without this check a rebuild could ask for another
    // one.
    if (!m_instance || m_instance->isRegenerating() || bulkSuppressed())
        return;
    const QString key = inputKey();
    // A change that leaves the key alone, such as a move, stops here.
    if (key == m_lastInputKey)
        return;
    m_lastInputKey = key;
    // The inputs really changed, so the run must rebuild even if children exist.
    m_initialBuildOnly = false;
    scheduleRegen();
}

void TitleBlockInstanceViewProvider::scheduleRegen()
{
    if (m_regenPending)
        return;
    // Stays set until runRegen() gets past the transaction check, so requests made during the
    // retries join the waiting run.
    m_regenPending = true;
    QTimer::singleShot(0, this, [this] { runRegen(); });
}

void TitleBlockInstanceViewProvider::runRegen()
{
    Document *document = m_instance ? m_instance->document() : nullptr;
    if (document && document->hasActiveTransaction()) {
        QTimer::singleShot(kRetryMs, this, [this] { runRegen(); });
        return;
    }
    // The flags are copied and cleared before regenerating, so a request raised by the
    // regeneration itself queues a new run instead of being swallowed.
    const bool initialOnly = m_initialBuildOnly;
    const bool replayed = m_replayed;
    m_initialBuildOnly = false;
    m_regenPending = false;
    m_replayed = false;
    // Skipped after an undo or redo, and for a first build whose children have appeared meanwhile.
    // The bookkeeping below still runs in both cases.
    if (document && !replayed && !(initialOnly && !m_instance->childrenLink().ids().empty())) {
        // The children belong to the step whose change asked for them.
        const bool reopened = document->reopenLastTransaction();
        m_instance->regenerate(document, QString());
        ++m_regenerations;
        if (reopened)
            document->commitTransaction();
    }
    // Taken again because onInstanceChanged() ignored whatever changed during the regeneration.
    m_lastInputKey = inputKey();
    // An undo or redo brought back children that match the sheet as it is.
    m_lastSheetValues = replayed ? sheetFieldValues() : shownSheetValues();
    refreshConnections();
    // Catches values that moved on while the children were being built. After a replay both sides
    // were just read from the sheet, so this does not requeue a run the replay skipped.
    if (sheetFieldValues() != m_lastSheetValues)
        scheduleRegen();
}

QString TitleBlockInstanceViewProvider::sheetFieldValues() const
{
    return m_instance ? m_instance->sheetFieldValues() : QString();
}

QString TitleBlockInstanceViewProvider::shownSheetValues() const
{
    // Children built in this session show what they were built with, which
    // the sheet may have left behind since (a viewport laid out after them).
    if (m_instance && m_instance->builtSheetValues())
        return *m_instance->builtSheetValues();
    // With no record of a build, the children are taken to show the present values.
    return sheetFieldValues();
}

void TitleBlockInstanceViewProvider::refreshConnections()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (!m_instance)
        return;
    // Each signal from a watched object asks for a run without comparing anything. Null objects
    // are passed over, so callers need not check their lookups.
    const auto watch = [this](DocumentObject *object) {
        if (object)
            m_connections.append(connect(object, &DocumentObject::objectChanged, this, [this] { scheduleRegen(); }));
    };
    DocumentObject *layout = m_instance->layoutLink().linkedObject();
    watch(layout);
    watch(m_instance->sheetLink().linkedObject());
    Document *document = m_instance->document();
    if (document)
        watch(ProjectInfo::find(document));
    if (auto *typed = qobject_cast<TitleBlockLayout *>(layout); typed && document) {
        // Two slots naming the same part connect to it twice; the pending flag folds both signals
        // into one run.
        for (const tbl::Slot &slot : typed->layoutSlots()) {
            if (!slot.part.isEmpty())
                watch(document->objectById(UniqueId::fromString(slot.part)));
        }
    }
    watchSheetSources();
}

void TitleBlockInstanceViewProvider::watchSheetSources()
{
    // The sheet's fields also read objects the instance has no link to (the
    // scale is its sheet's first viewport's). Their spaces and viewports
    // change for many reasons, so only a change of what the fields show
    // regenerates.
    Document *document = m_instance->document();
    DocumentObject *sheet = m_instance->sheetLink().linkedObject();
    // Empty values mean the instance shows no sheet fields, so there is nothing to follow and the
    // walk over the whole document is saved.
    if (!document || !sheet || sheetFieldValues().isEmpty())
        return;
    const auto onSourceChanged = [this] {
        if (m_instance && sheetFieldValues() != m_lastSheetValues)
            scheduleRegen();
    };
    for (const auto &object : document->objects()) {
        auto *space = qobject_cast<GeneralSceneDescription *>(object.get());
        // Only spaces set up on this instance's sheet can affect its fields; others would add
        // needless comparisons.
        if (!space || space->paperSetupLink().linkedObject() != sheet)
            continue;
        m_connections.append(connect(space, &DocumentObject::objectChanged, this, onSourceChanged));
        for (DocumentObject *member : space->objectsLink().linkedObjects()) {
            if (qobject_cast<Viewport *>(member))
                m_connections.append(connect(member, &DocumentObject::objectChanged, this, onSourceChanged));
        }
    }
}

} // namespace VRO
