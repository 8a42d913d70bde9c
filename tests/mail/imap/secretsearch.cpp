#include "secretsearch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

ProcessWatch::ProcessWatch(const QString& what) : m_what(what)
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start(20);
}

void ProcessWatch::look()
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/%2").arg(pid, m_what));
        if (file.open(QIODevice::ReadOnly))
            seen << file.readAll();
    }
}

FilesSearched searchFiles(const QStringList& roots, const QByteArray& secret,
                          const QStringList& skip)
{
    FilesSearched searched;
    for (const QString& root : roots) {
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (skip.contains(path) || !file.open(QIODevice::ReadOnly))
                continue;
            ++searched.count;
            if (file.readAll().contains(secret))
                searched.holding << path;
        }
    }
    return searched;
}
