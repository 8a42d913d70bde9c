#pragma once

#include "picturecopier.h"
#include "picturesettings.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

class Dialogs;
class ProgressBar;
class Settings;

// The pictures step of a run, before the archiver: asks how large pictures go out
// (unless the settings say), makes their copies in the run's folder on every core while
// the bar counts them, and gives the files to pack instead of the listed ones.
class PreparePictures
{
public:
    PreparePictures(Settings& settings, Dialogs& dialogs, const QString& workFolder);

    // The files to pack; nothing when the user cancelled or stop() became true.
    std::optional<QStringList> run(const QStringList& files, ProgressBar& bar,
                                   const std::function<bool()>& stop);

    // For the closing message: what was done to the pictures ("Pictures: 112 made
    // smaller, 431 MB → 38 MB"), the pictures packed at their own size because they could
    // not be read or were too large, and those not packed; "" when nothing was done.
    QString summary() const;
    // True when a picture was left out of the archive: the run is not done as asked.
    bool leftOut() const;

private:
    void remember(PictureSettings::Size answer);

    Settings& m_settings;
    Dialogs& m_dialogs;
    QString m_workFolder;
    QList<PictureOutcome> m_outcomes;
};
