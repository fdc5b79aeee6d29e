#!/bin/bash
# Writes the small images of tests/data/images with ImageMagick: one
# picture, red above blue with one lime pixel, in each kind of file the
# converter reads, and a few more that tell grey, 16-bit samples,
# transparency and scaling apart. Run it again only to add an image: the
# tests expect these files' bytes.
#   tests/data/make_images.sh [FOLDER]
set -euo pipefail

cd "${1:-$(dirname "$0")/images}"
picture=(-size 8x4 xc:red -size 8x4 xc:blue -append -fill lime -draw "point 2,1" +repage -depth 8 -strip)
convert "${picture[@]}" -define png:color-type=2 rgb.png
# Half transparent, the lime pixel wholly so.
convert "${picture[@]}" \( -size 8x8 xc:'gray(50%)' -fill black -draw "point 2,1" \) \
    -alpha off -compose CopyOpacity -composite -strip -define png:color-type=6 rgba.png
convert "${picture[@]}" -define png:color-type=3 palette.png
convert -size 8x8 gradient:white-black -depth 8 -strip -define png:color-type=0 grey.png
# Samples 0x12f0, 0x6666, 0xb333: the low bytes round the first up.
convert -size 8x8 xc:'rgb(7.3975%,40%,70.0004%)' -depth 16 -strip -define png:color-type=2 rgb16.png
convert "${picture[@]}" -quality 90 baseline.jpg
convert "${picture[@]}" -quality 90 -interlace JPEG progressive.jpg
convert "${picture[@]}" -type truecolor bmp3:rgb.bmp
convert "${picture[@]}" -transparent lime transparent.gif
# A format the converter leaves unread.
convert "${picture[@]}" ppm:rgb.ppm
# Six by ten, red above blue: scaled to eight by eight.
convert -size 6x5 xc:red -size 6x5 xc:blue -append +repage -depth 8 -strip -define png:color-type=2 tall.png
# Colours varying everywhere, as a photograph's, scaled up across and down
# along to 64 x 64.
convert -size 48x80 -seed 7 plasma:fractal -strip -quality 85 photo.jpg
