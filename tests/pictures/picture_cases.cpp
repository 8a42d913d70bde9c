// The Linux half of the picture cases the Windows build runs under Wine (whose libvips
// decodes no WebP or TIFF): "make ROOT" makes each case's picture in
// ROOT/in/<folder>/<case>/, "check ROOT" reads back the copies the Windows test made in
// ROOT/out/<folder>/<case>/; "make" also makes the large HEICs of the memory budget. Prints a
// FAILED line for each case that is wrong.
#include "picturecasecheck.h"
#include "picturefixture.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3 || (arguments.at(1) != "make" && arguments.at(1) != "check")) {
        std::fprintf(stderr, "usage: picture_cases make|check ROOT\n");
        return 16;
    }
    const QDir root(arguments.at(2));
    int failed = 0;
    for (const PictureCase& pictureCase : PictureCases::all(false)) {
        const QString place = PictureCases::Folder + '/' + pictureCase.name;
        const QDir out(root.filePath("out/" + place));
        QString problems;
        if (arguments.at(1) == "make")
            problems = PictureCaseCheck::make(pictureCase, root.filePath("in/" + place))
                           ? QString()
                           : QStringLiteral("its picture could not be made");
        else if (pictureCase.copyName.isEmpty())
            problems = out.isEmpty() ? QString() : QStringLiteral("a copy was made");
        else
            problems = PictureCaseCheck::problems(pictureCase, out.filePath(pictureCase.copyName));
        if (!problems.isEmpty()) {
            std::printf("FAILED: picture case \"%s\": %s\n", qPrintable(pictureCase.name),
                        qPrintable(problems));
            ++failed;
        }
    }
    if (arguments.at(1) == "make") {
        const QDir large(
            root.filePath("in/" + PictureCases::Folder + '/' + PictureCases::LargeHeics));
        const QString first = large.filePath(PictureCases::LargeHeicNames.at(0));
        const bool made = large.mkpath(".") && PictureFixture::makeLargeHeic(first) &&
                          QFile::copy(first, large.filePath(PictureCases::LargeHeicNames.at(1)));
        if (!made) {
            std::printf("FAILED: the large HEICs could not be made\n");
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
