// A program that converts one model file through the converter program and
// can be killed while it does: "<model file> <output folder>".
#include "mesh/model/InProcessConverter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 64;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const VRO::InProcessConverter::Result r = VRO::InProcessConverter::convert(
        file.readAll(), QFileInfo(file.fileName()).suffix(), QString::fromLocal8Bit(argv[2]));
    return r.ok ? 0 : 1;
}
