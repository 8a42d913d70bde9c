/*
 * Implements scripted dialogs. Each expect call queues an Expected entry holding the kind, the
 * text to match and the answer encoded as a string. Every Dialogs method goes through take, which
 * records a Shown entry, pops the oldest expectation, fails the running test on a kind or text
 * mismatch and returns the encoded answer for the caller to decode. A failure from QTest::qFail
 * does not stop the code under test, since take still returns an answer. m_taken keeps the last
 * popped expectation so that waitWithCancel can reach its callback and wait limit.
 */
#include "scripteddialogs.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTest>
#include <QTimer>

namespace {
// The fallback name is only reached for a value outside the enum.
const char* kindName(ScriptedDialogs::Kind kind)
{
    switch (kind) {
    case ScriptedDialogs::Kind::Message:
        return "message box";
    case ScriptedDialogs::Kind::YesNo:
        return "Yes/No box";
    case ScriptedDialogs::Kind::YesNoCancel:
        return "Yes/No/Cancel box";
    case ScriptedDialogs::Kind::Choice:
        return "choice box";
    case ScriptedDialogs::Kind::Input:
        return "input box";
    case ScriptedDialogs::Kind::ApplicationError:
        return "Application Error box";
    case ScriptedDialogs::Kind::Password:
        return "password box";
    case ScriptedDialogs::Kind::Wait:
        return "box with Cancel";
    }
    return "box";
}
} // namespace

void ScriptedDialogs::expectMessage(const QString& text)
{
    m_expected.append({Kind::Message, text, {}});
}

void ScriptedDialogs::expectYesNo(const QString& text, bool answer)
{
    // Yes is stored as "yes" and No as an empty string; askYesNo only tests for non-empty.
    m_expected.append({Kind::YesNo, text, answer ? QStringLiteral("yes") : QString()});
}

void ScriptedDialogs::expectYesNoCancel(const QString& text, Answer answer)
{
    // Indexed by int(answer); askYesNoCancel reads back "yes" and "no", and any other string
    // becomes Cancel.
    const char* answers[] = {"yes", "no", "cancel"};
    m_expected.append({Kind::YesNoCancel, text, QLatin1String(answers[int(answer)])});
}

void ScriptedDialogs::expectChoice(const QString& text, int answer)
{
    // Stored as text, so -1 comes back as -1, meaning the box was closed.
    m_expected.append({Kind::Choice, text, QString::number(answer)});
}

void ScriptedDialogs::expectInput(const QString& prompt, const QString& answer)
{
    m_expected.append({Kind::Input, prompt, answer});
}

void ScriptedDialogs::expectApplicationError(const QString& text)
{
    m_expected.append({Kind::ApplicationError, text, {}});
}

void ScriptedDialogs::expectPassword(const QString& promptPart, const QString& password,
                                     bool remember)
{
    // An empty string means Cancel; otherwise a flag character comes first and the password
    // follows, so ("pw", true) is stored as "1pw".
    m_expected.append({Kind::Password, promptPart,
                       password.isEmpty()
                           ? QString()
                           : (remember ? QStringLiteral("1") : QStringLiteral("0")) + password});
}

void ScriptedDialogs::expectWait(const QString& text, int cancelAfterMs,
                                 std::function<void()> whileShown, int waitLimitMs)
{
    // The cancel delay is kept as text in the answer; waitLimitMs only applies when that delay is
    // negative.
    m_expected.append(
        {Kind::Wait, text, QString::number(cancelAfterMs), std::move(whileShown), waitLimitMs});
}

QString ScriptedDialogs::pendingDescription() const
{
    QStringList pending;
    for (const Expected& e : m_expected)
        pending << QStringLiteral("%1 \"%2\"").arg(QLatin1String(kindName(e.kind)), e.text);
    return pending.join(QStringLiteral(", "));
}

void ScriptedDialogs::reset()
{
    m_expected.clear();
    m_shown.clear();
}

