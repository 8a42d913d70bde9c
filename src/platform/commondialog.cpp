/*
 * Converts the classic pipe-separated filter into QFileDialog's form and packs what the chooser
 * returns into the classic FileName layout, checked against MaxFileSize.
 */
#include "commondialog.h"

#include "failure.h"
#include "filechooser.h"

#include <QDir>
#include <QFileInfo>

QString CommonDialog::toNameFilter(const QString& filter)
{
    const QStringList pieces = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes pieces in pairs, so a trailing "|" leaves an odd last piece that is skipped; "All
    // Files (*.*)|*.*|" gives "All Files (*.*) (*)", since the description stays as written.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString description = pieces.at(i);
        QString patterns = pieces.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file; on this platform names need not have a dot.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

void CommonDialog::ShowOpen()
{
    const QStringList chosen =
        m_chooser.chooseFiles(DialogTitle, toNameFilter(Filter), Flags & AllowMultiSelect);
    // Cleared before anything else, so both a cancel and the buffer failure leave it empty.
    FileName.clear();
    if (chosen.isEmpty())
        return;

    QString result;
    if (chosen.size() == 1) {
        result = QDir::toNativeSeparators(chosen.first());
    } else {
        // The folder is taken from the first chosen file only; every file then adds just its bare
        // name.
        result = QDir::toNativeSeparators(QFileInfo(chosen.first()).absolutePath());
        for (const QString& path : chosen)
            result += QChar(u'\0') + QFileInfo(path).fileName();
    }
    // The classic buffer also holds the closing double NUL.
    if (result.size() + 2 > MaxFileSize)
        throw Failure(QStringLiteral("The file name buffer is too small."),
                      Failure::DialogBufferTooSmall);
    FileName = result;
}
