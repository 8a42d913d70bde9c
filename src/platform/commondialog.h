#pragma once

#include <QString>

class FileChooser;

// The open-file dialog component: set the properties, call ShowOpen(), read FileName.
// After ShowOpen() FileName holds "" (cancelled), one full path (one file chosen), or
// the folder followed, for each chosen file, by a NUL and the file's bare name.
class CommonDialog
{
public:
    enum Flag : long
    {
        ReadOnly = 0x1,
        AllowMultiSelect = 0x200,
        Explorer = 0x80000,
        LongNames = 0x200000,
    };

    explicit CommonDialog(FileChooser& chooser) : m_chooser(chooser) {}

    QString FileName;
    long Flags = 0;
    QString DialogTitle;
    // "Description|pattern|Description|pattern", as the classic control takes it.
    QString Filter;
    int MaxFileSize = 30000;

    // Shows the dialog and waits. Throws Failure 20476 when the chosen names do not
    // fit into MaxFileSize characters; FileName is then "".
    void ShowOpen();

    // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|" in the form QFileDialog takes.
    static QString toNameFilter(const QString& filter);

private:
    FileChooser& m_chooser;
};
