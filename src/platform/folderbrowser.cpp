/*
 * Opens Qt's folder dialog over the parent window and gives the chosen folder with native
 * separators.
 */
#include "folderbrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString QtFolderBrowser::browseForFolder(const QString& prompt, const QString& startFolder)
{
    const QString start = QFileInfo(startFolder).isDir() ? startFolder : QString();
    return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(m_parent, prompt, start));
}
