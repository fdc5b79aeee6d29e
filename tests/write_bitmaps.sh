#!/bin/bash
# write_bitmaps.sh OUTDIR QT_BMP_WRITER
#
# Writes bitmaps into OUTDIR with encoders of other projects: ImageMagick's
# BMP2 (12-byte core header), BMP3 (40-byte header) and BMP (108 or 124
# bytes) writers at each depth and compression they offer, and Qt's writer.
# Beside each NAME.bmp goes ImageMagick's own decoding of it, NAME.ppm.
set -euo pipefail
out=$1
qt_writer=$2
rm -rf "$out"
mkdir -p "$out"
cd "$out"

# 37 pixels wide, so that every kind of row is padded, and with more than
# 256 colours, so that ImageMagick keeps true colour unless told otherwise.
convert rose: -resize '37x23!' opaque.png
# Alpha growing from left to right, for the writers that keep it.
convert opaque.png \( +clone -alpha extract -fx 'i/w' \) -compose CopyOpacity -composite alpha.png

# im NAME SOURCE FORMAT [OPTION...]
im() {
    local name=$1 source=$2 format=$3
    shift 3
    convert "$source.png" "$@" "$format:$name.bmp"
}

im bmp2_24 opaque BMP2
im bmp2_16 opaque BMP2 -define bmp:subtype=RGB555
im bmp2_8 opaque BMP2 -type Palette
im bmp2_4 opaque BMP2 -colors 16
im bmp2_1 opaque BMP2 -monochrome
im bmp3_24 opaque BMP3
im bmp3_32 alpha BMP3 -define bmp3:alpha=true
im bmp3_565 opaque BMP3 -define bmp:subtype=RGB565
im bmp3_8 opaque BMP3 -type Palette -compress None
im bmp3_rle8 opaque BMP3 -type Palette -compress RLE
im bmp3_4 opaque BMP3 -colors 16
im bmp3_1 opaque BMP3 -monochrome
im bmp_24 opaque BMP
im bmp_32 alpha BMP
im bmp_565 opaque BMP -define bmp:subtype=RGB565
im bmp_555 opaque BMP -define bmp:subtype=RGB555
im bmp_1555 alpha BMP -define bmp:subtype=ARGB1555
im bmp_4444 alpha BMP -define bmp:subtype=ARGB4444
im bmp_8 opaque BMP -type Palette -compress None
im bmp_rle8 opaque BMP -type Palette -compress RLE
im bmp_4 opaque BMP -colors 16
im bmp_1 opaque BMP -monochrome
im bmp_gray opaque BMP -type Grayscale
"$qt_writer" opaque.png .

for bitmap in *.bmp; do
    convert "$bitmap" -depth 8 "${bitmap%.bmp}.ppm"
done
