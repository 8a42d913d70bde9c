// Writes the program's icon at the sizes of the hicolor icon theme:
// scale-icon SOURCE.png THEME-FOLDER NAME SIZE... gives THEME-FOLDER/<S>x<S>/apps/NAME.png.
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QImage>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // arguments includes the program name, so fewer than five means no size was given.
    if (arguments.size() < 5) {
        std::fprintf(stderr, "usage: scale-icon SOURCE.png THEME-FOLDER NAME SIZE...\n");
        return 2;
    }
    // An unreadable file gives a null image, and converting it stays null, which the check below
    // catches.
    const QImage source = QImage(arguments.at(1)).convertToFormat(QImage::Format_ARGB32);
    if (source.isNull()) {
        std::fprintf(stderr, "scale-icon: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    for (const QString& sizeText : arguments.mid(4)) {
        const int size = sizeText.toInt();
        // %2 appears twice and both take the size: 48 gives FOLDER/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments.at(2)).arg(size);
        const QString target = folder + QLatin1Char('/') + arguments.at(3) + QStringLiteral(".png");
        const QImage scaled =
            source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A size that is not positive, toInt giving 0 for non-numeric text, stops the run before
        // any folder is made; the first failure ends the run.
        if (size <= 0 || !QDir().mkpath(folder) || !scaled.save(target, "PNG")) {
            std::fprintf(stderr, "scale-icon: cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
