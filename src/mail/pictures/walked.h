#pragma once

// How far a picture walker made a file anew.
enum class Walked
{
    NotMade,  // not laid out as the walker's format is, or not readable
    CutShort, // made as far as the file goes: it ends, or breaks off, before the picture does
    Whole
};
