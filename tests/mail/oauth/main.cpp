/*
 * Runs the three OAuth test classes, or only OAuthWithoutKeyringTest when its OnlyVariable is set.
 */
#include "testmain.h"
#include "tst_oauth.h"

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(OAuthWithoutKeyringTest::OnlyVariable))
        return runTests<OAuthWithoutKeyringTest>(argc, argv);
    return runTests<OAuthPartsTest, OAuthTokenAnswerTest, OAuthSignInTest>(argc, argv);
}
