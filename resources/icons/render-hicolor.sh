#!/bin/sh
# Renders app-icon.svg into the hicolor theme layout that desktop menus (and the window
# icon) use, and form1-icon.svg into the dialog icon sizes.
# Needs rsvg-convert (Debian package librsvg2-bin). Run again after changing app-icon.svg.
set -e
cd "$(dirname "$0")"
for s in 16 22 24 32 48 64 128 256; do
    mkdir -p hicolor/${s}x${s}/apps
    rsvg-convert -w $s -h $s app-icon.svg -o hicolor/${s}x${s}/apps/corvalent.png
done
mkdir -p hicolor/scalable/apps
cp app-icon.svg hicolor/scalable/apps/corvalent.svg
# The "Save Password" dialog's window icon, at the sizes a window manager asks for.
mkdir -p form1
for s in 16 32 48 64; do
    rsvg-convert -w $s -h $s form1-icon.svg -o form1/form1-$s.png
done