QString ScriptedDialogs::take(Kind kind, const QString& title, const QString& text,
                              const QString& defaultAnswer, const QStringList& choices)
{
    // Recorded before any check, so shown() also lists boxes that fail the test.
    m_shown.append({kind, title, text, defaultAnswer, choices});
    // Cleared so that an unexpected box leaves a default Message entry here rather than the
    // previous call's entry.
    m_taken = {};
    const QString what = QStringLiteral("%1 \"%2\"").arg(QLatin1String(kindName(kind)), text);
    if (m_expected.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("Unexpected ") + what), __FILE__, __LINE__);
        // An empty answer decodes as each caller's negative case: No, Cancel, -1, an empty input,
        // no password, or Cancel after 0 ms.
        return {};
    }
    const Expected next = m_expected.takeFirst();
    m_taken = next;
    // Password prompts match on containing the expected part; every other kind needs equal text or
    // an empty expected text.
    const bool textMatches = next.text.isEmpty() || next.text == text ||
                             (kind == Kind::Password && text.contains(next.text));
    // Even on a mismatch the popped answer is returned, so the queue still moves on.
    if (next.kind != kind || !textMatches) {
        QTest::qFail(qPrintable(QStringLiteral("Expected %1 \"%2\" but the code showed %3")
                                    .arg(QLatin1String(kindName(next.kind)), next.text, what)),
                     __FILE__, __LINE__);
    }
    return next.answer;
}

void ScriptedDialogs::plainMessage(const QString& text)
{
    take(Kind::Message, applicationTitle(), text, {});
}

bool ScriptedDialogs::askYesNo(const QString& text)
{
    return !take(Kind::YesNo, applicationTitle(), text, {}).isEmpty();
}

Dialogs::Answer ScriptedDialogs::askYesNoCancel(const QString& text)
{
    const QString answer = take(Kind::YesNoCancel, applicationTitle(), text, {});
    if (answer == QLatin1String("yes"))
        return Answer::Yes;
    return answer == QLatin1String("no") ? Answer::No : Answer::Cancel;
}

int ScriptedDialogs::chooseButton(const QString& text, const QStringList& choices, int preselected)
{
    // value() gives an empty string when the preselected index is out of range, such as -1.
    const QString shownDefault = choices.value(preselected);
    bool ok = false;
    const int answer =
        take(Kind::Choice, applicationTitle(), text, shownDefault, choices).toInt(&ok);
    // A non-numeric answer, as from an unexpected box, counts as closing the box.
    return ok ? answer : -1;
}

QString ScriptedDialogs::inputBox(const QString& prompt, const QString& defaultAnswer)
{
    return take(Kind::Input, applicationTitle(), prompt, defaultAnswer);
}

void ScriptedDialogs::applicationError(const QString& text)
{
    // This box alone has a fixed title instead of the application title, and shown() records it.
    take(Kind::ApplicationError, QStringLiteral("Application Error"), text, {});
}

std::optional<Dialogs::PasswordAnswer> ScriptedDialogs::askPassword(const QString& prompt,
                                                                    bool offerRemember)
{
    const QString answer = take(Kind::Password, applicationTitle(), prompt,
                                offerRemember ? QStringLiteral("remember offered") : QString());
    if (answer.isEmpty())
        return std::nullopt;
    // mid(1) drops the flag character; remember is only true when it was offered, so "1pw" without
    // the offer gives remember false.
    return PasswordAnswer{answer.mid(1), offerRemember && answer.startsWith(QLatin1Char('1'))};
}

bool ScriptedDialogs::waitWithCancel(const QString& text, const QFuture<void>& done)
{
    bool ok = false;
    int cancelAfter = take(Kind::Wait, applicationTitle(), text, {}).toInt(&ok);
    const Expected taken = m_taken;
    // The kind check also guards against a numeric answer from another kind, such as a Choice "2".
    if (!ok || taken.kind != Kind::Wait)
        cancelAfter = 0; // a box the test did not expect, which has failed it: Cancel
    // Runs once, before the wait begins.
    if (taken.whileShown)
        taken.whileShown();
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    // The loop quits on whichever comes first: the future finishing or the cancel timer firing.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(done);
    QTimer cancel;
    cancel.setSingleShot(true);
    QObject::connect(&cancel, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A negative delay waits up to the limit instead, so the default -1 waits 120000 ms.
    cancel.start(cancelAfter >= 0 ? cancelAfter : taken.waitLimitMs);
    // An already finished future returns at once without entering the loop.
    if (!done.isFinished())
        loop.exec();
    if (done.isFinished())
        return true;
    // Timing out is only a failure when the test asked to wait; a set delay stands for pressing
    // Cancel and quietly returns false.
    if (cancelAfter < 0)
        QTest::qFail(qPrintable(QStringLiteral("The box \"%1\" was still open after %2 ms")
                                    .arg(text)
                                    .arg(taken.waitLimitMs)),
                     __FILE__, __LINE__);
    return false;
}
