#!/usr/bin/env bash
# The built program, started as root from a fresh application folder that holds stored
# credentials: it comes up with the engine's web processes inside the sandbox (bubblewrap),
# as for any user, keeps running until it is ended, prints nothing and never writes the user
# name or the password anywhere on its output. SIGTERM then ends it with status 0.
# Usage (on an X server): tst_rootstart.sh <the corvalent executable>
set -euo pipefail

exe="$1"
if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: this is the start as root"
    exit 77
fi

work="$(mktemp -d)"
pid=""
bus=""
cleanup() {
    if [[ -n "$pid" ]]; then
        kill -KILL -- "-$pid" 2>/dev/null || true
    fi
    if [[ -n "$bus" ]]; then
        kill "$bus" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- stdout"; cat "$work/out" 2>/dev/null || true
    echo "--- stderr"; cat "$work/err" 2>/dev/null || true
    exit 1
}

app="$work/app"
mkdir -p "$app" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$exe" "$app/corvalent"

user='probe-user-Q7m'
password='Pw&Secret+9%=x'
password_encoded='Pw%26Secret%2B9%25%3Dx'
# The credentials file: "user,password," with every byte XOR 0xF0.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(b ^ 0xF0 for b in (sys.argv[1] + "," + sys.argv[2] + ",").encode("cp1252")))' \
    "$user" "$password" > "$app/pd1.txt"
chmod 600 "$app/pd1.txt"

# A session bus as a desktop has; it and what it starts write to a log of their own.
dbus-daemon --session --fork --print-address=1 --print-pid=1 > "$work/bus" 2> "$work/bus.log" \
    || fail "no session bus"
address=$(sed -n 1p "$work/bus")
bus=$(sed -n 2p "$work/bus")

# A session of its own, so that the engine's helper processes go with it.
env HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
    XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/runtime" \
    DBUS_SESSION_BUS_ADDRESS="$address" \
    setsid "$app/corvalent" > "$work/out" 2> "$work/err" &
pid=$!

alive() { kill -0 "$pid" 2>/dev/null; }
# Web processes of the session, and those of them with bubblewrap among their ancestors.
web_processes() { pgrep -s "$pid" -f WebKitWebProcess | wc -l; }
sandboxed_web_processes() {
    local n=0 p up
    for p in $(pgrep -s "$pid" -f WebKitWebProcess); do
        up="$p"
        while [[ "$up" -gt 1 ]]; do
            if [[ "$(cat /proc/"$up"/comm 2>/dev/null)" == bwrap ]]; then
                n=$((n + 1))
                break
            fi
            up=$(awk '{print $4}' /proc/"$up"/stat 2>/dev/null || echo 1)
        done
    done
    echo "$n"
}

up=""
for _ in $(seq 600); do
    alive || fail "the program ended during start-up"
    if [[ -f "$app/setInit.txt" ]] && [[ $(web_processes) -gt 0 ]] \
        && xdotool search --onlyvisible --name 'Dure Rudaruza' > /dev/null 2>&1; then
        up=yes
        break
    fi
    sleep 0.1
done
[[ -n "$up" ]] || fail "no window with a running engine within 60 s"

for _ in $(seq 30); do
    alive || fail "the program ended after start-up"
    sleep 0.1
done
[[ $(web_processes) -gt 0 ]] || fail "the engine's web processes are gone"
[[ $(sandboxed_web_processes) -eq $(web_processes) ]] \
    || fail "$(web_processes) web process(es), $(sandboxed_web_processes) of them in bubblewrap"

kill -TERM "$pid"
for _ in $(seq 100); do alive || break; sleep 0.1; done
alive && fail "SIGTERM did not end the program within 10 s"
wait "$pid" && status=0 || status=$?
[[ "$status" -eq 0 ]] || fail "the program ended with status $status after SIGTERM"
pid=""

[[ -s "$work/out" || -s "$work/err" ]] && fail "a start as root printed something"
for secret in "$user" "$password" "$password_encoded"; do
    if grep -aqrF -- "$secret" "$work/out" "$work/err"; then
        fail "a credential appeared in the program's output"
    fi
done
echo "PASS"
