#!/usr/bin/env bash
# The built program, started as root with no engine flags in its environment, from a fresh
# application folder that holds stored credentials: it comes up with the engine's sandbox
# turned off and says so on stderr, keeps running until it is killed, and never writes the
# user name or the password to stdout or stderr.
# Usage (under xvfb-run -a): tst_rootstart.sh <the corvalent executable>
set -euo pipefail

exe="$1"
if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: the sandbox is only turned off for root"
    exit 77
fi

work="$(mktemp -d)"
pid=""
cleanup() {
    if [[ -n "$pid" ]]; then
        kill -TERM -- "-$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL -- "-$pid" 2>/dev/null || true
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
mkdir -p "$app" "$work/home"
cp "$exe" "$app/corvalent"

user='probe-user-Q7m'
password='Pw&Secret+9%=x'
password_encoded='Pw%26Secret%2B9%25%3Dx'
# The credentials file: "user,password," with every byte XOR 0xF0.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(b ^ 0xF0 for b in (sys.argv[1] + "," + sys.argv[2] + ",").encode("cp1252")))' \
    "$user" "$password" > "$app/pd1.txt"
chmod 600 "$app/pd1.txt"

# A session of its own, so that the engine's helper processes go with it.
env -u QTWEBENGINE_CHROMIUM_FLAGS HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
    XDG_CACHE_HOME="$work/home/cache" XDG_CONFIG_HOME="$work/home/config" \
    setsid "$app/corvalent" > "$work/out" 2> "$work/err" &
pid=$!

alive() { kill -0 "$pid" 2>/dev/null; }
engine_processes() { ps -o comm= -s "$pid" 2>/dev/null | grep -c '^QtWebEngine' || true; }

# Up: start-up has rewritten setInit.txt, the window is mapped and the engine has helpers.
up=""
for _ in $(seq 600); do
    alive || fail "the program ended during start-up"
    if [[ -f "$app/setInit.txt" ]] && [[ $(engine_processes) -gt 0 ]] \
        && xdotool search --onlyvisible --name 'Dure Rudaruza' > /dev/null 2>&1; then
        up=yes
        break
    fi
    sleep 0.1
done
[[ -n "$up" ]] || fail "no window with a running engine within 60 s"

# Still running a while later: the engine did not refuse to run as root.
for _ in $(seq 30); do
    alive || fail "the program ended after start-up"
    sleep 0.1
done
[[ $(engine_processes) -gt 0 ]] || fail "the engine's processes are gone"

grep -q -- '--no-sandbox' "$work/err" || fail "stderr does not say that the sandbox is off"
for secret in "$user" "$password" "$password_encoded"; do
    if grep -aqF -- "$secret" "$work/out" "$work/err"; then
        fail "a credential appeared in the program's output"
    fi
done
echo "PASS: started as root without engine flags, no credential in the output"
