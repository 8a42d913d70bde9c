#pragma once

#include <compare>
#include <optional>
#include <QString>

class QFile;

// What tells one file's content from another's without reading it: the file itself (its
// volume and its number there) and its size and last change. Two equal identities are
// the same unchanged file.
struct FileIdentity
{
    quint64 volume = 0;
    quint64 index = 0;
    qint64 size = 0;
    qint64 modified = 0; // in the system's own unit
    auto operator<=>(const FileIdentity&) const = default;

    // The identity of an open file; nothing when the system cannot tell it, with its
    // reason in whyNot.
    static std::optional<FileIdentity> of(const QFile& file, QString* whyNot);
};
