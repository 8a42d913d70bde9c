#pragma once

#include <QByteArray>
#include <QString>

// The name GLib and the libraries on it (GMime, libvips) open a file by: UTF-8 on every
// system. On Windows they open it through the wide file calls; QFile::encodeName would
// give the ANSI code page there, in which most names cannot be written.
inline QByteArray glibFileName(const QString& path)
{
    return path.toUtf8();
}
