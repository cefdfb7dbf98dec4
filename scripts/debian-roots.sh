#!/usr/bin/env bash
# Minimal Debian systems to run the Linux release in: a root per suite made
# with debootstrap (the minbase variant) holding only the libraries a
# desktop has anyway (OpenGL through Mesa, the X11 client libraries, ALSA,
# PulseAudio, fontconfig and a font), and nothing the release might quietly
# lean on. Each root is kept as a tarball in
# ${XDG_CACHE_HOME:-~/.cache}/invitation-roots (or $INVITATION_ROOTS_CACHE),
# named by suite and a key that follows from the suite, the mirror, the
# package list and this recipe, so later runs only unpack it. A root is
# fetched once: to test against a newer state of a suite that moves (sid),
# delete its tarball.
#
#   scripts/debian-roots.sh SUITE...    (bookworm, trixie or sid)
#
# Prints the tarball of each suite, one a line, making the missing ones
# (about two minutes each). Needs root for debootstrap.
set -euo pipefail

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
debootstrap_options=(--variant=minbase --keyring="$keyring")
# Raised whenever make_root changes what a root holds; the rest of a root's
# key follows from the suite, the mirror, the packages and debootstrap.
recipe=r1
cache=${INVITATION_ROOTS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/invitation-roots}

# The machine's own Debian mirror, as apt is told to use it.
mirror() {
  local uri
  uri=$(awk '$1 == "URIs:" && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

# root_packages SUITE: what a desktop of that suite has installed that the
# show may use. Not libopengl0: a system with OpenGL need not have it. ALSA
# took the t64 name with the 64-bit time change after bookworm, and
# fonts-liberation2 became an empty package that pulls in fonts-liberation.
root_packages() {
  local packages=(
    libgl1 libglx-mesa0 libgl1-mesa-dri libegl1
    libx11-6 libxext6 libxcursor1 libxi6 libxrandr2 libxss1 libxfixes3
    libpulse0 fontconfig
  )
  case "$1" in
    bookworm) packages+=(libasound2 fonts-liberation2) ;;
    trixie | sid) packages+=(libasound2t64 fonts-liberation) ;;
    *) return 1 ;;
  esac
  echo "${packages[@]}"
}

# make_root SUITE DIR LOG: a minbase root with the suite's packages,
# checked to be installed, with apt's downloads and lists left out.
# debootstrap's account goes to LOG, and its end to standard error when it
# fails.
make_root() {
  local suite=$1 dir=$2 log=$3 packages
  packages=$(root_packages "$suite")
  debootstrap "${debootstrap_options[@]}" --include="${packages// /,}" \
    "$suite" "$dir" "$(mirror)" >"$log" 2>&1 || {
    tail -n 20 "$log" >&2
    echo "debian-roots.sh: debootstrap failed for $suite (all of it in $log)" >&2
    return 1
  }
  local package status
  for package in $packages; do
    status=$(dpkg-query --admindir="$dir/var/lib/dpkg" -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || {
      echo "debian-roots.sh: $package is not installed in the $suite root" >&2
      return 1
    }
  done
  rm -rf "$dir"/var/cache/apt/archives/*.deb "$dir"/var/lib/apt/lists/*
}

root_key() {
  {
    echo "$1"
    mirror
    root_packages "$1"
    echo "${debootstrap_options[@]}"
    dpkg-query -W -f='${Version}\n' debootstrap
  } | sha256sum | cut -c1-16
}

# root_tarball SUITE: the cached tarball, made when missing. Runs side by
# side wait for each other rather than both fetching the same root.
root_tarball() {
  local suite=$1 key tarball
  key=$(root_key "$suite")
  tarball=$cache/$suite-$recipe-$key.tar.zst
  mkdir -p "$cache"
  exec {lock}>"$cache/.$suite.lock"
  flock "$lock"
  if [[ ! -s "$tarball" ]]; then
    echo "debian-roots.sh: making the $suite root ($tarball)" >&2
    local dir started=$SECONDS
    dir=$(mktemp -d "$cache/.$suite.XXXXXX")
    # A half-made root or tarball is never left for the next run to take.
    trap 'rm -rf --one-file-system "$dir" "$tarball.part"' EXIT
    make_root "$suite" "$dir" "$cache/$suite-$recipe-$key.log"
    tar --numeric-owner -C "$dir" -cf - . | zstd -q -T0 -o "$tarball.part"
    mv "$tarball.part" "$tarball"
    rm -rf --one-file-system "$dir"
    trap - EXIT
    echo "debian-roots.sh: $suite root made in $((SECONDS - started)) s, $(du -h "$tarball" | cut -f1)" >&2
  fi
  exec {lock}>&-
  echo "$tarball"
}

(($# > 0)) || {
  echo "usage: scripts/debian-roots.sh SUITE..." >&2
  exit 2
}
for suite in "$@"; do
  root_packages "$suite" >/dev/null || {
    echo "debian-roots.sh: unknown suite '$suite' (bookworm, trixie or sid)" >&2
    exit 2
  }
done
[[ $(id -u) -eq 0 ]] || {
  echo "debian-roots.sh: debootstrap needs root" >&2
  exit 1
}
for tool in debootstrap zstd; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin:/sbin
  command -v "$tool" >/dev/null || {
    echo "debian-roots.sh: no $tool (scripts/install-deps.sh test installs it)" >&2
    exit 1
  }
done
[[ -f "$keyring" ]] || {
  echo "debian-roots.sh: no $keyring (debian-archive-keyring)" >&2
  exit 1
}
for suite in "$@"; do
  root_tarball "$suite"
done
