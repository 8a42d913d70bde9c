#include "desktopsession.h"
#include "displaycheck.h"
#include "form1.h"
#include "processsignals.h"
#include "product.h"
#include "productionservices.h"
#include "runfolder.h"
#include "startup.h"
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

    DesktopSession session(Product::ApplicationId, QApplication::arguments().mid(1),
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

    Form_Load(form, production.services());
    if (production.endRequested())
        return 0;

    form.show();
    form.centerOnScreen();
    session.windowShown();
    return app.exec();
}
