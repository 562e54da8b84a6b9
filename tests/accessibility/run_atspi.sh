#!/usr/bin/env bash
# Starts the program under Xvfb with an accessibility bus in a library folder of two signs and
# reads its accessibility tree over AT-SPI. Usage: run_atspi.sh LOTSMAR_EXECUTABLE LIBRARY_DIR
set -euo pipefail
program="$1"
library="$2"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in Xvfb xdpyinfo xdotool dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 1; }

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
for group in "Allgemeine und Besondere Gefahrzeichen" "Neue Verkehrszeichen seit 2020"; do
    mkdir -p "$folder/Bilder/$group"
done
signs="$folder/Bilder/Allgemeine und Besondere Gefahrzeichen"
cp "$library/Bilder/Allgemeine und Besondere Gefahrzeichen/101.jpg" "$signs/101.jpg"
cp "$library/Bilder/Allgemeine und Besondere Gefahrzeichen/102.jpg" "$signs/102.jpg"
printf '101\tGefahrstelle\r\n102\tKreuzung\r\n' > "$signs/text.txt"
printf '' > "$folder/Bilder/Neue Verkehrszeichen seit 2020/text.txt"

# The program's tile store goes to a cache folder of this run's own.
mkdir "$folder/cache"
export XDG_CACHE_HOME="$folder/cache"
export folder program here
dbus-run-session -- bash -c '
    set -euo pipefail
    # Xvfb takes a free display itself and writes its number once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n 1 "$folder/display")"
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start"; kill "$xvfb" 2>/dev/null; exit 1; }
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    bus=$!
    # The program looks for the accessibility bus once, when it starts: wait until it is there.
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
        sleep 0.1
    done
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
    (cd "$folder" && exec "$program") >/dev/null 2>&1 &
    app=$!
    status=0
    /usr/bin/python3 "$here/atspi_check.py" Lotsmar || status=$?
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" || true
    kill "$bus" "$xvfb" 2>/dev/null || true
    exit $status
'
