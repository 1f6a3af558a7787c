#!/bin/sh
# Renders app-icon.svg into the hicolor theme layout that desktop menus look in.
# Needs rsvg-convert (Debian package librsvg2-bin). Run again after changing app-icon.svg.
set -e
cd "$(dirname "$0")"
for s in 16 22 24 32 48 64 128 256; do
    mkdir -p hicolor/${s}x${s}/apps
    rsvg-convert -w $s -h $s app-icon.svg -o hicolor/${s}x${s}/apps/corvalent.png
done
mkdir -p hicolor/scalable/apps
cp app-icon.svg hicolor/scalable/apps/corvalent.svg
