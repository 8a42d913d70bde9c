#pragma once

#include <QString>

// Words from an identity service or a mail server, made fit to be shown as plain text
// in a message: on one line, control characters replaced, at most 300 characters.
namespace ShownWords {
QString fromOutside(const QString& text);
}
