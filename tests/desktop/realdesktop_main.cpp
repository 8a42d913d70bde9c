/*
 * Runs the real desktop test class through runTests with the program's arguments.
 */
#include "testmain.h"
#include "tst_realdesktop.h"

int main(int argc, char* argv[])
{
    return runTests<RealDesktopTest>(argc, argv);
}
