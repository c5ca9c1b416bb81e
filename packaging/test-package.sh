#!/usr/bin/env bash
# Builds the Debian package from an already built build folder, unpacks it into a
# scratch root with dpkg -x and runs the installed quillane there.
# Usage: test-package.sh CPACK BUILD_FOLDER VERSION INSTALLED_FILES
#   INSTALLED_FILES lists the paths below /usr that the package must hold, one a line.
# cpack packs into the scratch folder, so a `make package` at the same time is not disturbed.
set -euo pipefail
cpack=$1 build=$2 version=$3 installed_files=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack could not build the package"
fi
deb="$scratch/out/quillane_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/out")"

# Every expected path is in the package.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' >"$scratch/contents"
while IFS= read -r path; do
  [ -z "$path" ] && continue
  grep -qxF "usr/$path" "$scratch/contents" || fail "the package lacks /usr/$path"
done <"$installed_files"

# The dependencies were computed from the libraries, and xdg-utils is among them.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *xdg-utils* ]] || fail "Depends lacks xdg-utils: $depends"
[[ $depends == *libicu* ]] || fail "Depends lacks the ICU library (dpkg-shlibdeps): $depends"
[[ $depends == *libinih1* ]] || fail "Depends lacks inih, the settings reader: $depends"
for library in libzip4 libzstd1 libsqlite3-0 libxml2; do
  [[ $depends == *$library* ]] || fail "Depends lacks $library, a reader of Anki packages: $depends"
done

# Debian's own checks, info tags included: no error, no warning, and the programs
# built with Debian's hardening flags. A known false positive is overridden in
# packaging/lintian-overrides, with the reason beside it.
command -v lintian >/dev/null || fail "lintian is missing (scripts/install-deps.sh installs it)"
lintian -I --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
cat "$scratch/lintian.log"
if grep -E '^[EW]: |hardening-no-(bindnow|fortify-functions)' "$scratch/lintian.log" >/dev/null; then
  fail "lintian found errors, warnings or missing hardening"
fi

root="$scratch/root"
dpkg -x "$deb" "$root"

# AppStream's view of the installed tree: each component finds its desktop entry and icon.
if compgen -G "$root/usr/share/metainfo/*.xml" >/dev/null && command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net "$root" >"$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate-tree found faults"; }
fi
quillane="$root/usr/bin/quillane"

# Only the windows link Qt: the command-line tool runs without it.
if readelf -d "$quillane" | grep -q 'NEEDED.*libQt'; then fail "quillane links Qt"; fi

got=$("$quillane" --version)
[ "$got" = "quillane $version" ] || fail "--version printed '$got', not 'quillane $version'"

# Only the sample fiches are installed: not the repository's hidden test folder.
[ ! -e "$root/usr/share/quillane/fiches/.cache" ] || fail "the test folder .cache is installed"

# The installed search over the installed sample fiches: entries of "chat" are found.
fiches="$root/usr/share/quillane/fiches"
if ! "$quillane" search chat "$fiches" >"$scratch/search.out" 2>"$scratch/search.err"; then
  cat "$scratch/search.err" >&2
  fail "quillane search chat exited with an error"
fi
cat "$scratch/search.out"
grep -q "le chat" "$scratch/search.out" || fail "no result line holds 'le chat'"
grep -qE '^[1-9][0-9]* résultats .*results' "$scratch/search.out" || fail "no results caption"
echo "package $(basename "$deb") installs and searches"
