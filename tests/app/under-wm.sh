#!/usr/bin/env bash
# Runs a test binary under a virtual X server with a window manager (openbox), where windows are
# framed, stacked and placed by the desktop as on a user's machine. Exit 77 (skipped) when the
# machine lacks one of the tools.
for tool in xvfb-run openbox xdotool xprop; do
  command -v $tool >/dev/null || { echo "under-wm: no $tool, skipped"; exit 77; }
done
export QT_QPA_PLATFORM=xcb
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The window manager is up once it names itself on the root window.
for i in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
QD_WINDOW_MANAGER=openbox "$@"
rc=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
exit $rc
INNER
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$inner" "$@"
