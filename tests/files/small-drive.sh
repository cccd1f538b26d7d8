#!/bin/sh
# A drive of 16 KB for the full-drive test of the Win32 file calls under
# Wine: a tmpfs mounted on FOLDER and mapped as drive LETTER in the
# WINEPREFIX (default ~/.wine), with a marker file the test looks for.
#   small-drive.sh up FOLDER LETTER      small-drive.sh down FOLDER LETTER
# Mounting needs root; without it "up" says so and succeeds all the same, and
# the test is skipped with its reason.
set -u
action=$1 folder=$2 letter=$3
prefix=${WINEPREFIX:-$HOME/.wine}
link="$prefix/dosdevices/$letter:"
case $action in
up)
    mkdir -p "$folder"
    if ! mountpoint -q "$folder" && ! mount -t tmpfs -o size=16k,mode=0777 tmpfs "$folder" 2>/dev/null; then
        echo "cannot mount a 16 KB tmpfs on $folder (needs root): the full-drive test is skipped"
        exit 0
    fi
    if [ ! -d "$prefix/dosdevices" ]; then
        echo "no WINEPREFIX at $prefix: the full-drive test is skipped"
        umount "$folder"
        exit 0
    fi
    : > "$folder/.dd-small-drive"
    rm -f "$link"
    ln -s "$folder" "$link"
    echo "drive $letter: is a 16 KB tmpfs on $folder"
    ;;
down)
    if [ -L "$link" ] && [ "$(readlink "$link")" = "$folder" ]; then rm -f "$link"; fi
    if mountpoint -q "$folder"; then umount "$folder" || umount -l "$folder"; fi
    rmdir "$folder" 2>/dev/null
    exit 0
    ;;
esac
