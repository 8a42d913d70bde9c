#pragma once

#include <QDir>
#include <QFile>
#include <QtTest>

// Removes the archive, as a run does after its last message, and checks that the
// stand-in's folder holds one copy of it per message, byte for byte; the copies are
// removed after the check. The caller checks QTest::currentTestFailed() afterwards.
inline void checkCopiesOutliveTheArchive(const QString& archive, const QString& standInFolder,
                                         qsizetype messages)
{
    const QByteArray archived = [&] {
        QFile file(archive);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(QFile::remove(archive));
    const QDir folder(standInFolder);
    const QStringList copies = folder.entryList({QStringLiteral("copy*-Files.zip")});
    QCOMPARE(copies.size(), messages);
    for (const QString& copy : copies) {
        QFile file(folder.filePath(copy));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), archived);
        file.close();
        QVERIFY(file.remove());
    }
}
