#include "desktopsession.h"

#include "form1.h"
#include "handedoverfiles.h"
#include "procedure.h"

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
    switch (CommandLine::parse(arguments).action) {
    case CommandLine::Action::Help:
        print(stdout, CommandLine::usage());
        return CommandLine::Answered;
    case CommandLine::Action::Version:
        print(stdout, CommandLine::version());
        return CommandLine::Answered;
    default:
        // Unknown options are judged once the toolkit has taken its own out.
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
    m_services = &services;
}

void DesktopSession::windowShown()
{
    // From the event loop, so that the window is on the screen before any message; all
    // that waited is listed at once, so one message names whatever was left out.
    QTimer::singleShot(0, &m_instance, [this] {
        m_windowShown = true;
        const QList<QUrl> waiting = std::exchange(m_waiting, {});
        if (!waiting.isEmpty())
            Quietly([&] { HandedOverFiles::add(*m_form, *m_services, waiting); });
    });
}

void DesktopSession::open(const QList<QUrl>& urls)
{
    if (!m_windowShown) {
        m_waiting += urls;
        return;
    }
    activate();
    Quietly([&] { HandedOverFiles::add(*m_form, *m_services, urls); });
}

void DesktopSession::activate()
{
    if (!m_windowShown)
        return;
    m_form->setWindowState(m_form->windowState() & ~Qt::WindowMinimized);
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
}
