/*
 * Shows Qt's open-file dialog, returning an empty list on cancel and a one-item list for a single
 * choice.
 */
#include "filechooser.h"

#include <QFileDialog>

QStringList QtFileChooser::chooseFiles(const QString& title, const QString& nameFilter,
                                       bool multiple)
{
    if (multiple)
        return QFileDialog::getOpenFileNames(m_parent, title, QString(), nameFilter);
    const QString one = QFileDialog::getOpenFileName(m_parent, title, QString(), nameFilter);
    return one.isEmpty() ? QStringList() : QStringList{one};
}
