#include "testmain.h"
#include "tst_pictures.h"

int main(int argc, char* argv[])
{
    return runTests<PictureQueueTest, PictureCopyTest, PictureDetailsTest, PictureSummaryTest,
                    PictureRunTest>(argc, argv);
}
