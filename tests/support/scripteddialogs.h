#pragma once

#include "dialogs.h"

#include <functional>
#include <QList>
#include <QString>
#include <QStringList>

// Dialogs that a test scripts: every box the code shows must have been expected,
// in order. An unexpected box, or one with other text, fails the running test and
// names the box's text.
class ScriptedDialogs : public Dialogs
{
public:
    enum class Kind
    {
        Message,
        YesNo,
        YesNoCancel,
        Choice,
        Input,
        ApplicationError,
        Password,
        Wait
    };
    struct Shown
    {
        Kind kind;
        QString title;
        QString text;
        QString defaultAnswer; // for a choice, the preselected button
        QStringList choices;
    };

    // An empty expected text accepts any text.
    void expectMessage(const QString& text);
    void expectYesNo(const QString& text, bool answer);
    void expectYesNoCancel(const QString& text, Answer answer);
    // answer is the index of the button pressed, -1 to close the box.
    void expectChoice(const QString& text, int answer);
    void expectInput(const QString& prompt, const QString& answer);
    void expectApplicationError(const QString& text = {});
    // A password box whose prompt contains promptPart; an empty password is Cancel.
    void expectPassword(const QString& promptPart, const QString& password, bool remember);
    // The box with Cancel shown while something else goes on: whileShown runs first, in
    // the box's event loop; then Cancel is pressed after cancelAfterMs, or, when that is
    // negative, the box waits until it closes by itself (failing after waitLimitMs).
    void expectWait(const QString& text, int cancelAfterMs = -1,
                    std::function<void()> whileShown = {}, int waitLimitMs = 120000);

    const QList<Shown>& shown() const { return m_shown; }
    // True when every expected box has been shown.
    bool allShown() const { return m_expected.isEmpty(); }
    QString pendingDescription() const;
    void reset();

    void plainMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;
    Answer askYesNoCancel(const QString& text) override;
    int chooseButton(const QString& text, const QStringList& choices, int preselected) override;
    QString inputBox(const QString& prompt, const QString& defaultAnswer) override;
    void applicationError(const QString& text) override;
    std::optional<PasswordAnswer> askPassword(const QString& prompt, bool offerRemember) override;
    bool waitWithCancel(const QString& text, const QFuture<void>& done) override;

private:
    struct Expected
    {
        Kind kind = Kind::Message;
        QString text;
        QString answer;
        std::function<void()> whileShown = {};
        int waitLimitMs = 0;
    };
    QString take(Kind kind, const QString& title, const QString& text, const QString& defaultAnswer,
                 const QStringList& choices = {});

    QList<Expected> m_expected;
    Expected m_taken;
    QList<Shown> m_shown;
};
