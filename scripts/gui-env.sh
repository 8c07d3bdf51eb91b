# The environment of every GTK program run headless here (GUI tests, demo
# screenshot, benchmarks): X11 under Xvfb, software GL, no accessibility bus,
# settings in memory. Sourced, not run.
export GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory
# No session bus: GTK would otherwise spend a second looking for one per process.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
