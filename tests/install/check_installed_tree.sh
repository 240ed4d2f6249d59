#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and checks the desktop integration there:
#   check_installed_tree.sh SOURCE_DIR BUILD_DIR PREFIX
set -euo pipefail
source=$1
build=$2
prefix=$3
id=org.converterdevs.Converter
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null

# The validators pass some findings with exit status 0, as hints or infos: count any output.
desktop=$prefix/share/applications/$id.desktop
if ! report=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$report" ]; then
    fail "desktop-file-validate $desktop: $report"
fi

# AppStream before 1.0 (Debian 12 has 0.16) knows no <developer>, which 1.0 puts in place of the
# <developer_name> it deprecates: that one finding tells the validator's age, not a fault.
metainfo=$prefix/share/metainfo/$id.metainfo.xml
known_tags=.
if appstreamcli --version | grep -q 'version: 0\.'; then known_tags='unknown-tag developer$'; fi
if ! report=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
    grep '^[EWI]: ' <<< "$report" | grep -qv "$known_tags"; then
    fail "appstreamcli validate $metainfo: $report"
fi

# The screenshot the metainfo names is the README's picture, of the size it says: 16:9, and at
# least 620 pixels wide, as software centres ask.
picture=$source/docs/window.png
size=$(file -b "$picture" | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1 \2/p')
read -r width height <<< "${size:-0 0}"
if [ "$width" -lt 620 ] || [ $((width * 9)) != $((height * 16)) ] ||
    ! grep -q "<image type=\"source\" width=\"$width\" height=\"$height\">.*/docs/window.png<" \
        "$metainfo"; then
    fail "screenshot $picture: ${width}x$height, not 16:9 of 620 pixels or more, or not as $metainfo says"
fi

# The software centre's catalogue takes the icon from the installed tree.
catalog=$prefix.catalog
rm -rf "$catalog"
if ! report=$(appstreamcli compose --no-net --no-color --origin=converter \
                  --result-root="$catalog" --prefix=/ "$prefix" 2>&1) ||
    ! zgrep -q "<icon type=\"cached\" width=\"64\" height=\"64\">$id.png</icon>" \
        "$catalog"/share/swcatalog/xml/converter.xml.gz; then
    fail "appstreamcli compose $prefix: $report"
fi

# Each size is a picture of that size, in the folder of that size.
for size in 16 22 24 32 48 64 128 256; do
    picture=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    if ! file "$picture" | grep -q "PNG image data, $size x $size,"; then
        fail "$picture: $(file -b "$picture" 2>&1)"
    fi
done
if ! file "$prefix/share/icons/hicolor/scalable/apps/$id.svg" | grep -q 'SVG Scalable Vector'; then
    fail "no scalable icon"
fi
if find "$prefix" -name '*.xpm' | grep -q .; then
    fail "an XPM icon is installed"
fi

# The manual page formats without a warning from groff or man.
page=$prefix/share/man/man1/converter.1.gz
if ! report=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
                  man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 > /dev/null) ||
    [ -n "$report" ]; then
    fail "man $page: $report"
fi

[ "$failures" = 0 ] &&
    echo "installed tree in $prefix: desktop entry, metainfo, screenshot, icons, manual page"
exit $((failures > 0))
