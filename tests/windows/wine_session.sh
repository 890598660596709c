#!/bin/sh
# The wine session of one Windows lane run, in the wine prefix named by $WINEPREFIX.
#   wine_session.sh WINE64 WINESERVER start   makes the prefix afresh and keeps a wine server running
#   wine_session.sh WINE64 WINESERVER stop    ends that server and removes the prefix
# When wine cannot start, "start" fails loudly: the lane's tests then fail too and never pass unrun.
set -eu
wine=$1
wineserver=$2
action=$3
: "${WINEPREFIX:?the lane sets WINEPREFIX}"
log="$WINEPREFIX.log"

case "$action" in
start)
    # A server left by an interrupted run would keep the old prefix's registry alive.
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$log"
    mkdir -p "$WINEPREFIX"
    # One server for every test of the run: each program then starts in well under a second. It stops by
    # itself a minute after the last program, should the "stop" step never run.
    "$wineserver" -p60 </dev/null >>"$log" 2>&1
    if ! "$wine" wineboot --init </dev/null >>"$log" 2>&1 ||
        [ "$("$wine" cmd /c echo ready </dev/null 2>>"$log" | tr -d '\r')" != ready ]; then
        cat "$log" >&2
        echo "wine cannot start a Windows program in $WINEPREFIX: the Windows lane cannot run" >&2
        exit 1
    fi
    echo "wine prefix ready: $WINEPREFIX"
    ;;
stop)
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$log"
    ;;
*)
    echo "usage: $0 WINE64 WINESERVER start|stop" >&2
    exit 2
    ;;
esac
