#!/usr/bin/env bash
# Checks that every source the library recipes build from (the Windows
# build's, the Linux release's and the browser build's) can still be had and
# is the version its recipe builds, whatever the caches hold: a recipe runs
# only when its library is missing from the cache, so a source that is gone
# from the registry would otherwise be found out by the next new machine
# alone. Each Debian source package is fetched into an empty folder and
# checked against its .dsc, each third-party tarball against its checksum;
# nothing is built. Takes seconds; fails naming the package and what the
# registry has now.
#
#   scripts/check-sources.sh
set -euo pipefail
cd "$(dirname "$0")/.."

[[ $# -eq 0 ]] || {
  sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

INVITATION_SOURCE_CHECK_DIR=$(mktemp -d)
export INVITATION_SOURCE_CHECK_DIR
trap 'rm -rf "$INVITATION_SOURCE_CHECK_DIR"' EXIT

for builder in build-windows build-linux-libraries build-web; do
  scripts/$builder.sh --check-sources
done
echo "check-sources.sh: every library source is there, as the recipes build it"
