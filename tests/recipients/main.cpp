/*
 * Runs the three recipient test classes in one executable.
 */
#include "testmain.h"
#include "tst_recipients.h"

int main(int argc, char* argv[])
{
    return runTests<ListFileTextTest, RecipientCommandsTest, LoadAddressesTest>(argc, argv);
}
