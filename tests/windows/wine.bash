# The Wine set-up the Windows program's tests run it in: a 64-bit prefix,
# without the .NET and HTML engines (Wine would offer to download them) and
# without Wine's own debug output.
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# make_wine_prefix DIR: a new prefix in DIR, with nothing of it still
# running when this returns.
make_wine_prefix() {
  WINEPREFIX=$1 wineboot -i >/dev/null 2>&1 && WINEPREFIX=$1 wineserver -w
}

# stop_wine DIR: ends every Wine process of the prefix in DIR, and waits
# for them to be gone. Nothing running is no failure.
stop_wine() {
  WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  WINEPREFIX=$1 wineserver -w 2>/dev/null || true
}
