#pragma once

// What the window-driving plug-ins share: menu texts, their pace and bounds,
// the settling test of a canvas and the report that ends the program.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QString>

namespace VRO::e2e {

inline constexpr int kTickMs = 50;
inline constexpr qint64 kRunLimitMs = 240000;
// A frame counts as settled when this many grabs in a row are identical.
inline constexpr int kSettledGrabs = 3;

// A menu entry's text as the user reads it: without its mnemonic marks,
// a doubled mark standing for itself.
inline QString plain(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The entry under the menu titles of `path`, found by their plain texts;
// null where a step is missing.
inline QAction *findMenuAction(QMenuBar *bar, const QStringList &path)
{
    QList<QAction *> actions = bar ? bar->actions() : QList<QAction *>();
    QAction *found = nullptr;
    for (const QString &step : path) {
        found = nullptr;
        for (QAction *action : actions)
            if (plain(action->text()) == step) {
                found = action;
                break;
            }
        if (!found)
            return nullptr;
        actions = found->menu() ? found->menu()->actions() : QList<QAction *>();
    }
    return found;
}

// Pixels that differ between two grabs of one size; -1 when they cannot be
// compared.
inline int changedPixels(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            changed += p[column] != q[column] ? 1 : 0;
    }
    return changed;
}

// Counts a grab equal to the last one; true once enough came in a row.
inline bool grabSettled(const QImage &grab, QImage &lastGrab, int &sameGrabs)
{
    sameGrabs = (!grab.isNull() && grab == lastGrab) ? sameGrabs + 1 : 0;
    lastGrab = grab;
    return sameGrabs >= kSettledGrabs;
}

// Writes the report and ends the program: 0 when it says "ok", else 3.
inline void writeReportAndExit(const QString &path, const QJsonObject &report)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(report).toJson());
    file.close();
    QCoreApplication::exit(report.value("ok").toBool() ? 0 : 3);
}

} // namespace VRO::e2e
