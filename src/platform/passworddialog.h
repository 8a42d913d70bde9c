#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// A small box asking for a password: the prompt, a masked field and, where a keyring
// can keep it, "Remember in the keyring" ("in the Credential Manager" on Windows),
// ticked to begin with.
class PasswordDialog : public QDialog
{
public:
    PasswordDialog(const QString& prompt, bool offerRemember, QWidget* parent = nullptr);
    QString password() const;
    bool remember() const;

private:
    QLineEdit* m_password;
    QCheckBox* m_remember;
};
