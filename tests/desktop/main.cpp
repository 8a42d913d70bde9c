/*
 * Runs the command line and handed-over files test classes through runTests.
 */
#include "testmain.h"
#include "tst_desktop.h"

int main(int argc, char* argv[])
{
    return runTests<CommandLineTest, HandedOverFilesTest>(argc, argv);
}
