#!/usr/bin/env bash
# Drives the README's station road in the hub's real window with xdotool, twice to the same slot:
# a recipe T-0001 with LR-101 typed and saved, station 2 (KELVB\C) and 計量 1. The start data's
# K-0001 waits in kelvb's position A1-1, so the first 計量 1 asks already (answered Yes: T-0001
# replaces it); the second asks about T-0001 (answered No: nothing is written, the row shows as
# not sent). Then gantl is started on the same root and its first click goes to 製母液.
#   DISPLAY=:77 DYELAB_ROOT=$(mktemp -d) tools/xcheck/station_road.sh
# The hub must be running on that fresh root (./dyelab run hollck) on that display; this script
# starts gantl itself. Clicks go to places in the windows' clients as the start data lays them
# out; a screenshot of the screen after each step is left in $XCHECK_SHOTS (default
# /tmp/xcheck-station), and each step says what it saw.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shots=${XCHECK_SHOTS:-/tmp/xcheck-station}
mkdir -p "$shots"
win() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1; }
click() {  # click <window title part> <x> <y>: a place in that window's client
  local w
  w=$(win "$1")
  [[ -n "$w" ]] || { echo "no window \"$1\""; exit 1; }
  xdotool mousemove --window "$w" "$2" "$3" click 1
}
shot() { import -window root "$shots/$1.png"; }
# The hub's message box: a visible window of the hub titled by the program's name (a search by
# name alone does not find it as visible).
box() {
  local w
  for w in $(xdotool search --onlyvisible --class hollck 2>/dev/null); do
    [[ "$(xdotool getwindowname "$w")" == hollck ]] && { echo "$w"; return; }
  done
  return 0
}
asked() { [[ -n "$(box)" ]]; }
hub="Lab Hub"

click "$hub" 770 42; sleep 0.3; xdotool type "T-0001"; xdotool key Tab    # 編號
click "$hub" 611 167; sleep 0.3; xdotool type "LR-101"; xdotool key Tab   # line 1's dye
click "$hub" 708 167; sleep 0.3; xdotool type "0.5"; xdotool key Tab      # line 1's amount
sleep 0.5
click "$hub" 132 750; sleep 1.5                                           # 存檔
click "$hub" 302 66; sleep 1.5                                            # station 2, KELVB\C
shot 1-saved
for time in 1 2; do
  click "$hub" 212 750; sleep 2.5                                         # 計量 1
  shot "$((time + 1))-asked-$time"
  if asked; then echo "計量 1 #$time: asked"; else echo "計量 1 #$time: NOT asked"; fi
  if [[ $time -eq 1 ]]; then
    asked && xdotool mousemove --window "$(box)" 362 80 click 1           # Yes
  else
    asked && xdotool key Return                                           # No, the default
  fi
  sleep 2
  shot "$((time + 1))-answered-$time"
  asked && xdotool key Return                                             # the rows-kept message
  sleep 1
done

# gantl on its station root: the first click on a freshly shown main screen opens 製母液.
"$here/../../dyelab" run gantl >"$shots/gantl.log" 2>&1 &
for _ in $(seq 1 60); do
  [[ -n "$(win 配方傳送計量程式)" ]] && break
  sleep 0.5
done
sleep 1.5
click 配方傳送計量程式 135 719; sleep 2                                 # 製母液
shot 4-gantl-first-click
if [[ -n "$(win 母液泡制)" ]]; then echo "gantl: the first click opened 製母液"; else echo "gantl: the first click was lost"; fi
