/*
 * Runs the HandOverTest cases through the shared test entry point.
 */
#include "testmain.h"
#include "tst_handover.h"

int main(int argc, char* argv[])
{
    return runTests<HandOverTest>(argc, argv);
}
