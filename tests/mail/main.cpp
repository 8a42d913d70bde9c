#include "testmain.h"
#include "tst_mail.h"

int main(int argc, char* argv[])
{
    return runTests<RunAndWaitTest, ZipAndComposeTest, DraftMessageTest, CommandLineClientTest,
                    OutlookCheckTest>(argc, argv);
}
