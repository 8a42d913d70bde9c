/*
 * Builds a sample item with the subject, the longest recipient and a placeholder attachment path,
 * and asks whether the mail program's command line would fit. It returns nothing when the line
 * fits with the body inline or through a body file. Otherwise it returns the text that tells the
 * user either that the fields are too long or how much of the body fits.
 */
#include "commandlinecheck.h"

#include "commandlineclient.h"
#include "commandlinelimits.h"
#include "mailprogramtexts.h"
#include "outgoingfolder.h"

namespace {
class SampleItem : public MailItem
{
public:
    void Display() override {}
};

// Room for the staged attachments' paths, which are made only when a message is shown.
QStringList placeholderAttachments()
{
    return {OutgoingFolder::root() + QLatin1Char('/') + QString(48, QLatin1Char('0')) +
            QStringLiteral("/Files (part 999 of 999).zip")};
}
} // namespace

std::optional<QString> commandLineRefusal(const CommandLineClient& client, const QString& program,
                                          const QString& subject, const QStringList& recipients,
                                          const QString& body, const QString& settingsFile)
{
    SampleItem item;
    item.setSubject(subject);
    for (const QString& recipient : recipients) {
        if (recipient.size() > item.To().size())
            item.setTo(recipient);
    }
    const QStringList attachments = placeholderAttachments();
    auto fitsWithBody = [&](const QString& text, const QString& bodyFile) {
        item.setBody(text);
        return CommandLineLimits::fits(program, client.arguments(item, attachments, bodyFile));
    };
    if (fitsWithBody(body, QString()))
        return std::nullopt;
    if (client.readsBodyFile) {
        if (fitsWithBody(QString(),
                         OutgoingFolder::root() + QStringLiteral("/body-XXXXXX/Message.txt")))
            return std::nullopt;
        return MailProgramTexts::fieldsTooLong(client, settingsFile);
    }
    // If even an empty body is too long, shortening the body cannot help.
    if (!fitsWithBody(QString(), QString()))
        return MailProgramTexts::fieldsTooLong(client, settingsFile);
    // The longest start of this body that fits, found by halving.
    qsizetype fitting = 0, tooLong = body.size();
    // fitting always fits and tooLong never does: for a 10-character body it tries 5, then 7 or 2,
    // until the two are one apart.
    while (tooLong - fitting > 1) {
        const qsizetype middle = fitting + (tooLong - fitting) / 2;
        (fitsWithBody(body.left(middle), QString()) ? fitting : tooLong) = middle;
    }
    return MailProgramTexts::bodyTooLong(client, body.size(), fitting, settingsFile);
}
