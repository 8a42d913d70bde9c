/*
 * Runs the six picture test classes in one program, passing on the command line's arguments.
 */
#include "testmain.h"
#include "tst_picturequeue.h"
#include "tst_pictures.h"

int main(int argc, char* argv[])
{
    return runTests<PictureQueueTest, PictureCopyTest, PictureDetailsTest, PictureSummaryTest,
                    PictureCaseTest, PictureRunTest>(argc, argv);
}
