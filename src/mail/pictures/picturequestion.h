#pragma once

#include "picturesettings.h"

#include <optional>
#include <QString>
#include <QStringList>

class Dialogs;

// The box that asks how large the pictures of a run go out.
namespace PictureQuestion {

QString text(int pictures, qint64 bytes, bool keepDetails);
// Small, Medium, Large, Keep the original sizes, Cancel: in that order.
QStringList choices();

// The size chosen, preselecting the last answer; nothing for Cancel or a closed box.
std::optional<PictureSettings::Size> ask(Dialogs& dialogs, int pictures, qint64 bytes,
                                         bool keepDetails, PictureSettings::Size preselected);

} // namespace PictureQuestion
