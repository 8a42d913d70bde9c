#include "testmain.h"
#include "tst_imap.h"

int main(int argc, char* argv[])
{
    return runTests<ImapTest>(argc, argv);
}
