#!/bin/sh
# `make run`: starts the recorder from the stage folder of BUILD (first argument).
#
# It records from the receiver saved in the user's registry. When none is saved, a serial
# receiver that is plugged in is used at 4800 baud; when there is none either, the demo
# receiver: nmea-replay serves NMEA_LOG (default: a real receiver's log) on a pseudo-terminal,
# at the pace of the log's timestamps, NMEA_SPEED times faster (default 1), over and over. The
# plugged-in or demo receiver is written to a registry file of the stage folder, so the user's
# own registry is never touched. The demo's pseudo-terminal is named to the recorder in
# MARVENTO_DEMO_RECEIVER, so that it is among the serial ports the recorder publishes, after
# those of any receiver plugged in, as a receiver like any other: GPS receiver -> Search finds it
# and the manual set-up lists it. Ending Marvento ends the replay.
#
# MARVENTO_DISPLAY=headless runs without a window (the default when no display exists).
set -eu

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
stage=$(cd "$build/stage" && pwd)
replay_program=$(cd "$build/tools" && pwd)/nmea-replay
log=${NMEA_LOG:-$root/tests/data/nmea/haicom-305N.log}
speed=${NMEA_SPEED:-1}
gps_key='HKEY_CURRENT_USER\Software\Ostrel\GPS'

user_registry() {
    if [ -n "${MARVENTO_REGISTRY:-}" ]; then
        echo "$MARVENTO_REGISTRY"
    else
        echo "${XDG_CONFIG_HOME:-$HOME/.config}/marvento/registry"
    fi
}

# True when the registry file names a receiver port under the saved receiver's key.
has_saved_receiver() {
    [ -f "$1" ] && awk -v key="[$gps_key]" '
        /^\[/ { inside = (tolower($0) == tolower(key)) }
        inside && tolower($0) ~ /^"port"="[^"]+"/ { found = 1 }
        END { exit !found }' "$1"
}

plugged_receiver() {
    for device in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/rfcomm*; do
        if [ -c "$device" ]; then
            echo "$device"
            return
        fi
    done
}

# A registry of the stage folder naming the receiver's port, with the log switched on.
write_stage_registry() {
    registry="$stage/registry"
    printf '[HKEY_CURRENT_USER\\Software\\Ostrel]\n"Log"=dword:00000001\n' > "$registry.tmp"
    printf '[%s]\n"port"="%s"\n"baudrate"=dword:%08x\n' "$gps_key" "$1" 4800 >> "$registry.tmp"
    mv "$registry.tmp" "$registry"
    MARVENTO_REGISTRY=$registry
    export MARVENTO_REGISTRY
}

replay_pid=
stop_replay() {
    if [ -n "$replay_pid" ]; then
        kill "$replay_pid" 2>/dev/null || true
        wait "$replay_pid" 2>/dev/null || true
    fi
}
trap stop_replay EXIT
# Ctrl+C reaches Marvento, which exports today's track before it ends; the script only waits.
trap 'true' INT TERM HUP

registry=$(user_registry)
if has_saved_receiver "$registry"; then
    echo "Marvento: recording from the receiver saved in $registry"
elif device=$(plugged_receiver) && [ -n "$device" ]; then
    echo "Marvento: recording from $device at 4800 baud (registry $stage/registry)"
    write_stage_registry "$device"
else
    echo "Marvento: no receiver; the demo replays $log at ${speed}x its own pace"
    link="$stage/demo-receiver"
    "$replay_program" "$log" --pace "$speed" --now --loop --link "$link" > /dev/null &
    replay_pid=$!
    tries=0
    while [ ! -e "$link" ] && [ $tries -lt 100 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    write_stage_registry "$link"
    MARVENTO_DEMO_RECEIVER=$link
    export MARVENTO_DEMO_RECEIVER
fi

echo "Marvento: at exit today's track is written to Marvento/<date>.kmz in your documents folder"
echo "          (or on the largest storage card); Ctrl+C ends it the same way"
status=0
"$stage/Marvento" || status=$?
exit $status
