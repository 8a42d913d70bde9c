#include "currentrun.h"
#include "desktopsession.h"
#include "displaycheck.h"
#include "form1.h"
#include "processsignals.h"
#include "product.h"
#include "productionservices.h"
#include "programarguments.h"
#include "runfolder.h"
#include "startup.h"
#include "terminationsignals.h"
#include "wiring.h"

#include <cstdio>
#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    IgnoreFileSizeSignal();
    if (const std::optional<int> answered = DesktopSession::answerWithoutWindow(argc, argv))
        return *answered;
    if (const QString reason = MissingDisplayReason(); !reason.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Parcelwick"));
    QApplication::setApplicationName(QStringLiteral("parcelwick"));
    QApplication::setDesktopFileName(Product::ApplicationId);

    DesktopSession session(Product::ApplicationId, ProgramArguments(argc, argv),
                           QDir::currentPath());
    if (const std::optional<int> ended = session.start())
        return *ended;

    // Runs of earlier starts that ended without cleaning up (killed, crashed).
    RunFolder::removeAbandoned();

    ProductionServices production;
    Form1 form;
    production.setParentWindow(&form);
    ConnectHandlers(form, production.services());
    session.serve(form, production.services());
    // Told to end by the system (a log-out, kill, Ctrl+C): close as the user would, with
    // the most careful answer to an open box, stopping a run and removing its folder.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &form, [&form] {
        CurrentRun::stop();
        for (int boxes = 0; boxes < 10; ++boxes) {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || box == &form || !box->close())
                break;
        }
        form.close();
    });

    Form_Load(form, production.services());
    if (production.endRequested())
        return 0;

    form.show();
    form.centerOnScreen();
    session.windowShown();
    return app.exec();
}
