#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

// Saved window arrangements, one ".pre" file each in the preset folder.
namespace VRO::PanelPresets {

struct PanelPreset
{
    QString name;
    QByteArray geometry;
    QByteArray state;
};

// "<AppConfigLocation>/panel presets", created when missing.
QString panelPresetsDir();

// Readable presets in file-name order; on a first start with no files, the
// settings' old "panelPresets" array is moved into files.
QList<PanelPreset> readPanelPresets(const QString &dir = panelPresetsDir());

// Moves the settings' old "panelPresets" array into files; without one,
// touches neither the settings nor the folder.
void migrateLegacyPanelPresets(const QString &dir = QString());

// Stores exactly these presets. Files that cannot be read as ours (a newer
// format, damaged) are left alone and their names are not reused; nothing
// is deleted unless every preset was committed. False when one was not.
bool writePanelPresets(const QList<PanelPreset> &presets, const QString &dir = panelPresetsDir());

// A file-system-safe stem for name, not among used (compared lower-case).
QString presetFileStem(const QString &name, const QSet<QString> &used);

} // namespace VRO::PanelPresets
