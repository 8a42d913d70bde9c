/*
 * Builds the program's icon and cursors from image files. readImage reads the file once and hands
 * its bytes back, and loadCursor reads the cursor's hot spot from those bytes.
 */
#include "windowicon.h"

#include "failure.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

namespace WindowIcon {

QIcon application()
{
    return QIcon(QStringLiteral(":/parcelwick/parcelwick.png"));
}

namespace {
QPixmap readImage(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Could not open %1: %2").arg(path, file.errorString()),
                      Failure::FileNotFound);
    bytes = file.readAll();
    QImage image;
    // The data is read as ICO first, then in any format Qt detects; the file is refused only when
    // both fail.
    if (!image.loadFromData(bytes, "ICO") && !image.loadFromData(bytes))
        throw Failure(QStringLiteral("%1 is not a cursor or icon file.").arg(path));
    return QPixmap::fromImage(image);
}
} // namespace

QCursor loadCursor(const QString& path)
{
    QByteArray bytes;
    const QPixmap pixmap = readImage(path, bytes);
    // The first directory entry of a .cur file holds the hot spot at bytes 10 and 12.
    int hotX = -1;
    int hotY = -1;
    // 22 bytes cover the 6-byte header and one 16-byte directory entry. The type field at byte 2
    // is 2 for a cursor, so an .ico keeps -1 and QCursor centres the hot spot.
    if (bytes.size() >= 22 && qFromLittleEndian<quint16>(bytes.constData() + 2) == 2) {
        hotX = qFromLittleEndian<quint16>(bytes.constData() + 10);
        hotY = qFromLittleEndian<quint16>(bytes.constData() + 12);
    }
    return QCursor(pixmap, hotX, hotY);
}

QCursor loadIconCursor(const QString& path)
{
    QByteArray bytes;
    return QCursor(readImage(path, bytes));
}

} // namespace WindowIcon
