#pragma once

#include "render2d/providers/GroupViewProvider.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

namespace VRO {

class Annotation;
class DataTagInstance;
class DimensionObject;

// A note: its generated children draw through the group, this provider adds
// the leader from the note to what it describes.
class AnnotationViewProvider : public GroupViewProvider
{
    Q_OBJECT

public:
    AnnotationViewProvider(Annotation *annotation, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~AnnotationViewProvider() override;

    void updateLeader();
    void setVisibilityOverride(double opacity) override;
    void setZBias(double bias) override;
    void refreshVisibilityFilter() override;

    const QList<UniqueId> &chromeIds() const { return m_chromeIds; }

private:
    void applyChromeLook();

    QPointer<Annotation> m_annotation;
    QList<UniqueId> m_chromeIds;
    double m_zBias = 0.0;
    double m_visibilityOverride = -1.0;
};

// A placed, styled data tag: the leader to its target, a warning frame while
// it is detached, deferred re-anchoring to a moving target, and edits of its
// place inside a step folded into its offset.
class DataTagInstanceViewProvider : public GroupViewProvider
{
    Q_OBJECT

public:
    DataTagInstanceViewProvider(DataTagInstance *instance, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~DataTagInstanceViewProvider() override;

    void updateChrome();
    void refreshConnections();
    void maybeFoldOffset();
    void scheduleReanchor();
    void setVisibilityOverride(double opacity) override;
    void setZBias(double bias) override;
    void refreshVisibilityFilter() override;

    const QList<UniqueId> &chromeIds() const { return m_chromeIds; }
    const UniqueId &warningId() const { return m_warningId; }
    bool warningShown() const { return m_warningShown; }

private:
    void applyChromeLook();

    QPointer<DataTagInstance> m_instance;
    QList<UniqueId> m_chromeIds;
    UniqueId m_warningId;
    bool m_warningShown = false;
    bool m_reanchorPending = false;
    // The tag's Location at the previous change: only a moved tag folds.
    glm::dvec3 m_seenLocation{0.0};
    QList<QMetaObject::Connection> m_connections;
    double m_zBias = 0.0;
    double m_visibilityOverride = -1.0;
};

// Linear, aligned and radius dimensions: children regenerate on change, and a
// dimension measured through a sheet viewport whose ends no longer attach
// shows a warning frame.
class DimensionViewProvider : public GroupViewProvider
{
    Q_OBJECT

public:
    DimensionViewProvider(DimensionObject *dimension, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~DimensionViewProvider() override;

    void updateAttachmentWarning();
    void update2DRepresentation() override;
    void setVisibilityOverride(double opacity) override;
    void setZBias(double bias) override;
    void refreshVisibilityFilter() override;

    const UniqueId &warningId() const { return m_warningId; }
    bool warningShown() const { return m_warningShown; }

private:
    UniqueId m_warningId;
    bool m_warningShown = false;
    double m_zBias = 0.0;
    double m_visibilityOverride = -1.0;
    QMetaObject::Connection m_endpoint1Connection;
    QMetaObject::Connection m_endpoint2Connection;
};

} // namespace VRO
