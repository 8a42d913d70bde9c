#pragma once

#include <QByteArray>
#include <QString>

// The name libvips (and GLib under it) opens path by: UTF-8 on every system. On Windows
// they open it through the wide file calls; QFile::encodeName would give the ANSI code
// page there, in which most names cannot be written.
inline QByteArray vipsFileName(const QString& path)
{
    return path.toUtf8();
}
