#!/usr/bin/env bash
# Builds the two Debian packages (tools/build_package.sh, in BUILD_DIR) and checks what a Debian
# reviewer checks: lintian with every tag shown (-EvIL +pedantic) fails on an error or a warning;
# the programs hardened (fortified functions, RELRO, immediate binding) and stripped; the desktop
# entry silent under desktop-file-validate and the AppStream metadata clean under appstreamcli
# --pedantic; each package with its own files, copyright and changelog; the command-line tool's
# package needing neither X11 nor OpenGL; the clock recommending the tool.
#
#   check_package.sh BUILD_DIR APP_ID
set -uo pipefail

BUILD=$1
ID=$2
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d /tmp/ulm-package.XXXXXX)
FAILED=0
trap 'if [ $FAILED = 0 ]; then rm -rf "$WORK"; else echo "kept $WORK"; fi' EXIT

fail() {
    echo "FAIL (package): $*"
    FAILED=1
}

JOBS=${JOBS:-2} "$SOURCE/tools/build_package.sh" "$BUILD" >"$WORK/build.log" 2>&1 ||
    { tail -n 40 "$WORK/build.log"; fail "tools/build_package.sh"; exit 1; }

version=$(dpkg-parsechangelog -l "$SOURCE/data/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
clock=$BUILD/ulmclock_${version}_$arch.deb
cli=$BUILD/ulmclock-cli_${version}_$arch.deb
for deb in "$clock" "$cli"; do
    [ -f "$deb" ] || { fail "no $deb; built: $(ls "$BUILD"/*.deb 2>/dev/null)"; exit 1; }
done

# lintian: every tag is printed; errors and warnings fail.
lintian -EvIL +pedantic --show-overrides --no-cfg "$clock" "$cli" >"$WORK/lintian.txt" 2>&1
sed 's/^/  lintian: /' "$WORK/lintian.txt"
grep -E '^[EW]: ' "$WORK/lintian.txt" >/dev/null && fail "lintian reports errors or warnings (above)"

field() { dpkg-deb -f "$1" "$2"; }
for deb in "$clock" "$cli"; do
    [ "$(field "$deb" Version)" = "$version" ] || fail "$deb: version $(field "$deb" Version), changelog $version"
    mkdir -p "$WORK/$(basename "$deb")"
    dpkg-deb -x "$deb" "$WORK/$(basename "$deb")"
done
CLOCK=$WORK/$(basename "$clock")
CLI=$WORK/$(basename "$cli")

# Each package with its files: the programs apart, the completions and the tool's page with the
# tool, every doc folder with the copyright file and the changelog, compressed.
listing() { (cd "$1" && find . ! -type d | sed 's|^\./||' | sort); }
for f in usr/bin/ulmclock-cli usr/share/man/man1/ulmclock-cli.1.gz \
    usr/share/bash-completion/completions/ulmclock-cli usr/share/zsh/vendor-completions/_ulmclock-cli \
    usr/share/fish/vendor_completions.d/ulmclock-cli.fish \
    usr/share/doc/ulmclock-cli/copyright usr/share/doc/ulmclock-cli/changelog.Debian.gz; do
    [ -f "$CLI/$f" ] || fail "ulmclock-cli: no $f"
done
for f in usr/bin/ulmclock usr/share/man/man1/ulmclock.1.gz usr/share/applications/$ID.desktop \
    usr/share/metainfo/$ID.metainfo.xml usr/share/doc/ulmclock/copyright \
    usr/share/doc/ulmclock/changelog.Debian.gz; do
    [ -f "$CLOCK/$f" ] || fail "ulmclock: no $f"
done
both=$(comm -12 <(listing "$CLOCK") <(listing "$CLI"))
[ -z "$both" ] || fail "files in both packages: $both"
listing "$CLOCK" "$CLI" | grep -E 'LICENSE|COPYING' && fail "a licence file beside the copyright file"
for doc in "$CLOCK/usr/share/doc/ulmclock" "$CLI/usr/share/doc/ulmclock-cli"; do
    cmp -s "$doc/copyright" "$SOURCE/data/debian/copyright" || fail "$doc/copyright is not data/debian/copyright"
    zcat "$doc/changelog.Debian.gz" | cmp -s - "$SOURCE/data/debian/changelog" ||
        fail "$doc/changelog.Debian.gz is not data/debian/changelog"
done

# The tool installs without the window system: its dependencies are the C and C++ runtimes,
# libpng and the date library's time zones (which bring the system's tzdata), nothing else. The clock recommends the tool.
deps=$(field "$cli" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort | xargs)
[ "$deps" = "libc6 libdate-tz3 libgcc-s1 libpng16-16 libstdc++6" ] || fail "ulmclock-cli depends on: $(field "$cli" Depends)"
[ "$(field "$clock" Recommends)" = ulmclock-cli ] || fail "ulmclock recommends '$(field "$clock" Recommends)'"
# Both name the homepage the metadata names.
homepage=$(sed -n 's|.*<url type="homepage">\(.*\)</url>.*|\1|p' "$SOURCE/data/$ID.metainfo.xml")
for deb in "$clock" "$cli"; do
    [ -n "$homepage" ] && [ "$(field "$deb" Homepage)" = "$homepage" ] ||
        fail "$(basename "$deb"): Homepage '$(field "$deb" Homepage)', the metadata's '$homepage'"
done
[[ $(field "$clock" Depends) == *libglut* ]] || fail "ulmclock does not depend on freeglut: $(field "$clock" Depends)"

# And the tool's program itself asks for no library of the window system.
needed=$(readelf -dW "$CLI/usr/bin/ulmclock-cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
window=$(grep -E '^lib(X|GL|gl|OpenGL)' <<<"$needed")
[ -z "$window" ] || fail "ulmclock-cli needs $window"
grep -qx 'libX11.so.6' <<<"$(readelf -dW "$CLOCK/usr/bin/ulmclock" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')" ||
    fail "the library list of ulmclock is not what this check reads (no libX11.so.6)"

# Hardened and stripped: full RELRO, immediate binding, fortified calls, no symbol table, no
# .comment section.
for program in "$CLOCK/usr/bin/ulmclock" "$CLI/usr/bin/ulmclock-cli"; do
    name=$(basename "$program")
    # (Each output read whole first: grep -q would close the pipe on readelf under pipefail.)
    segments=$(readelf -lW "$program")
    dynamic=$(readelf -dW "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    sections=$(readelf -SW "$program")
    grep -q GNU_RELRO <<<"$segments" || fail "$name: no RELRO segment"
    grep -Eq 'FLAGS.*\bBIND_NOW\b|FLAGS_1.*\bNOW\b' <<<"$dynamic" || fail "$name: not bound at start"
    grep -Eq ' UND __[a-z]+_chk@' <<<"$symbols" || fail "$name: no fortified function"
    grep -Eq '\] \.symtab ' <<<"$sections" && fail "$name: not stripped"
    grep -Eq '\] \.comment ' <<<"$sections" && fail "$name: keeps its .comment section"
done

# The packaged desktop entry: desktop-file-validate prints nothing, not even a hint.
out=$(desktop-file-validate "$CLOCK/usr/share/applications/$ID.desktop" 2>&1)
[ -z "$out" ] || fail "desktop-file-validate: $out"
# The metadata: clean under --pedantic, but for the id's capital letters, which stay: the id is
# the name of the desktop entry and of the icons that menus and software centres already know.
out=$(appstreamcli validate --pedantic --no-net "$CLOCK/usr/share/metainfo/$ID.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
echo "$out" | grep -E '^[EWIP]: ' | grep -v 'cid-contains-uppercase-letter' && fail "appstreamcli --pedantic: $out"
# Its screenshots are the README's pictures of the desktop clock (not the comparison's plot, not
# the browser's page).
for picture in $(grep -o '](docs/[^)]*\.png)' "$SOURCE/README.md" | sed 's|^](docs/||; s|)$||' |
    grep -v -e compare -e '^web-'); do
    grep -q "/docs/$picture</image>" "$CLOCK/usr/share/metainfo/$ID.metainfo.xml" ||
        fail "the metadata does not show the README's $picture"
done

# The tool from its package runs on its own.
[ "$("$CLI/usr/bin/ulmclock-cli" --version)" = "ulmclock-cli ${version%-*}" ] ||
    fail "the packaged ulmclock-cli --version: $("$CLI/usr/bin/ulmclock-cli" --version 2>&1)"

[ $FAILED = 0 ] || exit 1
echo "PASS (package): $(basename "$clock") and $(basename "$cli"), lintian: $(grep -c '^[EWIPXO]: ' "$WORK/lintian.txt") tags, none an error or warning"
