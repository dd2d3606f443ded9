#!/usr/bin/env bash
# Prints one table row per target of a campaign folder left by scripts/fuzz-campaign.sh:
#   scripts/fuzz-campaign-summary.sh STATE_DIR [TARGET...]
# CPU seconds, the units run (summed over every run that got to print its figures), the
# edges and features last reported, the corpus size, and what was found. A campaign cut
# short counts its units only up to the last run that ended, so the units are a lower bound.
set -u
state=${1:?state folder}
shift
if [ $# -eq 0 ]; then
  set -- $(cd "$state" && ls *.cpu 2>/dev/null | sed 's/\.cpu$//')
fi
echo "| target | CPU s | units run | edges | features | corpus | findings |"
echo "|---|---|---|---|---|---|---|"
for t in "$@"; do
  log="$state/$t.log"
  cpu=$(cat "$state/$t.cpu" 2>/dev/null || echo 0)
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | awk '{s+=$1} END {print s+0}')
  last=$(grep -E '^#[0-9]+' "$log" 2>/dev/null | tail -1)
  edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  feats=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(ls "$state/corpus/$t" 2>/dev/null | wc -l)
  found=$(ls "$state/findings/$t" 2>/dev/null | wc -l)
  if [ -f "$state/$t.stopped" ]; then
    found="$found ($(cat "$state/$t.stopped"))"
  elif [ "$found" -eq 0 ]; then
    found=none
  fi
  echo "| $t | $cpu | ${units:-0} | ${edges:-?} | ${feats:-?} | $corpus | $found |"
done
