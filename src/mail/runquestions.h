#pragma once

#include <functional>
#include <QString>
#include <QStringList>

class Dialogs;

// The questions a run asks before it composes anything.
namespace RunQuestions {

// What the size question tells the user.
struct SizeFacts
{
    qint64 messageBytes = 0; // one message with the whole archive
    qint64 limitBytes = 0;
    int parts = 0;
    QStringList tooLargeAlone; // files whose part alone stays over the limit
    qint64 largestPartMessageBytes = 0;
};

enum class SizeChoice
{
    Split,
    Whole,
    Cancel
};

QString sizeText(const SizeFacts& facts);
// Yes splits, No keeps the whole archive, Cancel composes nothing.
SizeChoice askAboutSize(Dialogs& dialogs, const SizeFacts& facts);

QString manyMessagesText(int recipients, int parts, const QString& program);
// True when the run may open recipients × parts messages: no more than confirmAbove
// (0: any number), or the user said Yes. program names where they open.
bool manyMessagesAllowed(Dialogs& dialogs, int confirmAbove, int recipients, int parts,
                         const std::function<QString()>& program);

} // namespace RunQuestions
