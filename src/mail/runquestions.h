#pragma once

#include <functional>
#include <QString>
#include <QStringList>

class Dialogs;
class MailComponent;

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

QString oneAfterAnotherText(int messages, const QString& program);
// Before a run of several messages in a mail program whose window holds the run until
// the user has sent or closed it: says once that the messages open one after another.
void tellOneAfterAnother(Dialogs& dialogs, MailComponent& mail, int messages);

} // namespace RunQuestions
