/*
 * Entry point of the mail tests: passes all fifteen test classes to runTests, or only
 * UnreadableFileTest when its OnlyVariable is set in the environment.
 */
#include "testmain.h"
#include "tst_mail.h"

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(UnreadableFileTest::OnlyVariable))
        return runTests<UnreadableFileTest>(argc, argv);
    return runTests<RunAndWaitTest, ZipAndComposeTest, RunTest, NothingHalfMadeTest, SplitRunTest,
                    MessageSizeTest, DraftMessageTest, PrivateFilesTest, CommandLineClientTest,
                    CommandLineLimitsTest, AddressListTest, OutlookCheckTest, MailTextsTest,
                    ThunderbirdProfileTest, UnreadableFileTest>(argc, argv);
}
