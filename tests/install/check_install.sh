#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR as `make install` does and checks what a desktop
# would find there: the file list, the desktop entry (desktop-file-validate), the AppStream
# metadata (appstreamcli), the man pages (man and groff with warnings on), the icons' sizes, and
# that the names and versions the files give each other agree. Then `make uninstall`: it leaves
# nothing behind, and removes nothing it did not install.
#
#   check_install.sh BUILD_DIR APP_ID
set -uo pipefail

BUILD=$1
ID=$2
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
PREFIX=/usr/local
DEST=$(mktemp -d /tmp/ulm-install.XXXXXX)
FAILED=0

fail() {
    echo "FAIL (install): $*"
    FAILED=1
}

# The install's record in the build (build/installed/) goes with the temporary folder.
trap 'rm -f "$BUILD"/installed/*"$(basename "$DEST")"*
      if [ $FAILED = 0 ]; then rm -rf "$DEST"; else echo "kept $DEST"; fi' EXIT

DESTDIR=$DEST "$SOURCE/tools/install.sh" install "$BUILD" "$PREFIX" >"$DEST.log" 2>&1 ||
    { cat "$DEST.log"; rm -f "$DEST.log"; FAILED=1; echo "FAIL (install): tools/install.sh install"; exit 1; }
rm -f "$DEST.log"
ROOT=$DEST$PREFIX

