/*
 * Builds the texts of the questions and notices a run puts to the user before composing, and turns
 * the dialog answers into choices. sizeText and askAboutSize describe an archive whose message
 * would pass the mail limit and map Yes, No and any other answer to Split, Whole and Cancel.
 * manyMessagesAllowed asks only when recipients times parts passes the set threshold, and
 * tellOneAfterAnother gives its notice only for a mail program whose compose window waits for the
 * user.
 */
#include "runquestions.h"

#include "dialogs.h"
#include "mailcomponent.h"
#include "mailprogram.h"
#include "mailsettings.h"
#include "settings.h"
#include "settingswording.h"

namespace RunQuestions {
namespace {
// Paragraphs are parted by a blank line, and the Yes, No and Cancel lines by single breaks.
const QString ParagraphBreak = QStringLiteral("\r\n\r\n");
const QString LineBreak = QStringLiteral("\r\n");

// "1 recipient", "3 recipients".
QString counted(qint64 count, const QString& thing)
{
    // Only a count of exactly 1 keeps the noun bare, so 0 gives "0 recipients" and 2 gives "2
    // recipients".
    return QStringLiteral("%1 %2%3").arg(count).arg(thing,
                                                    count == 1 ? QString() : QStringLiteral("s"));
}

// Precondition: facts.tooLargeAlone is not empty, as first() is taken; sizeText calls this only
// then. The size shown is the largest part's message size, not the named file's.
QString tooLargeText(const SizeFacts& facts)
{
    const QString first = facts.tooLargeAlone.first();
    const QString size = MailSettings::megabytes(facts.largestPartMessageBytes);
    if (facts.tooLargeAlone.size() == 1)
        return QStringLiteral("The file \"%1\" alone cannot fit: its message will be about %2, "
                              "over the limit even in a part of its own.")
            .arg(first, size);
    return QStringLiteral("%1 files cannot fit alone, the first \"%2\": their messages stay over "
                          "the limit even in parts of their own (the largest about %3).")
        .arg(facts.tooLargeAlone.size())
        .arg(first, size);
}
} // namespace

QString sizeText(const SizeFacts& facts)
{
    // The third value names the message-limit setting as the native settings location words it.
    QString text =
        QStringLiteral("With the whole archive each message would be about %1, over the limit "
                       "of %2 (%3). Mail services refuse messages that large.")
            .arg(MailSettings::megabytes(facts.messageBytes),
                 MailSettings::megabytes(facts.limitBytes),
                 SettingsWording::native().values({MailSettings::MessageLimitKey},
                                                  MailProgram::Section,
                                                  Settings::nativeLocation()));
    if (!facts.tooLargeAlone.isEmpty())
        text += ParagraphBreak + tooLargeText(facts);
    // With 0 or 1 part Yes still maps to Split but changes nothing, so its text says the archive
    // goes as it is; with 3 parts it reads "split the files into 3 archives".
    const QString yes =
        facts.parts > 1
            ? QStringLiteral("Yes: split the files into %1 archives, one message per part.")
                  .arg(facts.parts)
            : QStringLiteral("Yes: splitting cannot make it smaller; the archive goes as it is.");
    return text + ParagraphBreak + yes + LineBreak +
           QStringLiteral("No: send the whole archive in one message anyway.") + LineBreak +
           QStringLiteral("Cancel: compose nothing.");
}

SizeChoice askAboutSize(Dialogs& dialogs, const SizeFacts& facts)
{
    // Any answer but Yes or No counts as Cancel.
    switch (dialogs.askYesNoCancel(sizeText(facts))) {
    case Dialogs::Answer::Yes:
        return SizeChoice::Split;
    case Dialogs::Answer::No:
        return SizeChoice::Whole;
    default:
        return SizeChoice::Cancel;
    }
}

QString manyMessagesText(int recipients, int parts, const QString& program)
{
    // The product is taken in 64 bits so it cannot overflow int; 4 recipients and 3 parts give "12
    // messages (4 recipients, 3 parts each)", while 1 part gives "4 messages".
    const QString count = parts > 1 ? QStringLiteral("%1 messages (%2, %3 parts each)")
                                          .arg(qint64(recipients) * parts)
                                          .arg(counted(recipients, QStringLiteral("recipient")))
                                          .arg(parts)
                                    : counted(recipients, QStringLiteral("message"));
    return QStringLiteral("This run would open %1 in %2, one window each. Open them all?")
        .arg(count, program);
}

bool manyMessagesAllowed(Dialogs& dialogs, int confirmAbove, int recipients, int parts,
                         const std::function<QString()>& program)
{
    // A threshold of 0 or below turns the question off, and program() is called only when the
    // question is asked. With confirmAbove 10, 5 recipients and 2 parts the total 10 is not above
    // 10, so nothing is asked.
    if (confirmAbove <= 0 || qint64(recipients) * parts <= confirmAbove)
        return true;
    return dialogs.askYesNo(manyMessagesText(recipients, parts, program()));
}

QString oneAfterAnotherText(int messages, const QString& program)
{
    return QStringLiteral("%1 messages will open in %2 one after another. Each waits for you: "
                          "the next one opens when you have sent or closed the one before.")
        .arg(messages)
        .arg(program);
}

void tellOneAfterAnother(Dialogs& dialogs, MailComponent& mail, int messages)
{
    // No notice for a single message or for a program whose compose step does not wait.
    if (messages > 1 && mail.composeWaitsForUser())
        dialogs.plainMessage(oneAfterAnotherText(messages, mail.programName()));
}

} // namespace RunQuestions
