#include "childprocess.h"

#include <csignal>
#include <QProcess>
#include <sys/prctl.h>

namespace ChildProcess {

void endWithParent(QProcess& process)
{
    // Runs in the child between fork and exec.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

} // namespace ChildProcess
