#pragma once

/** The window's pictures as embedded PNG data: BinaryData::<symbol> points at
    the bytes and BinaryData::<symbol>Size is their count, for every picture of
    the catalogue (numbered ones as temp_binary_data_<number>, the slider thumbs
    as flatThumbPng and uprightThumbPng). The data is drawn at build time by
    tools/artgen; this header depends only on the catalogue, so the plug-in's
    code compiles before the generator has run. */

#include "editor/PictureCatalogue.h"

namespace BinaryData
{
#define QEV_DECLARE_PICTURE(symbol, number, subject, state, mode, size)                                                \
    extern const char* const symbol;                                                                                   \
    extern const int symbol##Size;

    QEV_PICTURES (QEV_DECLARE_PICTURE)

#undef QEV_DECLARE_PICTURE
}
