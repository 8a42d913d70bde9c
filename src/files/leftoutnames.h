#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The files and folders that a folder scan leaves out because their names cannot be
// used: bytes that are not text, or control characters. A folder is left out with
// everything in it. The scan tells the user about them in one message at its end.
class LeftOutNames
{
public:
    // How many paths the message names; the rest are only counted.
    static constexpr int NamedAtMost = 5;

    // parent ends in a separator; name is the system's bytes.
    void folder(const QString& parent, QByteArrayView name);
    void file(const QString& parent, QByteArrayView name);

    int folders() const { return m_folders; }
    int files() const { return m_files; }
    // Empty when nothing was left out.
    QString message() const;

private:
    void name(const QString& path);

    int m_folders = 0;
    int m_files = 0;
    QStringList m_named;
};

// A name that can be shown whatever it holds: bytes that are not UTF-8 and control
// characters are written as escapes ("\xE9", "\n").
QString ReadableName(QByteArrayView name);
