#pragma once

#include <optional>
#include <QFuture>
#include <QString>
#include <QStringList>

// Message and input boxes. Boxes without a caption of their own show the
// application title. Texts may use CR, LF or CR LF line breaks.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // OK only, no icon.
    virtual void plainMessage(const QString& text) = 0;
    // Yes and No, no icon; true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    enum class Answer
    {
        Yes,
        No,
        Cancel
    };
    // Yes, No and Cancel, no icon; closing the box counts as Cancel.
    virtual Answer askYesNoCancel(const QString& text) = 0;
    // A box with one button per choice, preselected focused; the index of the button
    // pressed, or -1 when the box was closed.
    virtual int chooseButton(const QString& text, const QStringList& choices, int preselected) = 0;
    // One line of input; Cancel or an emptied field give "".
    virtual QString inputBox(const QString& prompt, const QString& defaultAnswer = {}) = 0;
    // The "Application Error" box: OK only, warning icon.
    virtual void applicationError(const QString& text) = 0;

    struct PasswordAnswer
    {
        QString password;
        bool remember = false;
    };
    // A masked password field under the prompt, with "Remember in the keyring" (the
    // Credential Manager on Windows) when offerRemember; nothing for Cancel. Dialogs that
    // cannot ask give nothing.
    virtual std::optional<PasswordAnswer> askPassword(const QString& /*prompt*/,
                                                      bool /*offerRemember*/)
    {
        return std::nullopt;
    }

    // A box with text and Cancel, shown while the event loop runs until done finishes;
    // false when Cancel was pressed (or the box closed) first. Dialogs that cannot show
    // one give false.
    virtual bool waitWithCancel(const QString& /*text*/, const QFuture<void>& /*done*/)
    {
        return false;
    }

    void setApplicationTitle(const QString& title) { m_title = title; }
    QString applicationTitle() const { return m_title; }

private:
    QString m_title;
};
