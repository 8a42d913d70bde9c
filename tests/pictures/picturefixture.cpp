#include "picturefixture.h"

#include <functional>
#include <QFile>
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

QString allTags(const QString& path)
{
    const auto read = [](const QStringList& arguments) {
        QProcess process;
        process.start("exiftool", arguments);
        process.waitForFinished(120000);
        return process.readAllStandardOutput();
    };
    QString text = QString::fromUtf8(read({"-j", "-a", "-G1", "-ee", "-n", path}));
    const QByteArray thumbnail = read({"-b", "-ThumbnailImage", path});
    if (!thumbnail.isEmpty()) {
        const QString thumbnailPath = path + ".thumbnail.jpg";
        QFile file(thumbnailPath);
        if (file.open(QIODevice::WriteOnly) && file.write(thumbnail) == thumbnail.size()) {
            file.close();
            text += QString::fromUtf8(read({"-j", "-a", "-G1", "-ee", "-n", thumbnailPath}));
        }
        QFile::remove(thumbnailPath);
    }
    return text;
}

namespace {
bool rewrite(const QString& path, const std::function<bool(QByteArray&)>& change)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    return change(bytes) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}
} // namespace

bool insertXmp(const QString& path, const QByteArray& packet)
{
    return rewrite(path, [&](QByteArray& bytes) {
        const QByteArray block = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + packet;
        const qsizetype length = block.size() + 2;
        QByteArray segment("\xFF\xE1");
        segment += char(length >> 8);
        segment += char(length & 0xFF);
        bytes.insert(2, segment + block);
        return bytes.startsWith("\xFF\xD8") && length < 0xFFFF;
    });
}

bool cutShort(const QString& path, double part)
{
    return rewrite(path, [&](QByteArray& bytes) {
        bytes.truncate(qsizetype(bytes.size() * part));
        return true;
    });
}

bool breakHeic(const QString& path)
{
    return rewrite(path, [](QByteArray& bytes) {
        const qsizetype at = bytes.indexOf("hvcC");
        if (at < 0 || at + 64 > bytes.size())
            return false;
        for (qsizetype i = at + 26; i < at + 64; ++i)
            bytes[i] = 0;
        return true;
    });
}

} // namespace PictureFixture
