#!/bin/sh
# `make run`: starts the recorder from the stage folder of BUILD (first argument).
#
# It records from the receiver saved in the user's registry while its port exists, else from
# the one saved in the registry file of the stage folder (the receiver the user accepted in the
# GPS receiver dialog at an earlier `make run`) while its port exists. When no saved receiver's
# port exists, a serial receiver that is plugged in is used at 4800 baud; when there is none
# either, the demo receiver: nmea-replay serves NMEA_LOG (default: a real receiver's log) on a
# pseudo-terminal, at the pace of the log's timestamps, NMEA_SPEED times faster (default 1),
# over and over. The plugged-in or demo receiver is saved in the stage folder's registry file,
# whose other values stay, so the user's own registry is never touched. The demo's
# pseudo-terminal is named to the recorder in MARVENTO_DEMO_RECEIVER, so that it is among the
# serial ports the recorder publishes, after those of any receiver plugged in, as a receiver like
# any other: GPS receiver -> Search finds it and the manual set-up lists it. Ending Marvento ends
# the replay.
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
ports_key='HKEY_LOCAL_MACHINE\Drivers\Active'
stage_registry=$stage/registry
demo_link=$stage/demo-receiver

user_registry() {
    if [ -n "${MARVENTO_REGISTRY:-}" ]; then
        echo "$MARVENTO_REGISTRY"
    else
        echo "${XDG_CONFIG_HOME:-$HOME/.config}/marvento/registry"
    fi
}

# The device of the receiver saved in a registry file: its port when that is a path, else the
# device of the serial port of that name which the recorder published there; nothing when no
# receiver is saved or its port name is not published. Keys and names compare as the recorder
# compares them, ignoring case.
saved_device() {
    [ -f "$1" ] || return 0
    GPS_KEY="[$gps_key]" PORTS_KEY="[$ports_key\\" awk '
        function text(line) {
            sub(/^"[^"]*"="/, "", line)
            sub(/"[ \t\r]*$/, "", line)
            gsub(/\\\\/, "\001", line)
            gsub(/\\"/, "\"", line)
            gsub(/\001/, "\\", line)
            return line
        }
        BEGIN { gps = tolower(ENVIRON["GPS_KEY"]); ports = tolower(ENVIRON["PORTS_KEY"]) }
        /^\[/ { section = tolower($0); sub(/[ \t\r]+$/, "", section); next }
        section == gps && tolower($0) ~ /^"port"="/ { port = text($0) }
        index(section, ports) == 1 && tolower($0) ~ /^"name"="/ { name[section] = text($0) }
        index(section, ports) == 1 && tolower($0) ~ /^"device"="/ { device[section] = text($0) }
        END {
            if (port == "")
                exit
            if (substr(port, 1, 1) == "/") {
                print port
                exit
            }
            for (s in name)
                if (tolower(name[s]) == tolower(port) && device[s] != "") {
                    print device[s]
                    exit
                }
        }' "$1"
}

# True when the receiver saved in the registry file has a port that exists now: a character
# device, or a link to one, as a plugged-in receiver is. A saved port that is a file or a folder
# is said and not taken. The demo's terminal is none: the demo starts afresh below when it is
# the receiver saved.
saved_port_exists() {
    saved=$(saved_device "$1")
    if [ -z "$saved" ] || [ "$saved" = "$demo_link" ]; then
        return 1
    fi
    if [ -c "$saved" ]; then
        return 0
    fi
    if [ -e "$saved" ]; then
        echo "Marvento: the port $saved saved in $1 is not a serial device; it is left out"
    fi
    return 1
}

plugged_receiver() {
    for device in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/rfcomm*; do
        if [ -c "$device" ]; then
            echo "$device"
            return
        fi
    done
}

use_stage_registry() {
    MARVENTO_REGISTRY=$stage_registry
    export MARVENTO_REGISTRY
}

# Saves the receiver's port in the stage folder's registry file, keeping its other keys; a new
# file also switches the log on.
save_stage_receiver() {
    if [ -f "$stage_registry" ]; then
        GPS_KEY="[$gps_key]" awk '
            BEGIN { gps = tolower(ENVIRON["GPS_KEY"]) }
            /^\[/ { inside = (tolower($0) == gps) }
            !inside' "$stage_registry" > "$stage_registry.tmp"
    else
        printf '[HKEY_CURRENT_USER\\Software\\Ostrel]\n"Log"=dword:00000001\n' > "$stage_registry.tmp"
    fi
    printf '[%s]\n"port"="%s"\n"baudrate"=dword:%08x\n' "$gps_key" "$1" 4800 >> "$stage_registry.tmp"
    mv "$stage_registry.tmp" "$stage_registry"
    use_stage_registry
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
if saved_port_exists "$registry"; then
    echo "Marvento: recording from the receiver saved in $registry ($saved)"
elif saved_port_exists "$stage_registry"; then
    echo "Marvento: recording from the receiver saved in $stage_registry ($saved)"
    use_stage_registry
elif device=$(plugged_receiver) && [ -n "$device" ]; then
    echo "Marvento: no saved receiver's port exists; recording from $device at 4800 baud" \
        "(registry $stage_registry)"
    save_stage_receiver "$device"
else
    echo "Marvento: no saved receiver's port exists and no receiver is plugged in; the demo" \
        "replays $log at ${speed}x its own pace"
    "$replay_program" "$log" --pace "$speed" --now --loop --link "$demo_link" > /dev/null &
    replay_pid=$!
    tries=0
    while [ ! -e "$demo_link" ] && [ $tries -lt 100 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    save_stage_receiver "$demo_link"
    MARVENTO_DEMO_RECEIVER=$demo_link
    export MARVENTO_DEMO_RECEIVER
fi

echo "Marvento: at exit today's track is written to Marvento/<date>.kmz in your documents folder"
echo "          (or on the largest storage card); Ctrl+C ends it the same way"
status=0
"$stage/Marvento" || status=$?
exit $status
