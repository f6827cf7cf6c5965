# Shared by the Windows end-to-end scripts: a private Wine prefix in the build folder.
#   wine_prefix BUILD [NAME]  exports WINEPREFIX (BUILD/NAME, default wine), made on first use
#                             (about 15 s), keeps Wine quiet, and starts the prefix's server
#   wine_stop                 ends the server and every program still running in that prefix
#   wine_drive_c              prints the Linux path of the prefix's C: drive
#   wine_appdata              prints the Linux path of the user's %APPDATA%
# The unit suites share BUILD/wine; the end-to-end scripts use their own prefix, so that ending
# a stuck game there never touches a suite that runs beside them.
wine_prefix() {
    export WINEPREFIX="$1/${2:-wine}" WINEDEBUG=-all WINEARCH=win64
    # Wine stores a Windows file name in the Unix locale's character set, and only UTF-8 holds
    # every one of them (a bare system's C locale cannot hold "é").
    export LC_ALL=C.UTF-8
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
    ) 9>"$WINEPREFIX.lock"
    # One server for the caller's whole run, with Wine's own service processes started here:
    # each program then starts in a fraction of a second. Those services inherit the output of
    # the program that brings them up, and a test runner that reads a program's output waits
    # until every holder closes it; started here, they hold nothing of anyone's.
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_stop() { wineserver -k 2>/dev/null || true; }

wine_drive_c() { echo "$WINEPREFIX/drive_c"; }

wine_appdata() {
    local roaming
    roaming=$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
    winepath -u "$roaming" 2>/dev/null
}
