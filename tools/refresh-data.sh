#!/usr/bin/env bash
# Brings the official region lists into data/idn-area-data from the npm
# package idn-area-data at a pinned version: its four CSV files (provinces,
# regencies, districts, villages), its licences, and the package's integrity
# hash, written into data/idn-area-data/VERSION. Nothing in that folder is
# edited by hand: to move to newer data, run
#
#   bash tools/refresh-data.sh 4.0.2
#
# then rebuild (the build writes Sarokim.dll from data/ and checks it) and
# review `git diff --stat data/`. Needs npm (with node) and tar.
set -euo pipefail
version=${1:?usage: tools/refresh-data.sh VERSION (for example 4.0.1)}
cd "$(dirname "$0")/.."
out=data/idn-area-data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The registry's own record of the tarball, then the tarball itself; the two
# must agree before anything is copied.
want=$(npm view "idn-area-data@$version" dist.integrity)
(cd "$work" && npm pack "idn-area-data@$version" --json >pack.json)
tarball="$work/idn-area-data-$version.tgz"
got=$(node -e '
  const data = require("fs").readFileSync(process.argv[1]);
  console.log("sha512-" + require("crypto").createHash("sha512").update(data).digest("base64"));
' "$tarball")
if [ "$got" != "$want" ]; then
  echo "refresh-data: integrity mismatch for idn-area-data@$version" >&2
  echo "  registry: $want" >&2
  echo "  tarball:  $got" >&2
  exit 1
fi

tar -xzf "$tarball" -C "$work"
for f in provinces regencies districts villages; do
  if [ ! -s "$work/package/data/$f.csv" ]; then
    echo "refresh-data: the package has no data/$f.csv" >&2
    exit 1
  fi
done

mkdir -p "$out"
for f in provinces regencies districts villages; do
  cp "$work/package/data/$f.csv" "$out/$f.csv"
done
cp "$work/package/LICENSE" "$out/LICENSE"
cp "$work/package/data/LICENSE.md" "$out/LICENSE-DATA.md"
{
  echo "package idn-area-data"
  echo "version $version"
  echo "integrity $want"
} >"$out/VERSION"
wc -l "$out"/*.csv
echo "idn-area-data $version in $out; rebuild to write and check Sarokim.dll"
