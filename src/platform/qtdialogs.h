#pragma once

#include "dialogs.h"

class QWidget;

// Dialogs shown with QMessageBox and QInputDialog, owned by one parent window.
class QtDialogs : public Dialogs
{
public:
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    void plainMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;
    Answer askYesNoCancel(const QString& text) override;
    int chooseButton(const QString& text, const QStringList& choices, int preselected) override;
    QString inputBox(const QString& prompt, const QString& defaultAnswer) override;
    void applicationError(const QString& text) override;
    std::optional<PasswordAnswer> askPassword(const QString& prompt, bool offerRemember) override;
    bool waitWithCancel(const QString& text, const QFuture<void>& done) override;

    // CR LF, lone CR and lone LF all become one line break on screen.
    static QString displayText(const QString& text);

private:
    QWidget* m_parent = nullptr;
};
