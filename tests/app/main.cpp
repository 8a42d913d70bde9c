/*
 * Runs the seven app test classes in one program through runTests.
 */
#include "testmain.h"
#include "tst_app.h"

int main(int argc, char* argv[])
{
    return runTests<ProcedureTest, SettingsTest, StartupTest, SavedValuesTest, Form1Test,
                    ShownTextTest, SettingsWordingTest>(argc, argv);
}
