#include "preparepictures.h"

// Builds without an imaging library pack every picture as it is.

PreparePictures::PreparePictures(Settings& settings, Dialogs& dialogs, const QString& workFolder)
    : m_settings(settings), m_dialogs(dialogs), m_workFolder(workFolder)
{
}

std::optional<QStringList> PreparePictures::run(const QStringList& files, ProgressBar&,
                                                const std::function<bool()>&)
{
    return files;
}

QString PreparePictures::summary() const
{
    return QString();
}

bool PreparePictures::leftOut() const
{
    return false;
}
