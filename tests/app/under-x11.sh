#!/usr/bin/env bash
# Runs a test binary under a virtual X server (a real window system, not the offscreen platform).
# Exit 77 (skipped) when the machine has no xvfb-run.
command -v xvfb-run >/dev/null || { echo "under-x11: no xvfb-run, skipped"; exit 77; }
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
