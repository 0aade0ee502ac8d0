#!/usr/bin/env bash
# Drives lundr's main road in a real window with xdotool while xwatch.py samples its windows:
# the water supply and the pause, recipe 1 of the month handed over from the recipe entry, "to",
# position 8, and the delivery screen restored ("計量"), which then meters and delivers the job.
#   DISPLAY=:77 tools/xcheck/lundr_road.sh [watch seconds after the road, default 60]
# lundr must be running on a fresh station root (./dyelab run lundr) on that display. Clicks go
# to places in the windows' clients as the start data lays them out; a screenshot of the screen
# after each step is left in $XCHECK_SHOTS (default /tmp/xcheck-lundr).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
after=${1:-60}
shots=${XCHECK_SHOTS:-/tmp/xcheck-lundr}
mkdir -p "$shots"
win() { xdotool search --onlyvisible --name "$1" | tail -1; }
click() {  # click <window title part> <x> <y>: a place in that window's client
  local w
  w=$(win "$1")
  [[ -n "$w" ]] || { echo "no window \"$1\""; exit 1; }
  xdotool mousemove --window "$w" "$2" "$3" click 1
}
shot() { import -window root "$shots/$1.png"; }
main="Production machine"
samples=$(( (after + 25) * 20 ))
python3 "$here/xwatch.py" --samples "$samples" --quiet --shots "$shots/watch" --shot-every 100 \
  "$main" "<<<" "Recipe entry" >"$shots/watch.txt" &
watch=$!
sleep 1
click "$main" 398 25; sleep 1            # 供水 Water
click "$main" 324 25; sleep 1.5          # 暫停 Pause: asks whether to go on without the tanks
shot 1-question
click "Message" 125 152; sleep 1         # 是 Yes
click "$main" 275 685; sleep 2           # 配方 Recipes
shot 2-recipe-entry
click "Recipe entry" 110 146; sleep 1    # recipe 1 of the month in the list
click "Recipe entry" 701 40; sleep 2     # 計量: handed over to the main screen
shot 3-handed-over
click "$main" 919 685; sleep 1           # to
click "$main" 565 193; sleep 1.5         # position 8
shot 4-position-8
click "$main" 489 685; sleep 2           # 計量: the delivery screen
shot 5-delivery
sleep "$after"
shot 6-after
wait "$watch" || true
cat "$shots/watch.txt"
