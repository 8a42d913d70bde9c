/*
 * Runs the benchmark alone, or the keyring-less test alone, when its variable is set; otherwise
 * runs the four regular test classes.
 */
#include "testmain.h"
#include "tst_imap.h"

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(ImapBench::OnlyVariable))
        return runTests<ImapBench>(argc, argv);
    if (qEnvironmentVariableIsSet(ImapWithoutKeyringTest::OnlyVariable))
        return runTests<ImapWithoutKeyringTest>(argc, argv);
    return runTests<ImapSettingsTest, ImapReaderTest, ImapLimitsTest, ImapTest>(argc, argv);
}
