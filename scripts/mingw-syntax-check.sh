#!/bin/sh
# Compiles every source of the program (the Windows backends instead of the
# POSIX ones) with MinGW-w64 against the system's Qt 6 headers, syntax only:
# no Qt for Windows is needed. The forms are generated with the system's uic.
#   scripts/mingw-syntax-check.sh [jobs]      (default 2)
# Exits non-zero and names the files when one does not compile.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-2}
cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
qt=${QT_INCLUDE_DIR:-/usr/include/x86_64-linux-gnu/qt6}
uic=${UIC:-}
if [ -z "$uic" ]; then
    for candidate in /usr/lib/qt6/libexec/uic /usr/lib/qt6/bin/uic "$(command -v uic || true)"; do
        if [ -x "$candidate" ]; then uic=$candidate; break; fi
    done
fi
command -v "$cxx" >/dev/null || { echo "no $cxx" >&2; exit 2; }
[ -d "$qt/QtCore" ] || { echo "no Qt 6 headers in $qt" >&2; exit 2; }
[ -n "$uic" ] || { echo "no uic" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/ui"
cd "$root"
find . -path ./build -prune -o -name '*.ui' -print | while read -r form; do
    "$uic" -o "$work/ui/ui_$(basename "$form" .ui).h" "$form"
done

# Every source outside the tests, benchmarks and fuzz targets; a POSIX
# backend has a Windows file beside it.
find . \( -path ./build -o -path ./tests -o -path ./bench -o -path ./fuzz -o -path './.*' \) -prune \
    -o -name '*.cpp' ! -name '*Posix.cpp' -print | sort > "$work/sources"

includes="-I$root -I$work/ui -isystem $qt"
for module in "$qt"/Qt*; do includes="$includes -isystem $module"; done
flags="-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -DUNICODE -D_UNICODE
    -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DDEDEVAV_VERSION=\"0\"
    -DDD_HAVE_MULTIMEDIA -DDD_HAVE_TEXTTOSPEECH"
export cxx includes flags work
count=$(wc -l < "$work/sources")
# shellcheck disable=SC2016
xargs -P "$jobs" -I{} sh -c '
    if ! $cxx $flags $includes "{}" > "$work/log.$$" 2>&1; then
        echo "{}" >> "$work/failed"; cat "$work/log.$$" >&2
    fi; rm -f "$work/log.$$"' < "$work/sources"
if [ -s "$work/failed" ]; then
    echo "MinGW syntax check: $(wc -l < "$work/failed") of $count sources fail:" >&2
    cat "$work/failed" >&2
    exit 1
fi
echo "MinGW syntax check: all $count sources compile"
