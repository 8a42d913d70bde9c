/*
 * Drives whole sending runs through a ComposeWindow and checks what they leave behind. Each test
 * adds files and recipients, queues the dialog answers and messages it expects, calls click(),
 * checks that every queued dialog was shown, and then inspects the messages written to the drafts
 * folder. A python3 script unpacks the archives inside those messages, so the checks see the zip
 * entries the way a mail reader would, apart from the code that built them. Picture sizes are read
 * back with QImage and picture details with the fixture's readTags. initTestCase skips every test
 * when the image tools are not installed.
 */
#include "composewindow.h"
#include "listview.h"
#include "mailfixture.h"
#include "picturefixture.h"
#include "picturequestion.h"
#include "picturesettings.h"
#include "tst_pictures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace PictureFixture;

namespace {
// The entries of the archive each message carries, by their whole names, read with
// Python's e-mail and zip packages.
QList<QMap<QString, QByteArray>> sentArchives(ComposeWindow& w)
{
    // The script takes each message file as an argument and walks its MIME parts. It prints one
    // JSON array holding an object per application/zip part, which maps every entry name to its
    // base64 content, so binary pictures pass through JSON text intact.
    QProcess python;
    python.start("python3", QStringList{"-c", R"(import base64, email, io, json, sys, zipfile
out = []
for path in sys.argv[1:]:
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f)
    for part in message.walk():
        if part.get_content_type() == "application/zip":
            archive = zipfile.ZipFile(io.BytesIO(part.get_payload(decode=True)))
            out.append({i.filename: base64.b64encode(archive.read(i)).decode() for i in archive.infolist()})
print(json.dumps(out)))"} + messageFiles(w.services.draftsFolder()));
    // Waits up to two minutes. If python3 prints nothing, fromJson gives a document whose array()
    // is empty, and the function returns an empty list.
    python.waitForFinished(120000);
    QList<QMap<QString, QByteArray>> archives;
    for (const QJsonValue& archive :
         QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QMap<QString, QByteArray> entries;
        // Entry names are the object keys as zipfile reports them, so a folder entry keeps its
        // trailing slash.
        const QJsonObject names = archive.toObject();
        for (auto it = names.begin(); it != names.end(); ++it)
            entries[it.key()] = QByteArray::fromBase64(it.value().toString().toLatin1());
        // One map per zip part, in the order the message files and their parts were listed, so
        // archives.at(0) is the first archive found.
        archives << entries;
    }
    return archives;
}

// Decodes the whole picture to get its size. Bytes that do not decode give a null image whose size
// is zero by zero, so a bad payload shows up as a failed comparison.
QSize sizeOf(const QByteArray& picture)
{
    return QImage::fromData(picture).size();
}

// Writes a noise JPEG of the given size into the window's files folder and adds it to the first
// list. If writing fails it adds nothing and returns an empty path, which callers check with
// QVERIFY.
QString addPicture(ComposeWindow& w, const QString& name, int width, int height)
{
    const QString path = w.filesFolder() + '/' + name;
    if (!makeNoiseJpeg(path, width, height))
        return {};
    w.form.listView1()->append(path);
    return path;
}

// When a queued answer or message was never shown, fails with the dialog fixture's description of
// what is still pending.
void verifyAllShown(ComposeWindow& w)
{
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
}
} // namespace

// Every test here runs the external image tools, so all of them are skipped together when any tool
// is absent.
void PictureRunTest::initTestCase()
{
    if (!haveTools())
        QSKIP("ImageMagick, exiftool or the vips command is missing");
}

