/*
 * Shows the program's message, question, choice, input, password and waiting boxes through Qt,
 * each run with exec() over the window given to setParentWindow. Every text first goes through
 * displayText, and every QMessageBox through prepare, which makes it plain text, wide enough for
 * its title and copyable with Ctrl+C. The answer is read from the result of exec() or from the
 * button that was clicked, then mapped onto the Dialogs answer types.
 */
#include "qtdialogs.h"

#include "passworddialog.h"
#include "showntext.h"
#include "titlewidth.h"

#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>

namespace {
// Every box shows its text as it stands: a message may hold a server's words or a file
// name, and rich text would let those show pictures or links that a click opens.
// Ctrl+C copies the box's text, as it does on Windows, so a user can paste it into a
// report on every platform. The box is wide enough for its title.
void prepare(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    TitleWidth::keepTitleWhole(box);
    // The shortcut is a child of the box, so it and its lambda, which holds the box by reference,
    // go when the box goes.
    auto* copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box,
                     [&box] { QGuiApplication::clipboard()->setText(box.text()); });
}
} // namespace

QString QtDialogs::displayText(const QString& text)
{
    return ShownText::neutralised(text);
}

void QtDialogs::plainMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), displayText(text), QMessageBox::Ok,
                    m_parent);
    prepare(box);
    box.exec();
}

bool QtDialogs::askYesNo(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), displayText(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    prepare(box);
    return box.exec() == QMessageBox::Yes;
}

Dialogs::Answer QtDialogs::askYesNoCancel(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), displayText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    prepare(box);
    // Esc and the window's close button then give Cancel; any other result also falls to Cancel
    // below.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

int QtDialogs::chooseButton(const QString& text, const QStringList& choices, int preselected)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), displayText(text),
                    QMessageBox::NoButton, m_parent);
    prepare(box);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    // An index outside the choices, such as -1, sets no default here.
    if (preselected >= 0 && preselected < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.at(preselected)));
    if (!buttons.isEmpty())
        box.setEscapeButton(buttons.last());
    box.exec();
    // This is -1 when the clicked button is none of the choices.
    return int(buttons.indexOf(box.clickedButton()));
}

QString QtDialogs::inputBox(const QString& prompt, const QString& defaultAnswer)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(applicationTitle());
    dialog.setMinimumWidth(TitleWidth::windowWidthFor(applicationTitle()));
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(defaultAnswer);
    // The prompt sits in a QLabel inside the dialog, found here so that the prompt shows as plain
    // text.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // Cancel gives an empty string, the same as an accepted empty answer.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void QtDialogs::applicationError(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Application Error"), displayText(text),
                    QMessageBox::Ok, m_parent);
    prepare(box);
    box.exec();
}

std::optional<Dialogs::PasswordAnswer> QtDialogs::askPassword(const QString& prompt,
                                                              bool offerRemember)
{
    // displayText runs before PasswordDialog adds its own break points to long words.
    PasswordDialog dialog(displayText(prompt), offerRemember, m_parent);
    dialog.setWindowTitle(applicationTitle());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return PasswordAnswer{dialog.password(), dialog.remember()};
}

bool QtDialogs::waitWithCancel(const QString& text, const QFuture<void>& done)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), displayText(text), QMessageBox::Cancel,
                    m_parent);
    prepare(box);
    bool finished = false;
    // setFuture comes after the connection, so no finish is missed between the two.
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &box, [&] {
        finished = true;
        box.accept();
    });
    watcher.setFuture(done);
    // A task that has already finished shows no box.
    if (!done.isFinished())
        box.exec();
    // isFinished also covers a finish that comes after Cancel is pressed, or one before the box
    // would have shown, when the lambda never ran; false means the user cancelled while the task
    // still ran.
    return finished || done.isFinished();
}
