/*
 * Draws each byte from the system generator, then encodes the bytes as unpadded base64url.
 */
#include "randomtext.h"

#include <QRandomGenerator>

QByteArray randomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& byte : raw)
        byte = char(QRandomGenerator::system()->bounded(256));
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