# Exactly these files, nothing missing and nothing more.
expected=$(
    {
    cat <<LIST
bin/ulmclock
bin/ulmclock-cli
share/applications/$ID.desktop
share/metainfo/$ID.metainfo.xml
share/icons/hicolor/16x16/apps/$ID.png
share/icons/hicolor/22x22/apps/$ID.png
share/icons/hicolor/24x24/apps/$ID.png
share/icons/hicolor/32x32/apps/$ID.png
share/icons/hicolor/48x48/apps/$ID.png
share/icons/hicolor/64x64/apps/$ID.png
share/icons/hicolor/128x128/apps/$ID.png
share/icons/hicolor/256x256/apps/$ID.png
share/man/man1/ulmclock.1.gz
share/man/man1/ulmclock-cli.1.gz
share/bash-completion/completions/ulmclock-cli
share/zsh/site-functions/_ulmclock-cli
share/fish/vendor_completions.d/ulmclock-cli.fish
share/doc/ulmclock/README.md
share/doc/ulmclock/LICENSE
LIST
    # The README's pictures, where its links point.
    grep -o '](docs/[^)]*\.png)' "$SOURCE/README.md" | sed 's|^](\(.*\))$|share/doc/ulmclock/\1|' | sort -u
    } | sort
)
installed=$(cd "$ROOT" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$(cd "$DEST" && find . -type f -o -type l | grep -vc "^\.$PREFIX/")" = 0 ] ||
    fail "files outside $PREFIX: $(cd "$DEST" && find . -type f | grep -v "^\.$PREFIX/")"
if [ "$installed" != "$expected" ]; then
    fail "installed files differ from the list:"
    diff <(echo "$expected") <(echo "$installed") | sed -n 's/^[<>]/  &/p'
fi

for program in ulmclock ulmclock-cli; do
    [ -x "$ROOT/bin/$program" ] || fail "bin/$program is not executable"
done
version=$("$ROOT/bin/ulmclock-cli" --version) || fail "ulmclock-cli --version failed"
version=${version#ulmclock-cli }
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "ulmclock-cli --version says '$version'"

# The desktop entry: valid (hints are advice, warnings and errors fail), and naming what is here.
entry=$ROOT/share/applications/$ID.desktop
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
echo "$out" | grep -E 'error:|warning:' && fail "desktop-file-validate: $out"
key() { sed -n "s/^$1=//p" "$entry" | head -1; }
[ "$(key Exec)" = ulmclock ] || fail "Exec=$(key Exec)"
[ "$(key Icon)" = "$ID" ] || fail "Icon=$(key Icon), the icons are named $ID"
[ -n "$(key StartupWMClass)" ] || fail "no StartupWMClass"
grep -q '^Name\[fr\]=' "$entry" && grep -q '^Comment\[fr\]=' "$entry" || fail "no French name or comment"

# The metadata: valid without the network, launching this desktop entry, at this version.
metainfo=$ROOT/share/metainfo/$ID.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
grep -qF "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $ID.desktop"
grep -qF "<id>$ID</id>" "$metainfo" || fail "the metadata's id is not $ID"
latest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$latest" = "$version" ] || fail "latest release in the metadata is '$latest', the programs say $version"

# The man pages render without a warning, and speak of this version.
for page in ulmclock ulmclock-cli; do
    file=$ROOT/share/man/man1/$page.1.gz
    [ -f "$file" ] || continue
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || fail "man $page: $out"
    [ -z "$out" ] || fail "man $page warns: $out"
    out=$(zcat "$file" | groff -t -man -ww -z 2>&1) || fail "groff $page: $out"
    [ -z "$out" ] || fail "groff $page warns: $out"
    zcat "$file" | grep -q "^\.TH .*$version" || fail "the man page $page does not name version $version"
done

# Each icon is a PNG of the size its folder names.
for png in "$ROOT"/share/icons/hicolor/*/apps/"$ID".png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    file -b "$png" | grep -q "^PNG image data, ${size%x*} x ${size#*x}," ||
        fail "$png: $(file -b "$png"), expected $size"
done

# Each shell finds the completion where it was installed: bash-completion's loader and fish
# through XDG_DATA_DIRS (as a desktop session sets it), zsh's compinit through fpath.
SHELL_HOME=$(mktemp -d /tmp/ulm-shell-home.XXXXXX)
out=$(bash --norc --noprofile -c "source /usr/share/bash-completion/bash_completion
    XDG_DATA_DIRS=$ROOT/share __load_completion ulmclock-cli && complete -p ulmclock-cli" 2>&1)
[ "$out" = "complete -F _ulmclock_cli ulmclock-cli" ] || fail "bash-completion does not load it: $out"
out=$(HOME=$SHELL_HOME zsh -fc "fpath=($ROOT/share/zsh/site-functions \$fpath)
    autoload -Uz compinit && compinit -D -u && print -r -- \${_comps[ulmclock-cli]}" 2>&1)
[ "$out" = _ulmclock-cli ] || fail "zsh's compinit does not find it: $out"
out=$(cd "$SHELL_HOME" && HOME=$SHELL_HOME PATH=$ROOT/bin:$PATH XDG_DATA_DIRS=$ROOT/share \
    fish -c 'complete -C"ulmclock-cli "' 2>&1 | cut -f1 | sort | paste -sd' ' -)
[ "$out" = "compare eclipses picture" ] || fail "fish does not load it: $out"
rm -rf "$SHELL_HOME"

# Uninstalling leaves nothing: not a file, not a folder the install created.
out=$(DESTDIR=$DEST "$SOURCE/tools/install.sh" uninstall "$BUILD" "$PREFIX" 2>&1) ||
    fail "tools/install.sh uninstall: $out"
left=$(cd "$DEST" && find . -mindepth 1)
[ -z "$left" ] || fail "left after uninstalling: $left"

# Into folders that hold files of others: those stay, with the folders that were there before.
mkdir -p "$DEST$PREFIX/share/applications" "$DEST$PREFIX/share/man/man1"
echo other >"$DEST$PREFIX/share/applications/other.desktop"
before=$(cd "$DEST" && find . | sort)
DESTDIR=$DEST "$SOURCE/tools/install.sh" install "$BUILD" "$PREFIX" >/dev/null 2>&1 || fail "second install"
DESTDIR=$DEST "$SOURCE/tools/install.sh" uninstall "$BUILD" "$PREFIX" >/dev/null 2>&1 || fail "second uninstall"
after=$(cd "$DEST" && find . | sort)
[ "$after" = "$before" ] || fail "uninstalling beside other files: $(diff <(echo "$before") <(echo "$after"))"
# And once uninstalled, a second uninstall has nothing to remove and says so.
DESTDIR=$DEST "$SOURCE/tools/install.sh" uninstall "$BUILD" "$PREFIX" >/dev/null 2>&1 &&
    fail "a second uninstall succeeded with nothing recorded"

[ $FAILED = 0 ] || exit 1
echo "PASS (install): $(echo "$installed" | wc -l) files under $PREFIX, version $version; uninstalled, nothing left"
