/*
 * Starts the mail component's run with a progress callback and a stop check, and ends it in the
 * destructor; messageStarts sets the figures the callback reads.
 */
#include "mailrun.h"

#include "currentrun.h"
#include "mailcomponent.h"
#include "progressbar.h"
#include "runreport.h"

#include <algorithm>

MailRun::MailRun(MailComponent* mail, ProgressBar& bar) : m_mail(mail), m_bar(bar)
{
    if (!m_mail)
        return;
    m_mail->beginRun(
        [this](double sent) {
            // Example: message 2 of 4 half sent gives (1 + 0.5) × 100 / 4 = 37.5.
            const double done = (m_number - 1 + std::clamp(sent, 0.0, 1.0)) * 100 / m_messages;
            // Any exception from the bar ends inside the callback and never reaches the backend.
            try {
                m_bar.setBarValue(std::clamp(done, 0.0, 100.0));
            } catch (...) {
            }
        },
        &CurrentRun::stopRequested);
}

MailRun::~MailRun()
{
    if (m_mail)
        m_mail->endRun();
}

void MailRun::messageStarts(int number, int messages)
{
    m_number = std::max(1, number);
    m_messages = std::max(1, messages);
}

QString MailRun::closingMessage(const RunReport& report) const
{
    const auto where = m_mail ? m_mail->whereMade(report.madeCount()) : std::nullopt;
    const QString made = report.closingMessage(m_mail ? m_mail->madeAs() : QStringLiteral("made"));
    if (!where)
        return made;
    // A clean report says only where the messages are; otherwise its words come first, a blank
    // line, then the place.
    if (report.clean())
        return *where;
    return made + QStringLiteral("\n\n") + *where;
}
