#pragma once

// Writes a file of the scripts folder, making its folders first.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

inline void writeFile(const QString &path, const QByteArray &text = "print('hi')\n")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}
