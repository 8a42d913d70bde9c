#include "desktopsession.h"

#include "displaycheck.h"
#include "form1.h"
#include "handedoverfiles.h"
#include "procedure.h"
#include "services.h"

#include <cstdio>
#include <QTimer>
#include <utility>

namespace {
void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}
} // namespace

DesktopSession::DesktopSession(const QString& applicationId, const QStringList& arguments,
                               const QString& workingFolder)
    : m_commandLine(CommandLine::parse(arguments)),
      m_commandLineUrls(HandedOverFiles::urlsOfArguments(m_commandLine.paths, workingFolder)),
      m_instance(applicationId)
{
}

std::optional<int> DesktopSession::answerWithoutWindow(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = CommandLine::parse(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        print(stdout, CommandLine::usage());
        return CommandLine::Answered;
    case CommandLine::Action::Version:
        print(stdout, CommandLine::version());
        return CommandLine::Answered;
    case CommandLine::Action::Mistake:
        // Unknown options are judged once the toolkit has taken its own out; without a
        // display the toolkit never starts, so none of its options can be meant.
        if (MissingDisplayReason().isEmpty())
            return std::nullopt;
        print(stderr, line.mistakeText());
        return CommandLine::BadUsage;
    default:
        return std::nullopt;
    }
}

std::optional<int> DesktopSession::start()
{
    if (m_commandLine.action == CommandLine::Action::Mistake) {
        print(stderr, m_commandLine.mistakeText());
        return CommandLine::BadUsage;
    }
    if (m_instance.start(m_commandLineUrls) == SingleInstance::Outcome::HandedOver)
        return CommandLine::Answered;
    QObject::connect(&m_instance, &SingleInstance::openRequested, &m_instance,
                     [this](const QList<QUrl>& urls) { open(urls); });
    QObject::connect(&m_instance, &SingleInstance::activateRequested, &m_instance,
                     [this] { activate(); });
    m_waiting = m_commandLineUrls;
    return std::nullopt;
}

void DesktopSession::serve(Form1& form, Services& services)
{
    m_form = &form;
    m_leftOut = std::make_unique<LeftOutNotice>(*services.dialogs);
}

void DesktopSession::windowShown()
{
    // From the event loop, so that the window is on the screen before any message; all
    // that waited is listed at once, so one message names whatever was left out.
    QTimer::singleShot(0, &m_instance, [this] {
        m_windowShown = true;
        const QList<QUrl> waiting = std::exchange(m_waiting, {});
        if (!waiting.isEmpty())
            Quietly([&] { HandedOverFiles::add(*m_form, waiting, *m_leftOut); });
    });
}

void DesktopSession::open(const QList<QUrl>& urls)
{
    if (!m_windowShown) {
        m_waiting += urls;
        return;
    }
    activate();
    Quietly([&] { HandedOverFiles::add(*m_form, urls, *m_leftOut); });
}

void DesktopSession::activate()
{
    if (!m_windowShown)
        return;
    m_instance.bringToFront(*m_form);
}
