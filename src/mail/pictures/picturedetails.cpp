#include "picturedetails.h"

#include <array>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <QFile>
#include <string_view>

namespace PictureDetails {
namespace {
constexpr std::array<std::string_view, 6> RevealingExifTags{
    "Exif.Image.GPSTag",           "Exif.Photo.BodySerialNumber",
    "Exif.Photo.LensSerialNumber", "Exif.Image.CameraSerialNumber",
    "Exif.Photo.CameraOwnerName",  "Exif.Photo.MakerNote"};

constexpr std::array<std::string_view, 6> RevealingXmpTags{
    "Xmp.exifEX.BodySerialNumber", "Xmp.exifEX.LensSerialNumber", "Xmp.exifEX.CameraOwnerName",
    "Xmp.aux.SerialNumber",        "Xmp.aux.LensSerialNumber",    "Xmp.aux.OwnerName",
};

bool revealing(const Exiv2::Exifdatum& datum)
{
    const std::string key = datum.key();
    for (std::string_view tag : RevealingExifTags)
        if (key == tag)
            return true;
    const std::string group = datum.groupName();
    // Maker notes are read into groups of their own (Canon, Nikon3, …).
    return group == "GPSInfo" || Exiv2::ExifTags::isMakerGroup(group);
}

bool revealing(const Exiv2::Xmpdatum& datum)
{
    const std::string key = datum.key();
    for (std::string_view tag : RevealingXmpTags)
        if (key == tag)
            return true;
    return key.rfind("Xmp.exif.GPS", 0) == 0;
}

Exiv2::Image::AutoPtr opened(const QString& path)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    return image;
}

template <class Data, class Test> bool removeFrom(Data& data, Test&& test)
{
    bool removed = false;
    for (auto it = data.begin(); it != data.end();) {
        if (test(*it)) {
            it = data.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}
} // namespace

void initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

bool present(const QString& path)
{
    try {
        auto image = opened(path);
        for (const auto& datum : image->exifData())
            if (revealing(datum))
                return true;
        for (const auto& datum : image->xmpData())
            if (revealing(datum))
                return true;
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    return false;
}

bool remove(const QString& path, bool pixelsTurned)
{
    try {
        auto image = opened(path);
        bool changed = removeFrom(image->exifData(), [](const auto& d) { return revealing(d); });
        changed |= removeFrom(image->xmpData(), [&](const Exiv2::Xmpdatum& d) {
            return revealing(d) || (pixelsTurned && d.key() == "Xmp.tiff.Orientation");
        });
        if (changed)
            image->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    return false;
}

bool copyAll(const QString& source, const QString& target)
{
    try {
        auto from = opened(source);
        auto to = opened(target);
        Exiv2::ExifData exif = from->exifData();
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (orientation != exif.end())
            orientation->setValue("1");
        // The sizes and the preview describe the original's pixels.
        for (const char* key : {"Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension"}) {
            const auto found = exif.findKey(Exiv2::ExifKey(key));
            if (found != exif.end())
                exif.erase(found);
        }
        Exiv2::ExifThumb(exif).erase();
        Exiv2::XmpData xmp = from->xmpData();
        removeFrom(xmp, [](const Exiv2::Xmpdatum& d) { return d.key() == "Xmp.tiff.Orientation"; });
        to->setExifData(exif);
        to->setXmpData(xmp);
        to->setIptcData(from->iptcData());
        to->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    return false;
}

} // namespace PictureDetails
