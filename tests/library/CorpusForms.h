#pragma once

// The seeds of a fuzz corpus in tests/data, each whole, cut short at every
// length and with each byte flipped by a mask: what the replay suites feed
// the readers the fuzz targets exercise.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <utility>

struct CorpusSeedForms
{
    QString name;
    QList<QByteArray> forms;
};

inline QList<CorpusSeedForms> corpusForms(const QString &folder, char flipMask)
{
    QList<CorpusSeedForms> all;
    const QDir corpus(folder);
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile file(corpus.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray seed = file.readAll();
        CorpusSeedForms seedForms{name, {}};
        for (qsizetype cut = 0; cut <= seed.size(); ++cut)
            seedForms.forms << seed.left(cut);
        for (qsizetype i = 0; i < seed.size(); ++i) {
            QByteArray flipped = seed;
            flipped[i] = char(flipped[i] ^ flipMask);
            seedForms.forms << flipped;
        }
        all << std::move(seedForms);
    }
    return all;
}
