#!/usr/bin/env bash
# One check of the Debian package that the package preset made:
#   debian_package.sh CHECK SOURCE_DIR BUILD_DIR
# Exit status 77 says that the check cannot be made here (ctest: skipped).
set -euo pipefail
check=$1 source_dir=$2 build_dir=$3
SKIP=77
# hardening-check and lintian read what readelf and objdump say, in
# English: in another language they understand none of it.
export LC_ALL=C

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

the_package() {
  local debs=("$build_dir"/gremsel_*.deb)
  [ -f "${debs[0]}" ] || {
    echo "no package in $build_dir: run the package preset's package step first" >&2
    exit 1
  }
  printf '%s\n' "${debs[0]}"
}

# Fails unless the folder $2 holds each of the files named after it; $1
# names what was unpacked in the message.
require_members() {
  local what=$1 dir=$2 member
  shift 2
  for member in "$@"; do
    [ -f "$dir/$member" ] || {
      echo "$what lacks $member" >&2
      return 1
    }
  done
}

unpacked() {
  dpkg-deb -x "$(the_package)" "$scratch/unpacked"
  printf '%s\n' "$scratch/unpacked"
}

case $check in
  readme_packages)
    # The Debian package's build instructions name each package its
    # commands need: what the build needs, dpkg-dev for the dependencies,
    # file for CPack's check of the program, git for the time stamps.
    named=$(for doc in "$source_dir/docs/building.md" "$source_dir/README.md"; do
      [ ! -f "$doc" ] || sed -n '/^##* As a Debian package/,/^##* [^A]/p' "$doc"
    done | grep -o 'apt-get install [a-z0-9 .+-]*' | tr ' ' '\n')
    for package in cmake make g++ dpkg-dev file git; do
      grep -qxF "$package" <<<"$named" || {
        echo "the Debian package's build instructions do not name $package" >&2
        exit 1
      }
    done
    ;;
  members)
    deb=$(the_package)
    dpkg-deb -c "$deb"
    dir=$(unpacked)
    require_members "the package" "$dir" usr/bin/gremsel usr/share/man/man1/gremsel.1.gz \
      usr/share/doc/gremsel/copyright usr/share/doc/gremsel/changelog.gz \
      usr/share/doc/gremsel/morvax_top.ksy
    dpkg-deb -f "$deb" Depends | grep -q '^libc6' || {
      echo "the package does not depend on libc6" >&2
      exit 1
    }
    ;;
  lintian)
    command -v lintian >/dev/null || exit $SKIP
    # A warning fails too: a folder a umask made group-writable is one.
    lintian --pedantic --fail-on error,warning "$(the_package)" | tee "$scratch/lintian.txt"
    if grep -q hardening "$scratch/lintian.txt"; then
      echo "lintian finds the package's program not hardened" >&2
      exit 1
    fi
    ;;
  hardening)
    command -v hardening-check >/dev/null || exit $SKIP
    # Control flow protection needs start files marked for it, which the
    # distribution's are not (see docs/building.md); Debian 13's
    # hardening-check asks for it a second time as branch protection, with
    # an option of its own to leave it out that Debian 12's lacks.
    # (Its --help exits 1, so it is read before it is searched.)
    leave_out=(--nocfprotection)
    usage=$(hardening-check --help 2>&1 || true)
    if grep -q -- --nobranchprotection <<<"$usage"; then
      leave_out+=(--nobranchprotection)
    fi
    hardening-check "${leave_out[@]}" "$(unpacked)/usr/bin/gremsel"
    ;;
  listing)
    # The package's program lists the sample.
    cmake -DPROGRAM="$(unpacked)/usr/bin/gremsel" -DDIRECTORY="$source_dir/examples" \
      -DEXPECTED="$source_dir/examples/listing.txt" -P "$source_dir/tests/checks/listing.cmake"
    ;;
  plain_install)
    # A plain install has the licence, and none of Debian's own files.
    cmake --install "$build_dir" --prefix "$scratch/plain" >/dev/null
    require_members "a plain install" "$scratch/plain" bin/gremsel share/man/man1/gremsel.1.gz \
      share/doc/gremsel/LICENSE share/doc/gremsel/morvax_top.ksy
    for debian_file in share/doc/gremsel/changelog.gz share/doc/gremsel/copyright; do
      if [ -e "$scratch/plain/$debian_file" ]; then
        echo "a plain install holds Debian's $debian_file" >&2
        exit 1
      fi
    done
    ;;
  reproducible)
    # Built from clones of the commit in two folders, the package comes out
    # byte for byte the same.
    # (The source archive, unpacked, is no clone, even in a folder of one.)
    [ -e "$source_dir/.git" ] && command -v git >/dev/null &&
      git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null || {
      echo "not a git clone, or no git: no commit to clone"
      exit $SKIP
    }
    clones=("$scratch/one/gremsel" "$scratch/two/deeper/gremsel")
    builds=()
    for path in "${clones[@]}"; do
      git clone -q "$source_dir" "$path"
      (cd "$path" && cmake --preset release >/dev/null &&
        cmake --build --preset release >/dev/null && cpack --preset deb >/dev/null) &
      builds+=($!)
    done
    for build in "${builds[@]}"; do
      wait "$build"
    done
    sums=()
    for path in "${clones[@]}"; do
      sums+=("$(sha256sum "$path"/build-release/gremsel_*.deb | cut -d' ' -f1)")
    done
    echo "package builds: ${sums[*]}"
    [ "${sums[0]}" = "${sums[1]}" ] || {
      echo "two builds of one commit gave different packages" >&2
      exit 1
    }
    ;;
  *)
    echo "debian_package.sh: no check '$check'" >&2
    exit 2
    ;;
esac
