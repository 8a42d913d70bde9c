#pragma once

class QProcess;

namespace ChildProcess {

// The process, once started, is asked to end (SIGTERM) when this program ends in any
// way, killed included, instead of running on and writing files nobody removes.
void endWithParent(QProcess& process);

} // namespace ChildProcess
