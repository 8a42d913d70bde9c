#pragma once

#include <QObject>
#include <QTemporaryDir>

// The archiver program `zip`, run as the program runs it, its archives read back by
// Python's zipfile and by `unzip -t`; and the parts of it that are easy to get subtly wrong.
class ZipTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // roundtrip.cpp
    void roundTrip_data();
    void roundTrip();
    void existingArchiveIsReplaced();
    void optionsAnswer_data();
    void optionsAnswer();

    // failures.cpp
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void terminatedRunLeavesNothing_data();
    void terminatedRunLeavesNothing();
    void staleTemporaryIsRemoved();

    // parts.cpp
    void piecesJoinIntoOneStream();
    void clashingNamesAreNumbered_data();
    void clashingNamesAreNumbered();
    void componentsBecomeSafeUtf8_data();
    void componentsBecomeSafeUtf8();

    // windowsnames.cpp
    void windowsSafeNames_data();
    void windowsSafeNames();

    // namelists.cpp
    void namesFromStandardInput();
    void nameListForms_data();
    void nameListForms();

    // split.cpp
    void splitIntoParts_data();
    void splitIntoParts();

    // large.cpp: run only where PARCELWICK_ZIP_LARGE is set
    void zip64LargeFile();
    void zip64ManyEntries();

private:
    QString path(const QString& relative) const;
    // Starts zip on a large input (after the files given) and waits until its temporary
    // file is there.
    bool startLongRun(class QProcess& zip, const QString& archive, const QStringList& options = {},
                      const QStringList& files = {});

    std::unique_ptr<QTemporaryDir> m_folder;
};
