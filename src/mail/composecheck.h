#pragma once

#include <optional>
#include <QString>

class Form1;
class MailComponent;

// Before anything is packed or composed: why the mail program cannot take messages
// with the window's subject, body and recipients, or nothing when it can.
std::optional<QString> MailProgramRefusal(const Form1& form, MailComponent& mail);
