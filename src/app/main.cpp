#include "displaycheck.h"
#include "form1.h"
#include "productionservices.h"
#include "runfolder.h"
#include "startup.h"
#include "wiring.h"

#include <cstdio>
#include <QApplication>

int main(int argc, char* argv[])
{
    if (const QString reason = MissingDisplayReason(); !reason.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Parcelwick"));
    QApplication::setApplicationName(QStringLiteral("parcelwick"));
    QApplication::setDesktopFileName(QStringLiteral("parcelwick"));

    // Runs of earlier starts that ended without cleaning up (killed, crashed).
    RunFolder::removeAbandoned();

    ProductionServices production;
    Form1 form;
    production.setParentWindow(&form);
    ConnectHandlers(form, production.services());

    Form_Load(form, production.services());
    if (production.endRequested())
        return 0;

    form.show();
    form.centerOnScreen();
    return app.exec();
}
