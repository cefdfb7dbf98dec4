# Sourced by the scripts that build the show's libraries from source (for
# Windows, for the Linux release, for web browsers): fetching Debian's source packages and the
# upstream tarballs of the third-party folder, and a cache of built
# libraries, one folder a library under a key that follows from what was
# built and how.
#
# The sourcing script sets, before calling prepare_library_cache:
#   builder                 its name, for messages ("build-windows")
#   recipe_version          bumped when a recipe changes what gets built
#                           (library-recipes.bash has it)
#   dependencies            the libraries in build order
#   upstream_version[NAME]  the version built
#   debian_source[NAME]     the Debian source package, for those from Debian
#   third_party_file[NAME], third_party_sha256[NAME], third_party_origin[NAME]
#                           for those from the third-party folder
#   cache_root              where the keyed folders go
#   toolchain_packages      Debian packages whose versions join the key
# and a function build_NAME for each library (dashes as underscores; the
# recipes of library-recipes.bash), run in an empty build folder with the
# source to be fetched into $src, configuring for the final folder $final
# and installing into $stage (DESTDIR).

log() { printf '[%s] %s\n' "$builder" "$*"; }
die() {
  printf '%s.sh: %s\n' "$builder" "$*" >&2
  exit 1
}

key_text() {
  echo "recipe $recipe_version"
  local name
  for name in "${dependencies[@]}"; do
    echo "$name ${upstream_version[$name]} ${third_party_sha256[$name]:-}"
  done
  dpkg-query -W -f='${Package} ${Version}\n' "${toolchain_packages[@]}"
}

# prepare_library_cache: sets deps (the keyed folder, locked against a second
# build at once), work (sources and build folders, removed once all is
# built) and prefixes (each library's folder, in build order).
prepare_library_cache() {
  key="r$recipe_version-$(key_text | sha256sum | cut -c1-16)"
  deps="$cache_root/$key"
  mkdir -p "$deps"
  key_text >"$deps/KEY.txt"
  # Two builds at once would share the half-built libraries.
  exec 9>"$deps/.lock"
  flock 9
  work="$deps/.work"
  apt_dir="$work/apt"
  # What a stopped run fetched is fetched and checked again: the registry
  # may have changed meanwhile.
  rm -rf "$apt_dir" "$work"/download-*
  prefixes=()
  local name
  for name in "${dependencies[@]}"; do
    prefixes+=("$deps/$name")
  done
}

# The third-party folder: shared/third_party beside the checkout. A worktree
# looks beside its main checkout, and a clone of a local checkout (a fresh
# clone made to test, say) beside the checkout it was cloned from.
third_party_default() {
  local candidates=("$repo/../shared/third_party") common origin
  if common=$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir 2>/dev/null) &&
    [[ "$(basename "$common")" == .git ]]; then
    candidates+=("$(dirname "$common")/../shared/third_party")
  fi
  if origin=$(git -C "$repo" remote get-url origin 2>/dev/null) && [[ -d "$origin" ]]; then
    origin=$(cd "$origin" && pwd)
    [[ "$(basename "$origin")" == .git ]] && origin=$(dirname "$origin")
    candidates+=("$origin/../shared/third_party")
  fi
  local candidate
  for candidate in "${candidates[@]}"; do
    if [[ -d "$candidate" ]]; then
      (cd "$candidate" && pwd)
      return
    fi
  done
  echo "${candidates[0]}"
}
third_party="${INVITATION_THIRD_PARTY:-$(third_party_default)}"

# ---------------------------------------------------------------------------
# Sources

apt_get() {
  local options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -q)
  # As root apt hands downloads to its own user, which cannot write here.
  [[ $(id -u) -eq 0 ]] && options+=(-o APT::Sandbox::User=root)
  apt-get "${options[@]}" "$@"
}

# Once a run: a later call, or another recipe checked in the same folder,
# finds the index read.
apt_update() {
  [[ -f "$apt_dir/updated" ]] && return
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  echo 'deb-src http://deb.debian.org/debian bookworm main' >"$apt_dir/sources.list"
  log "reading bookworm's source index (apt state in $apt_dir; the system's is untouched)"
  apt_get update >/dev/null || die "could not read bookworm's source index"
  touch "$apt_dir/updated"
}

# Packaging files the registry is known not to serve, which the recipes do
# not need: FTGL's .debian.tar.*, and GLU's .diff.gz (its source package is
# of the old format). Anything else missing stops the build.
unserved_packaging() {
  local package=$1 file=$2
  [[ ("$package" == ftgl && "$file" == ftgl_*.debian.tar.*) ||
    ("$package" == libglu && "$file" == libglu_*.diff.gz) ]]
}

