/*
 * Builds the text and buttons of the box that asks how large a run's pictures go out, and turns
 * the button pressed back into a size. The buttons follow Offered, so ask maps an answer to a size
 * by its position. The last button, Cancel, gives no size.
 */
#include "picturequestion.h"

#include "dialogs.h"
#include "mailsettings.h"
#include "settings.h"
#include "settingswording.h"

namespace PictureQuestion {
namespace {
using PictureSettings::Size;
// The sizes in the order of their buttons; Cancel follows.
constexpr Size Offered[] = {Size::Small, Size::Medium, Size::Large, Size::Original};
} // namespace

QString text(int pictures, qint64 bytes, bool keepDetails)
{
    const QString count =
        pictures == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(pictures);
    QString question =
        QStringLiteral("The files hold %1 (%2 now). Make them smaller before packing? The "
                       "originals stay as they are.")
            .arg(count, MailSettings::megabytes(bytes));
    // A blank line parts the size question from the note on details.
    question += QStringLiteral("\r\n\r\n");
    const SettingsWording& words = SettingsWording::native();
    const QString location = Settings::nativeLocation();
    // The note depends on keepDetails, and either form is completed from the settings wording for
    // the native settings location.
    if (keepDetails)
        question += QStringLiteral("Location and camera details stay in the pictures (%1).")
                        .arg(words.values({PictureSettings::KeepDetailsKey},
                                          PictureSettings::Section, location));
    else
        question +=
            QStringLiteral(
                "Location and camera details (GPS position, place names, serial numbers, owner "
                "and author names, maker notes) are left out of every picture sent; the date "
                "taken, the orientation and the copyright notice are kept. "
                "KeepPictureDetails=true %1 keeps them.")
                .arg(words.place(PictureSettings::Section, location));
    return question;
}

QStringList choices()
{
    QStringList list;
    for (Size size : Offered) {
        // Original has a longest side of 0 and gets its own wording; the others read like "Medium
        // (1280 pixels)".
        const int side = PictureSettings::longestSide(size);
        if (side == 0) {
            list << QStringLiteral("Keep the original sizes");
            continue;
        }
        QString name = PictureSettings::nameOf(size);
        // The table's names are lower case, so the first letter is raised for the button.
        name[0] = name.at(0).toUpper();
        list << QStringLiteral("%1 (%2 pixels)").arg(name).arg(side);
    }
    return list << QStringLiteral("Cancel");
}

std::optional<Size> ask(Dialogs& dialogs, int pictures, qint64 bytes, bool keepDetails,
                        Size preselected)
{
    // Index 1 is Medium, which is preselected when preselected is not among the offered sizes,
    // such as Ask.
    int preselectedIndex = 1;
    for (int i = 0; i < int(std::size(Offered)); ++i)
        if (Offered[i] == preselected)
            preselectedIndex = i;
    const int answer =
        dialogs.chooseButton(text(pictures, bytes, keepDetails), choices(), preselectedIndex);
    // An index past the sizes is Cancel, and a negative one also gives nothing.
    if (answer < 0 || answer >= int(std::size(Offered)))
        return std::nullopt;
    return Offered[answer];
}

} // namespace PictureQuestion
