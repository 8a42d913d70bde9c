#include "testmain.h"
#include "tst_pictures.h"

int main(int argc, char* argv[])
{
    return runTests<PictureQueueTest, PictureCopyTest, PictureRunTest>(argc, argv);
}
