/*
 * Runs the RealProgramTest and RealHandOverTest cases through runTests.
 */
#include "testmain.h"
#include "tst_realhandover.h"
#include "tst_realprogram.h"

int main(int argc, char* argv[])
{
    return runTests<RealProgramTest, RealHandOverTest>(argc, argv);
}
