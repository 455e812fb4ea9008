#pragma once

#include "render2d/providers/GroupViewProvider.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

namespace VRO {

class DocumentObject;
class TitleBlock;
class TitleBlockInstance;

// The fixed cell block: rewritten at once when it or its linked sheet
// changes, so a renamed sheet shows its new name.
class TitleBlockViewProvider : public GroupViewProvider
{
    Q_OBJECT

public:
    TitleBlockViewProvider(TitleBlock *block, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~TitleBlockViewProvider() override;

    void refreshSheetConnection();
    DocumentObject *boundSheet() const { return m_boundSheet; }

private:
    QPointer<TitleBlock> m_block;
    QPointer<DocumentObject> m_boundSheet;
    QMetaObject::Connection m_sheetConnection;
};

// A placed title block layout: regenerated, once per turn of the event loop
// and never inside an open step, when its inputs change. The regeneration
// joins the step that caused it, so undo and redo take it along; changes
// replayed by undo or redo bring their children back themselves and are not
// regenerated again.
class TitleBlockInstanceViewProvider : public GroupViewProvider
{
    Q_OBJECT

public:
    TitleBlockInstanceViewProvider(TitleBlockInstance *instance, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~TitleBlockInstanceViewProvider() override;

    // Links, render mode and overrides; never position, size or children.
    QString inputKey() const;
    void scheduleRegen();
    void runRegen();
    void refreshConnections();

    bool regenPending() const { return m_regenPending; }
    // Regenerations run so far (for tests of the coalescing).
    int regenerationCount() const { return m_regenerations; }

private:
    void onInstanceChanged();
    // What the instance's sheet fields resolve to now; empty without any.
    QString sheetFieldValues() const;
    // The sheet field values the children show.
    QString shownSheetValues() const;
    void watchSheetSources();

    QPointer<TitleBlockInstance> m_instance;
    bool m_regenPending = false;
    bool m_initialBuildOnly = false;
    // The queued run was asked for by an undo or redo replay.
    bool m_replayed = false;
    QString m_lastInputKey;
    QString m_lastSheetValues;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_undoneConnection;
    QMetaObject::Connection m_redoneConnection;
    QList<QMetaObject::Connection> m_sheetsConnections;
    bool m_sheetsCheckPending = false;
    int m_regenerations = 0;
};

} // namespace VRO
