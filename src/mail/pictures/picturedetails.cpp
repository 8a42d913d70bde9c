#include "picturedetails.h"

#include "exivfile.h"

#include <algorithm>
#include <array>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <string_view>

namespace PictureDetails {
namespace {
// Kept from the source: what a viewer needs beside the pixels, the time taken, the
// copyright notice a sender put there on purpose.
constexpr std::array<std::string_view, 21> KeptExif{"Exif.Image.Orientation",
                                                    "Exif.Image.XResolution",
                                                    "Exif.Image.YResolution",
                                                    "Exif.Image.ResolutionUnit",
                                                    "Exif.Image.YCbCrPositioning",
                                                    "Exif.Image.DateTime",
                                                    "Exif.Image.Copyright",
                                                    "Exif.Photo.ExifVersion",
                                                    "Exif.Photo.DateTimeOriginal",
                                                    "Exif.Photo.DateTimeDigitized",
                                                    "Exif.Photo.OffsetTime",
                                                    "Exif.Photo.OffsetTimeOriginal",
                                                    "Exif.Photo.OffsetTimeDigitized",
                                                    "Exif.Photo.SubSecTime",
                                                    "Exif.Photo.SubSecTimeOriginal",
                                                    "Exif.Photo.SubSecTimeDigitized",
                                                    "Exif.Photo.ColorSpace",
                                                    "Exif.Photo.ComponentsConfiguration",
                                                    "Exif.Photo.Gamma",
                                                    "Exif.Iop.InteroperabilityIndex",
                                                    "Exif.Iop.InteroperabilityVersion"};

// Kept from the file itself: how a TIFF lays out the pixels of each of its pages (IFD0,
// IFD1 and on, and their sub-images) and their colours.
constexpr std::array<std::string_view, 34> LayoutTags{"NewSubfileType",
                                                      "SubfileType",
                                                      "ImageWidth",
                                                      "ImageLength",
                                                      "BitsPerSample",
                                                      "Compression",
                                                      "PhotometricInterpretation",
                                                      "FillOrder",
                                                      "StripOffsets",
                                                      "SamplesPerPixel",
                                                      "RowsPerStrip",
                                                      "StripByteCounts",
                                                      "PlanarConfiguration",
                                                      "Predictor",
                                                      "ColorMap",
                                                      "TileWidth",
                                                      "TileLength",
                                                      "TileOffsets",
                                                      "TileByteCounts",
                                                      "ExtraSamples",
                                                      "SampleFormat",
                                                      "TransferFunction",
                                                      "WhitePoint",
                                                      "PrimaryChromaticities",
                                                      "YCbCrCoefficients",
                                                      "YCbCrSubSampling",
                                                      "ReferenceBlackWhite",
                                                      "JPEGTables",
                                                      "InterColorProfile",
                                                      "PageNumber",
                                                      "Orientation",
                                                      "XResolution",
                                                      "YResolution",
                                                      "ResolutionUnit"};

// Where the library writes the kept tags of the Exif and interoperability sections.
constexpr std::array<std::string_view, 2> PointerExif{"Exif.Image.ExifTag",
                                                      "Exif.Photo.InteroperabilityTag"};

constexpr std::array<std::string_view, 6> KeptXmp{
    "Xmp.tiff.Orientation", "Xmp.exif.DateTimeOriginal", "Xmp.exif.DateTimeDigitized",
    "Xmp.xmp.CreateDate",   "Xmp.photoshop.DateCreated", "Xmp.dc.rights"};

constexpr std::string_view ExifOrientation = "Exif.Image.Orientation";
constexpr std::string_view XmpOrientation = "Xmp.tiff.Orientation";

template <size_t N> bool listed(const std::array<std::string_view, N>& keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// True for "Exif.<page>.<tag>" of a tag in LayoutTags, on any page of the file.
bool layout(const std::string& key)
{
    const size_t group = key.find('.') + 1;
    const size_t tag = key.find('.', group) + 1;
    if (key.rfind("Exif.", 0) != 0 || tag == 0)
        return false;
    const std::string page = key.substr(group, tag - group - 1);
    const bool image = page.rfind("Image", 0) == 0 || page.rfind("SubImage", 0) == 0 ||
                       page == "Thumbnail" || page.rfind("SubThumb", 0) == 0;
    return image && listed(LayoutTags, key.substr(tag));
}

// The data whose keys are listed; without the orientation when the pixels stand upright.
template <class Data, class Test> Data kept(const Data& data, Test&& keep, bool pixelsTurned)
{
    Data result;
    for (const auto& datum : data) {
        const std::string key = datum.key();
        if (keep(key) && !(pixelsTurned && (key == ExifOrientation || key == XmpOrientation)))
            result.add(datum);
    }
    return result;
}

Exiv2::Image::AutoPtr opened(const QString& path)
{
    auto image = ExivFile::open(path);
    image->readMetadata();
    return image;
}

// XMP that the library could not read whole stands for whatever it may hold.
bool xmpUnreadable(const Exiv2::Image& image)
{
    const std::string& packet = image.xmpPacket();
    if (packet.find_first_not_of(" \t\r\n", 0) == std::string::npos)
        return false;
    Exiv2::XmpData parsed;
    return Exiv2::XmpParser::decode(parsed, packet) != 0;
}
} // namespace

void initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The XMP toolkit keeps one table of namespaces for all threads.
        static std::recursive_mutex xmpToolkit;
        Exiv2::XmpParser::initialize(
            [](void* mutex, bool lock) {
                auto* toolkit = static_cast<std::recursive_mutex*>(mutex);
                lock ? toolkit->lock() : toolkit->unlock();
            },
            &xmpToolkit);
    });
}

bool present(const QString& path)
{
    try {
        auto image = opened(path);
        if (!image->iptcData().empty() || !image->comment().empty() || xmpUnreadable(*image))
            return true;
        for (const auto& datum : image->exifData())
            if (!listed(KeptExif, datum.key()) && !layout(datum.key()) &&
                !listed(PointerExif, datum.key()))
                return true;
        for (const auto& datum : image->xmpData())
            if (!listed(KeptXmp, datum.key()))
                return true;
        return false;
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    return true;
}

bool keepOnly(const QString& source, const QString& target, bool pixelsTurned)
{
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    try {
        auto from = opened(source);
        exif = kept(
            from->exifData(), [](const std::string& key) { return listed(KeptExif, key); },
            pixelsTurned);
        if (!xmpUnreadable(*from))
            xmp = kept(
                from->xmpData(), [](const std::string& key) { return listed(KeptXmp, key); },
                pixelsTurned);
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    try {
        auto to = opened(target);
        Exiv2::ExifData result = kept(to->exifData(), layout, false);
        for (const auto& datum : exif)
            if (result.findKey(Exiv2::ExifKey(datum.key())) == result.end())
                result.add(datum);
        to->setExifData(result);
        to->clearXmpPacket();
        to->setXmpData(xmp);
        to->clearIptcData();
        to->clearComment();
        to->writeMetadata();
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
        const auto turned = xmp.findKey(Exiv2::XmpKey(std::string(XmpOrientation)));
        if (turned != xmp.end())
            xmp.erase(turned);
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
