#pragma once

#include <QString>

class QFileInfo;

// What became of one picture.
struct PictureOutcome
{
    enum Kind
    {
        Unchanged,   // packed as it is: within the size, and nothing to remove
        Cleaned,     // a copy of the same pixels made of what draws it and the details kept
        MadeSmaller, // a smaller copy
        Unreadable,  // not a picture that could be read; packed as it is
        LeftOut      // not packed: its details could not be removed
    };
    // Why the pixels were not made anew.
    enum Problem
    {
        None,
        Damaged, // not a picture that could be read (cut short, not a picture at all)
        TooLarge // decoded whole, it would take far more memory than pictures may
    };
    Kind kind = Unchanged;
    QString packedPath; // the copy, or the original for Unchanged and Unreadable
    qint64 originalBytes = 0;
    qint64 packedBytes = 0;
    Problem problem = None;
};

// Makes the copy of one picture that a message carries: no larger than longestSide
// (0: any size), turned as its orientation tag says, in its own colours. Unless
// keepDetails, every copy is made anew of the parts that draw it and the details
// PictureDetails keeps (PictureContainer), whatever else the file holds; a picture so
// made that is its original byte for byte goes as it is, and one that cannot be made so
// is left out. A picture that cannot be decoded (also one whose header describes more
// than it holds), or would take more than a gigabyte to decode whole, keeps its pixels
// as they are. JPEG stays JPEG (quality 85), PNG stays PNG with its transparency, WebP
// stays WebP; HEIC, HEIF, TIFF and BMP become JPEG (PNG when they are transparent) when
// made smaller, and HEIC and HEIF also at their own size without details. The original is
// never changed. Safe to use from several threads at once.
class PictureCopier
{
public:
    PictureCopier(int longestSide, bool keepDetails);

    // Writes the copy, when one is needed, into targetFolder under the source's name
    // (with the new format's extension), numbered " (2)", " (3)"… when that name is
    // taken there or by another file beside the source.
    PictureOutcome copy(const QString& source, const QString& targetFolder) const;

    // The bytes held whole in memory while copy() makes this copy: pictures decoded at
    // full size (HEIC, formats read through ImageMagick, interlaced PNG, lossless WebP),
    // the coefficients of a JPEG of several scans (progressive ones); 0 for those read a
    // few rows at a time or not decoded at all (also those too large to decode).
    qint64 heldBytes(const QString& source) const;

    // Call once on the GUI thread before copies are made on other threads.
    static void initialize();
    static bool isPictureName(const QString& path);

private:
    // What a picture's header says: its loader, and whether its copy needs the pixels.
    struct Header;
    Header header(const QString& source) const;
    // The copy of a picture whose pixels are not decoded, for problem.
    PictureOutcome notDecoded(const QFileInfo& source, const QString& targetFolder,
                              PictureOutcome::Problem problem) const;

    int m_longestSide;
    bool m_keepDetails;
};
