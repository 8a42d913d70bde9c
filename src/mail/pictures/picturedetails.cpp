/*
 * Reads a picture's metadata with Exiv2 and either picks the short lists of kept EXIF and XMP
 * entries out as KeptDetails for the walkers (kept) or copies all of it onto a copy libvips saved,
 * removing what describes the original's pixels (copyAll). Both catch Exiv2 and standard
 * exceptions, so unreadable metadata gives empty details or false instead of an error. initialize
 * sets the XMP toolkit up once, behind a lock shared by all threads.
 */
#include "picturedetails.h"

#include "exivfile.h"

#include <algorithm>
#include <array>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <optional>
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

constexpr std::array<std::string_view, 6> KeptXmp{
    "Xmp.tiff.Orientation", "Xmp.exif.DateTimeOriginal", "Xmp.exif.DateTimeDigitized",
    "Xmp.xmp.CreateDate",   "Xmp.photoshop.DateCreated", "Xmp.dc.rights"};

// Far more than any kept tag holds.
constexpr long MaxKeptValueBytes = 256;

// Dropped when pixelsTurned, since the copy's pixels already stand upright and a viewer would
// otherwise turn them again.
constexpr std::string_view ExifOrientation = "Exif.Image.Orientation";
constexpr std::string_view XmpOrientation = "Xmp.tiff.Orientation";

template <size_t N> bool listed(const std::array<std::string_view, N>& keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The data whose keys are listed; without the orientation when the pixels stand upright.
template <class Data, class Test> Data keptOf(const Data& data, Test&& keep, bool pixelsTurned)
{
    Data result;
    for (const auto& datum : data) {
        const std::string key = datum.key();
        // A listed orientation is still skipped when pixelsTurned: Exif.Image.Orientation is
        // filtered out then while Exif.Image.DateTime stays.
        if (keep(key) && !(pixelsTurned && (key == ExifOrientation || key == XmpOrientation)))
            result.add(datum);
    }
    return result;
}

Exiv2::Image::AutoPtr opened(const QString& path)
{
    auto image = ExivFile::open(path);
    // readMetadata throws on files Exiv2 cannot read; both callers catch it.
    image->readMetadata();
    return image;
}

// XMP that the library could not read whole stands for whatever it may hold.
bool xmpUnreadable(const Exiv2::Image& image)
{
    const std::string& packet = image.xmpPacket();
    // A packet of nothing but whitespace counts as no XMP; anything else is parsed into a scratch
    // XmpData, and a nonzero result marks it unreadable, so kept() then carries no XMP at all.
    if (packet.find_first_not_of(" \t\r\n", 0) == std::string::npos)
        return false;
    Exiv2::XmpData parsed;
    return Exiv2::XmpParser::decode(parsed, packet) != 0;
}
// One kept EXIF tag as the walkers write it: text up to its end (the copyright notice
// may hold a photographer's and an editor's part), nothing longer than a kept tag needs.
std::optional<KeptDetails::Tag> keptTag(const Exiv2::Exifdatum& datum)
{
    const std::string group = datum.groupName();
    const auto type = quint16(datum.typeId());
    // Empty values, values over 256 bytes and types TiffIfd has no unit size for are dropped.
    if (datum.size() <= 0 || datum.size() > MaxKeptValueBytes || TiffIfd::unitBytes(type) == 0)
        return std::nullopt;
    QByteArray value(datum.size(), '\0');
    // Copied in little-endian order, as KeptDetails::Tag::value holds it.
    datum.copy(reinterpret_cast<Exiv2::byte*>(value.data()), Exiv2::littleEndian);
    auto count = quint32(datum.count());
    if (type == TiffIfd::Ascii) {
        const int parts = datum.key() == "Exif.Image.Copyright" ? 2 : 1;
        qsizetype end = -1;
        for (int part = 0; part < parts; ++part) {
            const qsizetype next = value.indexOf('\0', end + 1);
            if (next < 0)
                break;
            end = next;
        }
        value = end < 0 ? value + '\0' : value.left(end + 1);
        count = quint32(value.size());
    }
    using Directory = KeptDetails::Directory;
    // Any group other than Image and Photo goes to Interoperability; among the kept keys only Iop
    // ones remain.
    const Directory directory = group == "Image"   ? Directory::Image
                                : group == "Photo" ? Directory::Photo
                                                   : Directory::Interoperability;
    return KeptDetails::Tag{directory, datum.tag(), type, count, value};
}
} // namespace

void initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The XMP toolkit keeps one table of namespaces for all threads.
        static std::recursive_mutex xmpToolkit;
        // Exiv2 calls the callback with lock true or false around use of the toolkit; the mutex is
        // recursive, so a thread already holding it may lock again.
        Exiv2::XmpParser::initialize(
            [](void* mutex, bool lock) {
                auto* toolkit = static_cast<std::recursive_mutex*>(mutex);
                lock ? toolkit->lock() : toolkit->unlock();
            },
            &xmpToolkit);
    });
}

KeptDetails kept(const QString& source, bool pixelsTurned)
{
    KeptDetails details;
    // On an exception, whatever tags were appended before it stay in the returned details.
    try {
        auto from = opened(source);
        const Exiv2::ExifData exif = keptOf(
            from->exifData(), [](const std::string& key) { return listed(KeptExif, key); },
            pixelsTurned);
        for (const auto& datum : exif)
            if (const auto tag = keptTag(datum))
                details.exif.append(*tag);
        // Unreadable XMP is dropped whole instead of filtered.
        if (!xmpUnreadable(*from)) {
            const Exiv2::XmpData xmp = keptOf(
                from->xmpData(), [](const std::string& key) { return listed(KeptXmp, key); },
                pixelsTurned);
            std::string packet;
            // xmp stays empty when no listed key remains or encoding fails.
            if (!xmp.empty() && Exiv2::XmpParser::encode(packet, xmp) == 0)
                details.xmp = QByteArray::fromStdString(packet);
        }
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    return details;
}

bool copyAll(const QString& source, const QString& target)
{
    try {
        auto from = opened(source);
        // target is the file libvips just saved; its EXIF, XMP and IPTC are replaced by the
        // source's below.
        auto to = opened(target);
        Exiv2::ExifData exif = from->exifData();
        // The copy's pixels were already turned upright, so an orientation tag is set to 1 instead
        // of removed.
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (orientation != exif.end())
            orientation->setValue("1");
        // The sizes and the preview describe the original's pixels.
        for (const char* key : {"Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension"}) {
            const auto found = exif.findKey(Exiv2::ExifKey(key));
            if (found != exif.end())
                exif.erase(found);
        }
        // Removes the embedded preview, which shows the original's pixels.
        Exiv2::ExifThumb(exif).erase();
        Exiv2::XmpData xmp = from->xmpData();
        // XMP orientation is removed, not reset, since only the EXIF tag is rewritten.
        const auto turned = xmp.findKey(Exiv2::XmpKey(std::string(XmpOrientation)));
        if (turned != xmp.end())
            xmp.erase(turned);
        to->setExifData(exif);
        to->setXmpData(xmp);
        to->setIptcData(from->iptcData());
        // Any failure while writing throws and ends in false; target keeps the metadata libvips
        // gave it.
        to->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    return false;
}

} // namespace PictureDetails