# download_debian_source NAME: fetches NAME's Debian source package from
# bookworm into an empty folder (once a run, whatever needs it) and checks
# it: the version is the one the recipe builds, and every file the .dsc
# lists came with the checksum the .dsc gives, but for packaging the
# registry does not serve (unserved_packaging). Sets dsc to the .dsc and
# source_complete to false when such packaging is missing. Says what the
# registry has when it is not what the recipe builds.
download_debian_source() {
  local name=$1
  local package=${debian_source[$name]} want=${upstream_version[$name]}
  apt_update
  local download="$work/download-$package"
  if [[ ! -f "$download/checked" ]]; then
    rm -rf "$download"
    mkdir -p "$download"
    # Failing here is no verdict yet: a file the registry does not serve
    # fails the download, and the checks below tell which.
    (cd "$download" && apt_get source --download-only --only-source "$package" >apt.log 2>&1) ||
      touch "$download/apt-failed"
  fi
  dsc=$(find "$download" -maxdepth 1 -name "${package}_*.dsc" | head -n1)
  [[ -n "$dsc" ]] || {
    cat "$download/apt.log" >&2
    die "no source package $package in bookworm (needed for $name ${upstream_version[$name]})"
  }
  local version
  version=$(sed -n 's/^Version: //p' "$dsc")
  # The upstream part, without an epoch, a repack suffix or the revision.
  local upstream=${version#*:}
  upstream=${upstream%-*}
  upstream=${upstream%%[+~]*}
  [[ "$upstream" == "$want" ]] ||
    die "bookworm has $package $version, this script builds $want; update upstream_version in $0"

  local sum file missing=() unserved=()
  while read -r sum file; do
    if [[ ! -f "$download/$file" ]]; then
      if unserved_packaging "$package" "$file"; then
        unserved+=("$file")
      else
        missing+=("$file")
      fi
      continue
    fi
    [[ "$(sha256sum "$download/$file" | cut -d' ' -f1)" == "$sum" ]] ||
      die "$file of $package $version does not have the checksum its .dsc gives"
  done < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $1, $3 }' "$dsc")
  if ((${#missing[@]} > 0)); then
    cat "$download/apt.log" >&2
    die "could not download ${missing[*]} of $package $version"
  fi
  if [[ -f "$download/apt-failed" && ${#unserved[@]} -eq 0 ]]; then
    cat "$download/apt.log" >&2
    die "apt-get source $package failed"
  fi
  source_complete=true
  ((${#unserved[@]} == 0)) || source_complete=false
  touch "$download/checked"
}

# fetch_debian_source NAME DIR: unpacks the Debian source package into DIR
# with Debian's patches applied, or only its upstream tarball where the
# packaging is not served.
fetch_debian_source() {
  local name=$1 into=$2
  local package=${debian_source[$name]}
  download_debian_source "$name"
  local version
  version=$(sed -n 's/^Version: //p' "$dsc")
  rm -rf "$into"
  if ! $source_complete; then
    log "$package: its packaging is not served; building the upstream tarball as it is"
    mkdir -p "$into"
    tar -xf "$(dirname "$dsc")/${package}"_*.orig.tar.* -C "$into" --strip-components=1
    echo "$package $version (upstream tarball only)" >"$work/source-$name"
    return
  fi
  # Checked against the .dsc above, and the .dsc against bookworm's signed
  # index by apt.
  dpkg-source --no-check -x "$dsc" "$into" >/dev/null
  echo "$package $version" >"$work/source-$name"
}

# check_third_party NAME: whether the upstream tarball is there and is the
# one expected; says what is wrong when not.
check_third_party() {
  local name=$1
  local file="$third_party/${third_party_file[$name]}"
  if [[ ! -f "$file" ]]; then
    printf '%s.sh: missing %s in %s: it is the '\''git archive'\'' export of %s (set INVITATION_THIRD_PARTY to the folder that has it)\n' \
      "$builder" "${third_party_file[$name]}" "$third_party" "${third_party_origin[$name]}" >&2
    return 1
  fi
  local sum
  sum=$(sha256sum "$file" | cut -d' ' -f1)
  if [[ "$sum" != "${third_party_sha256[$name]}" ]]; then
    printf '%s.sh: %s has sha256 %s, expected %s: it should be the '\''git archive'\'' export of %s\n' \
      "$builder" "$file" "$sum" "${third_party_sha256[$name]}" "${third_party_origin[$name]}" >&2
    return 1
  fi
}

# unpack_third_party NAME DIR
unpack_third_party() {
  local name=$1 into=$2
  check_third_party "$name" || exit 1
  mkdir -p "$into"
  tar -xzf "$third_party/${third_party_file[$name]}" -C "$into" --strip-components=1
  echo "${third_party_file[$name]} sha256 ${third_party_sha256[$name]}" >"$work/source-$name"
}

# check_sources: whether every source the recipe builds from can still be
# had, and is what the recipe builds, without building anything or touching
# the cache: each Debian source package fetched into an empty folder and
# checked (download_debian_source), each third-party tarball checked
# against its checksum. Stops with the reason at the first that is not.
# The folder is $INVITATION_SOURCE_CHECK_DIR when set, so that recipes
# checked one after another fetch a package they share once.
check_sources() {
  work=${INVITATION_SOURCE_CHECK_DIR:-}
  if [[ -z "$work" ]]; then
    work=$(mktemp -d)
    # shellcheck disable=SC2064
    trap "rm -rf '$work'" EXIT
  fi
  apt_dir="$work/apt"
  local name
  for name in "${dependencies[@]}"; do
    if [[ -n "${debian_source[$name]:-}" ]]; then
      download_debian_source "$name"
      log "$name: bookworm's ${debian_source[$name]} $(sed -n 's/^Version: //p' "$dsc"), as built here$(
        $source_complete || echo " (its upstream tarball: the packaging is not served)"
      )"
    else
      check_third_party "$name" || exit 1
      log "$name: ${third_party_file[$name]}, sha256 as expected"
    fi
  done
}

# ---------------------------------------------------------------------------
# Building

# build_dependency NAME: builds it unless its folder exists. The folder only
# ever appears by one rename, after a complete install, so an interrupted or
# failed build leaves nothing that looks finished.
build_dependency() {
  local name=$1
  final="$deps/$name"
  if [[ -d "$final" ]]; then
    log "$name: cached ($(tail -n1 "$final/BUILD-INFO" 2>/dev/null))"
    return
  fi
  log "$name ${upstream_version[$name]}: building (details in $work/$name/build/*.log)"
  # Read once, here: a recipe runs in a subshell of its own.
  [[ -n "${debian_source[$name]:-}" ]] && apt_update
  local started=$SECONDS
  rm -rf "${work:?}/$name"
  src="$work/$name/src"
  stage="$work/$name/stage"
  mkdir -p "$src" "$work/$name/build"
  # Not in a condition: there errexit would be off inside the recipe.
  set +e
  (
    set -e
    cd "$work/$name/build"
    "build_${name//-/_}"
  )
  local status=$?
  set -e
  if ((status != 0)); then
    log "$name: failed; the last lines of its logs:"
    tail -n 25 "$work/$name/build"/*.log >&2 || true
    die "building $name failed"
  fi
  [[ -d "$stage$final" ]] || die "$name installed nothing"
  local seconds=$((SECONDS - started))
  {
    cat "$work/source-$name"
    echo "built in $((seconds / 60))m $((seconds % 60))s"
  } >"$stage$final/BUILD-INFO"
  mv "$stage$final" "$final"
  rm -rf "${work:?}/$name"
  log "$name: built in $((seconds / 60))m $((seconds % 60))s"
}

# build_dependencies: every library not in the cache yet. A missing or
# wrong tarball is told before any long build starts.
build_dependencies() {
  local name third_party_ok=true
  for name in "${dependencies[@]}"; do
    if [[ -n "${third_party_file[$name]:-}" && ! -d "$deps/$name" ]]; then
      check_third_party "$name" || third_party_ok=false
    fi
  done
  $third_party_ok || exit 1
  for name in "${dependencies[@]}"; do
    build_dependency "$name"
  done
  rm -rf "$work"
  log "libraries ready in $deps"
}

# ---------------------------------------------------------------------------
# Handing out

# write_handout_zip ZIP STAGING: zips every file of STAGING (README.txt among
# them, plain ASCII) into ZIP so that the same files give the same bytes,
# whenever and wherever it is made: fixed times and permissions, names in
# byte order, no extra attributes.
write_handout_zip() {
  local zip_file=$1 staging=$2
  LC_ALL=C grep -q $'[^ -~\r]' "$staging/README.txt" && die "README.txt must be plain ASCII"
  chmod 0644 "$staging"/*
  touch -h -d '2006-09-22 00:00:00 UTC' "$staging"/*
  local members
  mapfile -t members < <(cd "$staging" && printf '%s\n' * | LC_ALL=C sort)
  mkdir -p "$(dirname "$zip_file")"
  rm -f "$zip_file"
  (cd "$staging" && TZ=UTC zip -X -D -9 -q "$zip_file" "${members[@]}")
  log "wrote $zip_file ($(sha256sum "$zip_file" | cut -d' ' -f1))"
}
