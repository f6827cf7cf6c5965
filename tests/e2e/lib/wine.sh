# Shared by the Windows end-to-end scripts: the build's private Wine prefix.
#   wine_prefix BUILD   exports WINEPREFIX (BUILD/wine), made on first use; quiet Wine
#   wine_drive_c        prints the Linux path of the prefix's C: drive
#   wine_appdata        prints the Linux path of the user's %APPDATA%
# The prefix is made once per build folder (about 20 s) and shared by the scripts and suites.
wine_prefix() {
    export WINEPREFIX="$1/wine" WINEDEBUG=-all WINEARCH=win64
    # No Mono or Gecko installer dialogs, no menu entries or file associations on the host.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.wendry-ready" ]; then
            rm -rf "$WINEPREFIX"
            DISPLAY= wineboot -i >/dev/null 2>&1
            wineserver -w
            touch "$WINEPREFIX/.wendry-ready"
        fi
    ) 9>"$1/wine.lock"
}

wine_drive_c() { echo "$WINEPREFIX/drive_c"; }

wine_appdata() {
    local roaming
    roaming=$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
    winepath -u "$roaming" 2>/dev/null
}
