/*
 * Turns the DraftsFolder setting into an absolute, cleaned path, refusing with a Failure any form
 * whose meaning the settings file or this code would change. resolveDraftsFolder first checks the
 * raw line, then rejects control characters, then expands a leading home, user or variable name
 * through DraftsFolderPlatform, and finally anchors a relative path at home.
 */
#include "draftsfolderpath.h"

#include "draftsfolderplatform.h"
#include "failure.h"

#include <algorithm>
#include <QDir>

namespace {
// Every refusal goes through here, so each message names the setting as the user wrote it, or a
// visible form of it when it holds control characters.
[[noreturn]] void refuse(const QString& setting, const QString& why)
{
    throw Failure(QStringLiteral("The drafts folder \"%1\" cannot be used: %2").arg(setting, why));
}

// What the settings file changed of the line: a ";" outside quotes ends the value,
// and a backslash starts an escape ("\b" is a control character, "\d" is dropped).
// The escapes the settings file writes itself, \" and \\, keep their character.
void checkRawLine(const QString& rawLine)
{
    // Tracks whether the scan is inside double quotes, since only an unquoted ";" ends the value:
    // a;b is refused, "a;b" passes.
    bool quoted = false;
    for (qsizetype i = 0; i < rawLine.size(); ++i) {
        const QChar c = rawLine.at(i);
        const QChar next = i + 1 < rawLine.size() ? rawLine.at(i + 1) : QChar();
        // Skipping the escaped character keeps \" from toggling quoted: in \"a;b quoted stays
        // false, so the ";" is still refused.
        if (c == QLatin1Char('\\') && (next == QLatin1Char('"') || next == QLatin1Char('\\')))
            ++i;
        else if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(';') && !quoted)
            refuse(rawLine.trimmed(),
                   QStringLiteral("in the settings file a ; ends the value. Put the whole "
                                  "folder in double quotes"));
        else if (c == QLatin1Char('\\'))
            refuse(rawLine.trimmed(),
                   QStringLiteral("in the settings file a backslash starts an escape. Write "
                                  "the folder with / between its names"));
    }
}

// Looks the user up through the platform; a missing user becomes a Failure carrying the platform's
// own reason.
QString homeOfUser(const QString& setting, const QString& name)
{
    QString whyNot;
    const auto home = DraftsFolderPlatform::homeOfUser(name, &whyNot);
    if (!home)
        refuse(setting, whyNot);
    return *home;
}
} // namespace

QString resolveDraftsFolder(const QString& setting, const QString& home,
                            const QString& defaultFolder, const QString& documents,
                            const QString& rawLine)
{
    // The raw line is checked before the setting is trimmed; an empty rawLine, as from the
    // registry, passes the check at once.
    checkRawLine(rawLine);
    QString path = setting.trimmed();
    if (path.isEmpty())
        return defaultFolder;
    // Each control character is shown by its hex code in the message: a tab in a/b shown as
    // a\x09b.
    if (std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20; })) {
        QString shown;
        for (const QChar c : path)
            shown += c.unicode() < 0x20
                         ? QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'))
                         : QString(c);
        refuse(shown, QStringLiteral("it holds a control character"));
    }

    path = DraftsFolderPlatform::withSlashes(path);
    // first is the text up to the first "/", and rest keeps that "/": "~/Mail" gives first "~" and
    // rest "/Mail", so home + rest is home followed by "/Mail".
    const QString first = path.section(QLatin1Char('/'), 0, 0);
    const QString rest = path.mid(first.size());
    if (DraftsFolderPlatform::isVariable(first)) {
        refuse(
            setting,
            QStringLiteral("Parcelwick does not fill in %1; write the folder itself").arg(first));
    } else if (first == QStringLiteral("~")) {
        path = home + rest;
    } else if (first.startsWith(QLatin1Char('~'))) {
        path = homeOfUser(setting, first.mid(1)) + rest;
    } else if (first.startsWith(QLatin1Char('$'))) {
        // Drops a leading "$" or "${" and every "}", so "${HOME}" and "$HOME" both give HOME.
        const QString name =
            first.mid(first.startsWith(QStringLiteral("${")) ? 2 : 1).remove(QLatin1Char('}'));
        if (name == QStringLiteral("HOME"))
            path = home + rest;
        else if (name == QStringLiteral("XDG_DOCUMENTS_DIR") && !documents.isEmpty())
            path = documents + rest;
        else
            refuse(setting, QStringLiteral("Parcelwick does not fill in %1; write the folder "
                                           "itself")
                                .arg(first));
    }
    // A relative path such as "Mail/Drafts" is taken from home; cleanPath then removes "." and
    // ".." parts and doubled slashes.
    if (QDir::isRelativePath(path))
        path = home + QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}
