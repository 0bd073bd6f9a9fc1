# The accessibility bus for a journey: sourced after harness.sh, called after e2e_begin.
#
# Starts a private session bus, the AT-SPI bus launcher (which starts the accessibility bus)
# and the registry, each remembered by its PID so the harness stops it at exit, and makes
# the programs started afterwards publish their widgets there. Scripts then read and drive
# the programs with tests/e2e/atspi_read.py under Debian's /usr/bin/python3.
#
#   a11y_begin                  # skips the journey (e2e_skip) when the bus cannot be had here

A11Y_PYTHON=/usr/bin/python3
A11Y_LAUNCHER=/usr/libexec/at-spi-bus-launcher
A11Y_REGISTRY=/usr/libexec/at-spi2-registryd

a11y_missing() {
    command -v dbus-daemon >/dev/null 2>&1 || { echo "dbus-daemon"; return; }
    command -v gdbus >/dev/null 2>&1 || { echo "gdbus"; return; }
    [ -x "$A11Y_LAUNCHER" ] || { echo "$A11Y_LAUNCHER (at-spi2-core)"; return; }
    [ -x "$A11Y_REGISTRY" ] || { echo "$A11Y_REGISTRY (at-spi2-core)"; return; }
    "$A11Y_PYTHON" -c "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi" \
        >/dev/null 2>&1 || { echo "the Atspi bindings of $A11Y_PYTHON (python3-pyatspi, gir1.2-atspi-2.0)"; return; }
}

a11y_bus_address() {
    gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress 2>/dev/null |
        sed -nE "s/^\('(.*)',\)$/\1/p" | grep .
}

a11y_begin() {
    local missing
    missing=$(a11y_missing)
    [ -z "$missing" ] || e2e_skip "the accessibility bus needs $missing (tools/test installs it)"
    local out
    out=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) ||
        e2e_fail "the session bus did not start"
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
    E2E_PIDS+=("$(sed -n 2p <<<"$out")")
    "$A11Y_LAUNCHER" --launch-immediately >"$E2E_DIR/atspi-bus.log" 2>&1 &
    local launcher=$!
    E2E_PIDS+=("$launcher")
    e2e_poll a11y_bus_address >/dev/null || e2e_fail "the accessibility bus did not start"
    local address child
    address=$(a11y_bus_address)
    child=$(pgrep -P "$launcher" | head -n 1 || true)
    [ -n "$child" ] && E2E_PIDS+=("$child")
    AT_SPI_BUS_ADDRESS=$address "$A11Y_REGISTRY" --use-gnome-session=false \
        >"$E2E_DIR/atspi-registry.log" 2>&1 &
    E2E_PIDS+=($!)
    # Qt publishes its widgets only when asked to, or when a screen reader is running.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    e2e_log "accessibility bus at $address"
}
