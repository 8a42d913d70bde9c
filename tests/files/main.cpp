/*
 * Runs the seven file test classes through runTests with the program's command line.
 */
#include "testmain.h"
#include "tst_files.h"

int main(int argc, char* argv[])
{
    return runTests<PathRulesTest, FolderWalkTest, FolderFilesTest, AddFilesTest, AddFolderTest,
                    SampleFilesTest, GesturesTest>(argc, argv);
}
