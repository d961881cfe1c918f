#!/usr/bin/env bash
# The real ulmclock window as desktops see it, read with xprop under a private Xvfb: WM_CLASS
# matches the desktop entry's StartupWMClass, _NET_WM_PID is the process, _NET_WM_ICON carries
# the icons at the window sizes, and the title is still "Untitled".
#
#   identity_test.sh ULMCLOCK TOOL DESKTOP_ENTRY
set -uo pipefail

CASE=identity
PROGRAM=$1
TOOL=$2
DESKTOP_ENTRY=$3
READER=""

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/clock_lib.sh"

start_xvfb
start_clock

wm_class=$(xprop -id "$WIN" -notype WM_CLASS) || fail "xprop WM_CLASS"
startup_class=$(sed -n 's/^StartupWMClass=//p' "$DESKTOP_ENTRY")
[ -n "$startup_class" ] || fail "no StartupWMClass in $DESKTOP_ENTRY"
[ "$wm_class" = "WM_CLASS = \"$startup_class\", \"$startup_class\"" ] ||
    fail "'$wm_class', the desktop entry says '$startup_class'"

pid=$(xprop -id "$WIN" -notype _NET_WM_PID) || fail "xprop _NET_WM_PID"
[ "$pid" = "_NET_WM_PID = $PROGRAM_PID" ] || fail "'$pid', the process is $PROGRAM_PID"
machine=$(xprop -id "$WIN" -notype WM_CLIENT_MACHINE)
[ "$machine" = "WM_CLIENT_MACHINE = \"$(uname -n)\"" ] || fail "'$machine', this is $(uname -n)"

sizes=$(xprop -id "$WIN" -notype _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[ "$sizes" = "Icon (16 x 16) Icon (24 x 24) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) " ] ||
    fail "_NET_WM_ICON holds '$sizes'"

name=$(xprop -id "$WIN" -notype WM_NAME)
[ "$name" = 'WM_NAME = "Untitled"' ] || fail "'$name'"

"$TOOL" close "$WIN" || fail "cannot send the close request"
expect_exit 0

PASSED=1
echo "PASS ($CASE)"
