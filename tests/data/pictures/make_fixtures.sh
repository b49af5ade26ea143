#!/bin/sh
# Writes the picture fixtures of the decoder tests into this folder with ImageMagick, a peer
# independent of the decoders under test. Run it again only to change the fixtures: the tests
# read the committed files.
set -e
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The 4x3 test picture; its pixels are spelled out in the decoder tests.
cat > "$scratch/colors.ppm" <<'PPM'
P3 4 3 255
255 0 0   0 255 0   0 0 255   255 255 255
0 0 0   10 20 30   200 100 50   128 128 128
40 2 3   250 240 230   60 70 80   255 255 0
PPM
# The same with opacities 255 down the first column, 0 at (3, 2) and 128 at (1, 1).
cat > "$scratch/alpha.pam" <<'PAM'
P7
WIDTH 4
HEIGHT 3
DEPTH 4
MAXVAL 255
TUPLTYPE RGB_ALPHA
ENDHDR
PAM
printf '\377\000\000\377\000\377\000\377\000\000\377\377\377\377\377\377' >> "$scratch/alpha.pam"
printf '\000\000\000\377\012\024\036\200\310\144\062\377\200\200\200\377' >> "$scratch/alpha.pam"
printf '\050\002\003\377\372\360\346\377\074\106\120\377\377\377\000\000' >> "$scratch/alpha.pam"
# 13 x 11 pixels, each of its own colour, so that a pixel an interlace pass puts out of place
# shows; the picture is wide and high enough for all seven passes.
{
  echo "P3 13 11 255"
  y=0
  while [ $y -lt 11 ]; do
    x=0
    while [ $x -lt 13 ]; do
      echo "$((x * 19)) $((y * 23)) $(((x * 7 + y * 13) % 256))"
      x=$((x + 1))
    done
    y=$((y + 1))
  done
} > "$scratch/grid.ppm"
# Ten rows of grey levels 0, 25, 50 ... so that interlaced row order shows.
convert -size 3x10 gradient:black-white -depth 8 "$scratch/rows.png"

convert "$scratch/colors.ppm" -define png:color-type=2 rgb.png
convert "$scratch/alpha.pam" -define png:color-type=6 rgba.png
convert "$scratch/colors.ppm" -define png:color-type=3 palette.png
convert "$scratch/rows.png" -depth 16 -define png:color-type=0 -define png:bit-depth=16 grey16.png
convert "$scratch/rows.png" -interlace PNG -define png:color-type=0 interlaced.png
convert "$scratch/grid.ppm" -define png:color-type=2 grid.png
convert "$scratch/grid.ppm" -interlace PNG -define png:color-type=2 grid-interlaced.png
convert "$scratch/alpha.pam" -channel A -threshold 50% +channel transparent.gif
convert "$scratch/rows.png" -interlace GIF interlaced.gif
convert -size 16x8 xc:'rgb(200,100,50)' -quality 100 solid.jpg
convert -size 16x8 xc:'rgb(90,90,90)' -colorspace Gray -quality 100 grey.jpg
convert -size 16x8 xc:'rgb(200,100,50)' -quality 100 -interlace JPEG progressive.jpg
convert -size 16x8 xc:'rgb(200,100,50)' -colorspace CMYK -quality 100 cmyk.jpg
convert "$scratch/colors.ppm" -type TrueColor BMP3:rgb24.bmp
convert "$scratch/colors.ppm" -type Palette BMP3:palette8.bmp