// Each row gives the answer remembered from an earlier run (empty for none), the choice the box
// must preselect from it, and the button index answered (-1 for closing the box). It also gives
// the longest side expected of the sent 2400 x 1600 photo. Indexes 0 to 3 are Small, Medium, Large
// and original, and 4 is Cancel. With nothing remembered, Medium is preselected.
void PictureRunTest::boxAnswers_data()
{
    QTest::addColumn<QString>("remembered"); // LastPictureSize before the run
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("longestSide"); // 0: no message

    QTest::newRow("Small") << ""
                           << "Medium (1280 pixels)" << 0 << 800;
    QTest::newRow("Medium") << "small"
                            << "Small (800 pixels)" << 1 << 1280;
    QTest::newRow("Large") << "large"
                           << "Large (1920 pixels)" << 2 << 1920;
    QTest::newRow("Keep the original sizes") << ""
                                             << "Medium (1280 pixels)" << 3 << 2400;
    QTest::newRow("Cancel") << "original"
                            << "Keep the original sizes" << 4 << 0;
    QTest::newRow("box closed") << ""
                                << "Medium (1280 pixels)" << -1 << 0;
}

void PictureRunTest::boxAnswers()
{
    QFETCH(QString, remembered);
    QFETCH(QString, preselected);
    QFETCH(int, answer);
    QFETCH(int, longestSide);
    ComposeWindow w;
    // At 2400 x 1600, every offered size below the original is a downscale that keeps the 3:2
    // ratio.
    const QString photo = addPicture(w, "photo.jpg", 2400, 1600);
    QVERIFY(!photo.isEmpty());
    // The original bytes serve two checks: that keeping the original sends the file byte for byte,
    // and that the question names the file's size in bytes.
    const QByteArray original = [&] {
        QFile f(photo);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A file that is not a picture sits beside the photo and must reach the archive unchanged.
    w.addFile("notes.txt", "not a picture\n");
    w.form.listView2()->append("ann@example.org");
    if (!remembered.isEmpty())
        w.setMailSetting(PictureSettings::LastAnswerKey, remembered);
    // The question must name one picture and its byte size. The queued answer is the button index,
    // or -1 to close the box.
    w.services.dialogs.expectChoice(PictureQuestion::text(1, original.size(), false), answer);
    // Only answers that go ahead end in a closing message. Its text is checked further down, so no
    // text is fixed here.
    if (longestSide > 0)
        w.services.dialogs.expectMessage({});

    w.click();

    verifyAllShown(w);
    // The question is the first dialog shown, and its buttons and preselected choice are compared
    // with the row.
    const auto& box = w.services.dialogs.shown().at(0);
    QCOMPARE(box.choices, PictureQuestion::choices());
    QCOMPARE(box.defaultAnswer, preselected);
    const QStringList names{"small", "medium", "large", "original"};
    // Settings are read again from the file, so the check sees what was actually stored.
    w.services.reopenSettings();
    // A size answer (0 to 3) is stored by its name. Cancel and a closed box leave the remembered
    // value as it was: the Cancel row keeps "original" and the closed-box row keeps an empty
    // value.
    QCOMPARE(w.services.settings->readSection("Mail", PictureSettings::LastAnswerKey, {}),
             answer >= 0 && answer < 4 ? names.at(answer) : remembered);
    // Whatever the answer, the window must be back in its idle state with no working files left.
    w.verifyReset();
    QCOMPARE(w.leftBehind(), QStringList());
    const auto archives = sentArchives(w);
    // Cancel and a closed box make no message at all.
    QCOMPARE(archives.size(), longestSide > 0 ? 1 : 0);
    if (longestSide == 0)
        return;
    // keys() comes back sorted, so the expected names are listed in that order.
    QCOMPARE(archives.at(0).keys(), (QStringList{"notes.txt", "photo.jpg"}));
    QCOMPARE(archives.at(0)["notes.txt"], QByteArray("not a picture\n"));
    const QSize size = sizeOf(archives.at(0)["photo.jpg"]);
    QCOMPARE(size.width(), longestSide);
    // For Medium the expected height is 1280 * 2 / 3 = 853 in integer division, which is also what
    // scaling 1600 by 1280 / 2400 gives after truncation.
    QCOMPARE(size.height(), longestSide * 2 / 3);
    if (longestSide == 2400) // nothing to remove: the original itself
        QCOMPARE(archives.at(0)["photo.jpg"], original);
    // The closing message is the last dialog. Only a downscale reports pictures made smaller;
    // sending the original says just "Done.".
    const QString closing = w.services.dialogs.shown().last().text;
    if (longestSide < 2400)
        QVERIFY2(closing.startsWith("Done.\n\nPictures: 1 made smaller, "), qPrintable(closing));
    else
        QCOMPARE(closing, QStringLiteral("Done."));
}

// With SizeKey set to "small", no choice is queued, only the closing message. Made Small, the 2000
// x 1000 photo becomes 800 x 400, and its GPS details must be gone from the sent copy but still
// present in the file on disk.
void PictureRunTest::settingAnswersWithoutBox()
{
    ComposeWindow w;
    const QString photo = addPicture(w, "photo.jpg", 2000, 1000);
    QVERIFY(tag(photo, {"-GPSLatitude=48.8583", "-GPSLatitudeRef=N"}));
    w.form.listView2()->append("ann@example.org");
    w.setMailSetting(PictureSettings::SizeKey, "small");
    w.services.dialogs.expectMessage({});

    w.click();

    verifyAllShown(w);
    const auto archives = sentArchives(w);
    QCOMPARE(archives.size(), 1);
    QCOMPARE(sizeOf(archives.at(0)["photo.jpg"]), QSize(800, 400));
    QVERIFY(readTags(photo).contains("GPS:GPSLatitude")); // the original keeps it
    // The sent bytes are written to a temporary file because readTags reads from a path.
    const QString sent = w.services.tempPath("sent.jpg");
    writeFile(sent, archives.at(0)["photo.jpg"]);
    QVERIFY(!readTags(sent).contains("GPS:GPSLatitude"));
}

// A whole folder is added. Its entries must keep their paths under the folder's own name, the
// empty subfolder must stay as an entry, and a HEIC beside a JPEG of the same base name must be
// converted without overwriting that JPEG.
void PictureRunTest::pictureInFolderKeepsItsPlace()
{
    ComposeWindow w;
    const QString folder = w.filesFolder() + "/Holiday";
    QVERIFY(QDir().mkpath(folder + "/beach"));
    // vips writes a black three-band 1600 x 1200 HEIC, which Medium turns into 1280 x 960.
    QVERIFY(
        run("vips", {"black", folder + "/beach/IMG_0001.HEIC", "1600", "1200", "--bands", "3"}));
    QVERIFY(makeNoiseJpeg(folder + "/beach/IMG_0001.jpg", 300, 200));
    writeFile(folder + "/notes.txt", "sunny\n");
    QVERIFY(QDir().mkpath(folder + "/empty"));
    w.form.listView1()->append(folder);
    w.form.listView2()->append("ann@example.org");
    w.setMailSetting(PictureSettings::SizeKey, "medium");
    w.services.dialogs.expectMessage({});

    w.click();

    verifyAllShown(w);
    const auto archives = sentArchives(w);
    QCOMPARE(archives.size(), 1);
    const auto& entries = archives.at(0);
    QCOMPARE(entries["Holiday/notes.txt"], QByteArray("sunny\n"));
    QVERIFY2(entries.contains("Holiday/empty/"), qPrintable(entries.keys().join(", ")));
    // The converted HEIC is named IMG_0001 (2).jpg because IMG_0001.jpg already exists in that
    // folder.
    QCOMPARE(sizeOf(entries["Holiday/beach/IMG_0001 (2).jpg"]), QSize(1280, 960));
    // The 300 x 200 JPEG is already below the Medium size and keeps its dimensions.
    QCOMPARE(sizeOf(entries["Holiday/beach/IMG_0001.jpg"]), QSize(300, 200));
    // Three folder entries plus notes.txt and the two pictures make 6.
    QCOMPARE(entries.size(), 6); // the folders Holiday/, beach/ and empty/ too
}

// Three photos of several MB need parts under a 4 MB limit; made "Medium" they fit one.
void PictureRunTest::smallerPicturesFitOneMessage()
{
    ComposeWindow w;
    qint64 total = 0;
    // The three photo sizes are summed to confirm the originals together exceed the 4 MB limit;
    // otherwise fitting in one message would prove nothing.
    for (int i = 1; i <= 3; ++i) {
        const QString photo = addPicture(w, QStringLiteral("IMG_%1.jpg").arg(i), 2600, 2000);
        QVERIFY(!photo.isEmpty());
        total += QFileInfo(photo).size();
    }
    QVERIFY(total > 6000000);
    // A text file under a picture name must be packed unchanged and named in the closing message.
    w.addFile("broken.jpg", "not a picture\n");
    w.form.listView2()->append("ann@example.org");
    w.form.text2()->setText("Photos");
    // The limit is given in whole megabytes, and 4 is below the originals' total of more than
    // 6000000 bytes.
    w.setMailSetting("MessageLimitMB", "4");
    // Answer 1 picks Medium in the size box, whatever the question's text.
    w.services.dialogs.expectChoice({}, 1);
    w.services.dialogs.expectMessage({});
    // Records the texts the progress bar shows during the run, so the per-file progress can be
    // checked afterwards.
    BarRecorder recorder(*w.form.progressBar1());

    w.click();

    verifyAllShown(w);
    const QString closing = w.services.dialogs.shown().last().text;
    // The closing text must report 3 pictures made smaller with their sizes before and after, then
    // name broken.jpg on a line of its own, and nothing may follow that line.
    QVERIFY2(
        QRegularExpression("^Done.\n\nPictures: 3 made smaller, \\d+(\\.\\d)? MB → \\d.* [KM]B\n"
                           "Packed unchanged, could not be read as pictures: broken.jpg$")
            .match(closing)
            .hasMatch(),
        qPrintable(closing));
    const auto archives = sentArchives(w);
    QCOMPARE(archives.size(), 1);
    // Four entries in the single message: the three smaller photos and broken.jpg.
    QCOMPARE(archives.at(0).size(), 4);
    QCOMPARE(archives.at(0)["broken.jpg"], QByteArray("not a picture\n"));
    // The progress counts 4 files, broken.jpg included, and at least one of its texts must have
    // been seen.
    QVERIFY2(
        recorder.seen.filter(QRegularExpression("Making pictures smaller: [1-4] of 4")).size() > 0,
        qPrintable(recorder.seen.join(" | ")));
}

// A HEIC that cannot be decoded nor its details removed stays out of the archive, on its
// own and in a folder, and the run says so instead of "Done.".
void PictureRunTest::pictureWithDetailsThatStayIsLeftOut()
{
    ComposeWindow w;
    const QString folder = w.filesFolder() + "/Trip";
    QVERIFY(QDir().mkpath(folder));
    // A noise JPEG gets GPS tags and is copied to HEIC with vips. breakHeic then damages each
    // copy, so each tagged file can be neither decoded nor stripped.
    const QString noise = w.services.tempPath("noise.jpg");
    QVERIFY(makeNoiseJpeg(noise, 1200, 900));
    QVERIFY(tag(noise, {"-GPSLatitude=48.8583", "-GPSLatitudeRef=N"}));
    // One HEIC is added on its own and one sits inside the Trip folder, covering both ways a file
    // reaches the archive.
    for (const QString& heic : {w.filesFolder() + "/IMG_0002.HEIC", folder + "/IMG_0003.HEIC"}) {
        QVERIFY(run("vips", {"copy", noise, heic}));
        QVERIFY(breakHeic(heic));
    }
    w.form.listView1()->append(w.filesFolder() + "/IMG_0002.HEIC");
    writeFile(folder + "/notes.txt", "sunny\n");
    w.form.listView1()->append(folder);
    w.form.listView2()->append("ann@example.org");
    // Even with "original" chosen, both HEICs must be left out because their details remain.
    w.setMailSetting(PictureSettings::SizeKey, "original");
    w.services.dialogs.expectMessage({});

    w.click();

    verifyAllShown(w);
    const auto archives = sentArchives(w);
    QCOMPARE(archives.size(), 1);
    // Only the folder entry and notes.txt are packed.
    QCOMPARE(archives.at(0).keys(), (QStringList{"Trip/", "Trip/notes.txt"}));
    const QString closing = w.services.dialogs.shown().last().text;
    QVERIFY2(!closing.startsWith("Done."), qPrintable(closing));
    // Each left-out file gets a line of its own at the end of the closing text, the lone file
    // first and the folder's file after it.
    QVERIFY2(closing.endsWith("\nIMG_0002.HEIC: not packed: its details could not be removed\n"
                              "IMG_0003.HEIC: not packed: its details could not be removed"),
             qPrintable(closing));
}

// When every file is left out, the run says so and makes no message.
void PictureRunTest::nothingLeftToPack()
{
    ComposeWindow w;
    const QString heic = w.filesFolder() + "/IMG_0002.HEIC";
    const QString noise = w.services.tempPath("noise.jpg");
    QVERIFY(makeNoiseJpeg(noise, 1200, 900));
    QVERIFY(tag(noise, {"-GPSLatitude=48.8583", "-GPSLatitudeRef=N"}));
    QVERIFY(run("vips", {"copy", noise, heic}));
    QVERIFY(breakHeic(heic));
    w.form.listView1()->append(heic);
    w.form.listView2()->append("ann@example.org");
    w.setMailSetting(PictureSettings::SizeKey, "original");
    // Here the whole closing text is fixed: the reason no message was made, then the left-out
    // file's line.
    w.services.dialogs.expectMessage("Nothing was packed, so no message was made.\n\n"
                                     "IMG_0002.HEIC: not packed: its details could not be removed");

    w.click();

    verifyAllShown(w);
    // No message is written to the drafts folder.
    QCOMPARE(sentArchives(w).size(), 0);
    w.verifyReset();
    QCOMPARE(w.leftBehind(), QStringList());
}

// The answer holds for the run also when the settings cannot keep it for the next one;
// the originals with their details never go instead.
void PictureRunTest::answerHoldsWhenItCannotBeKept()
{
    ComposeWindow w;
    const QString photo = addPicture(w, "photo.jpg", 2400, 1600);
    QVERIFY(tag(photo, {"-GPSLatitude=48.8583", "-GPSLatitudeRef=N"}));
    w.form.listView2()->append("ann@example.org");
    // A folder in the settings file's place: nothing can be stored now.
    const QString settings = w.services.settingsFile();
    // Any existing settings file is moved aside first, so that the folder can be made at its path.
    QVERIFY(!QFileInfo::exists(settings) ||
            QFile::rename(settings, w.services.tempPath("aside.conf")));
    QVERIFY(QDir().mkdir(settings));
    // Answer 0 picks Small. Storing it as LastPictureSize then fails because the settings path is
    // a folder.
    w.services.dialogs.expectChoice({}, 0);
    // The failure must be reported with the settings path, queued before the closing message, and
    // the run then goes on.
    w.services.dialogs.expectMessage(
        QStringLiteral("Could not save the setting \"LastPictureSize\" to the settings file %1. "
                       "The size chosen "
                       "holds for this run.")
            .arg(settings));
    w.services.dialogs.expectMessage({});

    w.click();

    verifyAllShown(w);
    QVERIFY2(w.services.dialogs.shown().last().text.startsWith("Done."),
             qPrintable(w.services.dialogs.shown().last().text));
    const auto archives = sentArchives(w);
    QCOMPARE(archives.size(), 1);
    // Small for 2400 x 1600 gives 800 wide and 1600 * 800 / 2400 = 533 high, so the answer was
    // applied even though it could not be saved.
    QCOMPARE(sizeOf(archives.at(0)["photo.jpg"]), QSize(800, 533));
    const QString sent = w.services.tempPath("sent.jpg");
    writeFile(sent, archives.at(0)["photo.jpg"]);
    QVERIFY(!readTags(sent).contains("GPS:GPSLatitude"));
}
