#include "picturefixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QtDebug>

namespace PictureFixture {

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAll();
        return false;
    }
    return true;
}

bool haveTools()
{
    for (const char* tool : {"convert", "exiftool", "vips"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    return true;
}

bool makeNoiseJpeg(const QString& path, int width, int height)
{
    return run("convert", {"-size", QStringLiteral("%1x%2").arg(width).arg(height), "xc:gray",
                           "+noise", "Random", "-type", "TrueColor", "-quality", "92", path});
}

bool tag(const QString& path, const QStringList& assignments)
{
    return run("exiftool",
               QStringList{"-q", "-overwrite_original"} + assignments + QStringList{path});
}

QJsonObject readTags(const QString& path)
{
    QProcess process;
    process.start("exiftool", {"-j", "-G1", "-n", path});
    process.waitForFinished(120000);
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array().at(0).toObject();
}

QImage readImage(const QString& path)
{
    return QImage(path);
}

} // namespace PictureFixture
