#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

// A real folder tree in a temporary folder that every user may read, so a test can
// also walk it with dropped privileges.
class FileTree
{
public:
    FileTree();
    ~FileTree();
    bool isValid() const { return m_root.isValid(); }
    // The full path of a relative name ("" is the root itself), without a trailing "/".
    QString path(const QString& relative = {}) const;

    void folder(const QString& relative, int mode = 0755) const;
    void file(const QString& relative, int mode = 0644) const;
    // Names given as raw bytes, for names that are not valid text.
    void rawFolder(const QByteArray& relative);
    void rawFile(const QByteArray& relative);
    void link(const QString& relative, const QString& target) const;
    void fifo(const QString& relative) const;
    void chmod(const QString& relative, int mode) const;

private:
    QTemporaryDir m_root;
    // Removed by hand: their names are not text.
    QList<QByteArray> m_rawFolders;
    QList<QByteArray> m_rawFiles;
};

// The bare names of a folder's entries of the given kinds, in the order the system
// lists them (read through Qt, independently of the code under test).
QStringList systemOrder(const QString& folder, QDir::Filters kinds);

// While it lives, file access on this thread is checked as the user "nobody", so
// folders that deny access do deny it even when the tests run as root. As an ordinary
// user the system denies access anyway and nothing changes.
class AsNobody
{
public:
    AsNobody();
    ~AsNobody();
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    bool m_switched = false;
};
