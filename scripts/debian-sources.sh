#!/usr/bin/env bash
# Fetching, unpacking and building Debian 12 source packages into one static prefix; sourced by
# the scripts that build the libraries of the cross builds (Windows, the browser).
#
# The sourcing script sets: build (its build folder), prefix (the install prefix), stamps
# (a folder of one stamp per built library), logs, work (scratch folders), sources (the pins,
# <source>=<version>, in build order), patchless (an associative array of sources that Debian
# carries no patches for), and defines build_<source> <tree> <folder> for every pin. Then it
# calls debian_sources_build.

# --- fetching and unpacking -------------------------------------------------------------------

apt_state=$build/apt
apt_src=()
apt_ready=0
# A private apt state whose deb-src entries are the machine's own package sources, so the
# machine's apt set-up stays as it is and no mirror is named here.
apt_prepare() {
    [ $apt_ready -eq 1 ] && return 0
    mkdir -p "$apt_state/lists/partial" "$apt_state/parts" "$apt_state/cache/archives/partial"
    chmod 755 "$apt_state"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        >"$apt_state/parts/src.sources"
    apt_src=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_state/parts"
             -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache")
    # The downloads land in the build tree, which apt's unprivileged _apt user cannot write to;
    # apt would download as root anyway, with a warning per file.
    [ "$(id -u)" -eq 0 ] && apt_src+=(-o APT::Sandbox::User=root)
    apt-get "${apt_src[@]}" update -qq >&2
    apt_ready=1
}

# The files a .dsc lists, as "sha256 name" lines.
dsc_files() {
    awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $1 "  " $3 }' "$1"
}

# Unpacks <source>=<version> into $build/src/<source>_<version> (without the epoch), fetching it
# first when needed, and sets $tree to that folder.
unpack() {
    local name=${1%%=*} version=${1#*=}
    local plain=${version#*:}
    tree=$build/src/${name}_$plain
    [ -d "$tree" ] && return 0
    local dl=$build/sources dsc=$build/sources/${name}_$plain.dsc
    mkdir -p "$dl" "$build/src"
    local log=$logs/$name.fetch.log
    local all_there=1 sum file
    if [ -f "$dsc" ]; then
        while read -r sum file; do [ -f "$dl/$file" ] || all_there=0; done < <(dsc_files "$dsc")
    else
        all_there=0
    fi
    if [ $all_there -eq 0 ]; then
        apt_prepare
        if ! (cd "$dl" && apt-get "${apt_src[@]}" source --download-only -q "$name=$version") >"$log" 2>&1; then
            if [ ! -f "$dsc" ]; then
                echo "$name: pinned version $version cannot be fetched (see $log). The package sources have:" >&2
                apt-cache "${apt_src[@]}" showsrc "$name" 2>/dev/null | sed -n 's/^Version: /  /p' >&2
                return 1
            fi
        fi
    fi
    local missing=()
    while read -r sum file; do [ -f "$dl/$file" ] || missing+=("$file"); done < <(dsc_files "$dsc")
    rm -rf "$tree.tmp"
    if [ ${#missing[@]} -eq 0 ]; then
        dpkg-source -x "$dsc" "$tree.tmp" >>"$log" 2>&1 || {
            echo "$name: dpkg-source -x failed, see $log" >&2; return 1; }
    elif [ -n "${patchless[$name]:-}" ] && [ ${#missing[@]} -eq 1 ] \
         && [[ ${missing[0]} == *.debian.tar.* ]]; then
        echo "$name: the mirror lacks ${missing[0]}; Debian has no patches for $version, building the upstream tarball" >&2
        local orig
        orig=$(dsc_files "$dsc" | awk '$2 ~ /\.orig\.tar\./ { print $2 }')
        (cd "$dl" && dsc_files "$dsc" | grep -F "  $orig" | sha256sum -c --quiet -) >>"$log" 2>&1 || {
            echo "$name: $orig does not match its .dsc checksum" >&2; return 1; }
        mkdir -p "$tree.tmp"
        tar -xf "$dl/$orig" -C "$tree.tmp" --strip-components=1
    else
        echo "$name: could not fetch ${missing[*]} (see $log)" >&2
        return 1
    fi
    mv "$tree.tmp" "$tree"
}

# --- building every pin that has no stamp yet ---------------------------------------------------

debian_sources_build() {
    local pin name version start dir log status
    for pin in "${sources[@]}"; do
        name=${pin%%=*}
        version=${pin#*=}
        upstream=${version#*:}
        upstream=${upstream%-*}
        if [ -f "$stamps/$name" ]; then
            echo "$name $version: cached"
            continue
        fi
        start=$SECONDS
        unpack "$pin"
        dir=$work/$name
        rm -rf "$dir" "$dir.cross"
        log=$logs/$name.build.log
        # Not under `if`: there bash would ignore set -e inside the build function.
        set +e
        mkdir -p "$dir"
        (set -e; cd "$dir"; "build_$name" "$tree" "$dir") >"$log" 2>&1
        status=$?
        set -e
        if [ $status -ne 0 ]; then
            echo "$name $version: FAILED, last lines of $log:" >&2
            tail -n 30 "$log" >&2
            exit 1
        fi
        rm -rf "$dir" "$dir.cross"
        echo "$pin" >"$stamps/$name"
        echo "$name $version: built ($((SECONDS - start)) s)"
    done
}
