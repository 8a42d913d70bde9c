#include "folderfiles.h"

#include "failure.h"
#include "fileattributes.h"
#include "folderentries.h"
#include "leftoutnames.h"

#include <QDir>
#include <QFile>

std::optional<QString> NameText(QByteArrayView systemName)
{
    QString text = FolderEntries::decodeName(systemName);
    // Bytes that are not valid in the system's encoding decode to the replacement
    // character; only then can the round trip differ.
    if (text.contains(QChar::ReplacementCharacter) && FolderEntries::encodeName(text) != systemName)
        return std::nullopt;
    return text;
}

bool HasUnsafeChars(QByteArrayView systemName)
{
    const std::optional<QString> text = NameText(systemName);
    if (!text)
        return true;
    for (const QChar c : *text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool MatchesPattern(QStringView name, QStringView pattern)
{
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype star = -1;  // the pattern position after the last "*" met
    qsizetype resume = 0; // the name position that "*" has swallowed up to
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            star = ++p;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern.at(p) == QLatin1Char('?') ||
                    pattern.at(p).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool FileIsOpenable(const QString& path)
{
    return FileAttributes::isRegularFile(path);
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern, LeftOutNames* leftOut)
{
    const QString separator = QDir::separator();
    const QString searched = folder.endsWith(separator) ? folder : folder + separator;
    std::optional<FolderEntries> entries;
    try {
        entries.emplace(searched);
    } catch (const Failure&) {
        return {}; // the search finds nothing in a folder it cannot open
    }
    QStringList names;
    while (entries->next()) {
        const std::optional<QString> name = NameText(entries->name());
        // The regular-file test goes through the open folder: it answers what
        // FileIsOpenable would for folder + name, without resolving the path again.
        if (name && MatchesPattern(*name, pattern) && entries->isRegularFile())
            names << *name;
        else if (!name && leftOut &&
                 MatchesPattern(FolderEntries::decodeName(entries->name()), pattern) &&
                 entries->isRegularFile())
            leftOut->file(searched, entries->name());
    }
    return names;
}
