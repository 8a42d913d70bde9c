#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

// What the program asks of the desktop: open a file or folder with its default
// program, a web address in the browser, and where the mouse cursor is on the screen.
class Desktop
{
public:
    virtual ~Desktop() = default;
    virtual bool open(const QString& path) = 0;
    // The command that opens the file with its default program and ends once the
    // program has it (program first, then its arguments); empty when there is none.
    virtual QStringList openCommand(const QString& path) = 0;
    virtual QPoint cursorPos() = 0;
    virtual bool openUrl(const QUrl& url) = 0;
};

class QtDesktop : public Desktop
{
public:
    bool open(const QString& path) override;
    // xdg-open URL, the file's complete file:// URL.
    QStringList openCommand(const QString& path) override;
    QPoint cursorPos() override;
    bool openUrl(const QUrl& url) override;
};

// The file:// URL of a local path, made absolute first (from the working folder), so
// the desktop always receives a complete, percent-encoded URL.
QUrl localFileUrl(const QString& path);
